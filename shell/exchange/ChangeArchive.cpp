/*
 * Copies tables out of the application's database into single-table SQLite files and packs those
 * into one zip archive. BuildChangeArchive goes through ChangeArchiveTables, has WriteTableFile
 * fill a file in the folder for each, then zips the files and deletes them. The column choice
 * comes from ExchangeColumns and the text forms from ExchangeFieldData, so a table file and the
 * SyncDataUp rows follow the same rules. Errors travel as exceptions, and SQLite and zip handles
 * are released on the way out.
 */
#include "shell/exchange/ChangeArchive.h"

#include "schema/Catalogue.h"
#include "platform/db/DbError.h"
#include "platform/core/Money.h"
#include "platform/db/Sql.h"
#include "shell/exchange/SyncDataUp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>
#include <zip.h>

namespace hlm {

namespace {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinaliser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

// SQLite keeps only the message of the latest call on the connection, so call this straight after
// the failure, before anything else uses db.
QString sqliteError(sqlite3* db, const QString& what)
{
    return what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db));
}

void run(sqlite3* db, const QByteArray& statement)
{
    if (sqlite3_exec(db, statement.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw ExchangeError(sqliteError(db, QStringLiteral("The table file could not be written")));
}

// The declared type sets the column's affinity, which decides how SQLite stores what bindValue
// hands over. Money is bound as text, and NUMERIC turns "12.5" into a number on storing. Dates,
// times, GUIDs and strings fall to TEXT.
const char* sqliteType(ColumnType type)
{
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::SmallInt:
    case ColumnType::AutoInc:
    case ColumnType::Boolean:
    case ColumnType::RecRev:
        return "INTEGER";
    case ColumnType::Real:
        return "REAL";
    case ColumnType::Money:
        return "NUMERIC";
    case ColumnType::Blob:
    case ColumnType::Image:
        return "BLOB";
    default:
        return "TEXT";
    }
}

// An embedded quote is doubled, so a"b becomes "a""b" and the name cannot end early inside the
// statement.
QByteArray quotedName(const QString& name)
{
    return '"' + name.toUtf8().replace('"', "\"\"") + '"';
}

// The index counts from 1, as SQLite numbers parameters. Null is tested first and stays a real
// null here, whereas ExchangeFieldData would turn it into empty text.
int bindValue(sqlite3_stmt* s, int index, ColumnType type, const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return sqlite3_bind_null(s, index);
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::SmallInt:
    case ColumnType::AutoInc:
    case ColumnType::RecRev:
        return sqlite3_bind_int64(s, index, value.toLongLong());
    case ColumnType::Boolean:
        return sqlite3_bind_int(s, index, value.toBool() ? 1 : 0);
    case ColumnType::Real:
        return sqlite3_bind_double(s, index, value.toDouble());
    case ColumnType::Blob:
    case ColumnType::Image: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite take its own copy; the local array is gone before the row
        // is stepped. The text case below needs it for the same reason.
        return sqlite3_bind_blob64(s, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    default: {
        // Money, dates, times, GUIDs and strings go in as exchange text, so a date that cannot be
        // read is stored as empty text, not as null.
        const QByteArray text = ExchangeFieldData(type, value);
        return sqlite3_bind_text64(s, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    }
}

} // namespace

QString ChangeArchiveName(const QString& branchMnem, const QDateTime& localTime)
{
    // The case of the letters matters in the format: MM is the month and mm the minutes.
    return QStringLiteral("v3") + branchMnem + localTime.toString(QStringLiteral("yyyyMMdd.HHmm")) + QStringLiteral(".ZIP");
}

QString CompletedArchiveName(const QString& archiveName)
{
    // The test is case-sensitive, so a name that already ends in ".Zip" comes back unchanged.
    return archiveName.endsWith(QLatin1String(".ZIP")) ? archiveName.chopped(4) + QStringLiteral(".Zip") : archiveName;
}

QString TableFileName(const QString& table)
{
    return table + QStringLiteral(".nx1");
}

void WriteTableFile(QSqlDatabase& db, const TableDef& table, const QString& path)
{
    // Opening would reuse a file left at this path, and CREATE TABLE would then fail because the
    // table exists.
    QFile::remove(path);
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite can return a handle even when opening fails, so it is owned before the result is
    // checked. It is also declared ahead of the statement below: locals are destroyed in reverse,
    // and sqlite3_close refuses to close while a statement is still open.
    std::unique_ptr<sqlite3, SqliteCloser> out(raw);
    if (opened != SQLITE_OK)
        throw ExchangeError(QStringLiteral("The table file %1 could not be made").arg(QFileInfo(path).fileName()));

    const QList<const ColumnDef*> columns = ExchangeColumns(db, table);
    if (columns.isEmpty())
        throw ExchangeError(QStringLiteral("The table %1 has no columns to send").arg(table.name));
    QByteArrayList defs;
    QByteArrayList names;
    QStringList selected;
    // The three lists are filled in step, so select column i, insert column i and parameter i + 1
    // are the same column.
    for (const ColumnDef* c : columns) {
        defs << quotedName(c->name) + ' ' + sqliteType(c->type);
        names << quotedName(c->name);
        selected << sql::ident(table.name, c->name);
    }
    // Both settings trade crash protection for speed, which suits a file that can be made again
    // from the database. They come before BEGIN because synchronous cannot be changed inside a
    // transaction.
    run(out.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
    run(out.get(), "CREATE TABLE " + quotedName(table.name) + " (" + defs.join(", ") + ')');
    // One transaction holds all the rows; without it SQLite would commit after each insert.
    run(out.get(), "BEGIN");
    const QByteArray insert = "INSERT INTO " + quotedName(table.name) + " (" + names.join(", ") + ") VALUES ("
        + sql::placeholders(int(columns.size())).toLatin1() + ')';
    sqlite3_stmt* rawStatement = nullptr;
    if (sqlite3_prepare_v2(out.get(), insert.constData(), int(insert.size()), &rawStatement, nullptr) != SQLITE_OK)
        throw ExchangeError(sqliteError(out.get(), QStringLiteral("The table file could not be written")));
    std::unique_ptr<sqlite3_stmt, StatementFinaliser> statement(rawStatement);

    // A table without an ID column is written in whatever order the database returns its rows.
    const bool ordered = table.column(QStringLiteral("ID")) != nullptr;
    const QString select = QStringLiteral("SELECT %1 FROM %2%3")
                               .arg(selected.join(QStringLiteral(", ")), table.sqlName(),
                                    ordered ? QStringLiteral(" ORDER BY ID") : QString());
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // High precision fetches decimal values as text, so money does not pass through a double and
    // lose digits.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(select))
        throw sql::queryError(q, db, select);
    while (q.next()) {
        for (int i = 0; i < columns.size(); ++i) {
            if (bindValue(statement.get(), i + 1, columns.at(i)->type, q.value(i)) != SQLITE_OK)
                throw ExchangeError(sqliteError(out.get(), QStringLiteral("A value could not be written")));
        }
        if (sqlite3_step(statement.get()) != SQLITE_DONE)
            throw ExchangeError(sqliteError(out.get(), QStringLiteral("A row could not be written")));
        // A stepped statement must be reset before it accepts new values. Reset keeps the old
        // ones, so they are cleared separately.
        sqlite3_reset(statement.get());
        sqlite3_clear_bindings(statement.get());
    }
    // next() also returns false on a read error, so this check keeps a cut-off result from being
    // committed as a full table.
    if (q.lastError().isValid())
        throw sql::queryError(q, db, select);
    run(out.get(), "COMMIT");
}

// The folder must exist already, as nothing here creates it. SyncDataUp rows are read as they
// stand, so the queue has to be moved into that table before this call for its changes to be
// included.
TChangeArchive BuildChangeArchive(QSqlDatabase& db, const QString& folder, const QString& archiveName)
{
    QList<QPair<QString, QString>> files; // entry name, local file
    for (const char* name : ChangeArchiveTables) {
        const QString table = QString::fromLatin1(name);
        const TableDef* def = Catalogue::builtIn().find(table);
        const bool required = table == QLatin1String("SyncDataUp");
        if (!def) {
            if (required)
                throw ExchangeError(QStringLiteral("This database has no table %1").arg(table));
            continue;
        }
        const QString path = QDir(folder).filePath(TableFileName(def->name));
        try {
            WriteTableFile(db, *def, path);
        } catch (...) {
            if (required)
                throw;
            // Removes what a failed optional table left behind, as it is not in files and the
            // clean-up at the end would miss it.
            QFile::remove(path);
            continue;
        }
        files.append({TableFileName(def->name), path});
    }

    TChangeArchive archive;
    archive.name = archiveName;
    archive.path = QDir(folder).filePath(archiveName);
    QFile::remove(archive.path);
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(archive.path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        throw ExchangeError(QStringLiteral("The archive %1 could not be made").arg(archiveName));
    for (const auto& [entry, path] : files) {
        // The source only names the file; libzip reads it in zip_close, so the table files must
        // stay in place until then.
        zip_source_t* source = zip_source_file(zip, QFile::encodeName(path).constData(), 0, -1);
        const zip_int64_t index = source ? zip_file_add(zip, entry.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // A successful zip_file_add takes over the source, so it is freed here only when
            // adding failed.
            if (source)
                zip_source_free(source);
            // The message belongs to the zip handle and has to be copied before zip_discard frees
            // it.
            const QString why = QString::fromUtf8(zip_strerror(zip));
            zip_discard(zip);
            throw ExchangeError(QStringLiteral("%1 could not be added to the archive: %2").arg(entry, why));
        }
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
        ++archive.files;
    }
    // Compression and writing happen here. A failed close leaves the handle open, hence the
    // discard.
    if (zip_close(zip) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(zip));
        zip_discard(zip);
        throw ExchangeError(QStringLiteral("The archive %1 could not be written: %2").arg(archiveName, why));
    }
    for (const auto& file : files)
        QFile::remove(file.second);
    archive.size = QFileInfo(archive.path).size();
    return archive;
}

} // namespace hlm
