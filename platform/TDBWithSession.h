#pragma once

#include <QSqlDatabase>
#include <QString>

namespace hlm {

// A short-lived database object with a connection of its own, made for one
// routine and gone at its end. The connection opens on first use; temporary
// tables made through it are private to it and die with it.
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

private:
    void release();
    QString m_name;
    QSqlDatabase m_db;
    bool m_open = false;
};

} // namespace hlm
