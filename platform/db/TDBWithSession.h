#pragma once

#include <QSqlDatabase>
#include <QString>

namespace hlm {

// A short-lived database object with a connection of its own, made for one
// routine and gone at its end. The connection opens on first use; temporary
// tables made through it are private to it and die with it.
//
// Connections of the user-interface thread come from a small pool: opening one
// costs milliseconds (the schema is read, routines registered), and a routine
// runs in far less. A connection goes back to the pool only after its open
// transaction is rolled back, its temporary tables are dropped, its advisory
// locks are released and its capture flag is reset, so the next routine finds it
// as if new. On PostgreSQL that reset is one statement sent as the connection goes
// back, and its answer is read as it is next taken.
class TDBWithSession {
public:
    TDBWithSession();
    ~TDBWithSession();
    TDBWithSession(TDBWithSession&& other) noexcept;
    TDBWithSession& operator=(TDBWithSession&& other) noexcept;
    TDBWithSession(const TDBWithSession&) = delete;
    TDBWithSession& operator=(const TDBWithSession&) = delete;

    // Opens the connection when it is not open yet; throws DbError on failure.
    QSqlDatabase& db();
    bool isOpen() const { return m_open; }
    QString connectionName() const { return m_name; }

    // Closes the pooled connections of the calling thread, the lists' readers too
    // (tests, shutdown).
    static void clearPool();

private:
    void release();
    QString m_name;
    QSqlDatabase m_db;
    bool m_open = false;
    quint64 m_generation = 0;
};

} // namespace hlm
