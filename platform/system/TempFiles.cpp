/*
 * Builds file names by testing candidates against the folder until one does not exist; it creates
 * nothing, so the caller makes the file.
 */
#include "platform/system/TempFiles.h"

#include <QDir>
#include <QFileInfo>

namespace hlm {

QString UniqueTempFileName(const QString& folder, const QString& name, const QString& ext)
{
    const QDir dir(folder);
    QString path = dir.filePath(name + QLatin1Char('.') + ext);
    const QString numbered = name.isEmpty() ? QStringLiteral("$HLM") : name;
    for (int n = 1; QFileInfo::exists(path) && n <= 9999; ++n)
        path = dir.filePath(numbered + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')) + QLatin1Char('.') + ext);
    return path;
}

QString NextNumberedFileName(const QString& folder, const QString& name, const QString& ext)
{
    const QDir dir(folder);
    QString path;
    for (int n = 1;; ++n) {
        // The counter is padded to at least four digits: 7 gives "0007", and 10000 simply takes
        // five.
        path = dir.filePath(name + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')) + QLatin1Char('.') + ext);
        if (!QFileInfo::exists(path))
            return path;
    }
}

} // namespace hlm
