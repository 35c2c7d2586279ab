#include "SqliteReader.h"

#include "Database.h"
#include "DbError.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QThread>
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

// Only the user-interface thread pools: a connection belongs to the thread that
// made it, and worker threads end with their connections.
bool pooling()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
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

SqliteReader::SqliteReader(QSqlDatabase& like)
    : m_key(fileKey(like.databaseName())), m_generation(Database::generation())
{
    if (pooling() && !m_key.isEmpty()) {
        auto& idle = pool();
        for (int i = idle.size() - 1; i >= 0; --i) {
            if (idle.at(i).key != m_key || idle.at(i).generation != m_generation)
                continue;
            m_name = idle.takeAt(i).name;
            QSqlDatabase reader = QSqlDatabase::database(m_name, false);
            m_handle = reader.isOpen() ? sqliteHandle(reader) : nullptr;
            if (m_handle)
                return;
            Database::closeConnection(m_name);
            break;
        }
    }
    m_name = Database::uniqueConnectionName(QStringLiteral("reader"));
    QSqlDatabase reader = QSqlDatabase::cloneDatabase(like, m_name);
    if (!reader.open()) {
        const QString error = reader.lastError().text();
        reader = QSqlDatabase();
        Database::closeConnection(m_name);
        throw DbError(error);
    }
    try {
        dialectFor(Engine::SQLite).prepareConnection(reader);
    } catch (...) {
        reader = QSqlDatabase();
        Database::closeConnection(m_name);
        throw;
    }
    m_handle = sqliteHandle(reader);
}

SqliteReader::~SqliteReader()
{
    // A reader comes back with no statement running and outside any transaction.
    bool reusable = m_handle && sqlite3_get_autocommit(m_handle);
    for (sqlite3_stmt* st = reusable ? sqlite3_next_stmt(m_handle, nullptr) : nullptr; st; st = sqlite3_next_stmt(m_handle, st))
        reusable = reusable && !sqlite3_stmt_busy(st);
    if (reusable && pooling() && !m_key.isEmpty() && m_generation == Database::generation()) {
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
    if (!pooling())
        return;
    for (const Idle& r : std::as_const(pool()))
        Database::closeConnection(r.name);
    pool().clear();
}

} // namespace hlm
