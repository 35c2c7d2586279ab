#pragma once

#include <QString>

namespace hlm {

// A file name not yet taken in folder: name.ext, or when that exists the name
// followed by the first free four-digit counter from 0001 (Report0001.pdf);
// an empty name is numbered as "$HLM" ($HLM0001.pdf).
QString UniqueTempFileName(const QString& folder, const QString& name, const QString& ext);
// The first free folder/name0001.ext, name0002.ext...
QString NextNumberedFileName(const QString& folder, const QString& name, const QString& ext);

} // namespace hlm
