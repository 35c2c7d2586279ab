#pragma once

#include "DbError.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

struct sqlite3;

namespace hlm {

enum class Engine { SQLite, PostgreSQL };

// Where the database lives. The default is the SQLite file in the data folder;
// a connection setting in the data folder can name a PostgreSQL server instead.
struct ConnectionSettings {
    Engine engine = Engine::SQLite;
    QString sqlitePath;          // SQLite: the database file
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString databaseName;        // PostgreSQL
    QString userName;
    QString password;
    QString options;             // extra driver options (PostgreSQL connect options)
    bool createIfMissing = false; // SQLite: make the file when it is not there (Update only)

    static ConnectionSettings sqlite(const QString& file);
    static ConnectionSettings postgres(const QString& host, int port, const QString& db,
                                       const QString& user, const QString& password = {});
};

// Everything engine-specific that portable SQL cannot say.
class Dialect {
public:
    virtual ~Dialect() = default;
    virtual Engine engine() const = 0;
    virtual QString driverName() const = 0;

    // Run on every connection right after it opens (pragmas, functions, time zone).
    virtual void prepareConnection(QSqlDatabase& db) const = 0;

    // "CREATE TEMP TABLE name (...)": private to the connection, gone when it closes.
    virtual QString createTempTable(const QString& name, const QString& columns) const;
    virtual bool tableExists(QSqlDatabase& db, const QString& table) const = 0;
    virtual QStringList columnNames(QSqlDatabase& db, const QString& table) const = 0;

    // The agency's local date and time as an SQL expression (never UTC).
    virtual QString localNowExpr() const = 0;
    virtual QString localDateExpr() const = 0;
    // The calendar date of a date-time expression, as a DATE value (SQLite keeps
    // dates as text, where CAST(x AS DATE) would give a number).
    virtual QString dateOnlyExpr(const QString& expr) const = 0;

    // Row versions: a RecRv column raised by the engine on every update of the row.
    // The table is named as written in SQL: bare, or in double quotes.
    virtual QString recRvColumnType() const = 0;
    virtual QStringList recRvTriggerSql(const QString& table) const = 0;

    // Identity column for a never-reused counter.
    virtual QString autoIncColumn(const QString& quotedName) const = 0;
    virtual QString blobType() const = 0;
    // A new key in the braced upper-case text form, as a column default.
    virtual QString newGuidExpr() const = 0;
    virtual QString boolLiteral(bool value) const = 0;
};

const Dialect& dialectFor(Engine engine);

// The process-wide database configuration: which engine, where, and the SQL
// functions every SQLite connection gets. Connections are made per caller.
class Database {
public:
    static void configure(const ConnectionSettings& settings);
    static const ConnectionSettings& settings();
    static bool isConfigured();
    // Changes whenever configure() is called: connections made before belong to
    // another database.
    static quint64 generation();
    static const Dialect& dialect();
    static Engine engine() { return dialect().engine(); }

    // Opens a new connection with a unique name; throws DbError when it cannot.
    static QSqlDatabase openConnection(const QString& connectionName);
    static void closeConnection(const QString& connectionName);
    static QString uniqueConnectionName(const QString& prefix);

    // Scalar SQL functions registered on every SQLite connection as it opens.
    // PostgreSQL gets its functions as stored routines when the schema is made.
    using SqliteFunctionInstaller = std::function<void(sqlite3*)>;
    static void addSqliteFunctions(const QString& key, SqliteFunctionInstaller installer);
    static void applySqliteFunctions(QSqlDatabase& db);
};

sqlite3* sqliteHandle(QSqlDatabase& db);

} // namespace hlm
