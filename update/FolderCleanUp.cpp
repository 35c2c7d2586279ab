/*
 * Tidies a folder in four independent steps: emptying an old template folder, gathering user
 * dictionaries, deleting named dictionary files, and deleting executables that are not on a fixed
 * list. CleanUpFolder runs the steps in order and uses MoveFilesByMask for the second. Apart from
 * the counts passed to log, the outcome of a deletion or move is not reported, and a file that
 * cannot be removed does not stop the later steps.
 */
#include "update/FolderCleanUp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hlm {

int MoveFilesByMask(const QString& folder, const QString& mask, const QString& target)
{
    const QDir dir(folder);
    const QDir into(target);
    int count = 0;
    for (const QFileInfo& fi : dir.entryInfoList({mask}, QDir::Files | QDir::Hidden)) {
        const QString dest = into.filePath(fi.fileName());
        // QFile::rename does not overwrite, so a file whose name is taken is settled by keeping
        // the copy in target.
        if (QFileInfo::exists(dest)) {
            if (QFile::remove(fi.absoluteFilePath()))
                ++count;
        } else if (QFile::rename(fi.absoluteFilePath(), dest)) {
            ++count;
        }
    }
    return count;
}

void CleanUpFolder(const QString& folder, const std::function<void(const QString&)>& log)
{
    const QDir dir(folder);

    // 1. Templates left by an earlier release; stop at the first that will not go.
    const QString templates = dir.filePath(QStringLiteral("Template"));
    if (QFileInfo(templates).isDir()) {
        // Subfolders are not listed, so one inside Template keeps the folder in place.
        for (const QFileInfo& fi : QDir(templates).entryInfoList(QDir::Files | QDir::Hidden)) {
            if (!QFile::remove(fi.absoluteFilePath()))
                break;
        }
        dir.rmdir(QStringLiteral("Template")); // only when empty
    }

    // 2. Users' dictionaries belong in Dictionaries.
    const QString dictionaries = dir.filePath(QStringLiteral("Dictionaries"));
    if (QFileInfo(dictionaries).isDir()) {
        for (const char* mask : {"*.adl", "*.adu"}) {
            const int n = MoveFilesByMask(folder, QString::fromLatin1(mask), dictionaries);
            log(QStringLiteral("Moved %1 %2 files").arg(n).arg(QString::fromLatin1(mask)));
        }
    }

    // 3. Dictionaries now shipped elsewhere.
    for (const char* name : {"british.adm", "british.dct", "thesaurus-uk.adt"})
        QFile::remove(dir.filePath(QString::fromLatin1(name)));

    // 4. Programs other than the system's own.
    static const QStringList keep = {QStringLiteral("HLM.EXE"), QStringLiteral("HOLLOWMERE.EXE"),
                                     QStringLiteral("HOLLOWMERE-32.EXE"), QStringLiteral("HOLLOWMERE-64.EXE"),
                                     QStringLiteral("UPDATE.EXE"), QStringLiteral("HLMSERVER.EXE")};
    for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.exe")}, QDir::Files | QDir::Hidden)) {
        // Upper-casing lets hlm.exe match its entry, and the prefix test keeps names such as
        // unins000.exe.
        const QString upper = fi.fileName().toUpper();
        if (keep.contains(upper) || upper.startsWith(QLatin1String("UNINS00")))
            continue;
        QFile::remove(fi.absoluteFilePath());
    }
}

} // namespace hlm
