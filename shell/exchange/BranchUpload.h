#pragma once

#include "FtpClient.h"

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class QWidget;

namespace hlm {

class InstallSettings;
struct THLMSettings;

// The exchange server's account as this branch knows it. The server is the
// address of SyncOptions.TCPIPAddress, a name or IPv4 address with an optional
// ":port". Explicit TLS and extra trusted certificates are installation settings
// (ExchangeFtpTls, ExchangeCaFile); the password is the opened credential.
struct TUploadAccount {
    QString server;
    QString user;
    QString password;
    bool explicitTls = false;
    QString caFile;
};

// The account from the loaded settings and the installation's settings.
TUploadAccount UploadAccountFrom(const THLMSettings& settings, const InstallSettings& install);
// The file-transfer settings of an account.
FtpSettings FtpSettingsFor(const TUploadAccount& account);

// The branch-exchange upload: picks up the server's action files, moves the
// capture queue into SyncDataUp, zips the table files and sends the archive,
// gives it its final name once the server holds all of it, and only then
// empties SyncDataUp and stamps Branches.LastUpdate. Every step is written to
// the log as "DD-MM-YYYY HH:NN:SS " + the message; only the minute rule and the
// no-changes case ask the user (the message dialog). Reads and writes the
// database on a session of its own.
class TBranchUpload {
public:
    // ftp: the server's session; branchMnem: this branch; workFolder: the
    // working folder, made at the start and removed with its contents at the end.
    TBranchUpload(FileTransfer& ftp, QString branchMnem, QString workFolder);

    // Runs an upload unless one is running or the last one was less than a minute
    // ago; true when the archive reached the server whole and SyncDataUp was
    // emptied (or there was nothing to send).
    bool Start();
    bool Uploading() const { return m_uploading; }
    bool DoingFTPUpload() const { return m_doingFtpUpload; }

    // Writes a line to the log (the file transfer's status texts come here too).
    void Log(const QString& message);
    // The log so far, one line a line.
    QStringList log() const;

    QWidget* owner = nullptr;         // of the messages
    std::function<void(const QString&)> onLog;      // each new log line
    std::function<void(int, int)> onProgress;        // position, maximum
    // Connection attempts after the first, and the wait after each failed one.
    int connectRetries = 5;
    int retryWaitMs = 10000;
    std::function<void(int)> wait;                   // waits ms milliseconds; default: sleeps
    // Runs one blocking call of the file transfer to its end; by default right
    // here. The window runs it on a worker thread and keeps its own events
    // moving meanwhile, so that Cancel can be clicked; log lines and progress
    // then come from that thread too.
    std::function<void(const std::function<void()>&)> runBlocking;
    // Where the names of action files that were processed but that the server
    // would not delete are kept, so that they are not processed again; empty:
    // kept for this object's life only.
    QString processedListFile;

    // Stops the transfer under way and the run after it. Safe from any thread.
    void Cancel();
    bool Cancelled() const { return m_cancelled; }

private:
    bool upload();
    // One call of the file transfer through runBlocking; throws ExchangeError
    // once the run is cancelled.
    template <typename F>
    auto blocking(F&& call) -> decltype(call());
    void stopIfCancelled() const;
    QStringList readProcessed() const;
    void writeProcessed(const QStringList& names) const;
    void checkForActionFiles();
    bool connectWithRetries();
    bool invalidLogin() const;
    QString replyText() const;
    void progress(int position, int maximum);

    FileTransfer& m_ftp;
    QString m_mnem;
    QString m_folder;
    QStringList m_log;
    bool m_uploading = false;
    bool m_doingFtpUpload = false;
    qint64 m_localSize = 0;
    std::atomic<bool> m_cancelled{false};
    mutable QMutex m_logMutex;
    QStringList m_processed; // when no list file is named
};

} // namespace hlm
