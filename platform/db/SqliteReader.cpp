#include "platform/db/SqliteReader.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/SqliteStatement.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <sqlite3.h>
#include <sys/stat.h>
#include <utility>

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

constexpr int MaxKept = 16;

// The statements kept prepared on one reader connection, idle between leases.
struct Kept {
    QHash<QString, sqlite3_stmt*> idle;
    sqlite3_stmt* schemaVersion = nullptr; // PRAGMA schema_version, kept too
    int version = -1;                      // the schema the idle ones were made on

    void finalizeIdle()
    {
        for (sqlite3_stmt* st : std::as_const(idle))
            sqlite3_finalize(st);
        idle.clear();
    }
    void finalizeAll()
    {
        finalizeIdle();
        sqlite3_finalize(std::exchange(schemaVersion, nullptr));
    }
};

// The kept statements of the thread's readers, by connection name (a connection
// is used only by the thread that opened it). SQLite refuses to close a
// connection with a statement outstanding, and QtSql then forgets the connection
// all the same, which stays allocated for good: every kept statement is
// finalised before its connection closes. Statements are kept only for pooled
// readers, and QtSql closes every connection left, pooled readers among them,
// from a routine run as the application object ends; endOfApplication runs
// before it. Should the thread end without that, the holder's end finalises
// what is left.
struct KeptStatements {
    QHash<QString, Kept> byConnection;

    ~KeptStatements();
};

// Set once the thread's holder has ended: a statement given back after that is
// finalised at once. Trivial, so readable until the thread is gone.
thread_local bool keptEnded = false;

KeptStatements::~KeptStatements()
{
    for (Kept& k : byConnection)
        k.finalizeAll();
    byConnection.clear();
    keptEnded = true;
}

// Null once the thread's holder has ended.
QHash<QString, Kept>* kept()
{
    if (keptEnded)
        return nullptr;
    thread_local KeptStatements k;
    return &k.byConnection;
}

// Closes a reader connection, its kept statements first.
void closeReader(const QString& name)
{
    if (auto* all = kept()) {
        const auto it = all->find(name);
        if (it != all->end()) {
            it->finalizeAll();
            all->erase(it);
        }
    }
    Database::closeConnection(name);
}

void closeIdleReaders()
{
    for (const Idle& r : std::as_const(pool()))
        closeReader(r.name);
    pool().clear();
}

// Whether endOfApplication is registered for the application object of now.
bool endRegistered = false;

// Run as the application object ends, on its thread. Application routines run
// last registered first, and QtSql registers the routine that closes its
// connections as it makes the first one, before any reader exists and so before
// this one is registered: the pool is closed here first, and the statements
// kept for readers still leased are finalised.
void endOfApplication()
{
    endRegistered = false;
    closeIdleReaders();
    if (auto* all = kept()) {
        for (Kept& k : *all)
            k.finalizeAll();
        all->clear();
    }
}

// Takes back a statement made on the given schema version, finalised unless its
// reader still keeps statements of that version and has room for it.
void keepIdle(const QString& name, const QString& sql, int version, sqlite3_stmt* st)
{
    auto* all = kept();
    const auto it = all ? all->find(name) : QHash<QString, Kept>::iterator();
    if (!all || it == all->end() || it->version != version || it->idle.contains(sql) || it->idle.size() >= MaxKept) {
        sqlite3_finalize(st);
        return;
    }
    it->idle.insert(sql, st);
}

// The schema's version as the connection sees it now: any connection's schema
// change raises it. -1 when it cannot be read.
int schemaVersion(sqlite3* handle, Kept& k)
{
    if (!k.schemaVersion
        && sqlite3_prepare_v3(handle, "PRAGMA schema_version", -1, SQLITE_PREPARE_PERSISTENT, &k.schemaVersion, nullptr)
               != SQLITE_OK) {
        sqlite3_finalize(std::exchange(k.schemaVersion, nullptr));
        return -1;
    }
    const int version = sqlite3_step(k.schemaVersion) == SQLITE_ROW ? sqlite3_column_int(k.schemaVersion, 0) : -1;
    sqlite3_reset(k.schemaVersion);
    return version;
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
        closeReader(name);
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
            closeReader(idle.takeFirst().name);
        idle.append({m_name, m_key, m_generation});
        return;
    }
    closeReader(m_name);
}

std::unique_ptr<SqliteStatement> SqliteReader::statement(const QString& sql, const QVariantList& params)
{
    // Only a pooled reader has a next lease to keep statements for.
    auto* all = Database::poolsConnections() ? kept() : nullptr;
    if (!all)
        return std::make_unique<SqliteStatement>(m_handle, sql, params);
    if (!endRegistered) {
        qAddPostRoutine(endOfApplication);
        endRegistered = true;
    }
    Kept& k = (*all)[m_name];
    // A statement prepared before a schema change would describe the old
    // columns until its first step: those made on another schema go. The
    // connection compiles against the schema it last read, which it reads again
    // only once a running statement meets the change: one is run first.
    const int version = schemaVersion(m_handle, k);
    if (version < 0 || version != k.version) {
        k.finalizeIdle();
        k.version = version;
        sqlite3_exec(m_handle, "SELECT 1 FROM sqlite_master LIMIT 0", nullptr, nullptr, nullptr);
    }
    sqlite3_stmt* st = k.idle.take(sql);
    if (!st) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(m_handle, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr)
                != SQLITE_OK
            || !st) {
            const QString err = QString::fromUtf8(sqlite3_errmsg(m_handle));
            sqlite3_finalize(st);
            throw DbError(err, sql);
        }
    }
    return std::make_unique<SqliteStatement>(m_handle, st, sql, params, [name = m_name, sql, version](sqlite3_stmt* back) {
        keepIdle(name, sql, version, back);
    });
}

void SqliteReader::clearPool()
{
    if (Database::poolsConnections())
        closeIdleReaders();
}

} // namespace hlm
