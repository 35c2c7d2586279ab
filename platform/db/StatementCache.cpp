#include "platform/db/StatementCache.h"

#include "platform/db/Database.h"

#include <QHash>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <list>
#include <unordered_map>
#include <sqlite3.h>

namespace hlm::sql {

namespace {

// A second handle on the same prepared statement. Qt discourages copying a query
// because both copies move the same cursor; here the cache keeps one handle and
// the caller uses the other for one run at a time, which is what sharing is for.
QSqlQuery sharedHandle(const QSqlQuery& q)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QSqlQuery(q);
    QT_WARNING_POP
}

struct Entry {
    QString sql;
    QSqlQuery query;
    QSql::NumericalPrecisionPolicy policy;
};

struct Statements {
    QPointer<QSqlDriver> driver;
    std::list<Entry> lru; // most recent first; entries are moved, never copied
    QHash<QString, std::list<Entry>::iterator> index;
    int schemaVersion = -1; // SQLite: the schema the statements were prepared on

    void clear()
    {
        index.clear();
        lru.clear();
    }
};

// Per thread: connections are used only by the thread that opened them.
std::unordered_map<QString, Statements>& connections()
{
    thread_local std::unordered_map<QString, Statements> c;
    return c;
}

Statements& statementsOf(const QSqlDatabase& db)
{
    Statements& s = connections()[db.connectionName()];
    // A connection of the same name opened again has another driver.
    if (s.driver != db.driver()) {
        s.clear();
        s.driver = db.driver();
        s.schemaVersion = -1;
    }
    return s;
}

// SQLite's schema cookie, raised by every schema change of any connection; -1
// for other engines. SQLite recompiles a statement over a changed table itself,
// but QtSql keeps the columns it read when it first ran it, so a statement that
// returns rows must not outlive the schema it was prepared on.
int schemaVersion(QSqlDatabase& db)
{
    sqlite3* handle = sqliteHandle(db);
    if (!handle)
        return -1;
    sqlite3_stmt* st = nullptr;
    int version = -2;
    if (sqlite3_prepare_v2(handle, "PRAGMA schema_version", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return version;
}

// The connection compiles new statements against the schema it last read, and
// reads it again only once a statement runs into the change. QtSql takes a
// statement's columns when preparing it: a running statement makes the connection
// read the new schema first.
void reloadSchema(QSqlDatabase& db)
{
    if (sqlite3* handle = sqliteHandle(db))
        sqlite3_exec(handle, "SELECT 1 FROM sqlite_master LIMIT 0", nullptr, nullptr, nullptr);
}

} // namespace

QSqlQuery StatementCache::acquire(QSqlDatabase& db, const QString& sql, bool* fromCache)
{
    if (fromCache)
        *fromCache = false;
    Statements& s = statementsOf(db);
    const int version = schemaVersion(db);
    if (version != s.schemaVersion) {
        s.clear();
        s.schemaVersion = version;
        reloadSchema(db);
    }
    const auto found = s.index.constFind(sql);
    if (found != s.index.constEnd()) {
        auto it = *found;
        // A SELECT still active may be read through a copy handed out before.
        if (!(it->query.isActive() && it->query.isSelect())) {
            s.lru.splice(s.lru.begin(), s.lru, it);
            it->query.setNumericalPrecisionPolicy(it->policy);
            if (fromCache)
                *fromCache = true;
            return sharedHandle(it->query);
        }
        QSqlQuery fresh(db);
        fresh.setForwardOnly(true);
        fresh.prepare(sql);
        return fresh;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return q;
    s.lru.push_front(Entry{sql, sharedHandle(q), q.numericalPrecisionPolicy()});
    s.index.insert(sql, s.lru.begin());
    while (int(s.lru.size()) > Capacity) {
        s.index.remove(s.lru.back().sql);
        s.lru.pop_back();
    }
    return q;
}

void StatementCache::forget(const QSqlDatabase& db, const QString& sql)
{
    auto& all = connections();
    const auto c = all.find(db.connectionName());
    if (c == all.end())
        return;
    const auto it = c->second.index.find(sql);
    if (it == c->second.index.end())
        return;
    c->second.lru.erase(*it);
    c->second.index.erase(it);
}

void StatementCache::clear(const QString& connectionName)
{
    connections().erase(connectionName);
}

int StatementCache::size(const QSqlDatabase& db)
{
    const auto c = connections().find(db.connectionName());
    return c == connections().end() || c->second.driver != db.driver() ? 0 : int(c->second.lru.size());
}

bool StatementCache::isStalePlan(const QSqlQuery& q)
{
    const QSqlError err = q.lastError();
    return err.nativeErrorCode() == QLatin1String("0A000")
           || err.databaseText().contains(QLatin1String("cached plan must not change result type"));
}

bool StatementCache::isSchemaChange(const QString& sql)
{
    const QStringView s = QStringView(sql).trimmed();
    for (const char* word : {"CREATE", "ALTER", "DROP"})
        if (s.startsWith(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace hlm::sql
