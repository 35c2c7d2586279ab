/*
 * Chooses the data folder, checks or creates it, narrows its file modes and reads from it which
 * database to use. Choosing yields only a path; the folder itself is first examined when that path
 * goes to checkDataFolder. Resolving, checking and reading the settings report trouble by throwing
 * DataFolderError, while tightening silently passes over what it cannot change. The functions
 * share no variables, but the umask is process-wide and affects only what is made after it is set.
 */
#include "DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <sys/stat.h>

namespace hlm {

// Scans the whole command line, so "--data a --data=" is an error even though resolveDataFolder
// would have stopped at the first folder. Blanks count as empty for this test only; the folder
// itself is used untrimmed.
QString dataFolderArgumentError(const QStringList& arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        const bool empty = a == QLatin1String("--data") ? i + 1 >= arguments.size() || arguments.at(i + 1).trimmed().isEmpty()
                                                          : a.startsWith(QLatin1String("--data=")) && a.mid(7).trimmed().isEmpty();
        if (empty)
            return QStringLiteral("--data needs a folder: the folder given is empty.");
        // Steps over the folder just accepted, so that in "--data --data=" the second word is
        // taken as a folder name and not as another, empty option.
        if (a == QLatin1String("--data"))
            ++i;
    }
    return {};
}

QString resolveDataFolder(const QStringList& arguments)
{
    // An empty folder on the command line is a mistake, never the default folder.
    const QString error = dataFolderArgumentError(arguments);
    if (!error.isEmpty())
        throw DataFolderError(error);
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        // The check above has already thrown if --data came last, so index i + 1 exists here. The
        // first option found wins, and a relative folder is resolved against the current
        // directory.
        if (a == QLatin1String("--data"))
            return QDir::cleanPath(QDir::current().absoluteFilePath(arguments.at(i + 1)));
        if (a.startsWith(QLatin1String("--data=")))
            return QDir::cleanPath(QDir::current().absoluteFilePath(a.mid(7)));
    }
    const QString env = qEnvironmentVariable("HLM_DATA");
    if (!env.isEmpty())
        return QDir::cleanPath(QDir::current().absoluteFilePath(env));
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::cleanPath(base + QStringLiteral("/Hollowmere"));
}

void KeepNewFilesPrivate()
{
    ::umask(S_IRWXG | S_IRWXO);
}

void checkDataFolder(const QString& folder, bool createIfMissing)
{
    if (folder.isEmpty())
        throw DataFolderError(QStringLiteral("No data folder was given."));
    QFileInfo info(folder);
    if (!info.exists()) {
        if (!createIfMissing)
            throw DataFolderError(QStringLiteral("The data folder \"%1\" does not exist.").arg(folder));
        // The folder holds the agency's data: for its owner only.
        if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            throw DataFolderError(QStringLiteral("The data folder \"%1\" cannot be created.").arg(folder));
        // QFileInfo caches what it learned before the folder existed; without the refresh the
        // tests below could still see it as missing.
        info.refresh();
    }
    if (!info.isDir())
        throw DataFolderError(QStringLiteral("\"%1\" is not a folder.").arg(folder));
    // On a folder, the execute permission is what lets the process reach the files inside, so
    // reading alone is not enough.
    if (!info.isReadable() || !info.isExecutable())
        throw DataFolderError(QStringLiteral("The data folder \"%1\" cannot be read.").arg(folder));
    if (!info.isWritable())
        throw DataFolderError(QStringLiteral("The data folder \"%1\" cannot be written.").arg(folder));
}

namespace {

// Only takes permissions away. With mode 0700, a folder at 0755 has the excess bits 055 and
// becomes 0700, while one at 0500 has none and stays as it is. lstat looks at a link itself, so
// links are skipped; chmod would follow them and change their target.
void tightenMode(const QString& path, mode_t mode)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return;
    if ((st.st_mode & 0777 & ~mode) != 0)
        ::chmod(name.constData(), st.st_mode & mode);
}

} // namespace

void TightenDataFolder(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QString folders[] = {folder, QDir(folder).filePath(QStringLiteral("Locks")),
                               QDir(folder).filePath(QStringLiteral("Error Logs"))};
    for (const QString& f : folders) {
        QDir dir(f);
        if (!dir.exists())
            continue;
        tightenMode(f, 0700);
        // Hidden and System widen the listing beyond ordinary visible files. Subfolders are not
        // listed, so a folder other than those named above keeps its mode.
        for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            tightenMode(file.filePath(), 0600);
    }
}

QString sqliteDatabasePath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("Hollowmere.db"));
}

QString connectionSettingsFile(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("Connection.ini"));
}

// A missing file, a missing Engine key and "SQLite" in any letter case all lead to the same SQLite
// file in the folder. Any other engine but PostgreSQL throws, so a misspelt name cannot quietly
// open the local database.
ConnectionSettings connectionSettingsFor(const QString& folder)
{
    const QString file = connectionSettingsFile(folder);
    if (!QFileInfo::exists(file))
        return ConnectionSettings::sqlite(sqliteDatabasePath(folder));

    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw DataFolderError(QStringLiteral("The connection setting \"%1\" cannot be read.").arg(file));
    ini.beginGroup(QStringLiteral("Database"));
    const QString engine = ini.value(QStringLiteral("Engine"), QStringLiteral("SQLite")).toString().trimmed();
    if (engine.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        return ConnectionSettings::sqlite(sqliteDatabasePath(folder));
    if (engine.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) != 0)
        throw DataFolderError(QStringLiteral("The connection setting names an unknown engine \"%1\".").arg(engine));

    bool portOk = false;
    // An absent port becomes 5432. Text that is not a number clears portOk, and numbers such as 0
    // or 70000 fail the range test.
    const int port = ini.value(QStringLiteral("Port"), 5432).toInt(&portOk);
    if (!portOk || port <= 0 || port > 65535)
        throw DataFolderError(QStringLiteral("The connection setting has an invalid port."));
    ConnectionSettings s = ConnectionSettings::postgres(
        ini.value(QStringLiteral("Host"), QStringLiteral("127.0.0.1")).toString(), port,
        ini.value(QStringLiteral("Name"), QStringLiteral("hollowmere")).toString(),
        ini.value(QStringLiteral("User")).toString());
    s.options = ini.value(QStringLiteral("Options")).toString();
    return s;
}

} // namespace hlm
