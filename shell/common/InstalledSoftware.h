#pragma once

#include <QString>

namespace hlm {

// The office suite that converts and prints word-processed documents is
// LibreOffice, run headless as a separate program when it is installed.
// Its program ("soffice", else "libreoffice") on the search path; empty when missing.
QString LibreOfficeProgram();

// Whether the office suite is installed. platform is always 0: the suite runs
// as a program of its own, so its word size does not matter to this one.
bool DetectWordInstalled(int& platform);

// Whether the property map can be shown. The map is this program's own tile
// widget and needs no browser runtime, so it always can.
bool IsWebView2Installed();

} // namespace hlm
