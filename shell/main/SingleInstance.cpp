#include "shell/main/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

namespace hlm {

TSingleInstance::TSingleInstance(const QString& name, const QString& folder)
{
    const QString dir = folder.isEmpty() ? defaultFolder() : folder;
    QDir().mkpath(dir);
    m_fileName = QDir(dir).filePath(name + QStringLiteral(".lock"));
    m_lock = std::make_unique<QLockFile>(m_fileName);
    // Never stale by age: a running copy may run for weeks. A lock whose
    // process has gone is still recognised as stale and taken over.
    m_lock->setStaleLockTime(0);
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::tryLock()
{
    return m_lock->isLocked() || m_lock->tryLock(0);
}

bool TSingleInstance::isLocked() const
{
    return m_lock->isLocked();
}

QString TSingleInstance::defaultFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

} // namespace hlm
