#include "TableStructure.h"

#include "Database.h"
#include "Sql.h"
#include "TableDDL.h"

#include <QSqlQuery>
#include <algorithm>

namespace hlm {

namespace {

QString normaliseType(QString t)
{
    t = t.simplified().toUpper();
    t.replace(QStringLiteral(" ("), QStringLiteral("("));
    t.replace(QStringLiteral(", "), QStringLiteral(","));
    return t;
}

bool isTemp(const QString& prefix)
{
    return prefix == kScratchPrefix;
}

QString stripPrefix(const QString& name, const QString& prefix)
{
    return name.startsWith(prefix, Qt::CaseInsensitive) ? name.mid(prefix.size()) : name;
}

TableStructure readSqlite(QSqlDatabase& db, const TableDef& t, const QString& prefix)
{
    TableStructure s;
    const QString name = prefix + t.name;
    const QString schema = isTemp(prefix) ? QStringLiteral("temp") : QStringLiteral("main");
    const QString master = isTemp(prefix) ? QStringLiteral("sqlite_temp_master") : QStringLiteral("sqlite_master");
    const QString createSql =
        sql::scalar(db, QStringLiteral("SELECT sql FROM %1 WHERE type='table' AND lower(name)=lower(?)").arg(master), {name})
            .toString();
    const bool autoIncrement = createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);

    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?, ?) ORDER BY cid"),
                            {name, schema});
    while (q.next()) {
        LiveColumn c;
        c.name = q.value(0).toString();
        c.type = normaliseType(q.value(1).toString());
        c.notNull = q.value(2).toInt() != 0;
        c.defaultExpr = q.value(3).toString();
        c.primaryKey = q.value(4).toInt() > 0;
        c.autoInc = c.primaryKey && autoIncrement;
        s.columns << c;
    }
    QStringList indexNames;
    QSqlQuery qi = sql::exec(db, QStringLiteral("SELECT name FROM pragma_index_list(?, ?) WHERE origin = 'c' ORDER BY name"),
                             {name, schema});
    while (qi.next())
        indexNames << qi.value(0).toString();
    for (const QString& idx : indexNames) {
        LiveIndex li;
        li.name = stripPrefix(idx, prefix);
        QSqlQuery qc = sql::exec(db, QStringLiteral("SELECT name, \"desc\" FROM pragma_index_xinfo(?, ?) WHERE key = 1 ORDER BY seqno"),
                                 {idx, schema});
        while (qc.next())
            li.columns << qc.value(0).toString() + (qc.value(1).toInt() ? QStringLiteral(" DESC") : QString());
        s.indexes << li;
    }
    return s;
}

TableStructure readPostgres(QSqlDatabase& db, const TableDef& t, const QString& prefix)
{
    TableStructure s;
    const QString rel = t.prefixedSqlName(prefix);
    QSqlQuery q = sql::exec(
        db,
        QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, "
                       "pg_get_expr(d.adbin, d.adrelid), a.attidentity <> '', "
                       "EXISTS (SELECT 1 FROM pg_index x WHERE x.indrelid = a.attrelid AND x.indisprimary "
                       "AND a.attnum = ANY (x.indkey::smallint[])) "
                       "FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                       "WHERE a.attrelid = CAST(? AS regclass) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
        {rel});
    while (q.next()) {
        LiveColumn c;
        c.name = q.value(0).toString();
        c.type = normaliseType(q.value(1).toString());
        c.notNull = q.value(2).toBool();
        c.defaultExpr = q.value(3).toString();
        c.autoInc = q.value(4).toBool();
        c.primaryKey = q.value(5).toBool();
        s.columns << c;
    }
    QSqlQuery qi = sql::exec(
        db,
        QStringLiteral("SELECT i.relname, a.attname, (k.opt & 1) = 1 FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid "
                       "CROSS JOIN LATERAL unnest(x.indkey::smallint[], x.indoption::smallint[]) WITH ORDINALITY AS k(attnum, opt, ord) "
                       "JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum "
                       "WHERE x.indrelid = CAST(? AS regclass) AND NOT x.indisprimary ORDER BY i.relname, k.ord"),
        {rel});
    while (qi.next()) {
        const QString idx = stripPrefix(qi.value(0).toString(), prefix);
        if (s.indexes.isEmpty() || s.indexes.last().name != idx)
            s.indexes << LiveIndex{idx, {}};
        s.indexes.last().columns << qi.value(1).toString() + (qi.value(2).toBool() ? QStringLiteral(" DESC") : QString());
    }
    return s;
}

QString describe(const LiveColumn& c)
{
    QString d = c.type;
    if (c.autoInc)
        d += QStringLiteral(" counter");
    if (c.notNull)
        d += QStringLiteral(" NOT NULL");
    if (!c.defaultExpr.isEmpty())
        d += QStringLiteral(" DEFAULT ") + c.defaultExpr;
    return d;
}

} // namespace

const LiveColumn* TableStructure::column(const QString& name) const
{
    for (const LiveColumn& c : columns) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

const LiveColumn* TableStructure::columnIgnoringCase(const QString& name) const
{
    for (const LiveColumn& c : columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

bool TableStructure::sameAs(const TableStructure& other) const
{
    return differences(other).isEmpty();
}

QStringList TableStructure::differences(const TableStructure& target) const
{
    QStringList out;
    for (const LiveColumn& c : target.columns) {
        const LiveColumn* mine = column(c.name);
        if (!mine)
            out << QStringLiteral("column %1 added: %2").arg(c.name, describe(c));
        else if (!(*mine == c))
            out << QStringLiteral("column %1: %2 -> %3").arg(c.name, describe(*mine), describe(c));
    }
    for (const LiveColumn& c : columns) {
        if (!target.column(c.name))
            out << QStringLiteral("column %1 dropped").arg(c.name);
    }
    auto findIndex = [](const QList<LiveIndex>& list, const QString& name) {
        return std::find_if(list.begin(), list.end(), [&](const LiveIndex& i) { return i.name == name; });
    };
    for (const LiveIndex& i : target.indexes) {
        const auto mine = findIndex(indexes, i.name);
        if (mine == indexes.end())
            out << QStringLiteral("index %1 added (%2)").arg(i.name, i.columns.join(QStringLiteral(", ")));
        else if (mine->columns != i.columns)
            out << QStringLiteral("index %1: (%2) -> (%3)")
                       .arg(i.name, mine->columns.join(QStringLiteral(", ")), i.columns.join(QStringLiteral(", ")));
    }
    for (const LiveIndex& i : indexes) {
        if (findIndex(target.indexes, i.name) == target.indexes.end())
            out << QStringLiteral("index %1 dropped").arg(i.name);
    }
    return out;
}

TableStructure readTableStructure(QSqlDatabase& db, const Dialect& dialect, const TableDef& table, const QString& prefix)
{
    return dialect.engine() == Engine::SQLite ? readSqlite(db, table, prefix) : readPostgres(db, table, prefix);
}

QString storedName(const Dialect& dialect, const QString& name, bool quoted)
{
    return dialect.engine() == Engine::PostgreSQL && !quoted ? name.toLower() : name;
}

bool columnExists(QSqlDatabase& db, const Dialect& dialect, const TableDef& table, const QString& column)
{
    return readTableStructure(db, dialect, table).columnIgnoringCase(column) != nullptr;
}

} // namespace hlm
