#pragma once

#include "DbError.h"
#include "Dialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

struct sqlite3;
struct pg_conn;

namespace hlm {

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
    // Whether the calling thread keeps connections for reuse: only the
    // user-interface thread does, since a connection belongs to the thread that
    // made it and worker threads end with theirs.
    static bool poolsConnections();

    // Scalar SQL functions registered on every SQLite connection as it opens.
    // PostgreSQL gets its functions as stored routines when the schema is made.
    using SqliteFunctionInstaller = std::function<void(sqlite3*)>;
    static void addSqliteFunctions(const QString& key, SqliteFunctionInstaller installer);
    static void applySqliteFunctions(QSqlDatabase& db);
};

// The engine's own connection under an open QtSql one; null on the other engine.
sqlite3* sqliteHandle(QSqlDatabase& db);
pg_conn* postgresHandle(QSqlDatabase& db);

} // namespace hlm
