/*
 * Runs one SQLite statement through the C API and turns failures to prepare, bind or step into
 * DbError. Both constructors end with a bound statement, and step() then moves through its rows.
 * The column getters read the row that step() last returned true for. The views from text() and
 * blob() point into SQLite's own memory, so they must be used or copied before the next step,
 * rebind, reset or destruction.
 */
#include "platform/db/SqliteStatement.h"

#include "platform/db/DbError.h"
#include "platform/db/Sql.h"

#include <sqlite3.h>
#include <utility>

namespace hlm {

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql, const QVariantList& params) : m_db(db), m_sql(sql)
{
    if (!db)
        throw DbError(QStringLiteral("The connection is not an open SQLite database."), sql);
    const QByteArray text = sql.toUtf8();
    // Text with nothing but blanks or comments yields SQLITE_OK and no statement, so the pointer
    // is tested too.
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK || !m_stmt) {
        // Copied before the finalize, since the message belongs to the connection and later calls
        // may replace it.
        const QString err = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DbError(err, sql);
    }
    try {
        bind(params);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the statement would leak
        // without this.
        release();
        throw;
    }
    m_columns = sqlite3_column_count(m_stmt);
}

SqliteStatement::SqliteStatement(sqlite3* db, sqlite3_stmt* kept, const QString& sql, const QVariantList& params,
                                 std::function<void(sqlite3_stmt*)> giveBack)
    : m_db(db), m_stmt(kept), m_sql(sql), m_giveBack(std::move(giveBack))
{
    try {
        bind(params);
    } catch (...) {
        release();
        throw;
    }
    m_columns = sqlite3_column_count(m_stmt);
}

// A kept statement goes back to its owner ready for its next run; any other is
// finalised.
void SqliteStatement::release()
{
    // Emptied first, so a second call finds null and the statement cannot be handed back or
    // finalised twice.
    sqlite3_stmt* st = std::exchange(m_stmt, nullptr);
    if (!st)
        return;
    if (m_giveBack) {
        sqlite3_reset(st);
        // A reset alone keeps the bound values, and with them the copies SQLite made of texts and
        // blobs.
        sqlite3_clear_bindings(st);
        m_giveBack(st);
    } else {
        sqlite3_finalize(st);
    }
}

void SqliteStatement::bind(const QVariantList& params)
{
    const int placeholders = sqlite3_bind_parameter_count(m_stmt);
    // SQLite would run a placeholder without a value as NULL. With "a = ? AND b = ?" and one
    // value, this throws with 2 placeholders and 1 value.
    if (placeholders != params.size()) {
        throw DbError(QStringLiteral("The statement has %1 placeholders but %2 values.").arg(placeholders).arg(params.size()),
                      m_sql);
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant v = sql::bindable(params[i]);
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            // SQLite counts parameters from 1, so params[0] goes to parameter 1.
            rc = sqlite3_bind_null(m_stmt, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Char:
            case QMetaType::UChar:
                rc = sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, i + 1, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, as b ends with this block, before
                // the statement runs.
                rc = sqlite3_bind_blob64(m_stmt, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            // Types without a case above are bound as the text QVariant makes of them.
            default: {
                const QByteArray s = v.toString().toUtf8();
                rc = sqlite3_bind_text64(m_stmt, i + 1, s.constData(), sqlite3_uint64(s.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) {
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)), m_sql);
        }
    }
}

void SqliteStatement::rebind(const QVariantList& params)
{
    // SQLite refuses to bind to a statement in the middle of a run, so the reset comes first. If
    // bind() throws here, the statement stays with this object.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    bind(params);
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
}

SqliteStatement::~SqliteStatement()
{
    release();
}

bool SqliteStatement::step()
{
    // After false, another call starts the run over, because SQLite resets a finished statement by
    // itself.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)), m_sql);
}

QString SqliteStatement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

QByteArray SqliteStatement::declaredType(int i) const
{
    // An expression such as count(*) has no declared type: SQLite returns null and the array is
    // null.
    return QByteArray(sqlite3_column_decltype(m_stmt, i));
}

int SqliteStatement::columnType(int i) const
{
    // Ask before reading the value, since a getter that converts it leaves the type undefined.
    return sqlite3_column_type(m_stmt, i);
}

qint64 SqliteStatement::int64(int i) const
{
    return sqlite3_column_int64(m_stmt, i);
}

double SqliteStatement::real(int i) const
{
    return sqlite3_column_double(m_stmt, i);
}

// The pointer first, then the size: asking for the pointer may convert the value.
QByteArrayView SqliteStatement::text(int i) const
{
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return QByteArrayView(p, sqlite3_column_bytes(m_stmt, i));
}

QByteArrayView SqliteStatement::blob(int i) const
{
    // Null for an empty blob as well as for NULL; columnType() tells them apart.
    const char* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
    return QByteArrayView(p, sqlite3_column_bytes(m_stmt, i));
}

QVariant SqliteStatement::value(int i) const
{
    // Chosen by what this row stores, not by the declared type, so one column may give different
    // types from row to row.
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(m_stmt, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, i);
    case SQLITE_TEXT: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
        // Copied, so unlike the view from text() it outlives the row.
        return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, i));
    }
    case SQLITE_BLOB: {
        const char* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
        return QByteArray(data, sqlite3_column_bytes(m_stmt, i));
    }
    default:
        return {};
    }
}

} // namespace hlm
