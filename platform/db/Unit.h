#pragma once

#include "ChangeSet.h"
#include "Sql.h"
#include "TDBWithSession.h"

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
//
// A unit keeps what it wrote: the statements run on its connection while it is
// open name the tables they write, a dataset's post names its row, and wrote()
// names rows written some other way. A unit opened inside another on the same
// connection hands its changes to that one when committed; the outermost unit
// announces them (ChangeSet, setChangeListener) once its commit has gone through.
// A unit rolled back announces nothing.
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

    // Names rows the unit wrote.
    void wrote(const QString& table, const QStringList& guids);
    void wrote(const QString& table, const QString& guid) { wrote(table, QStringList{guid}); }
    // What the unit has written so far.
    const ChangeSet& changes() const { return m_changes; }
    ChangeSet& changes() { return m_changes; }

    // The innermost open unit on the connection, or none.
    static Unit* current(const QSqlDatabase& db);

private:
    void enter();
    void leave();
    Unit* m_parent = nullptr;
    const void* m_connection = nullptr;
    bool m_entered = false;
    ChangeSet m_changes;

    // Declared in this order so that the transaction ends before its session.
    std::optional<TDBWithSession> m_own;
    QSqlDatabase* m_db = nullptr;
    std::optional<sql::Transaction> m_tx;
    bool m_committed = false;
};

// While one is alive, statements run on this thread write without being noted:
// the writer names its rows itself (a dataset's post, say).
class QuietStatements {
public:
    QuietStatements();
    ~QuietStatements();
    QuietStatements(const QuietStatements&) = delete;
    QuietStatements& operator=(const QuietStatements&) = delete;
    static bool active();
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
