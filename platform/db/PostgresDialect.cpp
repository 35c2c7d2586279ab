/*
 * Supplies what the database layer needs to work with PostgreSQL: SQL fragments and scripts
 * returned as text for the caller to run, and catalogue queries run on the connection passed in.
 * The structure, trigger, view and counter readers together describe a live table, so that it can
 * be compared or rebuilt. Capture triggers are written by one method, found again by another and
 * dropped by a third, which agree through the names alone. A lock is the exception to using the
 * caller's connection: it opens its own and holds it for as long as the lock object lives.
 */
#include "platform/db/PostgresDialect.h"

#include "platform/db/CaptureFlag.h"
#include "platform/db/ColumnConversion.h"
#include "platform/db/Database.h"
#include "platform/db/Sql.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>

namespace hlm {

namespace {

// A name made from a table name as written in SQL (bare, or in double quotes for
// a name kept with its case) and a suffix, quoted like the table.
QString suffixedName(const QString& table, const QString& suffix)
{
    // The suffix goes inside the closing quote: "Client" in quotes with _recrv becomes
    // "Client_recrv", still one quoted name.
    if (table.startsWith(QLatin1Char('"')) && table.endsWith(QLatin1Char('"')))
        return table.chopped(1) + suffix + QLatin1Char('"');
    return table + suffix;
}

// Held by a connection of its own: the lock is the session's.
class AdvisoryLock final : public DatabaseLock {
public:
    AdvisoryLock(QString connection, qint64 key) : m_connection(std::move(connection)), m_key(key) {}
    ~AdvisoryLock() override
    {
        {
            // The handle lives in an inner block because Qt wants no QSqlDatabase copies left when
            // a connection is removed. The false argument stops Qt from reopening a dropped
            // connection, which would be a new session without the lock.
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            if (m_held && db.isOpen()) {
                try {
                    sql::exec(db, QStringLiteral("SELECT pg_advisory_unlock(?)"), {m_key});
                } catch (const DbError&) {
                    // Closing the connection below drops the lock anyway.
                }
            }
        }
        Database::closeConnection(m_connection);
    }
    AdvisoryLock(const AdvisoryLock&) = delete;
    AdvisoryLock& operator=(const AdvisoryLock&) = delete;

    // Asks with pg_try_advisory_lock, which answers at once instead of waiting in the server, so
    // the time limit is kept on this side. A DbError from opening or asking passes to the caller.
    bool take(int timeoutMs)
    {
        QSqlDatabase db = Database::openConnection(m_connection);
        m_held = retryUntil(timeoutMs, 100, [&db, this]() {
            return sql::scalar(db, QStringLiteral("SELECT pg_try_advisory_lock(?)"), {m_key}).toBool();
        });
        return m_held;
    }

    // A session's advisory lock lives exactly as long as the session: while a
    // statement on it still answers, the lock is held. Once the connection is
    // gone, so is the lock, and it is taken again on a new connection.
    bool keepHeld() override
    {
        // A lock that was never taken, or was lost and not regained, is not tried for again here.
        if (!m_held)
            return false;
        try {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            if (db.isOpen()) {
                sql::scalar(db, QStringLiteral("SELECT 1"));
                return true;
            }
        } catch (const DbError&) {
            // The connection went: its lock with it.
        }
        // The dead connection is removed first so that take can open a new one under the same
        // name. With a timeout of 0 the caller is not kept waiting; if another session holds the
        // lock by now, the result is false.
        Database::closeConnection(m_connection);
        try {
            return take(0);
        } catch (const DbError&) {
            m_held = false;
            return false;
        }
    }

private:
    QString m_connection;
    qint64 m_key;
    bool m_held = false;
};

} // namespace

Engine PostgresDialect::engine() const
{
    return Engine::PostgreSQL;
}

QString PostgresDialect::driverName() const
{
    return QStringLiteral("QPSQL");
}

bool PostgresDialect::keepsDatabaseInFile() const
{
    return false;
}

// The settings are not looked at: a missing database on a server shows up as an error when the
// connection is opened.
bool PostgresDialect::databaseFound(const ConnectionSettings&) const
{
    return true;
}

// These settings belong to the session, so each new connection needs them. The time zone decides
// what localNowExpr and localDateExpr return; ISO, DMY gives dates out as year-month-day and reads
// an ambiguous 03/04 as 3 April; the last one silences notices such as those of DROP ... IF
// EXISTS.
void PostgresDialect::prepareConnection(QSqlDatabase& db) const
{
    sql::execBatch(db, {QStringLiteral("SET TimeZone = 'Europe/London'")});
    sql::execBatch(db, {QStringLiteral("SET DateStyle = 'ISO, DMY'")});
    sql::execBatch(db, {QStringLiteral("SET client_min_messages = error")});
}

// Looks for ordinary and partitioned tables, not views, in the current schema and in this
// session's temporary one. Case is ignored, and the name is compared as bare text, so it must come
// without double quotes.
bool PostgresDialect::tableExists(QSqlDatabase& db, const QString& table) const
{
    // A kept statement: asked for every table when a database is made or upgraded.
    return sql::scalar(db,
                       QStringLiteral("SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                                      "ON n.oid = c.relnamespace WHERE c.relkind IN ('r','p') "
                                      "AND lower(c.relname) = lower(?) "
                                      "AND (n.nspname = current_schema() OR n.oid = pg_my_temp_schema()) LIMIT 1"),
                       {table})
        .isValid();
}

// SUM with COALESCE always yields one row, so a table that does not exist has size 0. Temporary
// tables are not counted, unlike in tableExists.
qint64 PostgresDialect::tableSizeBytes(QSqlDatabase& db, const QString& table) const
{
    // The table with its large values kept aside (TOAST), without its indexes.
    return sql::scalar(db, QStringLiteral("SELECT COALESCE(SUM(pg_table_size(c.oid)), 0)::bigint FROM pg_catalog.pg_class c "
                                          "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                          "WHERE c.relkind IN ('r','p') AND lower(c.relname) = lower(?) "
                                          "AND n.nspname = current_schema()"),
                       {table})
        .toLongLong();
}

QStringList PostgresDialect::tableNames(QSqlDatabase& db) const
{
    return sql::firstColumn(db,
                       QStringLiteral("SELECT lower(c.relname) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                                      "ON n.oid = c.relnamespace WHERE c.relkind IN ('r','p') "
                                      "AND (n.nspname = current_schema() OR n.oid = pg_my_temp_schema())"));
}

// PostgreSQL accepts LOCK TABLE only inside a transaction and holds the lock until that
// transaction ends, so the caller must have begun one. The name goes into the text as given,
// already quoted where it needs to be.
void PostgresDialect::lockTableForWrite(QSqlDatabase& db, const QString& table) const
{
    // Conflicts with itself and with every change by others; readers go on.
    sql::execBatch(db, {QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(table)});
}

QStringList PostgresDialect::columnNames(QSqlDatabase& db, const QString& table) const
{
    QStringList names;
    const QSqlRecord rec = db.record(table.toLower());
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    return names;
}

// The time is rounded to whole seconds and is that of the transaction's start, so all rows written
// in one transaction get the same value.
QString PostgresDialect::localNowExpr() const
{
    return QStringLiteral("LOCALTIMESTAMP(0)");
}

QString PostgresDialect::localDateExpr() const
{
    return QStringLiteral("CURRENT_DATE");
}

// The "C" collation compares by byte value, so order and comparison do not change with the locale
// of the database.
QString PostgresDialect::upperKey(const QString& column) const
{
    return QStringLiteral("UPPER(%1) COLLATE \"C\"").arg(column);
}

QString PostgresDialect::dateOnlyExpr(const QString& expr) const
{
    return QStringLiteral("CAST(%1 AS DATE)").arg(expr);
}

// Both casts matter: a date minus an integer is a date that many days earlier, whereas a timestamp
// minus an integer has no operator in PostgreSQL.
QString PostgresDialect::dateMinusDaysExpr(const QString& dateExpr, const QString& daysExpr) const
{
    return QStringLiteral("(CAST(%1 AS DATE) - CAST(%2 AS INTEGER))").arg(dateExpr, daysExpr);
}

QString PostgresDialect::recRvColumnType() const
{
    return QStringLiteral("INTEGER NOT NULL DEFAULT 0");
}

// One function serves every table, and CREATE OR REPLACE with DROP IF EXISTS lets the script run
// again. The new value is built from OLD, so whatever an UPDATE assigns to recrv is overridden: a
// row at 4 goes to 5 even if the statement sets 9.
QStringList PostgresDialect::recRvTriggerSql(const QString& table) const
{
    return {QStringLiteral("CREATE OR REPLACE FUNCTION hlm_recrv_bump() RETURNS trigger AS $$ "
                           "BEGIN NEW.recrv := COALESCE(OLD.recrv, 0) + 1; RETURN NEW; END $$ LANGUAGE plpgsql"),
            QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(suffixedName(table, QStringLiteral("_recrv")), table),
            QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE ON %2 FOR EACH ROW EXECUTE FUNCTION hlm_recrv_bump()")
                .arg(suffixedName(table, QStringLiteral("_recrv")), table)};
}

// BY DEFAULT lets an INSERT give its own number, as when rows are copied with their keys. Such
// inserts do not move the sequence, which raiseCounter can then set.
QString PostgresDialect::autoIncColumn(const QString& quotedName) const
{
    return quotedName + QStringLiteral(" INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
}

QString PostgresDialect::blobType() const
{
    return QStringLiteral("BYTEA");
}

QString PostgresDialect::boolLiteral(bool value) const
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

QString PostgresDialect::newGuidExpr() const
{
    return QStringLiteral("('{' || upper(gen_random_uuid()::text) || '}')");
}

QString PostgresDialect::realType() const
{
    // Coordinates and rates need more than single precision.
    return QStringLiteral("DOUBLE PRECISION");
}

QString PostgresDialect::fixedCharType(int width) const
{
    // PostgreSQL pads CHAR(n) with blanks; the text is handed back as stored.
    return QStringLiteral("VARCHAR(%1)").arg(width);
}

QString PostgresDialect::dateTimeType() const
{
    return QStringLiteral("TIMESTAMP");
}

// PostgreSQL folds unquoted names to lower case, so ClientID is stored as clientid unless it was
// quoted.
QString PostgresDialect::storedName(const QString& name, bool quoted) const
{
    return quoted ? name : name.toLower();
}

// VACUUM FULL rewrites the table under an exclusive lock and is refused inside a transaction.
QString PostgresDialect::packTableSql(const QString& sqlTable) const
{
    return QStringLiteral("VACUUM FULL %1").arg(sqlTable);
}

bool PostgresDialect::keepsRoutinesInDatabase() const
{
    return true;
}

TableStructure PostgresDialect::readTableStructure(QSqlDatabase& db, const LiveTableName& table) const
{
    TableStructure s;
    const QString& rel = table.sqlName;
    // The name is resolved by the regclass cast, which follows SQL quoting and raises an error for
    // an unknown table. System columns (attnum below 1) and dropped ones are left out. The
    // identity test is true for identity columns; a column fed by a plain nextval default shows
    // that in its default expression instead.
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
    // Unnesting the two arrays side by side pairs each key column with its option bits, of which
    // the lowest means descending. The primary key is left out because the column flags above
    // already carry it.
    QSqlQuery qi = sql::exec(
        db,
        // A key over an expression (attnum 0) is read as the engine writes it back.
        QStringLiteral("SELECT i.relname, COALESCE(a.attname, pg_get_indexdef(x.indexrelid, k.ord::int, true)), "
                       "(k.opt & 1) = 1 FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid "
                       "CROSS JOIN LATERAL unnest(x.indkey::smallint[], x.indoption::smallint[]) WITH ORDINALITY AS k(attnum, opt, ord) "
                       "LEFT JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum AND k.attnum > 0 "
                       "WHERE x.indrelid = CAST(? AS regclass) AND NOT x.indisprimary ORDER BY i.relname, k.ord"),
        {rel});
    while (qi.next()) {
        const QString idx = stripPrefix(qi.value(0).toString(), table.indexPrefix);
        // Rows arrive sorted by index name and then key position, so a change of name starts a new
        // index. Two rows for one index, Surname and then Forename descending, become one entry
        // with the columns "Surname" and "Forename DESC".
        if (s.indexes.isEmpty() || s.indexes.last().name != idx)
            s.indexes << LiveIndex{idx, {}};
        s.indexes.last().columns << qi.value(1).toString() + (qi.value(2).toBool() ? QStringLiteral(" DESC") : QString());
    }
    return s;
}

// Returns the full CREATE TRIGGER text of the table's triggers. Internal ones, which PostgreSQL
// makes for foreign keys, are left out, and so is the _recrv trigger, whose script comes from
// recRvTriggerSql.
QStringList PostgresDialect::otherTriggerSql(QSqlDatabase& db, const LiveTableName& table) const
{
    QStringList out;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT tgname, pg_get_triggerdef(oid) FROM pg_trigger "
                                               "WHERE tgrelid = CAST(? AS regclass) AND NOT tgisinternal"),
                            {table.sqlName});
    while (q.next()) {
        if (q.value(0).toString().compare(table.name + QStringLiteral("_recrv"), Qt::CaseInsensitive) != 0)
            out << q.value(1).toString();
    }
    return out;
}

QList<ViewDefinition> PostgresDialect::dependentViews(QSqlDatabase& db, const QString& sqlTable) const
{
    // PostgreSQL refuses to drop a table that views read; those views (and views on
    // them) are dropped for the rebuild and made again afterwards where they still fit.
    QList<ViewDefinition> views;
    // A queue walks the dependencies level by level: with view A on the table and view B on A, the
    // table's oid finds A, and A's oid then finds B. Oids are unsigned 32-bit numbers, so they are
    // kept in 64 bits.
    QList<qint64> pending{sql::scalar(db, QStringLiteral("SELECT CAST(CAST(? AS regclass) AS oid)"), {sqlTable}).toLongLong()};
    QList<qint64> seen;
    while (!pending.isEmpty()) {
        const qint64 oid = pending.takeFirst();
        // A view's dependencies hang on its rewrite rule, hence the path through pg_rewrite. The
        // rule also refers to its own view, which the oid test excludes. DISTINCT is needed
        // because a view has a dependency row for each column it reads.
        QSqlQuery q = sql::exec(db, QStringLiteral("SELECT DISTINCT v.oid, CAST(CAST(v.oid AS regclass) AS text), pg_get_viewdef(v.oid) "
                                                   "FROM pg_depend d JOIN pg_rewrite r ON r.oid = d.objid "
                                                   "JOIN pg_class v ON v.oid = r.ev_class "
                                                   "WHERE d.classid = CAST('pg_rewrite' AS regclass) AND d.refobjid = CAST(? AS oid) "
                                                   "AND v.oid <> d.refobjid AND v.relkind = 'v'"),
                                {oid});
        while (q.next()) {
            const qint64 v = q.value(0).toLongLong();
            // A view that reads several tables or views of the chain is reached more than once,
            // but is listed and followed once.
            if (seen.contains(v))
                continue;
            seen << v;
            pending << v;
            views << ViewDefinition{q.value(1).toString(), q.value(2).toString()};
        }
    }
    return views;
}

// Gives the last number handed out, or 0 when the column owns no sequence. The column must be
// named as stored, since pg_get_serial_sequence does not fold the case of its second argument.
qint64 PostgresDialect::counterValue(QSqlDatabase& db, const LiveTableName& table, const QString& storedColumn) const
{
    const QString seq =
        sql::scalar(db, QStringLiteral("SELECT pg_get_serial_sequence(?, ?)"), {table.sqlName, storedColumn}).toString();
    if (seq.isEmpty())
        return 0;
    // The sequence's name comes from the engine's own catalogue.
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT last_value, is_called FROM %1").arg(seq));
    if (!q.next())
        return 0;
    // Until is_called is set, last_value is the number still to come: a fresh sequence at 1 counts
    // as 0, while one that has handed out 7 counts as 7.
    return q.value(1).toBool() ? q.value(0).toLongLong() : q.value(0).toLongLong() - 1;
}

void PostgresDialect::raiseCounter(QSqlDatabase& db, const LiveTableName& table, const QString& storedColumn,
                                   qint64 atLeast) const
{
    const QString seq =
        sql::scalar(db, QStringLiteral("SELECT pg_get_serial_sequence(?, ?)"), {table.sqlName, storedColumn}).toString();
    // The true argument marks the value as used: after setting 41, the next number is 42. A column
    // without a sequence is left alone.
    if (!seq.isEmpty())
        sql::exec(db, QStringLiteral("SELECT setval(CAST(? AS regclass), ?, true)"), {seq, atLeast});
}

ValueConversion PostgresDialect::convertValue(const QString& column, const QString& fromType, const QString& toType) const
{
    return valueConversion(column, fromType, toType, Engine::PostgreSQL);
}

// Builds one function and one row trigger for insert, update and delete. While the capture
// condition is false, the row passes through untouched. A delete runs its own statement and
// returns OLD, because NEW is null there and a BEFORE trigger that returns null would cancel the
// delete.
QStringList PostgresDialect::captureTriggerSql(const CaptureTriggerSpec& t) const
{
    const QString fn = t.triggerName(QStringLiteral("_fn"));
    QString body = QStringLiteral("DECLARE\n  hlm_changed text[] := '{}';\nBEGIN\n  IF NOT (%1) THEN\n"
                                  "    IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;\n"
                                  "    RETURN NEW;\n  END IF;\n  IF TG_OP = 'DELETE' THEN\n    %2\n    RETURN OLD;\n  END IF;\n")
                       .arg(captureFlagSql(Engine::PostgreSQL), t.onDelete);
    // Set before the row is written, so the stamp counts as changed like any column.
    if (!t.stampColumn.isEmpty())
        body += QStringLiteral("  NEW.%1 := %2;\n").arg(t.stampColumn, localNowExpr());
    // The changed columns are gathered by simple tests, which the function
    // evaluates without the executor, and written by one INSERT: each statement a
    // function runs costs far more than a test or a row.
    const auto gather = [&](const QString& condition, const QString& field) {
        // The cast to text is needed: without it PostgreSQL would read the bare literal after ||
        // as an array and fail.
        return QStringLiteral("    IF %1 THEN hlm_changed := hlm_changed || %2::text; END IF;\n").arg(condition, singleQuoted(field));
    };
    const auto write = [&](const QString& key) {
        const CaptureTriggerSpec::Row r = t.changeRow(key, QStringLiteral("u.field"));
        // The array becomes one row per field name, in the order gathered: with Surname and Phone
        // changed, a single INSERT writes two rows. An empty array writes nothing.
        return QStringLiteral("    IF cardinality(hlm_changed) > 0 THEN\n      INSERT INTO %1 SELECT %2 FROM unnest(hlm_changed) "
                              "WITH ORDINALITY AS u(field, n) ORDER BY u.n;\n    END IF;\n")
            .arg(r.into, r.values);
    };
    QString onInsert;
    QString onUpdate;
    // This field starts the array, so a change is recorded even when none of the column tests
    // below succeeds. The lines must come before those tests, since they assign the array rather
    // than add to it.
    if (!t.alwaysField.isEmpty()) {
        onInsert += QStringLiteral("    hlm_changed := ARRAY[%1::text];\n").arg(singleQuoted(t.alwaysField));
        onUpdate += onInsert;
    }
    // An insert records the columns that were given a value. An update uses IS DISTINCT FROM,
    // which also catches a change to or from null, where <> would give null and miss it.
    for (const CaptureTriggerSpec::Column& c : t.columns) {
        onInsert += gather(QStringLiteral("NEW.%1 IS NOT NULL").arg(c.sql), c.name);
        onUpdate += gather(QStringLiteral("NEW.%1 IS DISTINCT FROM OLD.%1").arg(c.sql), c.name);
    }
    // Returning NEW lets the write go on and stores the stamp set above.
    body += QStringLiteral("  IF TG_OP = 'INSERT' THEN\n") + onInsert + write(t.insertKey) + QStringLiteral("  ELSE\n")
            + onUpdate + write(t.updateKey) + QStringLiteral("  END IF;\n  RETURN NEW;\nEND");

    // The function must exist before the trigger that names it. Its body stands between $$ marks,
    // so no name or fragment put into it may contain $$. Passing both values in one arg call keeps
    // any percent sign with a digit in the body from being taken for a placeholder.
    return {QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$\n%2\n$$").arg(fn, body),
            QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(t.triggerName({}), t.sqlTable),
            QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT OR UPDATE OR DELETE ON %2 FOR EACH ROW EXECUTE FUNCTION %3()")
                .arg(t.triggerName({}), t.sqlTable, fn)};
}

// Recognises capture triggers purely by name, the table's name followed by _trigger in any case,
// within the current schema. Names are returned as stored.
QList<LiveTrigger> PostgresDialect::captureTriggers(QSqlDatabase& db) const
{
    QList<LiveTrigger> out;
    QSqlQuery q = sql::exec(db, QStringLiteral(
                                    "SELECT t.tgname, c.relname FROM pg_catalog.pg_trigger t "
                                    "JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid "
                                    "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                    "WHERE NOT t.tgisinternal AND n.nspname = current_schema() "
                                    "AND lower(t.tgname) = lower(c.relname) || '_trigger'"));
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

QStringList PostgresDialect::dropCaptureTriggerSql(const LiveTrigger& trigger) const
{
    // Quoting keeps the stored case of the names. The trigger goes first because PostgreSQL will
    // not drop a function that a trigger still uses; the function is expected under the trigger's
    // name plus _fn.
    return {QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(doubleQuoted(trigger.name), doubleQuoted(trigger.table)),
            QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(doubleQuoted(trigger.name + QStringLiteral("_fn")))};
}

// The lock number is read from the first eight bytes of key, highest byte first, so key must hold
// at least eight. The connection name is unique because a session can take its own advisory lock
// again: two locks sharing a session would both succeed.
std::unique_ptr<DatabaseLock> PostgresDialect::tryLock(const ConnectionSettings&, const QString& purpose,
                                                       const QByteArray& key, int timeoutMs) const
{
    // The connection comes from the configured database, which these settings describe.
    auto lock = std::make_unique<AdvisoryLock>(Database::uniqueConnectionName(purpose.toLower() + QStringLiteral("lock")),
                                               qFromBigEndian<qint64>(key.constData()));
    // Returning here destroys the lock object, which closes its connection; null tells the caller
    // the lock was not obtained in time.
    if (!lock->take(timeoutMs))
        return nullptr;
    return lock;
}

// Autovacuum cannot reach a session's temporary tables, so without this the planner would have no
// statistics on the rows just put in.
void PostgresDialect::tempTableFilled(QSqlDatabase& db, const QString& table) const
{
    sql::execBatch(db, {QStringLiteral("ANALYZE %1").arg(table)});
}

} // namespace hlm
