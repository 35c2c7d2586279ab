#include "TDBWithSession.h"

#include "CaptureFlag.h"
#include "Database.h"
#include "Sql.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QThread>
#include <libpq-fe.h>
#include <utility>

namespace hlm {

namespace {

struct Pooled {
    QString name;
    quint64 generation = 0;
};

// Only the user-interface thread pools: a connection belongs to the thread that
// made it, and worker threads end with their connections.
constexpr int MaxPooled = 8;

QList<Pooled>& pool()
{
    static QList<Pooled> p;
    return p;
}

bool pooling()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void closeNamed(const QString& name)
{
    Database::closeConnection(name);
}

// The whole reset of a PostgreSQL session in one simple query, so one round trip.
// The ROLLBACK ends whatever transaction was left open (an aborted one too); the
// statements after it run in a transaction of their own. The flag's value comes
// from here, never from outside.
bool resetPostgres(pg_conn* conn)
{
    const QByteArray reset = QByteArrayLiteral("ROLLBACK; DISCARD TEMP; SELECT pg_advisory_unlock_all(); "
                                               "SELECT set_config('hlm.capture', '")
                             + (CaptureDefault() ? "on" : "off") + "', false)";
    PGresult* r = PQexec(conn, reset.constData());
    // PQexec stops at the first statement that fails and gives its result.
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
    return ok && PQtransactionStatus(conn) == PQTRANS_IDLE;
}

// Puts the connection back as a new one would be; false when it cannot be.
bool resetForReuse(QSqlDatabase& db)
{
    try {
        if (pg_conn* conn = postgresHandle(db))
            return resetPostgres(conn) && db.isOpen();
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        if (Database::engine() == Engine::SQLite) {
            QStringList drops;
            QSqlQuery q = sql::exec(db, QStringLiteral("SELECT type, name FROM sqlite_temp_master "
                                                       "WHERE type IN ('table', 'view')"));
            while (q.next())
                drops << QStringLiteral("DROP %1 IF EXISTS temp.\"%2\"")
                             .arg(q.value(0).toString().toUpper(), q.value(1).toString().replace(QLatin1Char('"'), QStringLiteral("\"\"")));
            q.finish();
            sql::execBatch(db, drops);
        }
        SetCaptureFlag(db, CaptureDefault());
        return db.isOpen();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

TDBWithSession::TDBWithSession() = default;

TDBWithSession::~TDBWithSession()
{
    release();
}

TDBWithSession::TDBWithSession(TDBWithSession&& other) noexcept
    : m_name(std::exchange(other.m_name, QString())), m_db(std::exchange(other.m_db, QSqlDatabase())),
      m_open(std::exchange(other.m_open, false)), m_generation(other.m_generation)
{
}

TDBWithSession& TDBWithSession::operator=(TDBWithSession&& other) noexcept
{
    if (this != &other) {
        release();
        m_name = std::exchange(other.m_name, QString());
        m_db = std::exchange(other.m_db, QSqlDatabase());
        m_open = std::exchange(other.m_open, false);
        m_generation = other.m_generation;
    }
    return *this;
}

QSqlDatabase& TDBWithSession::db()
{
    if (m_open)
        return m_db;
    const quint64 generation = Database::generation();
    if (pooling()) {
        auto& idle = pool();
        while (!idle.isEmpty()) {
            const Pooled p = idle.takeLast();
            QSqlDatabase candidate = QSqlDatabase::database(p.name, false);
            if (p.generation == generation && candidate.isOpen()) {
                m_name = p.name;
                m_db = candidate;
                m_generation = generation;
                m_open = true;
                return m_db;
            }
            candidate = QSqlDatabase();
            closeNamed(p.name);
        }
    }
    m_name = Database::uniqueConnectionName(QStringLiteral("session"));
    m_db = Database::openConnection(m_name);
    m_generation = generation;
    m_open = true;
    return m_db;
}

void TDBWithSession::release()
{
    if (!m_open)
        return;
    m_open = false;
    if (pooling() && m_generation == Database::generation() && pool().size() < MaxPooled && resetForReuse(m_db)) {
        m_db = QSqlDatabase();
        pool().append({m_name, m_generation});
        return;
    }
    m_db = QSqlDatabase();
    Database::closeConnection(m_name);
}

void TDBWithSession::clearPool()
{
    if (!pooling())
        return;
    for (const Pooled& p : std::as_const(pool()))
        closeNamed(p.name);
    pool().clear();
}

} // namespace hlm
