#include "TestDb.h"

#include "Sql.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace hlm::test {

Engine requestedEngine()
{
    return qEnvironmentVariable("HLM_TEST_ENGINE").compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0
               ? Engine::PostgreSQL
               : Engine::SQLite;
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
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok && error)
                *error = q.lastError().text();
            db.close();
        } else if (error) {
            *error = db.lastError().text();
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
    if (qEnvironmentVariable("HLM_TEST_PG_HOST").isEmpty()) {
        m_reason = QStringLiteral("no PostgreSQL server for this run (HLM_TEST_PG_HOST is not set)");
        return;
    }
    m_pgDatabase = QStringLiteral("hlm_test_%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QRandomGenerator::global()->generate64() % 1000000000ULL);
    QString err;
    if (!adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(m_pgDatabase), &err)) {
        m_reason = QStringLiteral("cannot create a test database: %1").arg(err);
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

} // namespace hlm::test
