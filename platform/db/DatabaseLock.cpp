#include "platform/db/DatabaseLock.h"

#include <QDeadlineTimer>
#include <QThread>

namespace hlm {

bool retryUntil(int timeoutMs, int pauseMs, const std::function<bool()>& attempt)
{
    QDeadlineTimer deadline(qMax(0, timeoutMs));
    for (;;) {
        if (attempt())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(ulong(qMin<qint64>(pauseMs, qMax<qint64>(1, deadline.remainingTime()))));
    }
}

} // namespace hlm
