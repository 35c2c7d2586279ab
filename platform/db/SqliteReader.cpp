#include "platform/db/SqliteReader.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"

#include <QFile>
#include <QSqlError>
#include <sqlite3.h>
#include <sys/stat.h>

namespace hlm {

namespace {

struct Idle {
    QString name;
    QString key;
    quint64 generation = 0;
};

constexpr int MaxPooled = 4;

QList<Idle>& pool()
{
    static QList<Idle> p;
    return p;
}

// The file as the disk knows it: a file made again under the same name is
// another database, which a reader opened on the old one would never see.
QString fileKey(const QString& path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1:%2:").arg(st.st_dev).arg(st.st_ino) + path;
}

} // namespace

SqliteReader::SqliteReader(const QString& name, const QString& key, sqlite3* handle, quint64 generation)
    : m_name(name), m_key(key), m_handle(handle), m_generation(generation)
{
}

std::unique_ptr<SqliteReader> SqliteReader::takeIdle(QSqlDatabase& like)
{
    if (!Database::poolsConnections())
        return nullptr;
    const QString key = fileKey(like.databaseName());
    const quint64 generation = Database::generation();
    auto& idle = pool();
    for (int i = idle.size() - 1; i >= 0 && !key.isEmpty(); --i) {
        if (idle.at(i).key != key || idle.at(i).generation != generation)
            continue;
        const QString name = idle.takeAt(i).name;
        QSqlDatabase reader = QSqlDatabase::database(name, false);
        if (sqlite3* handle = reader.isOpen() ? sqliteHandle(reader) : nullptr)
            return std::unique_ptr<SqliteReader>(new SqliteReader(name, key, handle, generation));
        reader = QSqlDatabase();
        Database::closeConnection(name);
        break;
    }
    return nullptr;
}

std::unique_ptr<SqliteReader> SqliteReader::take(QSqlDatabase& like)
{
    if (auto pooled = takeIdle(like))
        return pooled;
    const QString name = Database::uniqueConnectionName(QStringLiteral("reader"));
    QSqlDatabase reader = QSqlDatabase::cloneDatabase(like, name);
    try {
        if (!reader.open())
            throw DbError(reader.lastError().text());
        dialectFor(Engine::SQLite).prepareConnection(reader);
    } catch (...) {
        reader = QSqlDatabase();
        Database::closeConnection(name);
        throw;
    }
    return std::unique_ptr<SqliteReader>(
        new SqliteReader(name, fileKey(like.databaseName()), sqliteHandle(reader), Database::generation()));
}

SqliteReader::~SqliteReader()
{
    // A reader comes back with no statement running and outside any transaction.
    bool reusable = m_handle && sqlite3_get_autocommit(m_handle);
    for (sqlite3_stmt* st = reusable ? sqlite3_next_stmt(m_handle, nullptr) : nullptr; st; st = sqlite3_next_stmt(m_handle, st))
        reusable = reusable && !sqlite3_stmt_busy(st);
    if (reusable && Database::poolsConnections() && !m_key.isEmpty() && m_generation == Database::generation()) {
        auto& idle = pool();
        if (idle.size() >= MaxPooled)
            Database::closeConnection(idle.takeFirst().name);
        idle.append({m_name, m_key, m_generation});
        return;
    }
    Database::closeConnection(m_name);
}

void SqliteReader::clearPool()
{
    if (!Database::poolsConnections())
        return;
    for (const Idle& r : std::as_const(pool()))
        Database::closeConnection(r.name);
    pool().clear();
}

} // namespace hlm
