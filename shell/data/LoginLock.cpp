#include "LoginLock.h"

#include "DbError.h"
#include "Sql.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace hlm {

namespace {

QByteArray keyMaterial(const QString& userGUID)
{
    return QCryptographicHash::hash("Hollowmere login\n" + userGUID.trimmed().toUpper().toUtf8(),
                                    QCryptographicHash::Sha256);
}

// Tries until the deadline; the first try happens whatever the time-out.
template <typename Try>
bool tryUntil(int timeoutMs, int pauseMs, Try attempt)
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

} // namespace

qint64 TLoginLock::LockKey(const QString& userGUID)
{
    return qFromBigEndian<qint64>(keyMaterial(userGUID).constData());
}

QString TLoginLock::LockFile(const QString& sqliteDatabasePath, const QString& userGUID)
{
    const QString folder = QFileInfo(sqliteDatabasePath).absoluteDir().filePath(QStringLiteral("Locks"));
    return QDir(folder).filePath(QStringLiteral("Login-%1.lock")
                                     .arg(QString::fromLatin1(keyMaterial(userGUID).toHex().left(32))));
}

std::unique_ptr<TLoginLock> TLoginLock::Acquire(const QString& userGUID, int timeoutMs)
{
    std::unique_ptr<TLoginLock> lock(new TLoginLock);
    const ConnectionSettings& settings = Database::settings();
    if (Database::engine() == Engine::SQLite) {
        const QString file = LockFile(settings.sqlitePath, userGUID);
        QDir().mkpath(QFileInfo(file).absolutePath());
        // Not inherited by programs started from here, which may outlive this one.
        lock->m_fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock->m_fd < 0)
            throw DbError(QStringLiteral("The login lock file \"%1\" cannot be opened.").arg(file));
        const int fd = lock->m_fd;
        if (!tryUntil(timeoutMs, 50, [fd]() { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }))
            return nullptr;
        return lock;
    }

    lock->m_connection = Database::uniqueConnectionName(QStringLiteral("loginlock"));
    QSqlDatabase db = Database::openConnection(lock->m_connection);
    const qint64 key = LockKey(userGUID);
    if (!tryUntil(timeoutMs, 100, [&db, key]() {
            return sql::scalar(db, QStringLiteral("SELECT pg_try_advisory_lock(?)"), {key}).toBool();
        }))
        return nullptr;
    lock->m_key = key;
    lock->m_held = true;
    return lock;
}

TLoginLock::~TLoginLock()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    if (!m_connection.isEmpty()) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            if (m_held && db.isOpen()) {
                try {
                    sql::exec(db, QStringLiteral("SELECT pg_advisory_unlock(?)"), {m_key});
                } catch (const DbError&) {
                    // Closing the connection below drops the lock anyway.
                }
            }
        }
        Database::closeConnection(m_connection);
    }
}

} // namespace hlm
