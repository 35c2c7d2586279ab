#include "TestDb.h"

#include "Sql.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace hlm::test {

namespace {

// Read before main() too, so only the C library's environment is used.
bool envSet(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

bool envOn(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0 && strcasecmp(v, "false") != 0;
}

} // namespace

bool postgresRequired()
{
    if (envSet("HLM_TEST_PG_HOST"))
        return true;
    if (envSet("HLM_TEST_PG_REQUIRED"))
        return envOn("HLM_TEST_PG_REQUIRED");
    return envOn("CI");
}

Engine requestedEngine()
{
    const char* e = std::getenv("HLM_TEST_ENGINE");
    return e && strcasecmp(e, "postgresql") == 0 ? Engine::PostgreSQL : Engine::SQLite;
}

QString engineName(Engine e)
{
    return e == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
}

namespace {

ConnectionSettings serverSettings(const QString& db)
{
    ConnectionSettings s = ConnectionSettings::postgres(
        qEnvironmentVariable("HLM_TEST_PG_HOST"), qEnvironmentVariableIntValue("HLM_TEST_PG_PORT"), db,
        qEnvironmentVariable("HLM_TEST_PG_USER", QStringLiteral("postgres")));
    if (s.port == 0)
        s.port = 5432;
    return s;
}

// Set once the server could not be reached, so the test functions after the
// first fail at once with the same reason instead of each waiting to connect.
QString g_unreachable;

bool adminExec(const QString& sql, QString* error)
{
    const QString name = Database::uniqueConnectionName(QStringLiteral("testadmin"));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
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
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

TestDb::TestDb()
{
    if (requestedEngine() == Engine::SQLite) {
        m_settings = ConnectionSettings::sqlite(m_dir.filePath(QStringLiteral("Hollowmere.db")));
        m_settings.createIfMissing = true;
        m_available = m_dir.isValid();
        if (!m_available)
            m_reason = QStringLiteral("cannot make a temporary folder");
        return;
    }
    if (!envSet("HLM_TEST_PG_HOST")) {
        m_reason = postgresRequired()
                       ? QStringLiteral("this run asks for PostgreSQL (HLM_TEST_PG_REQUIRED or CI is set) but names "
                                        "no server: HLM_TEST_PG_HOST is not set")
                       : QStringLiteral("no PostgreSQL server for this run (HLM_TEST_PG_HOST is not set)");
        return;
    }
    if (!g_unreachable.isEmpty()) {
        m_reason = g_unreachable;
        return;
    }
    m_pgDatabase = QStringLiteral("hlm_test_%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QRandomGenerator::global()->generate64() % 1000000000ULL);
    QString err;
    if (!adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(m_pgDatabase), &err)) {
        m_reason = g_unreachable.isEmpty() ? QStringLiteral("cannot create a test database: %1").arg(err) : err;
        m_pgDatabase.clear();
        return;
    }
    m_settings = serverSettings(m_pgDatabase);
    m_available = true;
}

TestDb::~TestDb()
{
    if (!m_pgDatabase.isEmpty()) {
        // Connections left open by the test are ended with the database.
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgDatabase), nullptr);
    }
}

void TestDb::activate() const
{
    Database::configure(m_settings);
}

namespace {

// A PostgreSQL test program in a run that does not ask for PostgreSQL stops
// here, before main(): nothing has started yet that could leave anything
// behind, and CTest reads the line as a skip, never a pass.
[[maybe_unused]] const bool g_skipWithoutServer = [] {
    if (requestedEngine() != Engine::PostgreSQL || postgresRequired())
        return false;
    std::printf("%s: no PostgreSQL server for this run (set HLM_TEST_PG_HOST, as scripts/test.sh does, "
                "or HLM_TEST_PG_REQUIRED=1 to make a missing server fail the run)\n",
                PostgresSkipMarker);
    std::fflush(stdout);
    std::_Exit(0);
}();

} // namespace

} // namespace hlm::test
