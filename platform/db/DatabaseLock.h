#pragma once

#include <functional>

namespace hlm {

// A lock shared by every program that uses the same database, held while the
// object lives; the system drops it when the program ends or dies. Made by
// Dialect::tryLock.
class DatabaseLock {
public:
    virtual ~DatabaseLock() = default;
};

// Calls attempt until it succeeds or timeoutMs has passed, pausing pauseMs between
// tries; the first try happens whatever the time-out.
bool retryUntil(int timeoutMs, int pauseMs, const std::function<bool()>& attempt);

} // namespace hlm
