#pragma once

#include <QString>
#include <stdexcept>

namespace hlm {

// A database failure that reaches the caller: the statement's own text is kept
// apart from the driver's message so that callers can log one without the other.
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, const QString& statement = {});
    QString message() const { return m_message; }
    QString statement() const { return m_statement; }

private:
    QString m_message;
    QString m_statement;
};

// A data folder that is missing, not a folder, or cannot be read or written.
class DataFolderError : public std::runtime_error {
public:
    explicit DataFolderError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace hlm
