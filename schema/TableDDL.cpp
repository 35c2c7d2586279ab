/*
 * Turns catalogue table definitions into the SQL text that makes, copies or extends a table; it
 * runs none of it. The work is nested: type and default are joined into a column definition, the
 * definitions into a column list, and the list into a CREATE TABLE statement. Where the engines
 * differ, the Dialect supplies the wording. The scratchDefaults flag travels down to the choice of
 * default: false for a new table or an added column, true for the scratch copy and the rebuilt
 * table, so those two get equal columns.
 */
#include "schema/TableDDL.h"

#include "platform/db/Database.h"

namespace hlm {

QString columnTypeSql(const ColumnDef& c, const Dialect& d)
{
    switch (c.type) {
    case ColumnType::Guid:
        return QStringLiteral("VARCHAR(38)");
    // columnDefinition handles RecRev and AutoInc before it asks for a type, so this INTEGER is
    // seen only by a caller that wants the bare type.
    case ColumnType::RecRev:
    case ColumnType::AutoInc:
    case ColumnType::Integer:
        return QStringLiteral("INTEGER");
    case ColumnType::SmallInt:
        return QStringLiteral("SMALLINT");
    case ColumnType::Real:
        return d.realType();
    case ColumnType::Money:
        // Holds 19 digits, 4 of them after the decimal point, which leaves 15 before it.
        return QStringLiteral("NUMERIC(19,4)");
    case ColumnType::Boolean:
        return QStringLiteral("BOOLEAN");
    case ColumnType::Char:
        return d.fixedCharType(c.width);
    case ColumnType::VarChar:
        return QStringLiteral("VARCHAR(%1)").arg(c.width);
    case ColumnType::Text:
        return QStringLiteral("TEXT");
    case ColumnType::Blob:
    case ColumnType::Image:
        return d.blobType();
    case ColumnType::Date:
        return QStringLiteral("DATE");
    case ColumnType::Time:
        return QStringLiteral("TIME");
    case ColumnType::DateTime:
        return d.dateTimeType();
    case ColumnType::Timestamp:
        return QStringLiteral("TIMESTAMP");
    }
    return {};
}

QString defaultSql(const ColumnDef& c, const DefaultValue& v, const Dialect& d, QSize screen)
{
    using K = DefaultValue::Kind;
    switch (v.kind) {
    case K::None:
        // The empty text makes columnDefinition leave out the DEFAULT clause, while the Null kind
        // below writes DEFAULT NULL.
        return {};
    case K::Null:
        return QStringLiteral("NULL");
    case K::Boolean:
        return d.boolLiteral(v.text == QLatin1String("TRUE"));
    case K::Number:
        // PostgreSQL refuses a number as the default of a BOOLEAN column, so 1 becomes the
        // engine's true literal and 0 its false one.
        if (c.type == ColumnType::Boolean)
            return d.boolLiteral(v.text.toDouble() != 0);
        return v.text;
    case K::Text:
    case K::TypedLiteral:
        // Goes into the statement unchanged, so the text must already carry its SQL quotes.
        return v.text;
    case K::CurrentDate:
        // The agency's local date, never the UTC date of SQLite's CURRENT_DATE.
        return QLatin1Char('(') + d.localDateExpr() + QLatin1Char(')');
    case K::CurrentTimestamp:
        // SQLite accepts an expression as a default only inside parentheses.
        return QLatin1Char('(') + d.localNowExpr() + QLatin1Char(')');
    case K::NewGuid:
        return d.newGuidExpr();
    case K::ScreenExpr:
        // Worked out now, so the table stores a plain number that does not follow later changes of
        // the screen.
        return QString::number(evaluateScreenExpr(v.text, screen.width(), screen.height()));
    }
    return {};
}

QString columnDefinition(const ColumnDef& c, const Dialect& d, QSize screen, bool scratchDefaults)
{
    // Both special types return before the default is looked at, so a default declared on such a
    // column has no effect.
    if (c.type == ColumnType::AutoInc)
        return d.autoIncColumn(c.sqlName());
    if (c.type == ColumnType::RecRev)
        return c.sqlName() + QLatin1Char(' ') + d.recRvColumnType();
    QString def = c.sqlName() + QLatin1Char(' ') + columnTypeSql(c, d);
    const QString dflt = defaultSql(c, c.defaultFor(scratchDefaults), d, screen);
    if (!dflt.isEmpty())
        def += QStringLiteral(" DEFAULT ") + dflt;
    return def;
}

QString columnList(const TableDef& t, const Dialect& d, QSize screen, bool scratchDefaults)
{
    QStringList cols;
    for (const ColumnDef& c : t.columns)
        cols << columnDefinition(c, d, screen, scratchDefaults);
    return cols.join(QStringLiteral(", "));
}

QStringList indexStatements(const TableDef& t, const Dialect& d, const QString& sqlTable, const QString& prefix)
{
    QStringList out;
    for (const IndexDef& i : t.indexes) {
        QStringList cols;
        for (int k = 0; k < i.columns.size(); ++k) {
            // columns, upper and descending are parallel lists read at the same position k. The
            // column pointer is used unchecked, so an index may name only columns of its own
            // table.
            const QString column = t.column(i.columns[k])->sqlName();
            // PostgreSQL needs parentheses around an expression in an index's column list; a bare
            // column goes without.
            const QString key = i.upper[k] ? QStringLiteral("(%1)").arg(d.upperKey(column)) : column;
            cols << key + (i.descending[k] ? QStringLiteral(" DESC") : QString());
        }
        out << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                   .arg(t.indexSqlName(i, prefix), sqlTable, cols.join(QStringLiteral(", ")));
    }
    return out;
}

QStringList rowVersionStatements(const TableDef& t, const Dialect& d)
{
    return t.hasRecRv() ? d.recRvTriggerSql(t.sqlName()) : QStringList();
}

QStringList createStatements(const TableDef& t, const Dialect& d, QSize screen)
{
    QStringList out;
    // The table comes first because the indexes, trigger and rows name it. The rows come last and
    // so are inserted with the trigger in place.
    out << QStringLiteral("CREATE TABLE %1 (%2)").arg(t.sqlName(), columnList(t, d, screen, false));
    out << indexStatements(t, d, t.sqlName());
    out << rowVersionStatements(t, d);
    out << t.rows;
    return out;
}

QStringList scratchStatements(const TableDef& t, const Dialect& d, QSize screen)
{
    const QString name = t.prefixedSqlName(kScratchPrefix);
    QStringList out;
    out << d.createTempTable(name, columnList(t, d, screen, true));
    out << indexStatements(t, d, name, kScratchPrefix);
    return out;
}

// Makes the bare table only; indexes and the row-version trigger need statements of their own.
QString rebuildTableStatement(const TableDef& t, const Dialect& d, QSize screen)
{
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(t.prefixedSqlName(kRebuildPrefix), columnList(t, d, screen, true));
}

QString addColumnStatement(const TableDef& table, const QString& declaration, const Dialect& dialect)
{
    // Wraps the declaration in a two-line catalogue text, so that the catalogue's own parser
    // checks it. For a table T, "RefNo INTEGER DEFAULT 0" ends as "ALTER TABLE T ADD COLUMN RefNo
    // INTEGER DEFAULT 0".
    const TableDef parsed = parseTableFile(table.name, QStringLiteral("table %1\ncolumn %2\n").arg(table.sqlName(), declaration));
    const ColumnDef& c = parsed.columns.first();
    if (c.type == ColumnType::AutoInc || c.type == ColumnType::RecRev)
        throw CatalogueError(table.name, 0, QStringLiteral("a %1 column is made by the restructure, not added").arg(c.typeName));
    // No screen is passed in, so a default that depends on one is worked out for 1024 x 768.
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table.sqlName(), columnDefinition(c, dialect, {1024, 768}, false));
}

} // namespace hlm
