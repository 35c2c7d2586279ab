/*
 * Handles files that pass between the program and the world outside it: received attachments,
 * temporary copies, documents opened in other programs and e-mails with files.
 * OpenLetterAttachment ties much of it together: it loads the bytes, picks a viewer or editor by
 * the extension and stores edited bytes back, or else writes a file with WriteReceivedFile and
 * waits on it with ShellExecuteAndWait. Temporary files depend on MyTempFolder, whose answer
 * changes once HWDataModule has a session folder. E-mails go to an installed sender if there is
 * one, and otherwise to SendSMTPMessage.
 */
#include "shell/data/HWFiles.h"

#include "shell/data/DataModule.h"
#include "platform/system/Desktop.h"
#include "shell/common/ExcelFrm.h"
#include "platform/widgets/HWMisc.h"
#include "shell/data/PDFViewerInternalFrm.h"
#include "shell/data/Settings.h"
#include "platform/net/SmtpClient.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"
#include "shell/data/AttachmentEdit.h"
#include "shell/data/DocConvert.h"
#include "platform/db/Unit.h"
#include "shell/data/SendSMTP.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QPointer>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimer>

namespace hlm {

int FileExtImageIndex(const QString& extension)
{
    // The dot is part of the comparison, so "pdf" without it gives 40. Prefix tests take in whole
    // families: ".xlsx" and ".xlsm" both give 135, and ".docx" gives 19.
    const QString ext = extension.toUpper().left(10);
    if (ext == QLatin1String(".PDF"))
        return 17;
    if (ext.startsWith(QLatin1String(".XL")) || ext.startsWith(QLatin1String(".CSV"))
        || ext.startsWith(QLatin1String(".ODS")))
        return 135;
    if (ext.startsWith(QLatin1String(".DOC")) || ext.startsWith(QLatin1String(".RTF")))
        return 19;
    if (ext == QLatin1String(".TXT") || ext == QLatin1String(".LOG"))
        return 62;
    if (ext == QLatin1String(".MSG"))
        return 76;
    for (const char* picture : {".BMP", ".JPG", ".PNG", ".GIF"})
        if (ext == QLatin1String(picture))
            return 11;
    if (ext == QLatin1String(".RAR") || ext == QLatin1String(".ZIP"))
        return 136;
    return 40;
}

QString MyTempFolder()
{
    QString folder = HWDataModule ? HWDataModule->Session.MyTempFolder : QString();
    // Before a login (and in tools without one): a folder of this process in
    // the user's runtime folder.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/HLM-temp-")
            + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('/');
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Callers append a name directly, as EditWordDocument does, so the separator must be there
    // whichever source the folder came from.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString UniqueTempFileName(const QString& name, const QString& ext)
{
    return UniqueTempFileName(MyTempFolder(), name, ext);
}

void DeleteFilesByMask(const QString& folder, const QString& mask)
{
    QDir dir(folder);
    // The list is complete before the first deletion, so removing files does not disturb the
    // search. QDir::Hidden lets the mask reach names that begin with a dot too.
    const QStringList names =
        dir.entryList({mask}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        QFile::remove(dir.filePath(name));
}

QString GetShellDisplayName(const QString& path)
{
    const QFileInfo info(path);
    // A path ending in "/" has an empty fileName(), so it too comes back unchanged.
    return info.exists() && !info.fileName().isEmpty() ? info.fileName() : path;
}

QString SafeFileExtension(const QString& receivedName)
{
    // Only the last component counts, whichever separator the sender used.
    QString name = receivedName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place marks a hidden file, not an extension: ".profile" gives an empty
    // result.
    if (dot <= 0)
        return {};
    QString ext;
    // "Plan.P-D F" loses the hyphen and the space and gives "pdf". Letters outside ASCII are
    // dropped as well, although isLetterOrNumber accepts them.
    for (const QChar c : name.mid(dot + 1))
        if (c.isLetterOrNumber() && c.unicode() < 128)
            ext += c.toLower();
    return ext.left(10);
}

QString WriteReceivedFile(const QString& folder, const QString& receivedName, const QByteArray& data)
{
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        return {};
    QString ext = SafeFileExtension(receivedName);
    if (ext.isEmpty())
        ext = QStringLiteral("dat");
    // The name was free when it was chosen, but another process may take it before the open; the
    // next pass then asks for a new one. The limit of 100 ends the loop where the folder accepts
    // no file at all.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = NextNumberedFileName(folder, QStringLiteral("Attachment"), ext);
        QFile file(path);
        // NewOnly: a name taken in the meantime (or a planted link) is never written through.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        // Set before the first byte is written, so the content never lies under wider default
        // permissions.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A part-written file is removed, so a returned path stands for complete content.
        if (file.write(data) != data.size()) {
            file.remove();
            return {};
        }
        file.close();
        return path;
    }
    return {};
}

QString MsgStillOpen(const QString& fileName, int limitMs)
{
    // Units are cut, not rounded: 600000 ms reads "10 minutes", 150000 ms "2 minutes" and 90000 ms
    // "90 seconds".
    const int seconds = limitMs / 1000;
    const QString span = seconds >= 120 ? QStringLiteral("%1 minutes").arg(seconds / 60)
                                        : QStringLiteral("%1 seconds").arg(seconds);
    return QStringLiteral("\"%1\" is still open after %2; HLM carries on without waiting for it to close.")
        .arg(QFileInfo(fileName).fileName(), span);
}

bool ShellExecuteAndWait(QWidget* owner, const QString& fileName, int limitMs)
{
    // Running past the limit still counts as opened, so a true result does not tell the caller
    // that the program has ended.
    switch (OpenDocumentAndWait(fileName, limitMs)) {
    case TOpenWait::NotOpened:
        return false;
    case TOpenWait::TimedOut:
        ShowMessageDlg(owner, MsgStillOpen(fileName, limitMs), mtInformation, {mbOK});
        return true;
    case TOpenWait::Ended:
        break;
    }
    return true;
}

void WatchFileEdits(const QString& path, std::function<void(const QByteArray&)> store)
{
    static QHash<QString, QPointer<QFileSystemWatcher>> watches;
    // The absolute path makes a relative and an absolute spelling of one file share a watch.
    // Deleting the old watcher also cancels its delayed check, since it is the context object of
    // that timer, so the old store is not called again.
    const QString key = QFileInfo(path).absoluteFilePath();
    if (QPointer<QFileSystemWatcher> old = watches.take(key))
        delete old;
    // Owned by the application: the window that began the edit may close long before it ends.
    auto* watcher = new QFileSystemWatcher({key}, QCoreApplication::instance());
    watches.insert(key, watcher);
    auto changed = [key, watcher, store = std::move(store)] {
        QFile saved(key);
        // An empty file is passed over: a program may truncate it before writing, and storing that
        // moment would wipe the earlier content.
        if (saved.open(QIODevice::ReadOnly) && saved.size() > 0)
            store(saved.readAll());
        // A program that saves by replacing the file ends the watch of the old one.
        if (!watcher->files().contains(key) && QFile::exists(key))
            watcher->addPath(key);
    };
    QObject::connect(watcher, &QFileSystemWatcher::fileChanged, watcher, [key, watcher, changed] {
        if (QFile::exists(key)) {
            changed();
            return;
        }
        // Between removing the old file and writing the new one: look again shortly.
        QTimer::singleShot(500, watcher, [key, watcher, changed] {
            if (QFile::exists(key)) {
                changed();
            } else {
                watches.remove(key);
                watcher->deleteLater(); // the file is gone: so is its edit
            }
        });
    });
}

void OpenLetterAttachment(QWidget* owner, const QString& attachmentGUID, const QString& fileName)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Qt keeps override cursors on a stack, and this destructor takes one off. The branches below
    // that show a viewer or editor therefore lift the wait cursor first and set it again
    // afterwards, to keep the count even.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    TDBWithSession s;
    QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT Attachment FROM CustomerLettersAtt WHERE \"GUID\" = ?"),
                            {attachmentGUID});
    if (!q.next() || q.value(0).isNull())
        return;
    const QByteArray data = q.value(0).toByteArray();
    // Ends the query before an edit that may last long, as storeBack uses the same connection
    // later.
    q.finish();
    const QFileInfo info(fileName);
    // FileExtImageIndex expects the dot, which suffix() leaves out.
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const int kind = FileExtImageIndex(ext);
    const bool csv = info.suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
    // Called just when an editor reports a save, so a cancelled edit leaves the row untouched.
    auto storeBack = [&](const QByteArray& edited) {
        db::Unit unit(s.db());
        sql::exec(s.db(), QStringLiteral("UPDATE CustomerLettersAtt SET Attachment = ? WHERE \"GUID\" = ?"),
                  {edited, attachmentGUID});
        unit.wrote(QStringLiteral("CustomerLettersAtt"), attachmentGUID);
        unit.commit();
    };
    // Word documents open in the document viewer and go back in their own format.
    if (kind == 19 && !WordDocumentFormat(info.fileName()).isEmpty()) {
        QApplication::restoreOverrideCursor();
        QByteArray edited;
        const bool saved = EditWordDocument(owner, data, info.fileName(), &edited);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (saved)
            storeBack(edited);
        return;
    }
    // Other word-processor documents and spreadsheets are edited in the office
    // suite; what is saved there comes back.
    if ((kind == 19 || (kind == 135 && !csv)) && EditAttachmentInOffice(attachmentGUID, info.fileName(), data))
        return;
    // Reached as well when EditAttachmentInOffice returned false: a spreadsheet or word-processor
    // document then leaves the switch and goes to the desktop's program.
    switch (kind) {
    case 17:
        QApplication::restoreOverrideCursor();
        ShowPDFStream(owner, data, QStringLiteral("Applicants Document") + QStringLiteral(" -") + info.fileName(), {});
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return;
    case 135:
        if (csv) {
            QApplication::restoreOverrideCursor();
            QByteArray edited;
            const bool saved = EditSpreadsheet(owner, data, &edited);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            if (saved)
                storeBack(edited);
            return;
        }
        break;
    default:
        break;
    }
    // Any other kind goes to the desktop's program for it, under a generated name.
    const QString written = WriteReceivedFile(MyTempFolder(), info.fileName(), data);
    if (written.isEmpty())
        throw std::runtime_error("The attachment cannot be written to the temporary folder");
    QCoreApplication::processEvents();
    ShellExecuteAndWait(owner, written);
    // The program shown it may still be reading it: the file goes with the
    // temporary folder, which every login empties.
}

MailMessage UnattendedEmailMessage(const TUnattendedEmail& email, const TBranchSettings& branch)
{
    MailMessage message;
    message.from.address = branch.ThisEmail;
    message.from.name = branch.ThisBranch;
    message.to.append({QString(), email.Recipient.trimmed()});
    message.subject = email.Subject;
    // An empty letter still gets a body: a single space, sent as plain text.
    if (email.LetterHtml.isEmpty())
        message.plainBody = QStringLiteral(" ");
    else
        message.htmlBody = email.LetterHtml;
    for (const QString& path : email.Attachments) {
        MailFile file;
        file.filePath = path;
        // The recipient's program opens it by its kind, not as loose bytes.
        file.mimeType = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toLatin1();
        message.attachments.append(file);
    }
    return message;
}

namespace {
UnattendedEmailSender& unattendedSender()
{
    static UnattendedEmailSender sender;
    return sender;
}
} // namespace

void SetUnattendedEmailSender(UnattendedEmailSender sender)
{
    unattendedSender() = std::move(sender);
}

bool SendEmailUnattended(const TUnattendedEmail& email)
{
    // An installed sender's answer is final: when it returns false, the plain send below is not
    // tried.
    if (unattendedSender())
        return unattendedSender()(email);
    if (!HWDataModule)
        return false;
    QString failure;
    // The user's key and the branch settings both come from HWDataModule, hence the test above.
    if (SendSMTPMessage(HWDataModule->Session.UserGUID, UnattendedEmailMessage(email, HWDataModule->Branch), &failure))
        return true;
    if (email.FailedMessage)
        *email.FailedMessage = failure;
    else
        ShowMessageDlg(nullptr, failure, mtError, {mbOK});
    return false;
}

} // namespace hlm
