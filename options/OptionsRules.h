#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace hlm {

class FileTransfer;

// The default image folder (Admin.SanDiskDir) when it is set and the check says
// it is missing: then it is cleared in the database and returned; empty otherwise.
QString ResetMissingImageFolder(QSqlDatabase& db, const std::function<bool(const QString&)>& exists);
QString MsgImageFolderReset(const QString& folder);

// The agency's own web site among the portals: the Portals row whose CUID is
// origCUID (the ID when the window opened), or 0, takes the new ID and name.
// An ID another portal has is refused (the two would become one, and the next
// change would rename both): nothing is written and the result is false.
bool UpdateHomePortal(QSqlDatabase& db, const QString& origCUID, const QString& newCUID, const QString& newName);
// The name of the portal other than the agency's own that has the ID; empty when none.
QString PortalWithId(QSqlDatabase& db, const QString& origCUID, const QString& newCUID);
QString MsgPortalIdTaken(const QString& id, const QString& portal);

// The branch's node name for the machine's registry, user "-" mnemonic, when
// the exchange user name is set and changed; empty when nothing is to be written.
QString NodeNameToWrite(const QString& oldDomainName, const QString& newDomainName, const QString& branchMnem);
// Writes it as QXTNodeID under SOFTWARE\HLM of the machine; false when the store refused.
bool WriteNodeName(const QString& nodeName);

// Re-synchronisation: every Clients row of this branch ("Clients") or every user
// of this branch with the diary rows naming them ("Users") queued whole for the
// exchange, in one transaction. Returns the rows queued.
int ResyncRecords(QSqlDatabase& db, const QString& which, const QString& branchMnem);
QString MsgResynced(const QString& which, int count);

// Every client referenced by an applicant loses its data-protection consent
// and its date. Returns the clients changed.
int ClearApplicantsGDPR(QSqlDatabase& db);
extern const QString MsgClearGDPR;

// A default address list keeps at most one default per type (by name): every
// other name of the type loses the flag.
void KeepOneDefaultAddress(QSqlDatabase& db, int addressType, const QString& defaultName);

// The exchange server's listing for the "Test FTP" button: the lines for the
// memo, ending with the number of entries and " files found.", or the error.
// status gets each status line as it happens. The password is never part of
// any line.
QStringList TestFtpListing(FileTransfer& ftp, const std::function<void(const QString&)>& status = {});

// E-mail header (kind 'H') and footer ('F'): standard letters kept as one row each.
bool HasStandardLetter(QSqlDatabase& db, QChar kind);
void DeleteStandardLetters(QSqlDatabase& db, QChar kind);
// Replaces the kind's rows by one holding the document, in one transaction.
void StoreStandardLetter(QSqlDatabase& db, QChar kind, const QByteArray& document);
// The kind's document; empty when there is none.
QByteArray StandardLetterDocument(QSqlDatabase& db, QChar kind);

// Word templates (WordTemp): the list offered (never "HLM Floorplan"), by name.
struct TTemplateItem {
    QString GUID;
    QString Name;
};
QList<TTemplateItem> WordTemplateList(QSqlDatabase& db);
// Stores a file as a new template named after the file (type 2 for .docx); its GUID.
QString ImportWordTemplate(QSqlDatabase& db, const QString& path);
void DeleteWordTemplate(QSqlDatabase& db, const QString& guid);
QString FileNameWithoutExt(const QString& path);

// Converts a document with LibreOffice to the format ("html", "rtf"); false
// with the reason in *error when LibreOffice is missing or fails.
bool ConvertDocument(const QString& inputFile, const QString& outputFile, const QString& format, QString* error);

} // namespace hlm
