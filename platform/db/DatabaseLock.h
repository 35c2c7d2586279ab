#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace hlm {

// A lock shared by every program that uses the same database, held while the
// object lives; the system drops it when the program ends or dies. Made by
// Dialect::tryLock.
class DatabaseLock {
public:
    virtual ~DatabaseLock() = default;
    // Whether the lock is still this program's. A lock kept by a server connection
    // goes with that connection (a firewall, the server's idle time-out): it is
    // then taken again, and false means another program took it meanwhile. Each
    // call also keeps the connection from looking idle.
    virtual bool keepHeld() { return true; }
};

// The keys of the locks every program agrees on: the one a logged-in user's
// running copy holds, and the one an Update run holds on the whole database.
QByteArray loginLockKey(const QString& userGUID);
QByteArray updateLockKey();
inline const QString LoginLockPurpose = QStringLiteral("Login");
inline const QString UpdateLockPurpose = QStringLiteral("Update");

// Calls attempt until it succeeds or timeoutMs has passed, pausing pauseMs between
// tries; the first try happens whatever the time-out.
bool retryUntil(int timeoutMs, int pauseMs, const std::function<bool()>& attempt);

} // namespace hlm
