#include "SyncDataUp.h"

#include "DbError.h"
#include "Money.h"
#include "Sql.h"
#include "Triggers.h"
#include "UKFormat.h"

#include <QHash>
#include <QList>
#include <QSqlRecord>

namespace hlm {

namespace {

constexpr int kRowsPerTransaction = 500;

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
    const ColumnDef* def = nullptr;
    QString sql;
};

// The columns of one table that may be sent, in the database's column order:
// present in both the catalogue and the database, neither the row version nor a
// credential. Read once per table for a move.
struct SendTable {
    const TableDef* def = nullptr;
    QList<SendColumn> columns;
    QString selectAll; // every sendable column of the row with a "GUID"

    const SendColumn* column(const QString& name) const
    {
        for (const SendColumn& c : columns) {
            if (c.def->name.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
        }
        return nullptr;
    }
};

class Mover {
public:
    Mover(QSqlDatabase& db, const std::function<void(const QString&)>& log) : m_db(db), m_log(log) {}

    // Writes the SyncDataUp rows of one queue row; false when it was dropped.
    bool move(const QueueRow& row, int* added)
    {
        const SendTable* table = sendTable(row.table);
        if (!table)
            return drop(row, QStringLiteral("no table %1 in this database").arg(row.table));
        if (row.action == QLatin1String("U")) {
            const SendColumn* column = table->column(row.field);
            if (!column)
                return drop(row, QStringLiteral("no column %1 of %2 is sent").arg(row.field, table->def->name));
            const QSqlRecord r = sql::firstRow(m_db,
                                               QStringLiteral("SELECT %1 FROM %2 WHERE \"GUID\" = ?")
                                                   .arg(column->sql, table->def->sqlName()),
                                               {row.guid}, QSql::HighPrecision);
            if (!r.isEmpty()) {
                add(row.guid, table->def->name, column->def->name, *column->def, r.value(0));
                ++*added;
            }
            return true;
        }
        if (row.action == QLatin1String("F")) {
            const QSqlRecord r = sql::firstRow(m_db, table->selectAll, {row.guid}, QSql::HighPrecision);
            if (!r.isEmpty()) {
                for (int i = 0; i < table->columns.size(); ++i) {
                    const ColumnDef& def = *table->columns.at(i).def;
                    add(row.guid, table->def->name, def.name, def, r.value(i));
                    ++*added;
                }
            }
            return true;
        }
        sql::execAffected(m_db,
                          QStringLiteral("INSERT INTO SyncDataUp (\"GUID\", TableName, FieldName, ActionType) "
                                         "VALUES (?, ?, ?, ?)"),
                          {row.guid, table->def->name, row.field.isEmpty() ? QVariant() : QVariant(row.field),
                           row.action});
        ++*added;
        return true;
    }

private:
    void add(const QString& guid, const QString& table, const QString& field, const ColumnDef& def, const QVariant& value)
    {
        sql::execAffected(m_db,
                          QStringLiteral("INSERT INTO SyncDataUp (\"GUID\", TableName, FieldName, ActionType, FieldType, "
                                         "\"Data\") VALUES (?, ?, ?, 'U', ?, ?)"),
                          {guid, table, field, ExchangeFieldType(def.type), ExchangeFieldData(def.type, value)});
    }

    bool drop(const QueueRow& row, const QString& why)
    {
        if (m_log)
            m_log(QStringLiteral("Change %1 of %2 not sent: %3").arg(row.id).arg(row.table.left(40), why));
        return false;
    }

    const SendTable* sendTable(const QString& name)
    {
        const QString key = name.toUpper();
        if (auto it = m_tables.constFind(key); it != m_tables.cend())
            return it->def ? &*it : nullptr;
        SendTable& t = m_tables[key];
        const TableDef* def = Catalogue::builtIn().find(name);
        if (!def || !def->column(QStringLiteral("GUID")))
            return nullptr;
        QStringList names;
        for (const ColumnDef* col : ExchangeColumns(m_db, *def)) {
            t.columns.append({col, sql::ident(def->name, col->name)});
            names << t.columns.last().sql;
        }
        if (names.isEmpty())
            return nullptr;
        t.def = def;
        t.selectAll = QStringLiteral("SELECT %1 FROM %2 WHERE \"GUID\" = ?").arg(names.join(QStringLiteral(", ")),
                                                                                 def->sqlName());
        return &t;
    }

    QSqlDatabase& m_db;
    const std::function<void(const QString&)>& m_log;
    QHash<QString, SendTable> m_tables;
};

QList<QueueRow> nextRows(QSqlDatabase& db, qint64 after, qint64 last)
{
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT ID, TableName, ActionType, \"GUID\", FieldName FROM SyncLocal "
                                           "WHERE ID > ? AND ID <= ? ORDER BY ID LIMIT %1")
                                .arg(kRowsPerTransaction),
                            {after, last});
    QList<QueueRow> rows;
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                     q.value(3).toString(), q.value(4).toString().trimmed()});
    return rows;
}

} // namespace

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
        break;
    }
    return value.toString().toUtf8();
}

TSyncMoveResult MoveSyncLocalToSyncDataUp(QSqlDatabase& db, const std::function<void(int, int)>& progress,
                                          const std::function<void(const QString&)>& log)
{
    TSyncMoveResult result;
    const QSqlRecord span = sql::firstRow(db, QStringLiteral("SELECT COUNT(ID), MAX(ID) FROM SyncLocal"), {});
    result.queued = span.value(0).toInt();
    const qint64 last = span.value(1).toLongLong();
    Mover mover(db, log);
    qint64 after = 0;
    try {
        for (;;) {
            const QList<QueueRow> rows = nextRows(db, after, last);
            if (rows.isEmpty())
                break;
            int added = 0;
            int skipped = 0;
            sql::Transaction t(db);
            for (const QueueRow& row : rows) {
                if (!mover.move(row, &added))
                    ++skipped;
                sql::execAffected(db, QStringLiteral("DELETE FROM SyncLocal WHERE ID = ?"), {row.id});
            }
            t.commit();
            after = rows.last().id;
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
