/*
 * Makes a throw-away database for a test and removes it again. For SQLite the constructor only
 * names a file in the temporary folder; for PostgreSQL it creates a database through a short-lived
 * administrative connection, which the destructor uses again to drop it. Whatever goes wrong ends
 * up as a skip reason with the object left unavailable, so callers check that before activate().
 * Failure to reach the server is remembered for the whole process.
 */
#include "ScratchDb.h"

#include "platform/db/Sql.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdlib>

namespace hlm {

bool scratchServerProvided()
{
    // The C library's environment only, so that this may be asked before main().
    const char* host = std::getenv("HLM_TEST_PG_HOST");
    // A variable that is set but empty counts as no server.
    return host && *host;
}

namespace {

ConnectionSettings serverSettings(const QString& db)
{
    ConnectionSettings s = ConnectionSettings::postgres(
        qEnvironmentVariable("HLM_TEST_PG_HOST"), qEnvironmentVariableIntValue("HLM_TEST_PG_PORT"), db,
        qEnvironmentVariable("HLM_TEST_PG_USER", QStringLiteral("postgres")));
    // The integer reader gives 0 for a variable that is unset or not a number.
    if (s.port == 0)
        s.port = 5432;
    return s;
}

// Set once the server could not be reached, so the databases asked for after the
// first fail at once with the same reason instead of each waiting to connect.
QString g_unreachable;

bool adminExec(const QString& sql, QString* error)
{
    const QString name = Database::uniqueConnectionName(QStringLiteral("testadmin"));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        // The connection goes to the postgres database, since PostgreSQL cannot drop the database
        // a session is connected to.
        const ConnectionSettings s = serverSettings(QStringLiteral("postgres"));
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setDatabaseName(s.databaseName);
        db.setUserName(s.userName);
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok && error)
                *error = q.lastError().text();
            db.close();
        } else {
            g_unreachable = QStringLiteral("cannot reach the PostgreSQL test server at %1:%2: %3")
                                .arg(s.host)
                                .arg(s.port)
                                .arg(db.lastError().text().trimmed());
            if (error)
                *error = g_unreachable;
        }
    }
    // The block above has ended the query and the connection object by now; Qt wants neither alive
    // when the connection name is removed.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

ScratchDb::ScratchDb(Engine engine)
{
    if (engine == Engine::SQLite) {
        m_settings = ConnectionSettings::sqlite(m_dir.filePath(QStringLiteral("Hollowmere.db")));
        m_settings.createIfMissing = true;
        m_available = m_dir.isValid();
        if (!m_available)
            m_reason = QStringLiteral("cannot make a temporary folder");
        return;
    }
    if (!scratchServerProvided()) {
        m_reason = QStringLiteral("no PostgreSQL server for this run (HLM_TEST_PG_HOST is not set)");
        return;
    }
    if (!g_unreachable.isEmpty()) {
        m_reason = g_unreachable;
        return;
    }
    // Process id and random number keep parallel test programs apart. Lower-case letters, digits
    // and underscores need no quoting in the SQL below.
    m_pgDatabase = QStringLiteral("hlm_test_%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QRandomGenerator::global()->generate64() % 1000000000ULL);
    QString err;
    if (!adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(m_pgDatabase), &err)) {
        m_reason = g_unreachable.isEmpty() ? QStringLiteral("cannot create a test database: %1").arg(err) : err;
        // An empty name tells the destructor that there is nothing to drop.
        m_pgDatabase.clear();
        return;
    }
    m_settings = serverSettings(m_pgDatabase);
    m_available = true;
}

ScratchDb::~ScratchDb()
{
    if (!m_pgDatabase.isEmpty()) {
        // Connections left open are ended with the database.
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgDatabase), nullptr);
    }
}

void ScratchDb::activate() const
{
    Database::configure(m_settings);
}

} // namespace hlm
