#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace hlm {

// The clock that stamps records: the agency's local time (Europe/London) of the
// machine the program runs on. Every rule asks it instead of the system, so that
// tests can set any moment, British Summer Time included.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    // The clock in use; with nothing installed, the system's.
    static const Clock& current();
    // Installs a clock (nullptr: the system's again); returns the one it replaces.
    static const Clock* install(const Clock* clock);
};

// The current local date and time to the whole second (milliseconds 0).
QDateTime ServerNow();
// Its date, and its time of day (whole seconds).
QDate ServerDate();
QTime ServerTime();

// Test double: a clock that stands still at a set moment until moved. It
// installs itself while it lives.
class FixedClock final : public Clock {
public:
    explicit FixedClock(const QDateTime& at);
    ~FixedClock() override;
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    QDateTime now() const override { return m_at; }
    void set(const QDateTime& at) { m_at = at; }
    void advance(qint64 seconds) { m_at = m_at.addSecs(seconds); }

private:
    QDateTime m_at;
    const Clock* m_previous = nullptr;
};

} // namespace hlm
