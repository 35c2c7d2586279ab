/*
 * Lets an attachment be edited in an external office process and brings the result back into the
 * database. EditAttachmentInOffice writes a temporary copy, passes it with a callback to the
 * editor and returns without waiting for the default editor to end. When the process ends, the
 * callback opens its own database session, and StoreEditedAttachment compares the copy with the
 * original bytes before it updates the row.
 */
#include "AttachmentEdit.h"

#include "HWFiles.h"
#include "HWMisc.h"
#include "InstalledSoftware.h"
#include "Sql.h"
#include "TDBWithSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <stdexcept>

namespace hlm {

namespace {

void runLibreOffice(const QString& program, const QString& path, std::function<void()> finished)
{
    // A profile of its own: the suite already running for the user would take
    // the file over and leave this process nothing to wait for.
    auto profile = std::make_shared<QTemporaryDir>(MyTempFolder() + QStringLiteral("office-XXXXXX"));
    // Owned by the application, so the process object outlives this function and whatever window
    // started it.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(OfficeEditArguments(path, profile->path()));
    // The handlers below each hold a copy of end, but share this one callback. It is emptied
    // before it is called, so it runs at most once.
    auto done = std::make_shared<std::function<void()>>(std::move(finished));
    // Capturing profile keeps the temporary profile folder on disk while the suite uses it; it
    // goes when the process object and its connections are destroyed.
    auto end = [process, profile, done] {
        if (*done) {
            const auto call = std::move(*done);
            *done = nullptr;
            call();
        }
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process, end);
    // A process that fails to start never emits finished, so the end is signalled from here. After
    // a crash finished does follow, so other errors are left to it.
    QObject::connect(process, &QProcess::errorOccurred, process, [end](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end();
    });
    // Started last, because a failure to start can be reported during this call.
    process->start();
}

TOfficeEditor defaultEditor()
{
    const QString program = LibreOfficeProgram();
    if (program.isEmpty() || !OfficeCanShowWindows(program))
        return {};
    return [program](const QString& path, std::function<void()> finished) {
        runLibreOffice(program, path, std::move(finished));
    };
}

} // namespace

// The default is worked out once, on the first call. The reference allows the editor to be
// replaced afterwards.
TOfficeEditor& OfficeEditor()
{
    static TOfficeEditor editor = defaultEditor();
    return editor;
}

bool OfficeCanShowWindows(const QString& program)
{
    // Links are resolved first, since the plug-ins lie beside the real program and not beside a
    // link to it. A program that does not exist gives an empty path.
    const QString real = QFileInfo(program).canonicalFilePath();
    if (real.isEmpty())
        return false;
    return !QFileInfo(real).dir().entryList({QStringLiteral("libvclplug_*")}, QDir::Files).isEmpty();
}

QStringList OfficeEditArguments(const QString& path, const QString& profileFolder)
{
    // "-o": the file (always one of this program's generated names) is opened for editing.
    return {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profileFolder).toString(),
            QStringLiteral("--nologo"), QStringLiteral("--norestore"), QStringLiteral("-o"), path};
}

bool StoreEditedAttachment(QSqlDatabase& db, const QString& attachmentGUID, const QString& path,
                           const QByteArray& before)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray after = file.readAll();
    // An empty file never replaces the stored attachment, and unchanged bytes cause no update.
    if (after.isEmpty() || after == before)
        return false;
    sql::exec(db, QStringLiteral("UPDATE CustomerLettersAtt SET Attachment = ? WHERE \"GUID\" = ?"),
              {after, attachmentGUID});
    return true;
}

bool EditAttachmentInOffice(const QString& attachmentGUID, const QString& receivedName, const QByteArray& data)
{
    TOfficeEditor& editor = OfficeEditor();
    if (!editor)
        return false;
    const QString copy = WriteReceivedFile(MyTempFolder(), receivedName, data);
    if (copy.isEmpty())
        throw std::runtime_error("The attachment cannot be written to the temporary folder");
    // Everything is captured by value because this runs after the function has returned; data
    // serves as the "before" bytes.
    editor(copy, [attachmentGUID, copy, data] {
        try {
            TDBWithSession session;
            StoreEditedAttachment(session.db(), attachmentGUID, copy, data);
        } catch (const std::exception& e) {
            // The edits are not thrown away with the copy.
            ShowMessageDlg(nullptr,
                           QStringLiteral("The edited attachment could not be stored: %1\nYour changes are kept in %2")
                               .arg(QString::fromUtf8(e.what()), copy),
                           mtError, {mbOK});
            // Returning here skips the removal below, which keeps the copy the message names.
            return;
        }
        QFile::remove(copy);
        // The suite's lock of the copy, left behind when it did not end normally.
        const QFileInfo info(copy);
        QFile::remove(info.dir().filePath(QStringLiteral(".~lock.") + info.fileName() + QLatin1Char('#')));
    });
    return true;
}

} // namespace hlm
