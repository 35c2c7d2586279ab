#include "shell/data/LoginLock.h"

#include <QCryptographicHash>

namespace hlm {

namespace {

QByteArray keyMaterial(const QString& userGUID)
{
    return QCryptographicHash::hash("Hollowmere login\n" + userGUID.trimmed().toUpper().toUtf8(),
                                    QCryptographicHash::Sha256);
}

} // namespace

TLoginLock::TLoginLock(std::unique_ptr<DatabaseLock> lock) : m_lock(std::move(lock)) {}

TLoginLock::~TLoginLock() = default;

std::unique_ptr<TLoginLock> TLoginLock::Acquire(const QString& userGUID, int timeoutMs)
{
    std::unique_ptr<DatabaseLock> lock =
        Database::dialect().tryLock(Database::settings(), QStringLiteral("Login"), keyMaterial(userGUID), timeoutMs);
    if (!lock)
        return nullptr;
    return std::unique_ptr<TLoginLock>(new TLoginLock(std::move(lock)));
}

} // namespace hlm
