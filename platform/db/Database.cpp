/*
 * Holds the one process-wide database configuration and turns it into open QtSql connections.
 * configure() stores the settings; openConnection() copies them, chooses the dialect by engine,
 * opens the driver, and has the dialect and the capture flag prepare the connection before the
 * caller gets it. SQL function installers are collected by key and replayed on a SQLite handle by
 * applySqliteFunctions(). Settings must be configured before a connection is opened, and the
 * generation number lets a holder of an older connection notice that it is out of date.
 */
#include "Database.h"

#include "Sql.h"

#include "CaptureFlag.h"
#include "PostgresDialect.h"
#include "SqliteDialect.h"
#include "StatementCache.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <sqlite3.h>

namespace hlm {

namespace {

struct State {
    QMutex mutex;
    bool configured = false;
    // Starts at 0 and rises with each configure(), so a changed number means the settings were set
    // again.
    quint64 generation = 0;
    ConnectionSettings settings;
    // Kept in the order of first registration, with one entry for each key.
    QList<QPair<QString, Database::SqliteFunctionInstaller>> functions;
};

State& state()
{
    // Built on first use, so callers do not depend on the order in which static objects are
    // initialised.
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

QString Dialect::HighestCharacter()
{
    // The last Unicode code point lies outside the basic plane, so QString stores it as two code
    // units.
    return QString::fromUcs4(U"\U0010FFFF");
}

QString Dialect::upperKeyMatch(const QString& column, const QString& text, bool prefix, QVariantList& params) const
{
    // Both sides go through the key's own upper-casing, so they fold exactly as
    // the index keys did.
    const QString key = upperKey(column);
    const QString bound = upperKey(QStringLiteral("?"));
    if (!prefix) {
        params << text;
        return QStringLiteral("%1 = %2").arg(key, bound);
    }
    // The statement holds two placeholders, so two values are added in the order of the marks. The
    // prefix "AB" becomes the range from "AB" up to "AB" plus the highest character: "ABC" falls
    // inside, "AC" does not.
    params << text << text + HighestCharacter();
    return QStringLiteral("%1 >= %2 AND %1 < %2").arg(key, bound);
}

QString Dialect::createTempTable(const QString& name, const QString& columns) const
{
    return QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(name, columns);
}

QVariant Dialect::beginTableRebuild(QSqlDatabase&) const
{
    return {};
}

void Dialect::endTableRebuild(QSqlDatabase&, const QVariant&) const {}

const Dialect& dialectOf(const QSqlDatabase& db)
{
    const Dialect& postgres = dialectFor(Engine::PostgreSQL);
    // A driver name other than the PostgreSQL one falls back to the SQLite dialect.
    return db.driverName() == postgres.driverName() ? postgres : dialectFor(Engine::SQLite);
}

const Dialect& dialectFor(Engine engine)
{
    static const SqliteDialect sqlite;
    static const PostgresDialect postgres;
    // Both objects live until the program ends, so the returned reference can be kept. The casts
    // give the two sibling classes a common type, which the conditional operator needs.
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
    // The atomic increment gives each calling thread its own number: the first name for the prefix
    // "ui" is "ui#1".
    return QStringLiteral("%1#%2").arg(prefix).arg(++counter);
}

QSqlDatabase Database::openConnection(const QString& connectionName)
{
    if (!isConfigured())
        throw DbError(QStringLiteral("No database has been configured."));
    // A copy, so one set of values serves the whole opening.
    const ConnectionSettings s = settings();
    const Dialect& d = dialectFor(s.engine);

    // SQLite normally creates a missing file on opening, so a mistyped path would give an empty
    // database instead of an error.
    if (s.engine == Engine::SQLite && !s.createIfMissing && !QFileInfo::exists(s.sqlitePath))
        throw DbError(QStringLiteral("The database file \"%1\" does not exist.").arg(s.sqlitePath));

    QSqlDatabase db = QSqlDatabase::addDatabase(d.driverName(), connectionName);
    if (s.engine == Engine::SQLite) {
        db.setDatabaseName(s.sqlitePath);
        // In milliseconds: a statement waits up to 15 seconds for another connection's lock before
        // it fails as busy.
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
        // The error text is read before the handle is given up. The local handle must be emptied
        // before removeDatabase(), because Qt expects no live copies of a connection that is being
        // removed.
        const QString err = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DbError(QStringLiteral("Cannot open the database: %1").arg(err));
    }
    try {
        // A connection that cannot be prepared is closed and unregistered before the error goes
        // on, so its name can be used again.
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

bool Database::poolsConnections()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no user-interface thread to compare with, and the
    // answer is false.
    return app && QThread::currentThread() == app->thread();
}

void Database::closeConnection(const QString& connectionName)
{
    // Cached statements refer to the connection, so they go before it is closed.
    sql::StatementCache::clear(connectionName);
    {
        // The false argument keeps Qt from opening a closed connection just to close it. The inner
        // block ends the handle's life before the removal below.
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
            // Registering a key again replaces its installer in place, so it keeps its turn in the
            // order.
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
    // The installers run on a copy after the mutex is released; one that called
    // addSqliteFunctions() under the lock would wait for itself, as QMutex is not recursive.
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
    // The type name is checked before the cast, since another driver's handle would be read as the
    // wrong pointer type.
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.constData());
    return nullptr;
}

pg_conn* postgresHandle(QSqlDatabase& db)
{
    // The driver hands out its PGconn* under the struct's own name.
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (db.driverName() == QLatin1String("QPSQL") && v.isValid()
        && (qstrcmp(v.typeName(), "PGconn*") == 0 || qstrcmp(v.typeName(), "pg_conn*") == 0))
        return *static_cast<pg_conn* const*>(v.constData());
    return nullptr;
}

} // namespace hlm
