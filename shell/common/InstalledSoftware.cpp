/*
 * Looks for the office suite on the search path afresh at each call, keeping no result, while the
 * map check is a fixed yes.
 */
#include "shell/common/InstalledSoftware.h"

#include <QStandardPaths>

namespace hlm {

QString LibreOfficeProgram()
{
    QString program = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    return program;
}

bool DetectWordInstalled(int& platform)
{
    platform = 0;
    return !LibreOfficeProgram().isEmpty();
}

bool IsWebView2Installed()
{
    return true;
}

} // namespace hlm
