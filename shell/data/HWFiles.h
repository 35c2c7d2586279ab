#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/system/TempFiles.h"

class QWidget;

namespace hlm {

class MailTransport;
struct THLMSettings;

// Picture index of a file kind by its extension (with its dot), as the
// document grids show it: 17 PDF, 135 spreadsheet, 19 word-processor
// document, 62 text, 76 mail, 11 picture, 136 archive, 40 anything else.
int FileExtImageIndex(const QString& extension);

// The logged-in user's own temporary folder (ends with "/"; before a login,
// one of this process in the runtime folder); made for its owner only (0700)
// when missing.
QString MyTempFolder();

// A free name in MyTempFolder (UniqueTempFileName of TempFiles.h).
QString UniqueTempFileName(const QString& name, const QString& ext);
// Deletes the files of the folder matching the mask ("*.tmp"); any that
// cannot be deleted are skipped without a word. Sub-folders are left alone.
void DeleteFilesByMask(const QString& folder, const QString& mask);
// The file's name as a file manager shows it; the path itself when it is not a file.
QString GetShellDisplayName(const QString& path);

// A received file's extension made safe for a local name: letters and digits
// only, at most 10; empty when nothing is left.
QString SafeFileExtension(const QString& receivedName);
// Writes a received file (an attachment) into the folder under a generated
// name ("Attachment0001.pdf"...) that keeps only a safe form of its
// extension: the received name never decides where the file goes. The file
// is its owner's alone and never executable. Returns the path; empty when it
// could not be written.
QString WriteReceivedFile(const QString& folder, const QString& receivedName, const QByteArray& data);

// Opens the file with its associated program when it is a document type
// (IsOpenableDocument); nothing executable is ever started. Waits until the
// program started for it has ended, at most limitMs (the events of the
// windows go on meanwhile); when the limit passes first, the user is told so
// and the program is left running. False when the file was not opened.
bool ShellExecuteAndWait(QWidget* owner, const QString& fileName, int limitMs = 10 * 60 * 1000);
// What the user is told when the limit passed.
QString MsgStillOpen(const QString& fileName, int limitMs);

// Stores what another program saves into a file handed to it for editing:
// store gets the file's contents after each save. The watch belongs to the
// edit, not to the window that began it: it lasts until the file is gone or
// the program ends, however soon that window closes. Watching a file again
// replaces the earlier watch of it.
void WatchFileEdits(const QString& path, std::function<void(const QByteArray&)> store);

// Shows or opens the stored letter attachment (CustomerLettersAtt) with that
// key: a PDF in the PDF viewer, a CSV sheet in the spreadsheet window (edits
// saved back), a .doc, .docx or .rtf document in the document viewer (saved
// back in its own format, EditWordDocument), another word-processor document
// or spreadsheet in the office suite (what is saved there comes back,
// AttachmentEdit.h), any other document
// written to the user's temporary folder and opened by the desktop. fileName gives the attachment's name (its extension
// decides). A missing or empty attachment does nothing; database and file
// errors reach the caller.
void OpenLetterAttachment(QWidget* owner, const QString& attachmentGUID, const QString& fileName);

// Sends an e-mail without showing the composer: from this branch's address
// through this branch's mail server with the user's mail login
// (SendSMTPMessage), the letter (HTML; empty for an empty text) as body and the
// files as attachments. True when the server accepted the message; otherwise
// the reason is shown and the result is false.
struct TUnattendedEmail {
    QString HouseGUID, ApplicantGUID, ClientGUID, PassOnGUID;
    QString Recipient;
    QString Subject;
    QString LetterHtml;
    QStringList Attachments;
    int LetterMode = 0;
    bool Flag = false;
    // Where the reason of a failure goes instead of being shown (a run over
    // many rows tells its failures at the end); none: it is shown.
    QString* FailedMessage = nullptr;
};
struct MailMessage;
struct TBranchSettings;
MailMessage UnattendedEmailMessage(const TUnattendedEmail& email, const TBranchSettings& branch);

bool SendEmailUnattended(const TUnattendedEmail& email);
// The letters side installs the e-mail editor here, so that an unattended
// e-mail is sent and filed like any other (empty: the plain send above).
using UnattendedEmailSender = std::function<bool(const TUnattendedEmail& email)>;
void SetUnattendedEmailSender(UnattendedEmailSender sender);

} // namespace hlm
