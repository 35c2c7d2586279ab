/*
 * Sorts database failures into lost connections, locked rows and the rest, and builds the
 * exceptions that carry the answer. A native code is tried first; when it settles nothing, the
 * driver's message is searched for known phrases and then for an SQLSTATE at its end. The DbError
 * constructors meet in the one that takes a kind, so the kind is fixed once, when the exception is
 * made.
 */
#include "platform/db/DbError.h"

#include <QRegularExpression>
#include <QSqlError>

namespace hlm {

namespace {

DbError::Kind kindOfSqlState(const QString& state)
{
    // Text of another length is no SQLSTATE, an empty one included.
    if (state.size() != 5)
        return DbError::Other;
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") || state == QLatin1String("57P02")
        || state == QLatin1String("57P03"))
        return DbError::ConnectionLost;
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01"))
        return DbError::RecordLocked;
    return DbError::Other;
}

DbError::Kind kindOfNativeCode(const QString& code)
{
    bool numeric = false;
    const int sqliteCode = code.toInt(&numeric);
    // SQLite's codes are plain numbers; an SQLSTATE has five characters and
    // is either not a number or begins with 0.
    const bool sqlState = code.size() == 5 && (!numeric || code.startsWith(QLatin1Char('0')));
    // The leading 0 is what sends an all-digit code such as 08006 to the SQLSTATE test instead of
    // this one.
    if (numeric && !sqlState) {
        // SQLite's extended codes keep the primary code in the low byte.
        const int primary = sqliteCode & 0xff;
        // For example 517 is 2 * 256 + 5, so its low byte is 5 and it counts as a lock.
        return primary == 5 || primary == 6 ? DbError::RecordLocked : DbError::Other;
    }
    return kindOfSqlState(code);
}

} // namespace

DbError::Kind ClassifyDbFailure(const QString& text, const QString& nativeCode)
{
    if (!nativeCode.isEmpty()) {
        const DbError::Kind k = kindOfNativeCode(nativeCode);
        // Other is not final here: the text may still name a lost connection or a lock.
        if (k != DbError::Other)
            return k;
    }
    // libpq's own texts for a connection that broke, was ended by the server or
    // could not be made again, and the SQLSTATE the PostgreSQL driver appends.
    static const QRegularExpression lost(
        QStringLiteral("server closed the connection unexpectedly|no connection to the server"
                       "|terminating connection due to|connection to server (at .*)?(was lost|failed)"
                       "|could not (receive data from|send data to|connect to) server"
                       "|SSL connection has been closed unexpectedly|the database system is (shutting down|starting up)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression locked(
        QStringLiteral("database (table )?is locked|could not obtain lock|canceling statement due to lock timeout"
                       "|deadlock detected"),
        QRegularExpression::CaseInsensitiveOption);
    // Matches only at the end of the text, trailing spaces allowed: "... (55P03)" gives 55P03.
    static const QRegularExpression sqlState(QStringLiteral("\\(([0-9A-Z]{5})\\)\\s*$"));
    // Tested before the locks, so a text that fits both patterns counts as a lost connection.
    if (lost.match(text).hasMatch())
        return DbError::ConnectionLost;
    if (locked.match(text).hasMatch())
        return DbError::RecordLocked;
    const QRegularExpressionMatch m = sqlState.match(text);
    return m.hasMatch() ? kindOfSqlState(m.captured(1)) : DbError::Other;
}

DbError::DbError(const QString& message, const QString& statement)
    : DbError(message, statement, ClassifyDbFailure(message))
{
}

DbError::DbError(const QString& message, const QString& statement, Kind kind)
    : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement), m_kind(kind)
{
}

DbError::DbError(const QSqlError& error, const QString& statement)
    : DbError(error.text(), statement, ClassifyDbFailure(error.text(), error.nativeErrorCode()))
{
}

DataFolderError::DataFolderError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

} // namespace hlm
