/*
 * Derives fixed-length lock keys by hashing a purpose text, with the user's identifier added for
 * logins, and offers a timed retry loop for operations that may have to wait.
 */
#include "DatabaseLock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QThread>

namespace hlm {

QByteArray loginLockKey(const QString& userGUID)
{
    // Trimming and upper-casing make " ab-1 " and "AB-1" share one key.
    return QCryptographicHash::hash("Hollowmere login\n" + userGUID.trimmed().toUpper().toUtf8(),
                                    QCryptographicHash::Sha256);
}

QByteArray updateLockKey()
{
    return QCryptographicHash::hash("Hollowmere update", QCryptographicHash::Sha256);
}

bool retryUntil(int timeoutMs, int pauseMs, const std::function<bool()>& attempt)
{
    QDeadlineTimer deadline(qMax(0, timeoutMs));
    for (;;) {
        if (attempt())
            return true;
        if (deadline.hasExpired())
            return false;
        // The last pause shrinks to the time left: with 250 ms and a pause of 100, tries come at
        // about 0, 100, 200 and 250.
        QThread::msleep(ulong(qMin<qint64>(pauseMs, qMax<qint64>(1, deadline.remainingTime()))));
    }
}

} // namespace hlm
