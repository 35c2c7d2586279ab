#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace hlm {

// Word and spreadsheet attachments are edited in the office suite: the
// attachment goes to a temporary copy under a generated name, the suite edits
// that copy, and once it has ended what was saved there comes back into the
// attachment's row; the copy is removed either way.

// Opens the file for the user to edit and calls finished once the editing has
// ended. The default runs LibreOffice on a profile of its own, so that it is a
// process of its own to wait for even when the suite is already open; it is
// empty when the suite is missing or cannot show windows. Tests put their own in.
using TOfficeEditor = std::function<void(const QString& path, std::function<void()> finished)>;
TOfficeEditor& OfficeEditor();

// Whether the office program can show windows to edit in: a build of the suite
// made for conversions only (no window system plug-in beside it) cannot.
bool OfficeCanShowWindows(const QString& program);

// The office program's arguments for editing the file on the profile folder.
QStringList OfficeEditArguments(const QString& path, const QString& profileFolder);

// Stores the edited copy into the attachment row when it is not empty and its
// bytes differ from before. True when stored.
bool StoreEditedAttachment(QSqlDatabase& db, const QString& attachmentGUID, const QString& path,
                           const QByteArray& before);

// Hands a copy of the attachment (receivedName gives its kind) to the office
// editor and brings the saved file back when the editing ends. False, doing
// nothing, when there is no editor; a copy that cannot be written throws.
bool EditAttachmentInOffice(const QString& attachmentGUID, const QString& receivedName, const QByteArray& data);

} // namespace hlm
