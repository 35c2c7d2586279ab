#pragma once

#include "platform/db/Dataset.h"
#include "platform/db/PgCursor.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <memory>

namespace hlm {

class PgCursor;
class SqliteReader;
class SqliteStatement;

// A dataset over an SQL SELECT on a connection the caller supplies (a
// TDBWithSession's or the data module's); the connection must outlive it.
//
// Rows are read as they are needed, a page at a time, so a large result opens at
// once. The first page comes from the caller's connection. On SQLite a statement
// left open there would pin the connection to an old snapshot, and every later write
// on it would fail with "database is locked" once another connection committed; so
// the rest of a larger result is read through a private read-only connection of
// this dataset (its own snapshot). When that cannot see the same data (the caller is
// inside a transaction, or the query reads a temporary table) the rest is read at
// once instead. On PostgreSQL rows come a page at a time through a server-side
// cursor on a session of its own (PgCursor); where that session cannot see the same
// rows, the driver holds the whole result on the client (its forward-only mode
// would lose the rest of the rows as soon as anything else ran on the connection),
// and rows are taken from it a page at a time.
//
// Posting needs an update table and its key. Where the rows carry a RecRv column,
// updates and deletes are optimistic: WHERE key = ? AND RecRv = ?, and 0 rows
// raises ERecordChanged or ERecordDeleted (found by a second look-up); nothing is
// written then. Updates write only the changed columns and read back the new RecRv.
// New rows get a new "GUID" when the key is a GUID left empty; the row is read back
// after the insert, so defaults and counters appear.
class TSqlDataSet : public TDataSet {
public:
    explicit TSqlDataSet(QSqlDatabase& db);
    ~TSqlDataSet() override;

    QSqlDatabase& Database() { return m_db; }

    // PostgreSQL: the rows come whole with the statement, on this connection,
    // instead of a page at a time through a cursor on a session of its own. For
    // the few-row tables a program keeps open, where opening that session would
    // cost more than reading every row.
    void SetWholeResult(bool whole) { m_wholeResult = whole; }

    // Posts go to this table; rows are found by keyFields (';' between names).
    void SetUpdateTable(const QString& table, const QString& keyFields = QStringLiteral("GUID"));
    QString UpdateTable() const { return m_updateTable; }
    QStringList KeyFields() const { return m_keyFields; }
    // For a table without a key of its own, where two rows may share the key
    // fields' values (a list of names, say): an update or a delete then finds
    // its row by every value it was read with and writes that one row alone,
    // by the engine's own identity of the row, never every row alike.
    void SetKeyNotUnique(bool notUnique) { m_keyNotUnique = notUnique; }
    bool CanModify() const override;
    // True when posts check the row version (the rows have a RecRv column).
    bool UsesRecRv();

    // An SQL condition over the rows' columns with bound values ("Price > ?"),
    // applied in the query while Filtered, together with OnFilterRecord.
    void SetSqlFilter(const QString& condition, const QVariantList& params = {});
    QString SqlFilter() const { return m_sqlFilter; }

    // The search (TDataSet::SetSearch) runs in the query: text columns compared
    // upper-cased, other columns as their text in the engine (ISO dates, plain
    // numbers), booleans and blobs not searched. The text is bound as a LIKE
    // pattern with %, _ and the escape character escaped, so it is only text.
    // The sort (TDataSet::SetSortFields) is the query's ORDER BY, its names checked
    // against the dataset's columns; changing either re-reads the rows.
    void SetSortFields(const QString& fields) override;

    struct TAggregate {
        TAggregateKind Kind = TAggregateKind::Count;
        QString FieldName; // not needed for Count
    };
    // Summaries over every row the query selects now (link, filter, search),
    // computed by the engine without reading the rows here: a count as qint64,
    // an average as double, sums, minimums and maximums in the field's type.
    // Rows held only here (posted edits are written at once, so none) are not seen.
    QVariantList Aggregate(const QList<TAggregate>& wanted);

protected:
    // The SELECT with positional placeholders, and its values in order.
    virtual QString selectSql(QVariantList& params) const = 0;
    // Columns counters fill (known only from the catalogue); none by default.
    virtual QSet<QString> autoIncColumns() { return {}; }
    // PostgreSQL: the look-up autoIncColumns() would run (one row, one text
    // value), so that it can travel with the list's own statements; empty when
    // there is none to run. Its answer goes to autoIncFound().
    virtual QString autoIncLookup(QVariantList& params) const
    {
        Q_UNUSED(params);
        return {};
    }
    virtual void autoIncFound(const QVariant& answer) { Q_UNUSED(answer); }

    QList<ColumnDef> openData() override;
    bool fetchRows(int max, QList<TRow>& out) override;
    void closeData() override;
    void writeInsert(TRow& row) override;
    void writeUpdate(const TRow& oldRow, TRow& row, const std::vector<int>& changed) override;
    void writeDelete(const TRow& row) override;
    bool linksInData() const override { return true; }
    bool filterInData() const override { return !m_sqlFilter.isEmpty(); }
    bool searchInData() const override { return true; }
    QList<int> refreshKeyFields() const override;

    bool isSqlite() const;
    // " AND "-joined conditions for the master link ("1=0" without a master row)
    // and the SQL filter, their values appended to params; empty when neither applies.
    QStringList linkAndFilterConditions(QVariantList& params, bool withLink) const;
    // A column name the engine reported, as a statement must write it.
    QString columnSql(const QString& name) const;
    // A column named by a caller: a field of the rows when they are known, as
    // the engine spells it; otherwise it must be a plain name.
    QString callerColumnSql(const QString& name) const;

private:
    struct WriteInfo;
    WriteInfo& writeInfo();
    bool readRow(TRow& row);
    void leaveCallerConnection();
    std::unique_ptr<SqliteStatement> openOnReader();
    bool continueOnReader(int consumed);
    void closeReader();
    void finishQuery();
    QVariantList keyValues(const TRow& row) const;
    QString keyWhere() const;
    // The condition that finds one row by its key, or (key not unique) by all
    // the values it was read with and the row's identity; its values appended.
    // skip: a column left out (the row version, when it has just moved on).
    QString rowWhere(const TRow& row, QVariantList& values, int skip = -1) const;
    [[noreturn]] void raiseConflict(const TRow& row);
    void insertRow(TRow& row);
    void updateRow(const TRow& oldRow, TRow& row, const std::vector<int>& changed);
    void deleteRow(const TRow& row);
    void writeInUnit(const TRow& row, const std::function<void()>& write);
    void rereadRecRv(TRow& row);

    QSqlDatabase m_db;
    std::unique_ptr<SqliteStatement> m_stmt; // SQLite: the rows being read
    std::unique_ptr<PgCursor> m_cursor;      // PostgreSQL: the cursor pages come from
    std::unique_ptr<QSqlQuery> m_query;      // PostgreSQL: the result held by the driver (no cursor)
    PgCursor::Result m_result;               // PostgreSQL: the cursor's page being read
    int m_resultRow = 0;                     // the next row of m_result
    std::vector<char> m_pgPack;              // PostgreSQL: per column, how its values are packed
    std::shared_ptr<TPackedPage> m_page;     // SQLite: the page rows are packed into
    bool m_onCaller = false;  // m_stmt runs on the caller's connection
    bool m_wholeResult = false;
    int m_rowsRead = 0;       // rows taken from the statement
    QList<TRow> m_pending;    // rows read ahead, not handed out yet
    QString m_selectSql;
    QVariantList m_selectParams;
    std::unique_ptr<SqliteReader> m_reader; // SQLite: the private read connection, when taken
    int m_columns = 0;
    std::vector<char> m_dateColumns; // per column: a date, kept as QDate
    QString m_updateTable;
    QStringList m_keyFields;
    bool m_keyNotUnique = false;
    QString m_sqlFilter;
    QVariantList m_sqlFilterParams;
    QString m_order; // ORDER BY list of the sort fields
    std::unique_ptr<WriteInfo> m_write;
};

// An SQL query: text with ? or :name placeholders and their values. Read-only
// unless SetUpdateTable names the table its rows are posted to. As a detail
// (SetMasterSource) it binds the master's fields to the :name placeholders of the
// same names when the text has them; otherwise it keeps the rows whose detail
// fields equal the master's.
class TQuery : public TSqlDataSet {
public:
    explicit TQuery(QSqlDatabase& db, const QString& sql = {});

    void SetSQL(const QString& sql);
    QString SQL() const { return m_sql; }
    void SetParams(const QVariantList& values) { m_params = values; }
    void SetParam(const QString& name, const QVariant& value);
    QVariant Param(const QString& name) const;
    void ClearParams();
    // Runs the text as a statement that returns no rows; returns the rows affected.
    int ExecSQL();

protected:
    QString selectSql(QVariantList& params) const override;
    bool fillsLinkFields() const override;

private:
    bool linksByParams() const;
    QString expanded(QVariantList& params) const;

    QString m_sql;
    QVariantList m_params;
    QHash<QString, QVariant> m_named; // lower-case name
};

// A table: every column of its rows, optionally limited and ordered; posts go
// back to it, keyed by "GUID" unless SetKeyFields says otherwise.
class TTable : public TSqlDataSet {
public:
    explicit TTable(QSqlDatabase& db, const QString& tableName = {});

    void SetTableName(const QString& name);
    QString TableName() const { return m_table; }
    void SetKeyFields(const QString& fields);
    // A fixed condition with bound values ("Archived = ?").
    void SetWhere(const QString& condition, const QVariantList& params = {});
    // The order of the rows: column names separated by ';', each optionally " DESC".
    void SetIndexFieldNames(const QString& fields);
    QString IndexFieldNames() const { return m_indexFields; }

protected:
    QString selectSql(QVariantList& params) const override;
    QSet<QString> autoIncColumns() override;
    QString autoIncLookup(QVariantList& params) const override;
    void autoIncFound(const QVariant& answer) override;

private:
    // The ORDER BY list for fields, each column quoted as its table has it.
    QString orderBy(const QString& fields) const;

    QString m_table;
    QString m_where;
    QVariantList m_whereParams;
    QString m_indexFields;
    bool m_autoIncKnown = false;
    QSet<QString> m_autoInc;
};

// ":name" placeholders become "?" with their values in order; "?" take the
// positional values. Quoted text, quoted names, comments and "::" casts are left
// alone. Throws EDataSetError for a placeholder without a value.
QString expandSqlParams(const QString& sql, const QVariantList& positional,
                        const std::function<bool(const QString&, QVariant*)>& named, QVariantList& out);
// The :name placeholders of a statement, in order of appearance.
QStringList sqlParamNames(const QString& sql);

} // namespace hlm
