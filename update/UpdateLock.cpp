/*
 * Holds a data folder for one run by keeping a locked file open. tryLock asks for the lock without
 * waiting and, on failure, leaves a text for the user and whether another run was the cause. The
 * descriptor is kept in m_fd, and closing it in the destructor gives up the lock.
 */
#include "update/UpdateLock.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace hlm {

UpdateFolderLock::UpdateFolderLock(const QString& dataFolder) : m_folder(dataFolder) {}

UpdateFolderLock::~UpdateFolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString UpdateFolderLock::fileName(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("Update.lock"));
}

bool UpdateFolderLock::tryLock()
{
    // Opening the file a second time would make a separate lock that conflicts with the one
    // already held.
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(fileName(m_folder));
    // O_CLOEXEC keeps a program started by this one from inheriting the descriptor and holding the
    // lock after the run ends.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = QStringLiteral("The lock file \"%1\" cannot be made: %2")
                      .arg(QDir::toNativeSeparators(fileName(m_folder)), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may change errno.
        const int why = errno;
        ::close(fd);
        m_inUse = why == EWOULDBLOCK;
        m_error = why == EWOULDBLOCK
                      ? QStringLiteral("Update is already running on the data folder \"%1\". "
                                       "Wait for it to finish before running Update again.")
                            .arg(QDir::toNativeSeparators(m_folder))
                      : QStringLiteral("The data folder \"%1\" cannot be locked: %2")
                            .arg(QDir::toNativeSeparators(m_folder), QString::fromLocal8Bit(std::strerror(why)));
        return false;
    }
    m_fd = fd;
    return true;
}

} // namespace hlm
