/*
 * Moves captured changes from the SyncLocal queue into SyncDataUp and decides which columns may
 * leave the database and in what form. MoveSyncLocalToSyncDataUp steps through the queue in
 * windows of ID; for each it opens a unit, reads the rows and passes them to Mover, which looks up
 * current values, writes the change rows and deletes the queue rows before the unit commits. One
 * Mover serves the whole move, so its table cache carries over between windows. The column, type
 * and text rules at the end are shared with the archive's table files.
 */
#include "SyncDataUp.h"

#include "DbError.h"
#include "Money.h"
#include "Sql.h"
#include "Unit.h"
#include "Triggers.h"
#include "UKFormat.h"

#include <QHash>
#include <QMap>
#include <QPair>
#include <map>
#include <QList>
#include <QSqlRecord>

namespace hlm {

namespace {

// Counts ID values, not rows: a window over a stretch with gaps holds fewer than 500.
constexpr int kRowsPerTransaction = 500;

// Zeros are cut only after a decimal point: 12.50 becomes 12.5 and 12.00 becomes 12, while 100 has
// no point and keeps its zeros.
QByteArray plainMoneyText(const QVariant& value)
{
    QString text = Money::fromVariant(value).toSqlText();
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text.toLatin1();
}

struct QueueRow {
    qint64 id = 0;
    QString table;
    QString action;
    QString guid;
    QString field;
};

// A column that may be sent: its catalogue definition and how SQL writes it.
struct SendColumn {
    // Points into the table's catalogue definition and is not owned.
    const ColumnDef* def = nullptr;
    QString sql;
};

// The columns of one table that may be sent, in the database's column order,
// read once per table for a move (ExchangeColumns).
struct SendTable {
    // Stays null for a name that cannot be sent, which is how sendTable remembers a failed
    // look-up.
    const TableDef* def = nullptr;
    QList<SendColumn> columns;
    QString columnList; // every sendable column, as a select list

    // Returns null for a column that may not be sent as well as for an unknown one. The pointer
    // stays good because the list is not changed once sendTable has filled it.
    const SendColumn* column(const QString& name) const
    {
        for (const SendColumn& c : columns) {
            if (c.def->name.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
        }
        return nullptr;
    }
};

// Keys looked up per statement: a list is cut into pieces of this many, the last
// filled up with its first key, so each look-up has one statement text to keep.
constexpr int kKeysPerLookup = 100;
// Change rows written per INSERT, then the rest in smaller steps.
constexpr int kRowsPerInsert[] = {50, 10, 1};

// With 250 keys this gives two full pieces and one of 50 keys plus 50 copies of the 201st. A
// repeated key in an IN list matches the same rows, so the filling changes no result. An empty
// list gives no piece, and so no statement is run.
QList<QVariantList> keyPieces(const QVariantList& keys)
{
    QList<QVariantList> pieces;
    for (qsizetype i = 0; i < keys.size(); i += kKeysPerLookup) {
        QVariantList piece = keys.mid(i, kKeysPerLookup);
        while (piece.size() < kKeysPerLookup)
            piece << piece.first();
        pieces << piece;
    }
    return pieces;
}

// One SyncDataUp row to write.
struct ChangeRow {
    QString guid;
    QString table;
    // Null when the queue row names no column. The type and data are null for an action that is
    // merely copied.
    QVariant field;
    QString action;
    QVariant fieldType;
    QVariant data;
};

// Keeps references to the database and the log function, so both must outlive it. The cached
// columns are not refreshed, so use a new Mover for each move.
class Mover {
public:
    Mover(QSqlDatabase& db, const std::function<void(const QString&)>& log) : m_db(db), m_log(log) {}

    // Writes the SyncDataUp rows of a run of queue rows, in their order, and takes
    // the rows off the queue. The values are read a column (or, for 'F', a table)
    // at a time for all the rows that want it.
    void moveBatch(const QList<QueueRow>& rows, int* added, int* skipped)
    {
        // One plan per queue row, at the same position. A null table marks a row that sends
        // nothing.
        struct Plan {
            const SendTable* table = nullptr;
            const SendColumn* column = nullptr; // 'U'
        };
        QList<Plan> plans;
        // Groups the keys by what has to be read, so 30 'U' rows on one column share a single
        // look-up. The map keys are addresses inside m_tables, which must therefore not move.
        QMap<QPair<const SendTable*, const SendColumn*>, QVariantList> wanted; // column null: whole rows
        for (const QueueRow& row : rows) {
            Plan plan;
            plan.table = sendTable(row.table);
            if (!plan.table) {
                drop(row, QStringLiteral("no table %1 in this database").arg(row.table));
            } else if (row.action == QLatin1String("U")) {
                plan.column = plan.table->column(row.field);
                if (!plan.column) {
                    drop(row, QStringLiteral("no column %1 of %2 is sent").arg(row.field, plan.table->def->name));
                    // Clearing the table makes the check below count the row as skipped and the
                    // second pass leave it out.
                    plan.table = nullptr;
                } else {
                    wanted[{plan.table, plan.column}] << row.guid;
                }
            } else if (row.action == QLatin1String("F")) {
                // The plan's column stays null for 'F', so the second pass finds these values
                // under the same pair.
                wanted[{plan.table, nullptr}] << row.guid;
            }
            if (!plan.table)
                ++*skipped;
            // Added for skipped rows too, or the plans would no longer line up with the rows.
            plans << plan;
        }

        QHash<QPair<const SendTable*, const SendColumn*>, QHash<QString, QVariantList>> found;
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            found.insert(it.key(), lookUp(*it.key().first, it.key().second, it.value()));

        QList<ChangeRow> changes;
        // Goes through the rows in queue order again, so the changes keep the capture order
        // although the values were read by group.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QueueRow& row = rows.at(i);
            const Plan& plan = plans.at(i);
            if (!plan.table)
                continue;
            const QString& table = plan.table->def->name;
            if (row.action == QLatin1String("U") || row.action == QLatin1String("F")) {
                // A record deleted since it was queued sends nothing.
                const auto values = found.value({plan.table, plan.column}).value(row.guid);
                // A record that was found has at least one value, so an empty list can only mean
                // that no row had the key.
                if (values.isEmpty())
                    continue;
                // For 'F' this is the list that columnList was built from, so value c belongs to
                // column c. For 'U' both hold one entry.
                const QList<SendColumn> columns = plan.column ? QList<SendColumn>{*plan.column} : plan.table->columns;
                for (qsizetype c = 0; c < columns.size(); ++c) {
                    const ColumnDef& def = *columns.at(c).def;
                    // The value is the one read just now, so two queued changes of the same column
                    // in this batch both send the latest value.
                    changes.append({row.guid, table, def.name, QStringLiteral("U"), ExchangeFieldType(def.type),
                                    ExchangeFieldData(def.type, values.at(c))});
                }
            } else {
                changes.append({row.guid, table, row.field.isEmpty() ? QVariant() : QVariant(row.field), row.action,
                                QVariant(), QVariant()});
            }
        }
        // Opens no transaction of its own: the caller's unit has to cover both this and the delete
        // below, or a failure between them could send changes twice.
        write(changes);
        *added += int(changes.size());

        QVariantList ids;
        // Takes in skipped rows and rows of deleted records as well; left in the queue they would
        // come up again on each run.
        for (const QueueRow& row : rows)
            ids << row.id;
        for (const QVariantList& piece : keyPieces(ids))
            sql::execAffected(m_db, QStringLiteral("DELETE FROM SyncLocal WHERE %1").arg(sql::inList(QStringLiteral("ID"), kKeysPerLookup)),
                              piece);
    }

private:
    // The values of one column (or of every sendable column) of the rows with these
    // keys, by key; a key no row has is missing.
    QHash<QString, QVariantList> lookUp(const SendTable& table, const SendColumn* column, const QVariantList& keys)
    {
        // The key is selected first so the rows can be told apart, since an IN list returns them
        // in no set order.
        const QString statement = QStringLiteral("SELECT \"GUID\", %1 FROM %2 WHERE %3")
                                      .arg(column ? column->sql : table.columnList, table.def->sqlName(),
                                           sql::inList(QStringLiteral("\"GUID\""), kKeysPerLookup));
        QHash<QString, QVariantList> values;
        for (const QVariantList& piece : keyPieces(keys)) {
            QSqlQuery q = sql::keptSelect(m_db, statement, piece, QSql::HighPrecision);
            const int n = q.record().count();
            while (q.next()) {
                // moveBatch searches with the GUID text of the queue row, so the two texts must
                // agree exactly, letter case included.
                const QString key = q.value(0).toString();
                if (values.contains(key))
                    continue; // the first row of a key, as a look-up of one row would find
                QVariantList row;
                row.reserve(n - 1);
                for (int i = 1; i < n; ++i)
                    row << q.value(i);
                values.insert(key, row);
            }
            // Ends this result before the kept statement is run again with the next piece.
            q.finish();
        }
        return values;
    }

    // Uses the largest INSERT that still fits: 163 rows go as three of 50, one of 10 and three of
    // 1. The sizes must fall and end in 1, or the last rows would not be written.
    void write(const QList<ChangeRow>& changes)
    {
        qsizetype done = 0;
        for (const int size : kRowsPerInsert) {
            const QString statement =
                QStringLiteral("INSERT INTO SyncDataUp (\"GUID\", TableName, FieldName, ActionType, FieldType, \"Data\") VALUES ")
                + QStringList(size, QStringLiteral("(?, ?, ?, ?, ?, ?)")).join(QStringLiteral(", "));
            while (changes.size() - done >= size) {
                QVariantList params;
                params.reserve(size * 6);
                for (qsizetype i = done; i < done + size; ++i) {
                    const ChangeRow& c = changes.at(i);
                    // The order must match the column list of the INSERT, six values to a row.
                    params << c.guid << c.table << c.field << c.action << c.fieldType << c.data;
                }
                sql::execAffected(m_db, statement, params);
                done += size;
            }
        }
    }

    // Only reports. Counting the row and taking it off the queue are left to moveBatch. The table
    // name is cut to 40 characters as it may be any text.
    void drop(const QueueRow& row, const QString& why)
    {
        if (m_log)
            m_log(QStringLiteral("Change %1 of %2 not sent: %3").arg(row.id).arg(row.table.left(40), why));
    }

    // Returns null for a table that is unknown, has no GUID column or has no column to send. Names
    // differing only in case share one entry.
    const SendTable* sendTable(const QString& name)
    {
        const QString key = name.toUpper();
        if (auto it = m_tables.find(key); it != m_tables.end())
            return it->second.def ? &it->second : nullptr;
        // The entry is made before the checks, so a bad name is remembered with a null def and the
        // catalogue is not asked again.
        SendTable& t = m_tables[key];
        const TableDef* def = Catalogue::builtIn().find(name);
        // Values are looked up by GUID and each change row carries one, so a table without that
        // column cannot take part.
        if (!def || !def->column(QStringLiteral("GUID")))
            return nullptr;
        QStringList names;
        for (const ColumnDef* col : ExchangeColumns(m_db, *def)) {
            t.columns.append({col, sql::ident(def->name, col->name)});
            names << t.columns.last().sql;
        }
        if (names.isEmpty())
            return nullptr;
        // Set last, so that an entry counts as usable only once its columns are filled in.
        t.def = def;
        t.columnList = names.join(QStringLiteral(", "));
        return &t;
    }

    QSqlDatabase& m_db;
    const std::function<void(const QString&)>& m_log;
    std::map<QString, SendTable> m_tables; // by upper-case name; nodes stay put
};

// The queue rows of a window of counter values. A window rather than a LIMIT:
// PostgreSQL would otherwise read and sort every row left after `from`, for each
// transaction of a long queue.
QList<QueueRow> queueRows(QSqlDatabase& db, qint64 from, qint64 to)
{
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT ID, TableName, ActionType, \"GUID\", FieldName FROM SyncLocal "
                                           "WHERE ID > ? AND ID <= ? ORDER BY ID"),
                            {from, to});
    QList<QueueRow> rows;
    // Table, action and field are trimmed, so a padded 'U' still compares equal; the GUID is kept
    // as read.
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                     q.value(3).toString(), q.value(4).toString().trimmed()});
    return rows;
}

} // namespace

// Walks the live columns, which gives the database's order, and drops those the catalogue does not
// know, since their type would be unknown. The pointers refer to table's own definitions, so table
// must outlive the list. The result can be empty, and callers have to handle that.
QList<const ColumnDef*> ExchangeColumns(QSqlDatabase& db, const TableDef& table)
{
    QList<const ColumnDef*> columns;
    for (const QString& live : LiveColumnNames(db, table)) {
        const ColumnDef* col = table.column(live);
        if (col && !IsRowVersionColumn(table, live) && !IsCredentialColumn(table.name, col->name))
            columns.append(col);
    }
    return columns;
}

// There is no default case, so a compiler can warn when a new column type is missing; such a type
// would be sent as ftUnknown.
int ExchangeFieldType(ColumnType type)
{
    switch (type) {
    case ColumnType::Guid: return ftGuid;
    case ColumnType::RecRev:
    case ColumnType::Integer: return ftInteger;
    case ColumnType::AutoInc: return ftAutoInc;
    case ColumnType::SmallInt: return ftSmallint;
    case ColumnType::Real: return ftFloat;
    case ColumnType::Money: return ftCurrency;
    case ColumnType::Boolean: return ftBoolean;
    case ColumnType::Char:
    case ColumnType::VarChar: return ftString;
    case ColumnType::Text: return ftMemo;
    case ColumnType::Blob: return ftBlob;
    case ColumnType::Image: return ftGraphic;
    case ColumnType::Date: return ftDate;
    case ColumnType::Time: return ftTime;
    case ColumnType::DateTime:
    case ColumnType::Timestamp: return ftDateTime;
    }
    return ftUnknown;
}

QByteArray ExchangeFieldData(ColumnType type, const QVariant& value)
{
    // An array built from "" is empty but not null, unlike QByteArray(), so a missing value goes
    // out as empty data.
    if (value.isNull() || !value.isValid())
        return QByteArray("");
    switch (type) {
    case ColumnType::Date: {
        const QDate d = VariantToDate(value);
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() : QByteArray("");
    }
    case ColumnType::Time: {
        const QTime t = VariantToTime(value);
        return t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")).toLatin1() : QByteArray("");
    }
    case ColumnType::DateTime:
    case ColumnType::Timestamp: {
        const QDateTime dt = VariantToDateTime(value);
        return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() : QByteArray("");
    }
    case ColumnType::Blob:
    case ColumnType::Image:
        return value.toByteArray();
    case ColumnType::Boolean:
        return value.toBool() ? QByteArray("True") : QByteArray("False");
    case ColumnType::Money:
        return plainMoneyText(value);
    case ColumnType::Real:
        // Fifteen significant digits hide the binary tail of a double: 0.1 + 0.2 is written as
        // 0.3.
        return QByteArray::number(value.toDouble(), 'g', 15);
    case ColumnType::Integer:
    case ColumnType::SmallInt:
    case ColumnType::AutoInc:
    case ColumnType::RecRev:
        return QByteArray::number(value.toLongLong());
    case ColumnType::Guid:
    case ColumnType::Char:
    case ColumnType::VarChar:
    case ColumnType::Text:
        // These types share the plain text form after the switch.
        break;
    }
    return value.toString().toUtf8();
}

// With IDs 1 to 1200 the windows are 1 to 500, 501 to 1000 and 1001 to 1200. A database error ends
// the loop and is returned in the result; other exceptions pass to the caller.
TSyncMoveResult MoveSyncLocalToSyncDataUp(QSqlDatabase& db, const std::function<void(int, int)>& progress,
                                          const std::function<void(const QString&)>& log)
{
    TSyncMoveResult result;
    // The highest ID is fixed here, so rows queued during the move wait for the next one. On an
    // empty queue MAX is null, last becomes 0 and the loop does not start.
    const QSqlRecord span = sql::firstRow(db, QStringLiteral("SELECT COUNT(ID), MAX(ID) FROM SyncLocal"), {});
    result.queued = span.value(0).toInt();
    const qint64 last = span.value(1).toLongLong();
    Mover mover(db, log);
    qint64 after = 0;
    try {
        while (after < last) {
            const qint64 to = qMin(last, after + kRowsPerTransaction);
            // Each window has its own unit, so its new rows and its deletions become permanent
            // together.
            hlm::db::Unit unit(db);
            const QList<QueueRow> rows = queueRows(db, after, to);
            if (rows.isEmpty()) {
                // A gap in the counter: on to the next row queued.
                const QVariant next = sql::scalar(db, QStringLiteral("SELECT MIN(ID) FROM SyncLocal WHERE ID > ? AND ID <= ?"),
                                                  {to, last});
                // No row is left up to last, so the move is finished.
                if (next.isNull())
                    break;
                // The lower bound is exclusive, hence the minus one: if the next ID is 9000, after
                // becomes 8999 and the next window starts with 9000.
                after = next.toLongLong() - 1;
                continue;
            }
            int added = 0;
            int skipped = 0;
            mover.moveBatch(rows, &added, &skipped);
            unit.commit();
            // Position and totals change only after the commit, so after an error they cover just
            // the windows that were really stored.
            after = to;
            result.moved += int(rows.size());
            result.added += added;
            result.skipped += skipped;
            if (progress)
                progress(result.moved, result.queued);
        }
    } catch (const DbError& e) {
        result.failed = true;
        result.error = e.message();
    }
    return result;
}

} // namespace hlm
