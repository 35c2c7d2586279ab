#include "Database.h"

#include "Sql.h"

#include "CaptureFlag.h"
#include "StatementCache.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>

namespace hlm {

namespace {

// A name made from a table name as written in SQL (bare, or in double quotes for
// a name kept with its case) and a suffix, quoted like the table.
QString suffixedName(const QString& table, const QString& suffix)
{
    if (table.startsWith(QLatin1Char('"')) && table.endsWith(QLatin1Char('"')))
        return table.chopped(1) + suffix + QLatin1Char('"');
    return table + suffix;
}

void run(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw hlm::sql::queryError(q, db, sql);
}

class SqliteDialect final : public Dialect {
public:
    Engine engine() const override { return Engine::SQLite; }
    QString driverName() const override { return QStringLiteral("QSQLITE"); }

    void prepareConnection(QSqlDatabase& db) const override
    {
        run(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        run(db, QStringLiteral("PRAGMA foreign_keys=OFF"));
        run(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
        Database::applySqliteFunctions(db);
    }

    bool tableExists(QSqlDatabase& db, const QString& table) const override
    {
        return sql::exec(db,
                         QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND lower(name)=lower(?) "
                                        "UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type='table' AND lower(name)=lower(?)"),
                         {table, table})
            .next();
    }

    QStringList columnNames(QSqlDatabase& db, const QString& table) const override
    {
        QStringList names;
        const QSqlRecord rec = db.record(table);
        for (int i = 0; i < rec.count(); ++i)
            names << rec.fieldName(i);
        return names;
    }

    QString localNowExpr() const override
    {
        return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S','now','localtime')");
    }
    QString localDateExpr() const override { return QStringLiteral("date('now','localtime')"); }
    QString dateOnlyExpr(const QString& expr) const override { return QStringLiteral("date(%1)").arg(expr); }

    QString recRvColumnType() const override { return QStringLiteral("INTEGER NOT NULL DEFAULT 0"); }

    QStringList recRvTriggerSql(const QString& table) const override
    {
        // Recursive triggers are off, so the inner UPDATE does not fire this again.
        QString bare = table;
        bare.remove(QLatin1Char('"'));
        return {QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_RecRv\" AFTER UPDATE ON %2 FOR EACH ROW "
                               "BEGIN UPDATE %2 SET RecRv = COALESCE(OLD.RecRv, 0) + 1 WHERE rowid = NEW.rowid; END")
                    .arg(bare, table)};
    }

    QString autoIncColumn(const QString& quotedName) const override
    {
        return quotedName + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    }
    QString blobType() const override { return QStringLiteral("BLOB"); }
    QString boolLiteral(bool value) const override { return value ? QStringLiteral("1") : QStringLiteral("0"); }
    QString newGuidExpr() const override
    {
        return QStringLiteral("('{' || upper(hex(randomblob(4))) || '-' || upper(hex(randomblob(2))) || '-' || "
                              "upper(hex(randomblob(2))) || '-' || upper(hex(randomblob(2))) || '-' || "
                              "upper(hex(randomblob(6))) || '}')");
    }
};

class PostgresDialect final : public Dialect {
public:
    Engine engine() const override { return Engine::PostgreSQL; }
    QString driverName() const override { return QStringLiteral("QPSQL"); }

    void prepareConnection(QSqlDatabase& db) const override
    {
        run(db, QStringLiteral("SET TimeZone = 'Europe/London'"));
        run(db, QStringLiteral("SET DateStyle = 'ISO, DMY'"));
        run(db, QStringLiteral("SET client_min_messages = error"));
    }

    bool tableExists(QSqlDatabase& db, const QString& table) const override
    {
        return sql::exec(db,
                         QStringLiteral("SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                                        "ON n.oid = c.relnamespace WHERE c.relkind IN ('r','p') "
                                        "AND lower(c.relname) = lower(?) "
                                        "AND (n.nspname = current_schema() OR n.oid = pg_my_temp_schema())"),
                         {table})
            .next();
    }

    QStringList columnNames(QSqlDatabase& db, const QString& table) const override
    {
        QStringList names;
        const QSqlRecord rec = db.record(table.toLower());
        for (int i = 0; i < rec.count(); ++i)
            names << rec.fieldName(i);
        return names;
    }

    QString localNowExpr() const override { return QStringLiteral("LOCALTIMESTAMP(0)"); }
    QString localDateExpr() const override { return QStringLiteral("CURRENT_DATE"); }
    QString dateOnlyExpr(const QString& expr) const override { return QStringLiteral("CAST(%1 AS DATE)").arg(expr); }

    QString recRvColumnType() const override { return QStringLiteral("INTEGER NOT NULL DEFAULT 0"); }

    QStringList recRvTriggerSql(const QString& table) const override
    {
        return {QStringLiteral("CREATE OR REPLACE FUNCTION hlm_recrv_bump() RETURNS trigger AS $$ "
                               "BEGIN NEW.recrv := COALESCE(OLD.recrv, 0) + 1; RETURN NEW; END $$ LANGUAGE plpgsql"),
                QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(suffixedName(table, QStringLiteral("_recrv")), table),
                QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE ON %2 FOR EACH ROW EXECUTE FUNCTION hlm_recrv_bump()")
                    .arg(suffixedName(table, QStringLiteral("_recrv")), table)};
    }

    QString autoIncColumn(const QString& quotedName) const override
    {
        return quotedName + QStringLiteral(" INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    }
    QString blobType() const override { return QStringLiteral("BYTEA"); }
    QString boolLiteral(bool value) const override { return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }
    QString newGuidExpr() const override
    {
        return QStringLiteral("('{' || upper(gen_random_uuid()::text) || '}')");
    }
};

struct State {
    QMutex mutex;
    bool configured = false;
    quint64 generation = 0;
    ConnectionSettings settings;
    QList<QPair<QString, Database::SqliteFunctionInstaller>> functions;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

ConnectionSettings ConnectionSettings::sqlite(const QString& file)
{
    ConnectionSettings s;
    s.engine = Engine::SQLite;
    s.sqlitePath = file;
    return s;
}

ConnectionSettings ConnectionSettings::postgres(const QString& host, int port, const QString& db,
                                                const QString& user, const QString& password)
{
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.host = host;
    s.port = port;
    s.databaseName = db;
    s.userName = user;
    s.password = password;
    return s;
}

QString Dialect::createTempTable(const QString& name, const QString& columns) const
{
    return QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(name, columns);
}

const Dialect& dialectFor(Engine engine)
{
    static const SqliteDialect sqlite;
    static const PostgresDialect postgres;
    return engine == Engine::SQLite ? static_cast<const Dialect&>(sqlite) : static_cast<const Dialect&>(postgres);
}

void Database::configure(const ConnectionSettings& settings)
{
    QMutexLocker lock(&state().mutex);
    state().settings = settings;
    state().configured = true;
    ++state().generation;
}

const ConnectionSettings& Database::settings()
{
    return state().settings;
}

quint64 Database::generation()
{
    QMutexLocker lock(&state().mutex);
    return state().generation;
}

bool Database::isConfigured()
{
    return state().configured;
}

const Dialect& Database::dialect()
{
    return dialectFor(state().settings.engine);
}

QString Database::uniqueConnectionName(const QString& prefix)
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("%1#%2").arg(prefix).arg(++counter);
}

QSqlDatabase Database::openConnection(const QString& connectionName)
{
    if (!isConfigured())
        throw DbError(QStringLiteral("No database has been configured."));
    const ConnectionSettings s = settings();
    const Dialect& d = dialectFor(s.engine);

    if (s.engine == Engine::SQLite && !s.createIfMissing && !QFileInfo::exists(s.sqlitePath))
        throw DbError(QStringLiteral("The database file \"%1\" does not exist.").arg(s.sqlitePath));

    QSqlDatabase db = QSqlDatabase::addDatabase(d.driverName(), connectionName);
    if (s.engine == Engine::SQLite) {
        db.setDatabaseName(s.sqlitePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
    } else {
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setDatabaseName(s.databaseName);
        db.setUserName(s.userName);
        db.setPassword(s.password);
        QString opts = QStringLiteral("connect_timeout=10");
        if (!s.options.isEmpty())
            opts += QLatin1Char(';') + s.options;
        db.setConnectOptions(opts);
    }
    if (!db.open()) {
        const QString err = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DbError(QStringLiteral("Cannot open the database: %1").arg(err));
    }
    try {
        d.prepareConnection(db);
        initCaptureFlag(db);
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw;
    }
    return db;
}

void Database::closeConnection(const QString& connectionName)
{
    sql::StatementCache::clear(connectionName);
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

void Database::addSqliteFunctions(const QString& key, SqliteFunctionInstaller installer)
{
    QMutexLocker lock(&state().mutex);
    auto& fns = state().functions;
    for (auto& f : fns) {
        if (f.first == key) {
            f.second = std::move(installer);
            return;
        }
    }
    fns.append({key, std::move(installer)});
}

void Database::applySqliteFunctions(QSqlDatabase& db)
{
    sqlite3* handle = sqliteHandle(db);
    if (!handle)
        return;
    QList<QPair<QString, SqliteFunctionInstaller>> fns;
    {
        QMutexLocker lock(&state().mutex);
        fns = state().functions;
    }
    for (const auto& f : fns)
        f.second(handle);
}

sqlite3* sqliteHandle(QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.constData());
    return nullptr;
}

} // namespace hlm
