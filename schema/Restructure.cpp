/*
 * Rebuilds one table by checking first and changing afterwards: each catalogue column that the old
 * table also has is paired with a conversion expression, and rows that would lose data are counted
 * before any statement alters the schema. Only then are the views dropped, the new table filled
 * under a temporary name and swapped in, and whatever hung on the old table put back. Refusals
 * travel as Failure and engine errors as DbError; restructureTable turns both into a result code,
 * so callers test ok() for these cases.
 */
#include "schema/Restructure.h"

#include "platform/db/Database.h"
#include "platform/db/Sql.h"
#include "schema/TableDDL.h"
#include "schema/TableStructure.h"
#include "schema/UpdateProgress.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <algorithm>

namespace hlm {

namespace {

// Quotes the name exactly as the database stores it, since its case may differ from the
// catalogue's. Inner quotes are doubled: a"b becomes "a""b".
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
    // After an error PostgreSQL refuses further statements in the transaction until it is rolled
    // back, at least to a savepoint.
    run(db, QStringLiteral("SAVEPOINT hlm_try"));
    try {
        run(db, statement);
        run(db, QStringLiteral("RELEASE SAVEPOINT hlm_try"));
        return true;
    } catch (const DbError&) {
        run(db, QStringLiteral("ROLLBACK TO SAVEPOINT hlm_try"));
        // Rolling back to a savepoint leaves it in place, so it is released here as well.
        run(db, QStringLiteral("RELEASE SAVEPOINT hlm_try"));
        return false;
    }
}

// Views that still fail after a pass with no success are left out, without an error. If A reads B
// and comes first, pass one makes only B and pass two makes A.
void remakeViews(QSqlDatabase& db, QList<ViewDefinition> views)
{
    // A view may read another one: repeat while any view could be made.
    bool progress = true;
    while (progress && !views.isEmpty()) {
        progress = false;
        for (int i = 0; i < views.size();) {
            if (tryStatement(db, QStringLiteral("CREATE VIEW %1 AS %2").arg(views[i].name, views[i].definition))) {
                // The next view moves into position i, so i advances only after a failure.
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
    return d.counterValue(db, liveTableName(t), oc->name);
}

// The counter of the rebuilt table goes on past both the old counter and every value in use.
void restoreCounter(QSqlDatabase& db, const Dialect& d, const TableDef& t, const ColumnDef& col, qint64 previous)
{
    // An empty table gives NULL here, which reads as 0. With an old counter of 50 and a highest
    // value of 42, the counter is raised to 50, so the numbers of deleted rows 43 to 50 are not
    // handed out again.
    const qint64 maxUsed = sql::scalar(db, QStringLiteral("SELECT MAX(%1) FROM %2").arg(col.sqlName(), t.sqlName())).toLongLong();
    const qint64 next = std::max(previous, maxUsed);
    if (next > 0)
        d.raiseCounter(db, liveTableName(t), d.storedName(col.name, col.quoted), next);
}

void rebuild(QSqlDatabase& db, const Dialect& d, const TableDef& t, QSize screen, UpdateProgress& progress)
{
    const TableStructure old = readTableStructure(db, d, t);

    QList<Carried> carried;
    QStringList losses;
    for (const ColumnDef& c : t.columns) {
        // The match ignores case, so a column whose name changed only in case keeps its data.
        const LiveColumn* oc = old.columnIgnoringCase(c.name);
        if (!oc)
            continue;
        const QString newType = columnTypeSql(c, d);
        const ValueConversion conv = d.convertValue(quotedStoredName(oc->name), oc->type, newType);
        // The loss text is an SQL condition picking the rows whose value would not survive; when
        // it is empty, no rows are counted.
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
    // An empty table may lose all its columns, but one with rows may not.
    if (carried.isEmpty() &&
        sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(t.sqlName())).toLongLong() > 0)
        losses << QStringLiteral("no column of the table is kept");
    // Losses are gathered over all columns first, so one refusal names them all, and it comes
    // before the first change to the schema.
    if (!losses.isEmpty())
        throw Failure(kRestructureDataLoss, losses.join(QStringLiteral("; ")));

    const ColumnDef* counter = autoIncColumn(t);
    // The counter, triggers and views must be read now, while the old table still exists.
    const qint64 previousCounter = counter ? oldCounter(db, d, t, old, *counter) : 0;
    const QStringList triggers = d.otherTriggerSql(db, liveTableName(t));
    const QList<ViewDefinition> views = d.dependentViews(db, t.sqlName());
    // CASCADE may already have removed a later view in the list, hence IF EXISTS.
    for (const ViewDefinition& v : views)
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
    sql::execBatch(db, indexStatements(t, d, t.sqlName()));
    sql::execBatch(db, rowVersionStatements(t, d));
    for (const QString& trigger : triggers)
        tryStatement(db, trigger); // a trigger on a dropped column is made again by its owner
    // The views name the table by its final name, so they can be made only after the rename.
    remakeViews(db, views);
    if (counter)
        restoreCounter(db, d, t, *counter, previousCounter);
    progress.setTableProgress(t.name, 95);
}

} // namespace

RestructureResult restructureTable(QSqlDatabase& db, const Dialect& dialect, const TableDef& table, QSize screen,
                                   UpdateProgress& progress)
{
    // Called before the transaction opens; the state it returns goes back to endTableRebuild once
    // the transaction's scope has closed, after a success or a caught failure alike.
    const QVariant rebuildState = dialect.beginTableRebuild(db);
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
    dialect.endTableRebuild(db, rebuildState);
    return result;
}

} // namespace hlm
