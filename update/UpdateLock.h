#pragma once

#include <QString>

namespace hlm {

// One Update at a time on a data folder: a run holds an exclusive lock on
// "Update.lock" in the folder from before it touches the log or the database
// until it ends. The lock belongs to the open file, so the system releases it
// when the process ends however it ends; the file itself stays behind, unlocked.
class UpdateFolderLock {
public:
    explicit UpdateFolderLock(const QString& dataFolder);
    ~UpdateFolderLock();
    UpdateFolderLock(const UpdateFolderLock&) = delete;
    UpdateFolderLock& operator=(const UpdateFolderLock&) = delete;

    static QString fileName(const QString& dataFolder);
    // True when this run now holds the folder; false at once when another run
    // holds it or the lock file cannot be made (error() tells which).
    bool tryLock();
    // Why tryLock failed, as the second run tells its user.
    QString error() const { return m_error; }
    // The failure was another run holding the folder.
    bool inUse() const { return m_inUse; }

private:
    QString m_folder;
    QString m_error;
    int m_fd = -1;
    bool m_inUse = false;
};

} // namespace hlm
