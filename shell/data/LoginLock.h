#pragma once

#include "Database.h"

#include <QString>
#include <memory>

namespace hlm {

// Keeps one user to one running copy of the program. The lock belongs to the
// database in use and lives as long as this object (the program's life after a
// login); the system drops it when the program ends or dies.
//
// SQLite (one machine): an advisory lock (flock) on a file per user in the "Locks"
// folder beside the database file. PostgreSQL (several machines): a session-level
// advisory lock on a key made from the user's GUID, held by a connection of its own.
class TLoginLock {
public:
    ~TLoginLock();
    TLoginLock(const TLoginLock&) = delete;
    TLoginLock& operator=(const TLoginLock&) = delete;

    // Takes the lock of the user in the configured database, trying for up to
    // timeoutMs; nullptr when another running copy holds it. Throws DbError when
    // the lock cannot be tried at all (no database, folder not writable).
    static std::unique_ptr<TLoginLock> Acquire(const QString& userGUID, int timeoutMs = 1000);

    // The advisory lock key of a user (PostgreSQL), and the lock file (SQLite).
    static qint64 LockKey(const QString& userGUID);
    static QString LockFile(const QString& sqliteDatabasePath, const QString& userGUID);

private:
    TLoginLock() = default;
    int m_fd = -1;
    QString m_connection;
    qint64 m_key = 0;
    bool m_held = false;
};

} // namespace hlm
