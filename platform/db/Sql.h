#pragma once

#include "DbError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace hlm::sql {

// Every value reaches the engine as a bound parameter. Dates and times are bound
// as ISO text in the agency's local time so that both engines store the same thing;
// Money as its plain decimal text.
QVariant bindable(const QVariant& value);

// The error of a failed statement on db. A connection the driver has already
// dropped reports no text: that is told as a lost connection.
DbError queryError(const QSqlQuery& q, const QSqlDatabase& db, const QString& statement);

// Prepares, binds and runs; throws DbError on failure. The query is positioned
// before the first row. Statements with values that leave nothing to read (plain
// INSERT, UPDATE, DELETE), and every statement of execAffected, scalar and
// firstRow, are prepared once per connection and kept (StatementCache).
QSqlQuery exec(QSqlDatabase& db, const QString& sql, const QVariantList& params = {});
int execAffected(QSqlDatabase& db, const QString& sql, const QVariantList& params = {});
// First column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(QSqlDatabase& db, const QString& sql, const QVariantList& params = {});
// The first row with its values (an empty record when there is none); the
// statement is reset before this returns.
QSqlRecord firstRow(QSqlDatabase& db, const QString& sql, const QVariantList& params,
                    QSql::NumericalPrecisionPolicy policy = QSql::LowPrecisionDouble);
// A SELECT run again and again with other values (a look-up of a few rows by a
// bound list, say): prepared once per connection and kept like the statements
// above, its rows taken whole. finish() the query once its rows are read.
QSqlQuery keptSelect(QSqlDatabase& db, const QString& sql, const QVariantList& params,
                     QSql::NumericalPrecisionPolicy policy = QSql::LowPrecisionDouble);
// The first column of every row, as text.
QStringList firstColumn(QSqlDatabase& db, const QString& sql, const QVariantList& params = {});
// Runs a batch of statements one after the other (no parameters). Inside a
// transaction on PostgreSQL they reach the server together, in one round trip.
void execBatch(QSqlDatabase& db, const QStringList& statements);

// "?,?,?" for n values.
QString placeholders(int n);
// "column IN (?,?)" for a list bound as values; an empty list selects nothing.
QString inList(const QString& column, int n);

// Identifiers come from code or the catalogue; this rejects anything else.
bool isPlainIdentifier(const QString& name);

// How a table or column name is written in SQL. A name the catalogue declares
// quoted ("GUID", "Date", "Group"...) is always written in double quotes with its
// case; every other name bare, so PostgreSQL folds it as the schema did. A name
// given already quoted stays quoted. Throws DbError for anything that is not a
// name (quotes inside, semicolons, ...). A few names are quoted in one table and
// bare in another (Type, Image): these come out quoted here, which suits SQLite
// only; with the table known, the two-name form below is right on both engines.
QString ident(const QString& name);
// A column of a table as written in SQL. For a table and column of the catalogue
// (names ignoring case) it is the catalogue's own spelling and quoting; for any
// other it is ident(column).
QString ident(const QString& table, const QString& column);
// A name that the catalogue quotes in some table.
bool isQuotedName(const QString& name);
// The catalogue's spelling of a table (given in any case, quoted or not); empty
// for a name the catalogue does not declare (a temporary table, say).
QString catalogueTable(const QString& name);

// All or nothing: rolled back unless commit() is reached. A write transaction:
// on SQLite it takes the write lock at the start (BEGIN IMMEDIATE), waiting for it
// under the busy time-out. Opened inside another Transaction on the same
// connection it is a savepoint of that one.
class Transaction {
public:
    explicit Transaction(QSqlDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    void end(bool commit);
    QSqlDatabase& m_db;
    QString m_savepoint;
    bool m_open = false;
};

// Whether a Transaction is open on the connection.
bool inTransaction(const QSqlDatabase& db);

} // namespace hlm::sql
