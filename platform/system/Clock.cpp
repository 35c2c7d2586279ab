#include "platform/system/Clock.h"

#include <atomic>

namespace hlm {

namespace {

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

std::atomic<const Clock*> g_clock{nullptr};

} // namespace

const Clock& Clock::current()
{
    static const SystemClock system;
    const Clock* installed = g_clock.load();
    return installed ? *installed : system;
}

const Clock* Clock::install(const Clock* clock)
{
    return g_clock.exchange(clock);
}

QDateTime ServerNow()
{
    // Cut on the instant, not on the wall time: in the hour that repeats when the
    // clocks go back a wall time alone would not say which of the two it was.
    const qint64 ms = Clock::current().now().toMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(ms - ((ms % 1000) + 1000) % 1000);
}

QDate ServerDate()
{
    return ServerNow().date();
}

QTime ServerTime()
{
    return ServerNow().time();
}

FixedClock::FixedClock(const QDateTime& at) : m_at(at), m_previous(Clock::install(this)) {}

FixedClock::~FixedClock()
{
    Clock::install(m_previous);
}

} // namespace hlm
