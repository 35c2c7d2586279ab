#pragma once

#include "Database.h"

#include <QString>
#include <memory>

namespace hlm {

// Keeps one user to one running copy of the program. The lock belongs to the
// database in use and lives as long as this object (the program's life after a
// login); the system drops it when the program ends or dies. How the engine
// holds it is the dialect's (Dialect::tryLock); the key is made from the user's GUID.
class TLoginLock {
public:
    ~TLoginLock();
    TLoginLock(const TLoginLock&) = delete;
    TLoginLock& operator=(const TLoginLock&) = delete;

    // Takes the lock of the user in the configured database, trying for up to
    // timeoutMs; nullptr when another running copy holds it, or when Update is
    // working on the database (updateRunning, when given, tells which). Throws
    // DbError when the lock cannot be tried at all (no database, folder not writable).
    static std::unique_ptr<TLoginLock> Acquire(const QString& userGUID, int timeoutMs = 1000,
                                               bool* updateRunning = nullptr);
    // Whether Update holds the database now.
    static bool UpdateRunning();

    // Whether the lock is still this copy's: one lost with its server connection is
    // taken again; false when another copy took it meanwhile (DatabaseLock::keepHeld).
    bool KeepHeld();

private:
    explicit TLoginLock(std::unique_ptr<DatabaseLock> lock);
    std::unique_ptr<DatabaseLock> m_lock;
};

} // namespace hlm
