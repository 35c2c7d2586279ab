/*
 * Supplies the SQL texts and catalogue look-ups that are particular to SQLite, and a lock between
 * processes built on a file beside the database. Some methods only return text for a caller to
 * embed or run, while others query the connection they are given. Nothing is kept between calls,
 * so a setting that must be restored travels through the caller, as beginTableRebuild and
 * endTableRebuild show. A connection has to pass through prepareConnection first, because letter
 * comparisons use a function registered there. The row-version and capture triggers both write to
 * the row that fired them, and so depend on recursive triggers being off.
 */
#include "platform/db/SqliteDialect.h"

#include "platform/db/CaptureFlag.h"
#include "platform/db/ColumnConversion.h"
#include "platform/db/Database.h"
#include "platform/db/Sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

namespace hlm {

namespace {

// Owns an open descriptor and the flock held on it; destroying the object is what releases the
// lock.
class FileLock final : public DatabaseLock {
public:
    explicit FileLock(int fd) : m_fd(fd) {}
    ~FileLock() override
    {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    // A copy would unlock and close the same descriptor a second time, by when the number might
    // belong to another file.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd;
};

} // namespace

Engine SqliteDialect::engine() const
{
    return Engine::SQLite;
}

QString SqliteDialect::driverName() const
{
    return QStringLiteral("QSQLITE");
}

bool SqliteDialect::keepsDatabaseInFile() const
{
    return true;
}

bool SqliteDialect::databaseFound(const ConnectionSettings& settings) const
{
    // A missing path, a directory and an empty path all count as not found. The check looks at the
    // file system alone, since opening the database to find out could create the file.
    return QFileInfo(settings.sqlitePath).isFile();
}

namespace {

// UPPER for every letter: Zoë and ZOË compare equal, as they do on PostgreSQL.
void hlmUpper(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // NULL stays NULL, as with the engine's own upper(), so a missing value does not turn into an
    // empty text that would compare equal to others.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The text is fetched before its length is asked for: this call may convert the value to
    // UTF-8, and the byte count has to be that of the converted text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray upper = QString::fromUtf8(text, sqlite3_value_bytes(argv[0])).toUpper().toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy at once, because the byte array is gone when
    // this function returns.
    sqlite3_result_text(ctx, upper.constData(), int(upper.size()), SQLITE_TRANSIENT);
}

} // namespace

void SqliteDialect::prepareConnection(QSqlDatabase& db) const
{
    // The registration belongs to this one connection, so it is repeated for each. DETERMINISTIC
    // lets SQLite reuse a result for equal input, and INNOCUOUS lets views and triggers call the
    // function even where the schema is not trusted. Without a native handle the registration is
    // skipped and the settings below still apply.
    if (sqlite3* handle = sqliteHandle(db))
        if (sqlite3_create_function_v2(handle, "hlm_upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, hlmUpper,
                                       nullptr, nullptr, nullptr)
            != SQLITE_OK)
            throw DbError(QStringLiteral("Cannot register the function hlm_upper."));
    // WAL lets readers go on while another connection writes. This mode is stored in the database
    // file, whereas the two settings after it last only as long as the connection.
    sql::execBatch(db, {QStringLiteral("PRAGMA journal_mode=WAL")});
    sql::execBatch(db, {QStringLiteral("PRAGMA foreign_keys=OFF")});
    sql::execBatch(db, {QStringLiteral("PRAGMA synchronous=NORMAL")});
    Database::applySqliteFunctions(db);
}

// Temporary tables of this connection count too. The name is bound twice, once for each half of
// the UNION, and any row at all means the table exists.
bool SqliteDialect::tableExists(QSqlDatabase& db, const QString& table) const
{
    return sql::exec(db,
                     QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND lower(name)=lower(?) "
                                    "UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type='table' AND lower(name)=lower(?)"),
                     {table, table})
        .next();
}

// Indexes are not included, as dbstat lists their pages under the index's own name. A table that
// is not found gives 0, because SUM over no rows is NULL. The SQLite library must have been built
// with the dbstat table.
qint64 SqliteDialect::tableSizeBytes(QSqlDatabase& db, const QString& table) const
{
    // Every table shares the one database file: the pages of the table's own
    // tree, overflow pages of large values included.
    return sql::scalar(db, QStringLiteral("SELECT COALESCE(SUM(pgsize), 0) FROM dbstat WHERE name = "
                                          "(SELECT name FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?) LIMIT 1)"),
                       {table})
        .toLongLong();
}

// Names come back in lower case, so callers must compare them that way. A temporary table with the
// same name as a permanent one makes that name appear twice.
QStringList SqliteDialect::tableNames(QSqlDatabase& db) const
{
    return sql::firstColumn(db, QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type='table' "
                                          "UNION ALL SELECT lower(name) FROM sqlite_temp_master WHERE type='table'"));
}

// Nothing to do: SQLite has no lock for a single table, and only one connection at a time can
// write to the database file.
void SqliteDialect::lockTableForWrite(QSqlDatabase&, const QString&) const {}

QStringList SqliteDialect::columnNames(QSqlDatabase& db, const QString& table) const
{
    QStringList names;
    const QSqlRecord rec = db.record(table);
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    return names;
}

QString SqliteDialect::localNowExpr() const
{
    // SQLite keeps 'now' fixed while one statement step runs, triggers included, so repeated uses
    // of this expression within a trigger give the same second.
    return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S','now','localtime')");
}

QString SqliteDialect::localDateExpr() const
{
    return QStringLiteral("date('now','localtime')");
}

QString SqliteDialect::upperKey(const QString& column) const
{
    // The engine's own upper(), which stops at ASCII: an index on it is read and
    // written by any tool, not just by connections that register hlm_upper.
    return QStringLiteral("upper(%1)").arg(column);
}

QString SqliteDialect::quickCheck(QSqlDatabase& db) const
{
    QStringList found;
    QSqlQuery q = sql::exec(db, QStringLiteral("PRAGMA quick_check"));
    while (q.next())
        found << q.value(0).toString();
    // A sound database answers with the single row "ok", which becomes an empty string; otherwise
    // the reported problems are joined into one line.
    return found == QStringList{QStringLiteral("ok")} ? QString() : found.join(QLatin1Char(' '));
}

// Builds a condition that an index on upperKey can serve. For the prefix "Zoë" the key must lie
// between "ZO" and "ZO" plus the highest character, then the full comparison is made on "Zoë"
// itself. Four values are appended for a prefix and three for an exact match, in the order of
// their placeholders.
QString SqliteDialect::upperKeyMatch(const QString& column, const QString& text, bool prefix, QVariantList& params) const
{
    // The index narrows the rows to those that begin with the typed text up to
    // its first letter beyond ASCII (every such row has that key prefix); the
    // registered function then compares every letter.
    QString head = QStringLiteral(""); // bound as text, never as NULL
    for (const QChar c : text) {
        // Only a character with two cases ends the head, because upper() leaves it as stored and
        // the row may hold either form. One without case is the same in both and can stay: "5€
        // note" gives "5€ NOTE". With "Ärzte" the head stays empty, and the second comparison does
        // all the work.
        if (c.unicode() >= 0x80 && (c.toUpper() != c || c.toLower() != c))
            break;
        head += c.unicode() < 0x80 ? c.toUpper() : c;
    }
    const QString key = upperKey(column);
    const QString full = upperExpr(column);
    params << head << head + HighestCharacter();
    QString sql = QStringLiteral("%1 >= ? AND %1 < ?").arg(key);
    if (prefix) {
        // The placeholder is wrapped in the same upper-casing expression as the column, so the
        // text is bound as typed.
        sql += QStringLiteral(" AND %1 >= %2 AND %1 < %2").arg(full, upperExpr(QStringLiteral("?")));
        params << text << text + HighestCharacter();
    } else {
        sql += QStringLiteral(" AND %1 = %2").arg(full, upperExpr(QStringLiteral("?")));
        params << text;
    }
    return sql;
}

QString SqliteDialect::dateOnlyExpr(const QString& expr) const
{
    return QStringLiteral("date(%1)").arg(expr);
}

QString SqliteDialect::dateMinusDaysExpr(const QString& dateExpr, const QString& daysExpr) const
{
    // The sign is always written: 30 days give the modifier "-30 days", and -5 give "+5 days". The
    // "%+d" is meant for SQLite's printf; arg() replaces only % followed by a digit and leaves it
    // alone.
    return QStringLiteral("date(%1, printf('%+d days', -(%2)))").arg(dateExpr, daysExpr);
}

QString SqliteDialect::recRvColumnType() const
{
    return QStringLiteral("INTEGER NOT NULL DEFAULT 0");
}

QStringList SqliteDialect::recRvTriggerSql(const QString& table) const
{
    // Recursive triggers are off, so the inner UPDATE does not fire this again.
    QString bare = table;
    // The trigger's name is built inside quotes of its own, so those around a quoted table name
    // have to go first.
    bare.remove(QLatin1Char('"'));
    // The new version is counted from OLD, so a value the statement itself set is overruled: a row
    // at 7 goes to 8 whatever was written, and a NULL becomes 1. The row is found by rowid, so the
    // table must have one.
    return {QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_RecRv\" AFTER UPDATE ON %2 FOR EACH ROW "
                           "BEGIN UPDATE %2 SET RecRv = COALESCE(OLD.RecRv, 0) + 1 WHERE rowid = NEW.rowid; END")
                .arg(bare, table)};
}

QString SqliteDialect::autoIncColumn(const QString& quotedName) const
{
    // SQLite accepts AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY. The
    // column is thereby the table's key, and the table can have no other primary key clause.
    return quotedName + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
}

QString SqliteDialect::blobType() const
{
    return QStringLiteral("BLOB");
}

QString SqliteDialect::boolLiteral(bool value) const
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString SqliteDialect::newGuidExpr() const
{
    // Random pieces of 4, 2, 2, 2 and 6 bytes give the usual 8-4-4-4-12 hexadecimal digits in
    // braces. The outer parentheses are required where the expression serves as a column's
    // DEFAULT.
    return QStringLiteral("('{' || upper(hex(randomblob(4))) || '-' || upper(hex(randomblob(2))) || '-' || "
                          "upper(hex(randomblob(2))) || '-' || upper(hex(randomblob(2))) || '-' || "
                          "upper(hex(randomblob(6))) || '}')");
}

QString SqliteDialect::realType() const
{
    return QStringLiteral("REAL");
}

QString SqliteDialect::fixedCharType(int width) const
{
    return QStringLiteral("CHAR(%1)").arg(width);
}

QString SqliteDialect::dateTimeType() const
{
    return QStringLiteral("DATETIME");
}

QString SqliteDialect::storedName(const QString& name, bool) const
{
    return name;
}

// The table name is ignored. VACUUM fails inside a transaction, so the caller must not have one
// open.
QString SqliteDialect::packTableSql(const QString&) const
{
    // The whole file: SQLite cannot pack one table.
    return QStringLiteral("VACUUM");
}

bool SqliteDialect::keepsRoutinesInDatabase() const
{
    return false;
}

TableStructure SqliteDialect::readTableStructure(QSqlDatabase& db, const LiveTableName& table) const
{
    TableStructure s;
    const QString& name = table.name;
    // A temporary table may hide a permanent one of the same name, so each look-up below is told
    // which of the two schemas to read.
    const QString schema = table.temporary ? QStringLiteral("temp") : QStringLiteral("main");
    const QString master = table.temporary ? QStringLiteral("sqlite_temp_master") : QStringLiteral("sqlite_master");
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
        // pk is the column's place in the key counted from 1, so every column of a composite key
        // passes.
        c.primaryKey = q.value(4).toInt() > 0;
        c.autoInc = c.primaryKey && autoIncrement;
        s.columns << c;
    }
    QStringList indexNames;
    // Origin 'c' keeps the indexes made by CREATE INDEX and leaves out those SQLite makes itself
    // for PRIMARY KEY and UNIQUE.
    QSqlQuery qi = sql::exec(db, QStringLiteral("SELECT name FROM pragma_index_list(?, ?) WHERE origin = 'c' ORDER BY name"),
                             {name, schema});
    while (qi.next())
        indexNames << qi.value(0).toString();
    for (const QString& idx : indexNames) {
        LiveIndex li;
        li.name = stripPrefix(idx, table.indexPrefix);
        // The xinfo form also lists the rowid or key columns stored at the end of each index
        // entry; key = 1 drops them.
        QSqlQuery qc = sql::exec(db, QStringLiteral("SELECT name, \"desc\" FROM pragma_index_xinfo(?, ?) WHERE key = 1 ORDER BY seqno"),
                                 {idx, schema});
        bool expression = false;
        while (qc.next()) {
            expression = expression || qc.value(0).isNull();
            li.columns << qc.value(0).toString() + (qc.value(1).toInt() ? QStringLiteral(" DESC") : QString());
        }
        // SQLite names no column for a key over an expression: the index is told by
        // its key list as written, from the parenthesis after the table's name on.
        if (expression) {
            const QString made =
                sql::scalar(db, QStringLiteral("SELECT sql FROM %1 WHERE type = 'index' AND name = ?").arg(master), {idx})
                    .toString();
            // For CREATE INDEX "A_Name" ON "A" (upper(Name), Code DESC) the single entry becomes
            // "(upper(Name), Code DESC)", replacing the columns gathered above. The text runs to
            // the end, so the WHERE of a partial index is part of it, and runs of white space
            // shrink to one space.
            li.columns = QStringList{made.mid(made.indexOf(QLatin1Char('('), made.indexOf(QLatin1String(" ON ")))).simplified()};
        }
        s.indexes << li;
    }
    return s;
}

QStringList SqliteDialect::otherTriggerSql(QSqlDatabase& db, const LiveTableName& table) const
{
    QStringList out;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND lower(tbl_name) = lower(?)"),
                            {table.name});
    while (q.next()) {
        // Only the trigger that recRvTriggerSql names is left out; capture triggers on the table
        // are returned with the rest.
        if (q.value(0).toString().compare(table.name + QStringLiteral("_RecRv"), Qt::CaseInsensitive) != 0)
            out << q.value(1).toString();
    }
    return out;
}

QList<ViewDefinition> SqliteDialect::dependentViews(QSqlDatabase&, const QString&) const
{
    // SQLite drops a table that views read; the rename check is off during a rebuild.
    return {};
}

// SQLite adds a table's row here on its first insert, so a counter not used yet reads as 0. The
// sqlite_sequence table itself exists only once a table with AUTOINCREMENT has been created.
qint64 SqliteDialect::counterValue(QSqlDatabase& db, const LiveTableName& table, const QString&) const
{
    return sql::scalar(db, QStringLiteral("SELECT seq FROM main.sqlite_sequence WHERE lower(name) = lower(?)"), {table.name})
        .toLongLong();
}

void SqliteDialect::raiseCounter(QSqlDatabase& db, const LiveTableName& table, const QString&, qint64 atLeast) const
{
    // The counter never goes down: at 120, asking for 100 leaves 120 and asking for 150 gives 150.
    // An UPDATE that leaves the value unchanged still counts its row, so the INSERT runs only when
    // the table has no row yet.
    if (sql::execAffected(db, QStringLiteral("UPDATE main.sqlite_sequence SET seq = MAX(seq, ?) WHERE lower(name) = lower(?)"),
                          {atLeast, table.name}) == 0)
        sql::exec(db, QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?, ?)"), {table.name, atLeast});
}

QVariant SqliteDialect::beginTableRebuild(QSqlDatabase& db) const
{
    // SQLite checks every view and trigger of the database when a table is renamed;
    // one that reads the table being rebuilt would stop the rename half-way.
    const bool legacyAlter = sql::scalar(db, QStringLiteral("PRAGMA legacy_alter_table")).toInt() != 0;
    sql::execBatch(db, {QStringLiteral("PRAGMA legacy_alter_table = ON")});
    // The caller hands this value to endTableRebuild, also when the rebuild fails; a connection
    // that had the setting on before keeps it on.
    return legacyAlter;
}

void SqliteDialect::endTableRebuild(QSqlDatabase& db, const QVariant& state) const
{
    sql::execBatch(db, {QStringLiteral("PRAGMA legacy_alter_table = %1").arg(state.toBool() ? "ON" : "OFF")});
}

ValueConversion SqliteDialect::convertValue(const QString& column, const QString& fromType, const QString& toType) const
{
    return valueConversion(column, fromType, toType, Engine::SQLite);
}

// Returns the CREATE statements in the order insert, update, delete. Each trigger fires only while
// the capture flag's condition holds, and the insert and update bodies write the stamp first and
// then the change rows.
QStringList SqliteDialect::captureTriggerSql(const CaptureTriggerSpec& t) const
{
    const QString when = QStringLiteral(" FOR EACH ROW WHEN ") + captureFlagSql(Engine::SQLite) + QStringLiteral("\nBEGIN\n");
    const QString now = localNowExpr();
    // Recursive triggers are off: this UPDATE fires neither capture trigger again
    // (the update trigger does not watch the stamp), only the row-version one.
    const QString stamp = QStringLiteral("UPDATE %1 SET %2 = %3 WHERE rowid = NEW.rowid AND %2 IS NOT %3;\n")
                              .arg(t.sqlTable, t.stampColumn, now);

    // A trigger body has no IF: each field comes with the condition its row needs.
    QList<CaptureTriggerSpec::FieldChange> onInsert;
    QList<CaptureTriggerSpec::FieldChange> onUpdate;
    const QString always = QStringLiteral("1");
    if (!t.alwaysField.isEmpty()) {
        onInsert.append({t.alwaysField, always});
        onUpdate.append({t.alwaysField, always});
    }
    for (const CaptureTriggerSpec::Column& c : t.columns) {
        if (c.stamp) {
            onInsert.append({c.name, always});
            // NEW still shows the stamp as the statement left it, before this trigger's own
            // UPDATE, so the old value is compared with the time about to be written.
            onUpdate.append({c.name, QStringLiteral("OLD.%1 IS NOT %2").arg(c.sql, now)});
        } else {
            onInsert.append({c.name, QStringLiteral("NEW.%1 IS NOT NULL").arg(c.sql)});
            // IS NOT treats NULL as a value: NULL to 5 and 5 to NULL are both recorded, and NULL
            // to NULL is not. With <> each of these would give NULL and the change would be lost.
            onUpdate.append({c.name, QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(c.sql)});
        }
    }
    QString ins = QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2").arg(t.triggerName(QStringLiteral("_Insert")), t.sqlTable) + when;
    QString upd = QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3")
                      .arg(t.triggerName(QStringLiteral("_Update")), t.updateOf.join(QStringLiteral(", ")), t.sqlTable)
                  + when;
    if (!t.stampColumn.isEmpty()) {
        ins += stamp;
        upd += stamp;
    }
    if (!onInsert.isEmpty()) {
        ins += t.changeRows(t.insertKey, onInsert) + QStringLiteral(";\n");
        upd += t.changeRows(t.updateKey, onUpdate) + QStringLiteral(";\n");
    }
    ins += QStringLiteral("END");
    upd += QStringLiteral("END");
    // A deleted row has nothing left to stamp. No semicolon is added after onDelete, unlike after
    // changeRows, so that text must end with its own.
    const QString del = QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2").arg(t.triggerName(QStringLiteral("_Delete")), t.sqlTable)
                        + when + t.onDelete + QStringLiteral("\nEND");
    QStringList out{ins, del};
    // A table whose only columns are the stamp and secrets has nothing an update could set.
    if (!t.updateOf.isEmpty())
        out.insert(1, upd);
    return out;
}

QList<LiveTrigger> SqliteDialect::captureTriggers(QSqlDatabase& db) const
{
    // Capture triggers are told by name alone: "Orders_Trigger_Insert" matches, while
    // "Orders_RecRv" does not.
    static const QRegularExpression pattern(QStringLiteral("^(.+)_Trigger_(Insert|Update|Delete)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<LiveTrigger> out;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT name, tbl_name FROM sqlite_master WHERE type = 'trigger'"));
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (pattern.match(name).hasMatch())
            out.append({name, q.value(1).toString()});
    }
    return out;
}

QStringList SqliteDialect::dropCaptureTriggerSql(const LiveTrigger& trigger) const
{
    return {QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(doubleQuoted(trigger.name))};
}

std::unique_ptr<DatabaseLock> SqliteDialect::tryLock(const ConnectionSettings& settings, const QString& purpose,
                                                     const QByteArray& key, int timeoutMs) const
{
    const QString folder = QFileInfo(settings.sqlitePath).absoluteDir().filePath(QStringLiteral("Locks"));
    // With the database at /data/app.db the file is /data/Locks/purpose-digits.lock, the digits
    // being the first 16 bytes of the key in hexadecimal. Keys that agree in those bytes share one
    // lock.
    const QString file =
        QDir(folder).filePath(QStringLiteral("%1-%2.lock").arg(purpose, QString::fromLatin1(key.toHex().left(32))));
    // A folder that cannot be made is noticed at the next step, when opening the file fails and
    // raises the error.
    QDir().mkpath(folder);
    // Not inherited by programs started from here, which may outlive this one.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DbError(QStringLiteral("The lock file \"%1\" cannot be opened.").arg(file));
    // The descriptor gets its owner before the lock is won, so it is closed on a timeout too.
    auto lock = std::make_unique<FileLock>(fd);
    // The lock belongs to this opening of the file, so a second attempt with the same purpose and
    // key is refused even within one process. A timeout returns null, unlike a file that cannot be
    // opened. The file stays after release, since its existence means nothing; deleting it could
    // let two processes lock different files under one name.
    if (!retryUntil(timeoutMs, 50, [fd]() { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }))
        return nullptr;
    return lock;
}

} // namespace hlm
