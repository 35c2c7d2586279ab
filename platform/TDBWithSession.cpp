/*
 * Gives one routine its own database connection: db() opens it on first use, and destruction or
 * move assignment closes it and removes its name from Qt's list.
 */
#include "TDBWithSession.h"

#include "Database.h"

#include <utility>

namespace hlm {

TDBWithSession::TDBWithSession() : m_name(Database::uniqueConnectionName(QStringLiteral("session"))) {}

TDBWithSession::~TDBWithSession()
{
    release();
}

TDBWithSession::TDBWithSession(TDBWithSession&& other) noexcept
    : m_name(std::exchange(other.m_name, QString())), m_db(std::exchange(other.m_db, QSqlDatabase())),
      m_open(std::exchange(other.m_open, false))
{
}

TDBWithSession& TDBWithSession::operator=(TDBWithSession&& other) noexcept
{
    if (this != &other) {
        release();
        m_name = std::exchange(other.m_name, QString());
        m_db = std::exchange(other.m_db, QSqlDatabase());
        m_open = std::exchange(other.m_open, false);
    }
    return *this;
}

QSqlDatabase& TDBWithSession::db()
{
    if (!m_open) {
        // A moved-from object has lost its name, so it takes a new one if used again.
        if (m_name.isEmpty())
            m_name = Database::uniqueConnectionName(QStringLiteral("session"));
        m_db = Database::openConnection(m_name);
        m_open = true;
    }
    return m_db;
}

void TDBWithSession::release()
{
    if (m_open) {
        m_db.close();
        // Our handle must go before removeDatabase, or Qt warns that the connection is still in
        // use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        m_open = false;
    }
}

} // namespace hlm
