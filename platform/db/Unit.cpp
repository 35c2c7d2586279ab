/*
 * Tracks, for each thread, the innermost open unit of every connection. Opening a unit starts its
 * transaction and registers it over its parent. Commit unregisters it, then passes its changes to
 * the parent or, without one, announces them. Units on one connection must therefore end in
 * reverse order of opening.
 */
#include "Unit.h"

#include "DbError.h"

#include <QHash>
#include <QSqlDriver>

namespace hlm::db {

namespace {

// The innermost open unit of each connection of this thread, by the connection's
// driver (shared by every handle of one connection).
thread_local QHash<const void*, Unit*> t_openUnits;
thread_local int t_quiet = 0;

} // namespace

Unit::Unit() : m_own(std::in_place)
{
    m_db = &m_own->db();
    m_tx.emplace(*m_db);
    enter();
}

Unit::Unit(QSqlDatabase& db) : m_db(&db)
{
    m_tx.emplace(*m_db);
    enter();
}

Unit::~Unit()
{
    // Runs before m_tx is destroyed; after commit() it does nothing.
    leave();
}

void Unit::enter()
{
    m_connection = m_db->driver();
    m_parent = t_openUnits.value(m_connection);
    t_openUnits.insert(m_connection, this);
    m_entered = true;
}

void Unit::leave()
{
    if (!m_entered)
        return;
    m_entered = false;
    if (m_parent)
        t_openUnits.insert(m_connection, m_parent);
    else
        t_openUnits.remove(m_connection);
}

void Unit::commit()
{
    if (m_committed)
        throw DbError(QStringLiteral("The unit of work has already been committed."));
    // If this throws, the unit stays registered and uncommitted until its destructor takes it off.
    m_tx->commit();
    m_committed = true;
    leave();
    if (m_parent)
        m_parent->m_changes.merge(m_changes);
    else if (!m_changes.isEmpty())
        detail::announce(m_changes);
}

void Unit::wrote(const QString& table, const QStringList& guids)
{
    m_changes.addRows(table, guids);
}

Unit* Unit::current(const QSqlDatabase& db)
{
    if (t_openUnits.isEmpty())
        return nullptr;
    return t_openUnits.value(db.driver());
}

QuietStatements::QuietStatements()
{
    // A counter, not a flag, so nested objects keep the quiet until the last one goes.
    ++t_quiet;
}

QuietStatements::~QuietStatements()
{
    --t_quiet;
}

bool QuietStatements::active()
{
    return t_quiet > 0;
}

} // namespace hlm::db
