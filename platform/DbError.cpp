/*
 * Builds the two database exceptions, giving what() a UTF-8 copy while message() keeps the
 * original QString.
 */
#include "DbError.h"

namespace hlm {

DbError::DbError(const QString& message, const QString& statement)
    : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement)
{
}

DataFolderError::DataFolderError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

} // namespace hlm
