#include "Restructure.h"

#include "Database.h"
#include "Sql.h"
#include "TableDDL.h"
#include "TableStructure.h"
#include "UpdateProgress.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <algorithm>

namespace hlm {

namespace {

// The kind of value a column type holds, with its width or precision.
struct Kind {
    enum K { Text, SmallInt, Integer, BigInt, Real, Numeric, Boolean, Date, Time, Timestamp, Blob, Other } k = Other;
    int width = -1; // Text: characters (-1 unbounded); Numeric: precision
    int scale = -1;
    bool operator==(const Kind&) const = default;
};

Kind kindOf(const QString& type)
{
    const QString t = type.simplified().toUpper();
    static const QRegularExpression sized(QStringLiteral("^([A-Z ]+?)\\s*\\((\\d+)(?:,\\s*(\\d+))?\\)$"));
    QString base = t;
    int a = -1;
    int b = -1;
    if (const auto m = sized.match(t); m.hasMatch()) {
        base = m.captured(1);
        a = m.captured(2).toInt();
        b = m.captured(3).isEmpty() ? -1 : m.captured(3).toInt();
    }
    static const QStringList texts{"VARCHAR", "CHARACTER VARYING", "CHAR", "CHARACTER", "BPCHAR", "TEXT", "NVARCHAR"};
    if (texts.contains(base))
        return {Kind::Text, a, -1};
    if (base == QLatin1String("SMALLINT") || base == QLatin1String("INT2"))
        return {Kind::SmallInt};
    if (base == QLatin1String("INTEGER") || base == QLatin1String("INT") || base == QLatin1String("INT4"))
        return {Kind::Integer};
    if (base == QLatin1String("BIGINT") || base == QLatin1String("INT8"))
        return {Kind::BigInt};
    if (base == QLatin1String("REAL") || base == QLatin1String("DOUBLE PRECISION") || base == QLatin1String("DOUBLE") ||
        base == QLatin1String("FLOAT") || base == QLatin1String("FLOAT8") || base == QLatin1String("FLOAT4"))
        return {Kind::Real};
    if (base == QLatin1String("NUMERIC") || base == QLatin1String("DECIMAL"))
        return {Kind::Numeric, a, b < 0 && a >= 0 ? 0 : b};
    if (base == QLatin1String("BOOLEAN") || base == QLatin1String("BOOL"))
        return {Kind::Boolean};
    if (base == QLatin1String("DATE"))
        return {Kind::Date};
    if (base == QLatin1String("TIME") || base == QLatin1String("TIME WITHOUT TIME ZONE"))
        return {Kind::Time};
    if (base == QLatin1String("TIMESTAMP") || base == QLatin1String("DATETIME") ||
        base == QLatin1String("TIMESTAMP WITHOUT TIME ZONE"))
        return {Kind::Timestamp};
    if (base == QLatin1String("BLOB") || base == QLatin1String("BYTEA"))
        return {Kind::Blob};
    return {Kind::Other};
}

bool isIntegral(Kind::K k)
{
    return k == Kind::SmallInt || k == Kind::Integer || k == Kind::BigInt;
}

bool isFractional(Kind::K k)
{
    return k == Kind::Real || k == Kind::Numeric;
}

QPair<qint64, qint64> integerRange(Kind::K k)
{
    if (k == Kind::SmallInt)
        return {-32768, 32767};
    if (k == Kind::Integer)
        return {-2147483648LL, 2147483647LL};
    return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
}

// How a carried value reaches its new column: the expression that converts it, and
// the condition under which a row's value would not survive (empty: never).
struct Conversion {
    QString loss;
    QString expr;
};

Conversion conversion(const QString& c, const Kind& from, const Kind& to, const QString& toSql, bool pg)
{
    const QString cast = pg ? QStringLiteral("CAST(%1 AS %2)").arg(c, toSql) : c;
    // Only empty values can go where nothing else survives.
    const Conversion refuse{QStringLiteral("1=1"), pg ? QStringLiteral("CAST(NULL AS %1)").arg(toSql) : QStringLiteral("NULL")};
    static const QString pgNumber = QStringLiteral("'^\\s*[-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?\\s*$'");
    const QString num = QStringLiteral("CAST(%1 AS NUMERIC)").arg(c);
    if (from == to)
        return {{}, c};

    switch (to.k) {
    case Kind::Text:
        if (from.k == Kind::Blob)
            return refuse;
        if (to.width < 0)
            return {{}, cast};
        return {(from.k == Kind::Text ? QStringLiteral("length(%1) > %2") : QStringLiteral("length(CAST(%1 AS TEXT)) > %2"))
                    .arg(c)
                    .arg(to.width),
                cast};
    case Kind::SmallInt:
    case Kind::Integer:
    case Kind::BigInt: {
        const auto [lo, hi] = integerRange(to.k);
        const QString range = QStringLiteral("%1 NOT BETWEEN %2 AND %3").arg(c).arg(lo).arg(hi);
        if (isIntegral(from.k))
            return {integerRange(from.k).first < lo ? range : QString(), cast};
        if (isFractional(from.k))
            return {QStringLiteral("(%1 OR %2 <> ROUND(%2))").arg(range, c), cast};
        if (from.k == Kind::Boolean)
            return {{}, pg ? QStringLiteral("CAST(CAST(%1 AS INTEGER) AS %2)").arg(c, toSql) : c};
        if (from.k == Kind::Text) {
            if (pg)
                return {QStringLiteral("CASE WHEN %1 ~ '^\\s*[-+]?[0-9]{1,18}\\s*$' THEN %2 NOT BETWEEN %3 AND %4 ELSE TRUE END")
                            .arg(c, num)
                            .arg(lo)
                            .arg(hi),
                        cast};
            return {QStringLiteral("(%2 <> %1 OR %2 <> CAST(%1 AS INTEGER) OR CAST(%1 AS INTEGER) NOT BETWEEN %3 AND %4)")
                        .arg(c, num)
                        .arg(lo)
                        .arg(hi),
                    c};
        }
        return refuse;
    }
    case Kind::Real:
        if (isIntegral(from.k) || isFractional(from.k))
            return {{}, cast};
        if (from.k == Kind::Boolean)
            return {{}, pg ? QStringLiteral("CAST(CAST(%1 AS INTEGER) AS %2)").arg(c, toSql) : c};
        if (from.k == Kind::Text)
            return {pg ? QStringLiteral("NOT (%1 ~ %2)").arg(c, pgNumber) : QStringLiteral("%2 <> %1").arg(c, num), cast};
        return refuse;
    case Kind::Numeric: {
        QStringList checks;
        const QString value = from.k == Kind::Real && !pg ? c : num;
        if (to.scale >= 0 && !isIntegral(from.k) && from.k != Kind::Boolean)
            checks << QStringLiteral("ROUND(%1, %2) <> %1").arg(value).arg(to.scale);
        if (to.width > 0)
            checks << QStringLiteral("ABS(%1) >= 1e%2").arg(value).arg(to.width - std::max(to.scale, 0));
        const QString loss = checks.isEmpty() ? QString() : QLatin1Char('(') + checks.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        if (isIntegral(from.k) || isFractional(from.k))
            return {loss, cast};
        if (from.k == Kind::Boolean)
            return {{}, pg ? QStringLiteral("CAST(CAST(%1 AS INTEGER) AS %2)").arg(c, toSql) : c};
        if (from.k == Kind::Text) {
            if (pg)
                return {QStringLiteral("CASE WHEN %1 ~ %2 THEN %3 ELSE TRUE END").arg(c, pgNumber, loss.isEmpty() ? QStringLiteral("FALSE") : loss),
                        cast};
            return {QStringLiteral("(%1 <> %2%3)").arg(num, c, loss.isEmpty() ? QString() : QStringLiteral(" OR ") + loss), c};
        }
        return refuse;
    }
    case Kind::Boolean:
        if (isIntegral(from.k) || isFractional(from.k))
            return {QStringLiteral("%1 NOT IN (0, 1)").arg(c), pg ? QStringLiteral("(%1 <> 0)").arg(c) : c};
        return refuse;
    case Kind::Date:
        if (from.k == Kind::Timestamp)
            return pg ? Conversion{QStringLiteral("CAST(%1 AS TIME) <> TIME '00:00:00'").arg(c), cast}
                      : Conversion{QStringLiteral("COALESCE(time(%1) <> '00:00:00', 1)").arg(c), QStringLiteral("substr(%1, 1, 10)").arg(c)};
        if (from.k == Kind::Text)
            return pg ? Conversion{QStringLiteral("NOT (%1 ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$')").arg(c), cast}
                      : Conversion{QStringLiteral("COALESCE(date(%1) <> %1, 1)").arg(c), c};
        return refuse;
    case Kind::Time:
        if (from.k == Kind::Text)
            return pg ? Conversion{QStringLiteral("NOT (%1 ~ '^[0-9]{2}:[0-9]{2}(:[0-9]{2})?$')").arg(c), cast}
                      : Conversion{QStringLiteral("COALESCE(time(%1) <> %1, 1)").arg(c), c};
        return refuse;
    case Kind::Timestamp:
        if (from.k == Kind::Date)
            return {{}, pg ? cast : QStringLiteral("CASE WHEN length(%1) = 10 THEN %1 || ' 00:00:00' ELSE %1 END").arg(c)};
        if (from.k == Kind::Text)
            return pg ? Conversion{QStringLiteral("NOT (%1 ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}([ T][0-9]{2}:[0-9]{2}(:[0-9]{2}(\\.[0-9]+)?)?)?$')")
                                       .arg(c),
                                   cast}
                      : Conversion{QStringLiteral("datetime(%1) IS NULL").arg(c), c};
        return refuse;
    case Kind::Blob:
        if (from.k == Kind::Text)
            return {{}, pg ? QStringLiteral("convert_to(%1, 'UTF8')").arg(c) : QStringLiteral("CAST(%1 AS BLOB)").arg(c)};
        return refuse;
    case Kind::Other:
        return refuse;
    }
    return refuse;
}

QString quotedStoredName(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// DDL and transaction control: PostgreSQL cannot prepare them.
void run(QSqlDatabase& db, const QString& statement)
{
    sql::execBatch(db, {statement});
}

struct Carried {
    QString target;   // the new column in SQL
    QString expr;     // the value from the old table
};

class Failure {
public:
    Failure(int code, QString text) : code(code), text(std::move(text)) {}
    int code;
    QString text;
};

// One statement that may fail without spoiling the transaction.
bool tryStatement(QSqlDatabase& db, const QString& statement)
{
    run(db, QStringLiteral("SAVEPOINT hlm_try"));
    try {
        run(db, statement);
        run(db, QStringLiteral("RELEASE SAVEPOINT hlm_try"));
        return true;
    } catch (const DbError&) {
        run(db, QStringLiteral("ROLLBACK TO SAVEPOINT hlm_try"));
        run(db, QStringLiteral("RELEASE SAVEPOINT hlm_try"));
        return false;
    }
}

// Triggers of the table other than its row-version trigger, as statements that make them.
QStringList otherTriggers(QSqlDatabase& db, const Dialect& d, const TableDef& t)
{
    QStringList out;
    if (d.engine() == Engine::SQLite) {
        QSqlQuery q = sql::exec(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND lower(tbl_name) = lower(?)"),
                                {t.name});
        while (q.next()) {
            if (q.value(0).toString().compare(t.name + QStringLiteral("_RecRv"), Qt::CaseInsensitive) != 0)
                out << q.value(1).toString();
        }
    } else {
        QSqlQuery q = sql::exec(db, QStringLiteral("SELECT tgname, pg_get_triggerdef(oid) FROM pg_trigger "
                                                   "WHERE tgrelid = CAST(? AS regclass) AND NOT tgisinternal"),
                                {t.sqlName()});
        while (q.next()) {
            if (q.value(0).toString().compare(t.name + QStringLiteral("_recrv"), Qt::CaseInsensitive) != 0)
                out << q.value(1).toString();
        }
    }
    return out;
}

struct SavedView {
    QString name;
    QString definition;
};

// PostgreSQL refuses to drop a table that views read; those views (and views on
// them) are dropped for the rebuild and made again afterwards where they still fit.
QList<SavedView> dependentViews(QSqlDatabase& db, const TableDef& t)
{
    QList<SavedView> views;
    QList<qint64> pending{sql::scalar(db, QStringLiteral("SELECT CAST(CAST(? AS regclass) AS oid)"), {t.sqlName()}).toLongLong()};
    QList<qint64> seen;
    while (!pending.isEmpty()) {
        const qint64 oid = pending.takeFirst();
        QSqlQuery q = sql::exec(db, QStringLiteral("SELECT DISTINCT v.oid, CAST(CAST(v.oid AS regclass) AS text), pg_get_viewdef(v.oid) "
                                                   "FROM pg_depend d JOIN pg_rewrite r ON r.oid = d.objid "
                                                   "JOIN pg_class v ON v.oid = r.ev_class "
                                                   "WHERE d.classid = CAST('pg_rewrite' AS regclass) AND d.refobjid = CAST(? AS oid) "
                                                   "AND v.oid <> d.refobjid AND v.relkind = 'v'"),
                                {oid});
        while (q.next()) {
            const qint64 v = q.value(0).toLongLong();
            if (seen.contains(v))
                continue;
            seen << v;
            pending << v;
            views << SavedView{q.value(1).toString(), q.value(2).toString()};
        }
    }
    return views;
}

void remakeViews(QSqlDatabase& db, QList<SavedView> views)
{
    // A view may read another one: repeat while any view could be made.
    bool progress = true;
    while (progress && !views.isEmpty()) {
        progress = false;
        for (int i = 0; i < views.size();) {
            if (tryStatement(db, QStringLiteral("CREATE VIEW %1 AS %2").arg(views[i].name, views[i].definition))) {
                views.removeAt(i);
                progress = true;
            } else {
                ++i;
            }
        }
    }
}

const ColumnDef* autoIncColumn(const TableDef& t)
{
    for (const ColumnDef& c : t.columns) {
        if (c.type == ColumnType::AutoInc)
            return &c;
    }
    return nullptr;
}

// The last value the old table's counter handed out (0 when it had none).
qint64 oldCounter(QSqlDatabase& db, const Dialect& d, const TableDef& t, const TableStructure& old, const ColumnDef& col)
{
    const LiveColumn* oc = old.columnIgnoringCase(col.name);
    if (!oc || !oc->autoInc)
        return 0;
    if (d.engine() == Engine::SQLite) {
        return sql::scalar(db, QStringLiteral("SELECT seq FROM main.sqlite_sequence WHERE lower(name) = lower(?)"), {t.name}).toLongLong();
    }
    const QString seq = sql::scalar(db, QStringLiteral("SELECT pg_get_serial_sequence(?, ?)"), {t.sqlName(), oc->name}).toString();
    if (seq.isEmpty())
        return 0;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT last_value, is_called FROM %1").arg(seq));
    if (!q.next())
        return 0;
    return q.value(1).toBool() ? q.value(0).toLongLong() : q.value(0).toLongLong() - 1;
}

// The counter of the rebuilt table goes on past both the old counter and every value in use.
void restoreCounter(QSqlDatabase& db, const Dialect& d, const TableDef& t, const ColumnDef& col, qint64 previous)
{
    const qint64 maxUsed = sql::scalar(db, QStringLiteral("SELECT MAX(%1) FROM %2").arg(col.sqlName(), t.sqlName())).toLongLong();
    const qint64 next = std::max(previous, maxUsed);
    if (next <= 0)
        return;
    if (d.engine() == Engine::SQLite) {
        if (sql::execAffected(db, QStringLiteral("UPDATE main.sqlite_sequence SET seq = MAX(seq, ?) WHERE lower(name) = lower(?)"), {next, t.name}) == 0)
            sql::exec(db, QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?, ?)"), {t.name, next});
        return;
    }
    const QString seq =
        sql::scalar(db, QStringLiteral("SELECT pg_get_serial_sequence(?, ?)"), {t.sqlName(), storedName(d, col.name, col.quoted)}).toString();
    if (!seq.isEmpty())
        sql::exec(db, QStringLiteral("SELECT setval(CAST(? AS regclass), ?, true)"), {seq, next});
}

void rebuild(QSqlDatabase& db, const Dialect& d, const TableDef& t, QSize screen, UpdateProgress& progress)
{
    const bool pg = d.engine() == Engine::PostgreSQL;
    const TableStructure old = readTableStructure(db, d, t);

    QList<Carried> carried;
    QStringList losses;
    for (const ColumnDef& c : t.columns) {
        const LiveColumn* oc = old.columnIgnoringCase(c.name);
        if (!oc)
            continue;
        const QString newType = columnTypeSql(c, d);
        const Conversion conv = conversion(quotedStoredName(oc->name), kindOf(oc->type), kindOf(newType), newType, pg);
        if (!conv.loss.isEmpty()) {
            const QString where = QStringLiteral("%1 IS NOT NULL AND (%2)").arg(quotedStoredName(oc->name), conv.loss);
            const qint64 n =
                sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(t.sqlName(), where)).toLongLong();
            if (n > 0)
                losses << QStringLiteral("column %1 would lose data in %2 row(s) going from %3 to %4")
                              .arg(c.name)
                              .arg(n)
                              .arg(oc->type, newType);
        }
        // An older row version may be empty; the column is NOT NULL now.
        carried << Carried{c.sqlName(), c.type == ColumnType::RecRev ? QStringLiteral("COALESCE(%1, 0)").arg(conv.expr) : conv.expr};
    }
    if (carried.isEmpty() &&
        sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(t.sqlName())).toLongLong() > 0)
        losses << QStringLiteral("no column of the table is kept");
    if (!losses.isEmpty())
        throw Failure(kRestructureDataLoss, losses.join(QStringLiteral("; ")));

    const ColumnDef* counter = autoIncColumn(t);
    const qint64 previousCounter = counter ? oldCounter(db, d, t, old, *counter) : 0;
    const QStringList triggers = otherTriggers(db, d, t);
    const QList<SavedView> views = pg ? dependentViews(db, t) : QList<SavedView>();
    for (const SavedView& v : views)
        run(db, QStringLiteral("DROP VIEW IF EXISTS %1 CASCADE").arg(v.name));

    const QString newName = t.prefixedSqlName(kRebuildPrefix);
    run(db, rebuildTableStatement(t, d, screen));
    progress.setTableProgress(t.name, 10);
    if (!carried.isEmpty()) {
        QStringList targets;
        QStringList values;
        for (const Carried& c : carried) {
            targets << c.target;
            values << c.expr;
        }
        run(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                          .arg(newName, targets.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), t.sqlName()));
    }
    progress.setTableProgress(t.name, 80);
    run(db, QStringLiteral("DROP TABLE %1").arg(t.sqlName()));
    run(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(newName, t.sqlName()));
    sql::execBatch(db, indexStatements(t, t.sqlName()));
    sql::execBatch(db, rowVersionStatements(t, d));
    for (const QString& trigger : triggers)
        tryStatement(db, trigger); // a trigger on a dropped column is made again by its owner
    remakeViews(db, views);
    if (counter)
        restoreCounter(db, d, t, *counter, previousCounter);
    progress.setTableProgress(t.name, 95);
}

} // namespace

RestructureResult restructureTable(QSqlDatabase& db, const Dialect& dialect, const TableDef& table, QSize screen,
                                   UpdateProgress& progress)
{
    const bool sqlite = dialect.engine() == Engine::SQLite;
    // SQLite checks every view and trigger of the database when a table is renamed;
    // one that reads the table being rebuilt would stop the rename half-way.
    bool legacyAlter = false;
    if (sqlite) {
        legacyAlter = sql::scalar(db, QStringLiteral("PRAGMA legacy_alter_table")).toInt() != 0;
        run(db, QStringLiteral("PRAGMA legacy_alter_table = ON"));
    }
    RestructureResult result;
    try {
        sql::Transaction tx(db);
        rebuild(db, dialect, table, screen, progress);
        tx.commit();
    } catch (const Failure& f) {
        result = {f.code, f.text};
    } catch (const DbError& e) {
        result = {kRestructureFailed, e.message()};
    }
    if (sqlite)
        run(db, QStringLiteral("PRAGMA legacy_alter_table = %1").arg(legacyAlter ? "ON" : "OFF"));
    return result;
}

} // namespace hlm
