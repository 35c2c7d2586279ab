#include "LoginLock.h"

namespace hlm {

TLoginLock::TLoginLock(std::unique_ptr<DatabaseLock> lock) : m_lock(std::move(lock)) {}

TLoginLock::~TLoginLock() = default;

bool TLoginLock::UpdateRunning()
{
    // Taken and let go at once: only whether Update holds it matters.
    return Database::dialect().tryLock(Database::settings(), UpdateLockPurpose, updateLockKey(), 0) == nullptr;
}

std::unique_ptr<TLoginLock> TLoginLock::Acquire(const QString& userGUID, int timeoutMs, bool* updateRunning)
{
    if (updateRunning)
        *updateRunning = false;
    std::unique_ptr<DatabaseLock> lock =
        Database::dialect().tryLock(Database::settings(), LoginLockPurpose, loginLockKey(userGUID), timeoutMs);
    if (!lock)
        return nullptr;
    // Update takes its lock before it looks for logged-in users, and a login takes
    // its own before it looks for Update: whichever comes second sees the other.
    if (UpdateRunning()) {
        if (updateRunning)
            *updateRunning = true;
        return nullptr;
    }
    return std::unique_ptr<TLoginLock>(new TLoginLock(std::move(lock)));
}

bool TLoginLock::KeepHeld()
{
    return m_lock && m_lock->keepHeld();
}

} // namespace hlm
