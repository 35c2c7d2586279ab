#pragma once

#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"

#include <QSqlDatabase>
#include <optional>
#include <type_traits>
#include <utility>

namespace hlm::db {

// One unit of work: the writes of one command, on one connection, in one
// transaction. Whoever makes the unit decides how far the command reaches and
// commits it; the services handed the unit write inside it and never begin,
// commit or roll back themselves. A unit that goes without commit() is rolled
// back, so a failure anywhere in the command leaves none of its writes behind.
class Unit {
public:
    // On a short session of its own, which ends with the unit.
    Unit();
    // On the caller's connection: a session it keeps (for its temporary tables,
    // say) or the connection its datasets post through. Inside a transaction
    // already open there, the unit is a savepoint of it.
    explicit Unit(QSqlDatabase& db);
    ~Unit();
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    // The connection every statement of the unit runs on.
    QSqlDatabase& db() { return *m_db; }
    // Makes the writes permanent; throws DbError when the engine refuses. Once
    // committed the unit takes no more writes.
    void commit();
    bool committed() const { return m_committed; }

private:
    // Declared in this order so that the transaction ends before its session.
    std::optional<TDBWithSession> m_own;
    QSqlDatabase* m_db = nullptr;
    std::optional<sql::Transaction> m_tx;
    bool m_committed = false;
};

// Runs work(unit) in a unit of its own and commits it; returns what work
// returns. This is how a service offers a standalone call: the form that takes
// a Unit& is the one real body.
template <class Work>
decltype(auto) InOwnUnit(Work&& work)
{
    Unit unit;
    if constexpr (std::is_void_v<std::invoke_result_t<Work, Unit&>>) {
        std::forward<Work>(work)(unit);
        unit.commit();
    } else {
        auto result = std::forward<Work>(work)(unit);
        unit.commit();
        return result;
    }
}

} // namespace hlm::db
