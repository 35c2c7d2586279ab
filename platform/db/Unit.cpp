#include "platform/db/Unit.h"

#include "platform/db/DbError.h"

namespace hlm::db {

Unit::Unit() : m_own(std::in_place)
{
    m_db = &m_own->db();
    m_tx.emplace(*m_db);
}

Unit::Unit(QSqlDatabase& db) : m_db(&db)
{
    m_tx.emplace(*m_db);
}

Unit::~Unit() = default;

void Unit::commit()
{
    if (m_committed)
        throw DbError(QStringLiteral("The unit of work has already been committed."));
    m_tx->commit();
    m_committed = true;
}

} // namespace hlm::db
