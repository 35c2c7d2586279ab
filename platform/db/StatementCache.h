#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace hlm::sql {

// Prepared statements kept per connection, so a statement run again and again is
// compiled once on SQLite and prepared once on PostgreSQL (where the driver would
// otherwise send PREPARE, EXECUTE and DEALLOCATE for every run).
//
// Entries belong to the connection's name and driver and to the calling thread (a
// connection is used by the thread that made it). The least recently used entry
// goes when a connection holds Capacity of them; all go when the connection closes
// or runs DDL through the SQL helpers. On SQLite a statement is not reused once
// any connection (the Update program) has changed the schema since it was
// prepared; PostgreSQL refuses a statement whose tables changed under it ("cached
// plan must not change result type"), and the helpers then drop it and prepare it
// again.
class StatementCache {
public:
    static constexpr int Capacity = 64;

    // A query prepared for sql on db, ready for its values and exec(). *fromCache
    // tells whether it was kept from an earlier run. A statement still being read
    // through an earlier copy is not handed out twice: a fresh one comes instead,
    // not kept. When preparing fails the query carries the error.
    static QSqlQuery acquire(QSqlDatabase& db, const QString& sql, bool* fromCache = nullptr);
    // Drops the statement (after a failure, or when its rows may still be read).
    static void forget(const QSqlDatabase& db, const QString& sql);
    // Drops every statement of the connection.
    static void clear(const QString& connectionName);
    // Statements kept for the connection.
    static int size(const QSqlDatabase& db);

    // True for an error PostgreSQL raises when a kept statement no longer fits
    // its tables: preparing it again mends it.
    static bool isStalePlan(const QSqlQuery& q);
    // True for statements that change the schema (CREATE, ALTER, DROP).
    static bool isSchemaChange(const QString& sql);
};

} // namespace hlm::sql
