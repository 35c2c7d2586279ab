#include "TDBWithSession.h"

#include "CaptureFlag.h"
#include "Database.h"
#include "Sql.h"
#include "SqliteReader.h"

#include <QSqlQuery>
#include <libpq-fe.h>
#include <utility>

namespace hlm {

namespace {

struct Pooled {
    QString name;
    quint64 generation = 0;
};

constexpr int MaxPooled = 8;

QList<Pooled>& pool()
{
    static QList<Pooled> p;
    return p;
}

void closeNamed(const QString& name)
{
    Database::closeConnection(name);
}

// The reset of a PostgreSQL session is one simple query, sent as the session is
// given back; its answer is read when the session is next taken, so no routine
// waits for it. A transaction left open (an aborted one too) is rolled back first;
// the rest runs in a transaction of its own. The flag's value comes from here,
// never from outside.
bool sendPostgresReset(pg_conn* conn)
{
    const PGTransactionStatusType state = PQtransactionStatus(conn);
    if (state != PQTRANS_IDLE && state != PQTRANS_INTRANS && state != PQTRANS_INERROR)
        return false; // a result still being read, or the connection is gone
    QByteArray reset = state == PQTRANS_IDLE ? QByteArray() : QByteArrayLiteral("ROLLBACK; ");
    reset += QByteArrayLiteral("DISCARD TEMP; SELECT pg_advisory_unlock_all(); SELECT set_config('hlm.capture', '");
    reset += CaptureDefault() ? "on" : "off";
    reset += "', false)";
    return PQsendQuery(conn, reset.constData()) == 1;
}

// Reads the answer to the reset; true when every part of it succeeded.
bool finishPostgresReset(pg_conn* conn)
{
    bool ok = true;
    while (PGresult* r = PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            ok = false;
        PQclear(r);
    }
    return ok && PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE;
}

// Puts the connection back as a new one would be; false when it cannot be.
bool resetForReuse(QSqlDatabase& db)
{
    try {
        if (pg_conn* conn = postgresHandle(db))
            return db.isOpen() && sendPostgresReset(conn);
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
    if (Database::poolsConnections()) {
        auto& idle = pool();
        while (!idle.isEmpty()) {
            const Pooled p = idle.takeLast();
            QSqlDatabase candidate = QSqlDatabase::database(p.name, false);
            pg_conn* conn = candidate.isOpen() ? postgresHandle(candidate) : nullptr;
            if (p.generation == generation && candidate.isOpen() && (!conn || finishPostgresReset(conn))) {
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
    if (Database::poolsConnections() && m_generation == Database::generation() && pool().size() < MaxPooled && resetForReuse(m_db)) {
        m_db = QSqlDatabase();
        pool().append({m_name, m_generation});
        return;
    }
    m_db = QSqlDatabase();
    Database::closeConnection(m_name);
}

void TDBWithSession::clearPool()
{
    SqliteReader::clearPool();
    if (!Database::poolsConnections())
        return;
    for (const Pooled& p : std::as_const(pool()))
        closeNamed(p.name);
    pool().clear();
}

} // namespace hlm
