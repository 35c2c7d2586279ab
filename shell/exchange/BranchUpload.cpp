/*
 * Runs one exchange with the server from start to end and keeps its log. Start() applies the
 * one-minute rule, calls upload() and turns the exceptions it expects into log lines before
 * removing the working folder. upload() handles the action files first, then moves queued changes
 * into SyncDataUp, archives them, sends the archive, checks its size and renames it. The rows are
 * deleted after that, so an earlier failure leaves them for the next run. Transfer calls that may
 * take long go through blocking(), which is also where a cancelled run is stopped.
 */
#include "BranchUpload.h"

#include "ActionFiles.h"
#include "ChangeArchive.h"
#include "Clock.h"
#include "DbError.h"
#include "HWMisc.h"
#include "InstallSettings.h"
#include "Settings.h"
#include "Sql.h"
#include "Unit.h"
#include "SyncDataUp.h"
#include "TDBWithSession.h"
#include "UKFormat.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QLocale>
#include <QSqlRecord>
#include <QThread>

namespace hlm {

namespace {

const QString MinuteWarning = QStringLiteral("There must be at least one minute between uploads!");
const QString NoChangesWarning =
    QStringLiteral("There have been no changes made since the last upload therefore the upload has been aborted!");

// Whole numbers with thousands separators ("%.0n").
QString thousands(qint64 n)
{
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(n);
}

QString absolutePath(const QString& path, const QString& folder)
{
    // An empty path stays empty; joined to the folder it would name the folder itself.
    return path.isEmpty() || QDir::isAbsolutePath(path) ? path : QDir(folder).filePath(path);
}

bool settingOn(const QString& value)
{
    // "TRUE", "1" and "Yes" count as on; an empty or other value is off.
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1")
        || value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

} // namespace

TUploadAccount UploadAccountFrom(const THLMSettings& settings, const InstallSettings& install)
{
    TUploadAccount a;
    a.server = settings.AdminSettings.HLMWebIPName;
    a.user = settings.AdminSettings.HLMWebUserName;
    a.password = settings.AdminSettings.HLMWebPasswordName;
    a.explicitTls = settingOn(install.value(QStringLiteral("ExchangeFtpTls")));
    a.caFile = absolutePath(install.value(QStringLiteral("ExchangeCaFile")), install.dataFolder());
    return a;
}

FtpSettings FtpSettingsFor(const TUploadAccount& account)
{
    FtpSettings s;
    const QString server = account.server.trimmed();
    // With "name:2121" the host is "name" and the port 2121. For "name", "name:abc" or
    // "name:70000" the whole text becomes the host and s.port keeps its default. A colon in first
    // place is not taken as a separator, since no host would be left.
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const int port = colon > 0 ? server.mid(colon + 1).toInt(&portOk) : 0;
    if (portOk && port > 0 && port < 65536) {
        s.host = server.left(colon);
        s.port = port;
    } else {
        s.host = server;
    }
    s.user = account.user;
    s.password = account.password;
    s.explicitTls = account.explicitTls;
    s.caFile = account.caFile;
    return s;
}

TBranchUpload::TBranchUpload(FileTransfer& ftp, QString branchMnem, QString workFolder)
    : m_ftp(ftp), m_mnem(std::move(branchMnem)), m_folder(std::move(workFolder))
{
}

void TBranchUpload::Log(const QString& message)
{
    const QString line = ServerNow().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss ")) + message;
    {
        // The lock covers just the append and is released before onLog runs, because a callback
        // that calls log() would otherwise deadlock on this non-recursive mutex.
        QMutexLocker lock(&m_logMutex);
        m_log << line;
    }
    if (onLog)
        onLog(line);
}

QStringList TBranchUpload::log() const
{
    // Lines can be added from the thread that runBlocking uses, so the list is copied under the
    // lock.
    QMutexLocker lock(&m_logMutex);
    return m_log;
}

void TBranchUpload::Cancel()
{
    // The atomic exchange lets one caller through per run: a second click neither cancels the
    // transfer again nor logs again. The run itself ends when stopIfCancelled() next throws.
    if (m_cancelled.exchange(true))
        return;
    m_ftp.cancel();
    Log(QStringLiteral("Cancelling..."));
}

void TBranchUpload::stopIfCancelled() const
{
    if (m_cancelled)
        throw ExchangeError(QStringLiteral("Cancelled by the user"));
}

template <typename F>
auto TBranchUpload::blocking(F&& call) -> decltype(call())
{
    // Checked before the call so that no new transfer step starts after Cancel().
    stopIfCancelled();
    if (!runBlocking)
        return call();
    decltype(call()) result{};
    // The call writes to a local variable by reference, so runBlocking must not return before the
    // call has finished. The result type needs a default constructor for the same reason.
    runBlocking([&] { result = call(); });
    // A cancelled transfer usually returns as a failure; throwing here keeps callers from logging
    // or retrying it as one.
    stopIfCancelled();
    return result;
}

QStringList TBranchUpload::readProcessed() const
{
    if (processedListFile.isEmpty())
        return m_processed;
    QFile f(processedListFile);
    // A list that is missing or cannot be opened counts as empty.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TBranchUpload::writeProcessed(const QStringList& names) const
{
    if (processedListFile.isEmpty()) {
        const_cast<TBranchUpload*>(this)->m_processed = names;
        return;
    }
    // QSaveFile replaces the old list at commit(), so an interrupted write leaves the previous
    // list intact.
    QSaveFile f(processedListFile);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(names.join(QLatin1Char('\n')).toUtf8());
        f.commit();
    }
}

void TBranchUpload::progress(int position, int maximum)
{
    if (onProgress)
        onProgress(position, maximum);
}

bool TBranchUpload::invalidLogin() const
{
    // 530 is how servers refuse a login; 350 is kept for servers that answer the
    // password with it and go no further.
    return m_ftp.lastReplyCode() == 530 || m_ftp.lastReplyCode() == 350;
}

QString TBranchUpload::replyText() const
{
    return m_ftp.lastReplyText() + QStringLiteral(" (") + QString::number(m_ftp.lastReplyCode()) + QLatin1Char(')');
}

bool TBranchUpload::Start()
{
    if (m_uploading)
        return false;
    {
        // The inner scope ends this session before upload() opens its own.
        TDBWithSession s;
        const QVariant last = sql::scalar(s.db(), QStringLiteral("SELECT LastUpdate FROM Branches WHERE Mnem = ?"), {m_mnem});
        const QDateTime now = ServerNow();
        // A branch with no stamp is treated as last updated a day ago, which passes the minute
        // rule.
        const QDateTime lastUpdate = last.isNull() ? now.addDays(-1) : VariantToDateTime(last);
        // The absolute value also covers a stamp slightly ahead of the server's clock: 59 seconds
        // either way is refused, 60 is accepted.
        if (qAbs(lastUpdate.secsTo(now)) < 60) {
            ShowMessageDlg(owner, MinuteWarning, mtWarning, {mbOK});
            return false;
        }
    }
    m_uploading = true;
    // Cleared here because a Cancel() from an earlier run would make the first blocking() call
    // throw.
    m_cancelled = false;
    m_ftp.resetCancel();
    progress(0, 100);
    QDir().mkpath(m_folder);
    bool completed = false;
    try {
        completed = upload();
    } catch (const ExchangeError& e) {
        Log(QStringLiteral("Error Message: ") + e.message());
    } catch (const DbError& e) {
        Log(QStringLiteral("Error Message: ") + e.message());
    } catch (const std::exception& e) {
        Log(QStringLiteral("Error Message: ") + QString::fromUtf8(e.what()));
    }
    // Reached after success, failure and the exceptions caught above. The local archive goes too;
    // a later run builds a new one from the rows still in SyncDataUp.
    if (QDir folder(m_folder); folder.exists())
        folder.removeRecursively();
    // Cleared again here because an exception during the send skips the reset in upload().
    m_doingFtpUpload = false;
    m_uploading = false;
    progress(0, 100);
    return completed;
}

bool TBranchUpload::connectWithRetries()
{
    if (!m_ftp.connected())
        blocking([this] { return m_ftp.connect(); }); // a failure is retried below
    // With connectRetries at 5 there are up to six attempts in all, counting the one above. Waits
    // follow retries 1 to 4, so the default pauses add up to 40 seconds; the last failure returns
    // at once.
    for (int attempt = 1; !m_ftp.connected() && attempt <= connectRetries; ++attempt) {
        if (invalidLogin())
            break; // the same account will not be let in by asking again
        // Clears the previous answer so that invalidLogin() judges this attempt by its own reply.
        m_ftp.clearReply();
        blocking([this] { return m_ftp.connect(); });
        if (!m_ftp.connected() && attempt < connectRetries)
            Log(QStringLiteral("FTP upload could not connect - ") + m_ftp.errorString() + QStringLiteral(" ...Re-trying"));
        if (!m_ftp.connected() && attempt < connectRetries) {
            // Cancel() does not cut the wait short; it takes effect at the next blocking() call.
            if (wait)
                wait(retryWaitMs);
            else
                QThread::msleep(ulong(retryWaitMs));
        }
    }
    return m_ftp.connected();
}

void TBranchUpload::checkForActionFiles()
{
    Log(QStringLiteral("Checking for action files"));
    if (!m_ftp.connected())
        blocking([this] { return m_ftp.connect(); });
    if (invalidLogin())
        Log(QStringLiteral("FTP Error - Invalid login"));
    if (!m_ftp.connected()) {
        Log(QStringLiteral("Finished checking for action files"));
        return;
    }
    QStringList names;
    // Without a listing the remembered names are left as they are, since pruning against an empty
    // list would forget them.
    if (!blocking([&] { return m_ftp.list(&names); }))
        return;
    QStringList mine;
    for (const QString& name : names) {
        if (IsActionFileFor(name, m_mnem))
            mine << name;
    }
    // Makes the processing order independent of the order in which the server lists its files.
    mine.sort();
    // Files processed before that the server still holds; the rest of the list is forgotten.
    QStringList processed;
    for (const QString& name : readProcessed()) {
        if (mine.contains(name))
            processed << name;
    }
    // If the list holds A and B and the server now has B and C, B remains: C is processed now, and
    // A would be processed again if a file of that name came back.
    writeProcessed(processed);
    int n = 0;
    for (const QString& name : mine) {
        if (processed.contains(name)) {
            Log(QStringLiteral("Action file %1 was processed before; the server still holds it").arg(name));
            continue;
        }
        if (!m_ftp.connected())
            blocking([this] { return m_ftp.connect(); });
        // A name of our own making: the server's name never becomes a local path.
        const QString local = QDir(m_folder).filePath(QStringLiteral("action%1.ini").arg(++n));
        // 226 is the FTP reply for a completed transfer. Without it the local file may be partial,
        // so it is removed and the server's file stays for a later run.
        if (!blocking([&] { return m_ftp.download(name, local); }) || m_ftp.lastReplyCode() != 226) {
            Log(QStringLiteral("Failed to download action file %1: %2. Skipping..").arg(name, m_ftp.errorString()));
            QFile::remove(local);
            continue;
        }
        Log(QStringLiteral("Action file ") + name + QStringLiteral(" downloaded"));
        QFile file(local);
        if (!file.open(QIODevice::ReadOnly)) {
            Log(QStringLiteral("Failed to process action file: ") + file.errorString() + QStringLiteral(" Skipping.."));
            QFile::remove(local);
            continue;
        }
        try {
            // Each file gets its own session and its own commit, so a database error in one does
            // not undo the files before it.
            TDBWithSession s;
            const QString message = ProcessActionFile(s.db(), file, [this](const QString& m) { Log(m); });
            // A file without records is logged, yet it is still removed from the server below.
            if (!message.isEmpty())
                Log(message);
            // Only a file whose requests are safely queued leaves the server. One
            // the server keeps is remembered, so that it is not queued again.
            if (!blocking([&] { return m_ftp.remove(name); })) {
                processed << name;
                writeProcessed(processed);
                Log(QStringLiteral("Action file %1 was processed, but the server would not delete it (%2). "
                                   "It will not be processed again.")
                        .arg(name, m_ftp.errorString()));
            }
        } catch (const DbError& e) {
            // The file was neither deleted from the server nor remembered, so the next run tries
            // it again.
            Log(QStringLiteral("Failed to process action file: ") + e.message() + QStringLiteral(" Skipping.."));
        }
        // Closed before removal because Windows does not delete a file that is still open.
        file.close();
        QFile::remove(local);
    }
    Log(QStringLiteral("Finished checking for action files"));
}

bool TBranchUpload::upload()
{
    checkForActionFiles();
    Log(QStringLiteral("Starting upload"));
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    const int queued = sql::scalar(db, QStringLiteral("SELECT COUNT(\"GUID\") FROM SyncLocal")).toInt();
    const int waiting = sql::scalar(db, QStringLiteral("SELECT COUNT(\"GUID\") FROM SyncDataUp")).toInt();
    // Rows left from an earlier failed upload are sent first. With 5 rows waiting and 20 queued,
    // this run sends the 5 and the 20 stay in SyncLocal for a later run.
    if (queued > 0 && waiting == 0) {
        Log(QStringLiteral("Starting processing changes %1 records").arg(queued));
        const TSyncMoveResult moved = MoveSyncLocalToSyncDataUp(
            db, [this](int done, int total) { progress(done, total); }, [this](const QString& m) { Log(m); });
        if (moved.failed) {
            Log(QStringLiteral("Error Message: ") + moved.error);
            return false;
        }
    }

    // The highest ID is read before the archive is built and limits the DELETE at the end. If it
    // is 120, a row added as 121 during the transfer survives.
    const QSqlRecord span = sql::firstRow(db, QStringLiteral("SELECT COUNT(\"GUID\"), MAX(ID) FROM SyncDataUp"), {});
    const int count = span.value(0).toInt();
    const qint64 lastId = span.value(1).toLongLong();
    // Nothing to send counts as a completed run, but LastUpdate is not stamped. The action files
    // have already been handled by then.
    if (count == 0) {
        ShowMessageDlg(owner, NoChangesWarning, mtWarning, {mbOK});
        return true;
    }

    Log(QStringLiteral("Zipping of %1 records").arg(count));
    const QString name = ChangeArchiveName(m_mnem, ServerNow());
    Log(QStringLiteral("Zipping of %1 records to file %2").arg(count).arg(QDir(m_folder).filePath(name)));
    const TChangeArchive archive = BuildChangeArchive(db, m_folder, name);
    // Kept as a member because it serves both the progress percentage and the size comparison
    // after the send.
    m_localSize = archive.size;
    Log(QStringLiteral("%1 files zipped, filename = %2, Size = %3 bytes").arg(archive.files).arg(name, thousands(m_localSize)));

    if (!connectWithRetries() || invalidLogin()) {
        if (invalidLogin())
            Log(QStringLiteral("FTP Error - Invalid login"));
        else
            Log(QStringLiteral("FTP Upload Error Could not connect - ") + replyText());
        return false;
    }

    Log(QStringLiteral("Starting upload"));
    m_doingFtpUpload = true;
    const bool sent = blocking([&] {
        return m_ftp.upload(archive.path, name, [this](qint64 bytes) {
            // Guards the division. The product is formed in 64 bits before narrowing: 500,000 of
            // 2,000,000 bytes gives 25.
            if (m_localSize > 0)
                progress(int(bytes * 100 / m_localSize), 100);
        });
    });
    m_doingFtpUpload = false;
    if (!sent) {
        Log(QStringLiteral("File upload failed: FTP Error - Abnormal Exception: ") + m_ftp.errorString());
        Log(QStringLiteral("FTP Error - Send failed on ") + name + QStringLiteral(" - ") + replyText()
            + QStringLiteral(" - ") + m_ftp.errorString());
        return false;
    }
    Log(QStringLiteral("File uploaded Ok"));

    // Shared ending for a failed reconnect, size query or rename. It returns false so that
    // SyncDataUp is left untouched.
    const auto afterSendFailed = [&] {
        Log(QStringLiteral("FTP Error - Could not reconnect after a successful send of ") + name + QStringLiteral(" - ")
            + replyText() + QStringLiteral(" - ") + m_ftp.errorString());
        return false;
    };
    // The session may have ended during the send. A failed reconnect is tried once more before
    // giving up.
    if (!m_ftp.connected() && !blocking([this] { return m_ftp.connect(); })) {
        Log(QStringLiteral("Reconnecting (A)..."));
        if (!blocking([this] { return m_ftp.connect(); }))
            return afterSendFailed();
    }
    const qint64 serverSize = blocking([&] { return m_ftp.size(name); });
    // A negative value means the size could not be obtained, which is kept apart from a real
    // mismatch.
    if (serverSize < 0)
        return afterSendFailed();
    Log(QStringLiteral("Comparing uploaded/local file sizes:"));
    Log(QStringLiteral("  Local size = %1 bytes").arg(thousands(m_localSize)));
    Log(QStringLiteral("  Server size = %1 bytes").arg(thousands(serverSize)));
    if (serverSize != m_localSize) {
        Log(QStringLiteral("File sizes do not match"));
        return false;
    }
    Log(QStringLiteral("File sizes match"));
    Log(QStringLiteral("Renaming Zip file"));
    // Must follow the size check: the final name tells that the archive is whole, so a short file
    // keeps its first name.
    if (!blocking([&] { return m_ftp.rename(name, CompletedArchiveName(name)); }))
        return afterSendFailed();

    QFile::remove(archive.path);
    Log(QStringLiteral("Deleting contents of SyncDataUp"));
    try {
        // Only the rows that went in the archive, and the time stamp with them.
        hlm::db::Unit unit(db);
        // Deleting and stamping share one unit, so LastUpdate does not move unless the sent rows
        // are gone as well. The new stamp also starts the next one-minute wait.
        sql::execAffected(db, QStringLiteral("DELETE FROM SyncDataUp WHERE ID <= ?"), {lastId});
        sql::execAffected(db, QStringLiteral("UPDATE Branches SET LastUpdate = ? WHERE Mnem = ?"), {ServerNow(), m_mnem});
        unit.commit();
    } catch (const DbError& e) {
        Log(QStringLiteral("Failed to delete contents of SyncDataUp: ") + e.message());
        return false;
    }
    Log(QStringLiteral("Finished upload"));
    return true;
}

} // namespace hlm
