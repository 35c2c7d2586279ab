#pragma once

#include "platform/db/CaptureTrigger.h"
#include "platform/db/DatabaseLock.h"
#include "platform/db/LiveStructure.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace hlm {

struct ConnectionSettings;

enum class Engine { SQLite, PostgreSQL };

// How a value carried into a column of another type gets there.
struct ValueConversion {
    QString loss; // the condition under which a row's value would not survive (empty: never)
    QString expr; // the expression that converts it
};

// A view as the engine keeps it, to be made again after a rebuild.
struct ViewDefinition {
    QString name;
    QString definition;
};

// Everything engine-specific that portable SQL cannot say.
class Dialect {
public:
    virtual ~Dialect() = default;
    virtual Engine engine() const = 0;
    virtual QString driverName() const = 0;

    // The database is a file in the data folder (made by Update), not a server's.
    virtual bool keepsDatabaseInFile() const = 0;
    // False when the database is surely not there yet (its file is missing), so that
    // opening it would only make an empty one; a server's is known on connecting.
    virtual bool databaseFound(const ConnectionSettings& settings) const = 0;

    // Run on every connection right after it opens (pragmas, functions, time zone).
    virtual void prepareConnection(QSqlDatabase& db) const = 0;

    // "CREATE TEMP TABLE name (...)": private to the connection, gone when it closes.
    virtual QString createTempTable(const QString& name, const QString& columns) const;
    // After a temporary table was filled: lets the planner know its rows, so
    // that a statement joining it is planned for what it holds (a server
    // plans an unknown table as a large one). The table is named as written in SQL.
    virtual void tempTableFilled(QSqlDatabase& db, const QString& table) const { (void)db; (void)table; }
    virtual bool tableExists(QSqlDatabase& db, const QString& table) const = 0;
    // Every table tableExists would find (the connection's temporary ones too), in
    // lower case, in one look-up: for a run that asks about many tables.
    virtual QStringList tableNames(QSqlDatabase& db) const = 0;
    virtual QStringList columnNames(QSqlDatabase& db, const QString& table) const = 0;
    // The bytes the table's own rows take in the database (its indexes not
    // counted), found by name in any case; 0 for a table that does not exist.
    virtual qint64 tableSizeBytes(QSqlDatabase& db, const QString& table) const = 0;
    // Inside a write transaction: keeps every other writer of the table waiting
    // until the transaction ends, for a read-then-write that must not interleave
    // (a SQLite write transaction already holds the whole database). The table is
    // named as written in SQL.
    virtual void lockTableForWrite(QSqlDatabase& db, const QString& table) const = 0;

    // The agency's local date and time as an SQL expression (never UTC).
    virtual QString localNowExpr() const = 0;
    virtual QString localDateExpr() const = 0;
    // The calendar date of a date-time expression, as a DATE value (SQLite keeps
    // dates as text, where CAST(x AS DATE) would give a number).
    virtual QString dateOnlyExpr(const QString& expr) const = 0;
    // The date expression moved back by a number of days (an integer expression);
    // null when either is null.
    virtual QString dateMinusDaysExpr(const QString& dateExpr, const QString& daysExpr) const = 0;

    // A text column in upper case (as upperExpr), compared character code by
    // character code: the key of an UPPER index and the expression a look-up writes
    // to be answered from it (equality and prefix ranges, whatever the database's
    // collation).
    virtual QString upperKey(const QString& column) const = 0;
    // The engine's quick check of the whole database: empty when it found nothing
    // wrong, else what it found. An engine without one finds nothing.
    virtual QString quickCheck(QSqlDatabase& db) const { (void)db; return {}; }
    // A condition that the column, ignoring case in every letter, equals the text
    // (or starts with it, for prefix), answered from an index on upperKey(column);
    // its values are appended to params in order.
    virtual QString upperKeyMatch(const QString& column, const QString& text, bool prefix, QVariantList& params) const;
    // Above every character a text can hold: [t, t + this) holds exactly the texts
    // that start with t when compared code by code.
    static QString HighestCharacter();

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
    // The text of an expression in capitals, for comparing without regard to case;
    // every letter, not only the unaccented ones (SQLite's own UPPER stops at ASCII).
    virtual QString upperExpr(const QString& expr) const { return QStringLiteral("UPPER(%1)").arg(expr); }

    // Column types the engines spell differently: a double-precision number, a
    // fixed-width text (kept as written, without padding), a date and time.
    virtual QString realType() const = 0;
    virtual QString fixedCharType(int width) const = 0;
    virtual QString dateTimeType() const = 0;
    // The name an identifier has in the engine's catalogue: PostgreSQL folds bare
    // names to lower case; a name written in double quotes keeps its case.
    virtual QString storedName(const QString& name, bool quoted) const = 0;
    // Gives the space of a table's deleted rows back.
    virtual QString packTableSql(const QString& sqlTable) const = 0;
    // Stored functions live in the database (made with the schema), not only in
    // the program that registers them on each connection.
    virtual bool keepsRoutinesInDatabase() const = 0;

    // --- the engine's catalogue, for the restructure -----------------------------
    virtual TableStructure readTableStructure(QSqlDatabase& db, const LiveTableName& table) const = 0;
    // The statements that make the table's triggers, its row-version trigger left out.
    virtual QStringList otherTriggerSql(QSqlDatabase& db, const LiveTableName& table) const = 0;
    // Views that read the table (and views on those), when the engine will not
    // drop a table that views read; empty otherwise.
    virtual QList<ViewDefinition> dependentViews(QSqlDatabase& db, const QString& sqlTable) const = 0;
    // The last value the table's counter column handed out (0 when none).
    virtual qint64 counterValue(QSqlDatabase& db, const LiveTableName& table, const QString& storedColumn) const = 0;
    // Moves the counter on so that it next hands out a value above atLeast.
    virtual void raiseCounter(QSqlDatabase& db, const LiveTableName& table, const QString& storedColumn,
                              qint64 atLeast) const = 0;
    // Around a table rebuild (new table, copy, drop, rename) in a transaction: what the
    // connection needs for the rename, and how to put it back (with begin's answer).
    virtual QVariant beginTableRebuild(QSqlDatabase& db) const;
    virtual void endTableRebuild(QSqlDatabase& db, const QVariant& state) const;
    // How a value of a column reaches a column of another type (types as the engine reports them).
    virtual ValueConversion convertValue(const QString& column, const QString& fromType, const QString& toType) const = 0;

    // The change-capture triggers of a table (and what they call), as statements.
    virtual QStringList captureTriggerSql(const CaptureTriggerSpec& spec) const = 0;
    // The capture triggers the database has, and the statements that drop one.
    virtual QList<LiveTrigger> captureTriggers(QSqlDatabase& db) const = 0;
    virtual QStringList dropCaptureTriggerSql(const LiveTrigger& trigger) const = 0;

    // Takes the lock `purpose` + `key` (a hash of at least 16 bytes) among every program
    // using the database, trying for up to timeoutMs; nullptr when another holds it.
    // Throws DbError when the lock cannot be tried at all. SQLite (one machine): flock
    // on a file in the "Locks" folder beside the database file. PostgreSQL (several
    // machines): a session-level advisory lock on the key's first 8 bytes, held by a
    // connection of its own.
    virtual std::unique_ptr<DatabaseLock> tryLock(const ConnectionSettings& settings, const QString& purpose,
                                                  const QByteArray& key, int timeoutMs) const = 0;
};

const Dialect& dialectFor(Engine engine);
// The dialect of an open connection.
const Dialect& dialectOf(const QSqlDatabase& db);

} // namespace hlm
