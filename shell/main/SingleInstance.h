#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace hlm {

// The text shown when the program is started a second time by the same user.
inline const QString AlreadyRunningText = QStringLiteral("Hollowmere is already running on this computer!");

// One running copy of the program per user: a lock file in the user's runtime
// folder, held for the life of the process. A copy that died leaves a lock
// naming a process that no longer runs; such a lock is taken over.
class TSingleInstance {
public:
    // folder: where the lock lives; empty for the user's runtime folder.
    explicit TSingleInstance(const QString& name = QStringLiteral("HollowmereIsRunning"), const QString& folder = {});
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // True when this process now holds the lock (or already held it); false
    // when another running copy holds it.
    bool tryLock();
    bool isLocked() const;
    QString fileName() const { return m_fileName; }

    // The user's runtime folder (XDG_RUNTIME_DIR), else the temporary folder.
    static QString defaultFolder();

private:
    QString m_fileName;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace hlm
