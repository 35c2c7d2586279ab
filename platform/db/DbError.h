#pragma once

#include <QString>
#include <stdexcept>

class QSqlError;

namespace hlm {

// A database failure that reaches the caller: the statement's own text is kept
// apart from the driver's message so that callers can log one without the other.
//
// Two kinds of failure are told apart from the rest, because the program answers
// them with a message of its own instead of an error report: the connection to
// the database server is gone, and a row is locked by another connection.
class DbError : public std::runtime_error {
public:
    enum Kind { Other, ConnectionLost, RecordLocked };

    // The kind is read from the message (see ClassifyDbFailure).
    DbError(const QString& message, const QString& statement = {});
    DbError(const QString& message, const QString& statement, Kind kind);
    // The driver's error: the kind from its native code and its text.
    explicit DbError(const QSqlError& error, const QString& statement = {});

    QString message() const { return m_message; }
    QString statement() const { return m_statement; }
    Kind kind() const { return m_kind; }

private:
    QString m_message;
    QString m_statement;
    Kind m_kind = Other;
};

// The kind of a failure from the driver's text and, when known, its native code:
// PostgreSQL's SQLSTATE (class 08 and 57P01-57P03: the connection is gone; 55P03
// and 40P01: a lock) or SQLite's result code (5 busy, 6 locked, also extended).
// The PostgreSQL driver puts the SQLSTATE in brackets at the end of its text, so
// the text alone is enough for the errors it raises.
DbError::Kind ClassifyDbFailure(const QString& text, const QString& nativeCode = {});

// A data folder that is missing, not a folder, or cannot be read or written.
class DataFolderError : public std::runtime_error {
public:
    explicit DataFolderError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace hlm
