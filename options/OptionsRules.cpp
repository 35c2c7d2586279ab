/*
 * Reads and changes the stored settings behind the options window, and handles its registry value,
 * FTP test and document conversion. The functions keep no state between calls and work on the
 * database the caller passes in. Message texts are built apart from the work, so the caller
 * decides what to show from the returned value. An empty string often carries meaning:
 * PortalWithId() uses it for a free ID, and NodeNameToWrite() for nothing to write, which
 * WriteNodeName() then turns down. Changes that take several statements run in a db::Unit and must
 * reach its commit.
 */
#include "OptionsRules.h"

#include "FtpClient.h"
#include "Guid.h"
#include "InstalledSoftware.h"
#include "LiteRegistry.h"
#include "OfficeConverter.h"
#include "Sql.h"
#include "Unit.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace hlm {

const QString MsgClearGDPR = QStringLiteral(
    "This will clear the GDPR (data protection) settings of every client who is an applicant. Do you wish to continue?");

QString ResetMissingImageFolder(QSqlDatabase& db, const std::function<bool(const QString&)>& exists)
{
    const QString folder =
        sql::scalar(db, QStringLiteral("SELECT SanDiskDir FROM Admin WHERE Options = ?"), {QStringLiteral("OPTIONS")})
            .toString();
    // The check is not called for an empty setting, so having no folder configured is not reported
    // as a missing one.
    if (folder.isEmpty() || exists(folder))
        return {};
    sql::exec(db, QStringLiteral("UPDATE Admin SET SanDiskDir = ? WHERE Options = ?"),
              {QString(), QStringLiteral("OPTIONS")});
    // Hands back the old value, which is no longer in the database, so that MsgImageFolderReset()
    // can still name it.
    return folder;
}

QString MsgImageFolderReset(const QString& folder)
{
    return QStringLiteral("The default image folder: \"%1\" cannot be found and has been reset!").arg(folder);
}

QString PortalWithId(QSqlDatabase& db, const QString& origCUID, const QString& newCUID)
{
    const int id = newCUID.toInt();
    // Keeping the own ID is no conflict, and 0 is not looked up because UpdateHomePortal() treats
    // rows with 0 as the agency's own.
    if (id == 0 || id == origCUID.toInt())
        return {};
    const QVariant name =
        sql::scalar(db, QStringLiteral("SELECT CUName FROM Portals WHERE CUID = ? LIMIT 1"), {id});
    // A portal without a name is reported by its ID, since an empty result would tell
    // UpdateHomePortal() that the ID is free.
    return name.isValid() ? (name.toString().isEmpty() ? newCUID : name.toString()) : QString();
}

QString MsgPortalIdTaken(const QString& id, const QString& portal)
{
    // Both values go into one arg() call, so a "%1" inside a portal's name is not replaced in
    // turn.
    return QStringLiteral("The ID %1 is already used by the portal \"%2\". Please enter another ID.").arg(id, portal);
}

bool UpdateHomePortal(QSqlDatabase& db, const QString& origCUID, const QString& newCUID, const QString& newName)
{
    // Must run before the update. With 12 as the old ID and 40 as the new, a portal already
    // holding 40 stops the change; 12 to 12 passes and only renames.
    if (!PortalWithId(db, origCUID, newCUID).isEmpty())
        return false;
    sql::exec(db, QStringLiteral("UPDATE Portals SET CUID = ?, CUName = ? WHERE CUID = ? OR CUID = 0"),
              {newCUID.toInt(), newName, origCUID.toInt()});
    return true;
}

QString NodeNameToWrite(const QString& oldDomainName, const QString& newDomainName, const QString& branchMnem)
{
    // The names are compared as entered; trimming applies to the result only, so " agency " with
    // mnemonic "LON" gives "agency-LON".
    if (newDomainName.isEmpty() || newDomainName == oldDomainName)
        return {};
    return newDomainName.trimmed() + QLatin1Char('-') + branchMnem;
}

bool WriteNodeName(const QString& nodeName)
{
    if (nodeName.isEmpty())
        return false;
    const HKEY key = CreateRegKey(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\HLM"), false);
    if (!key)
        return false;
    // The outcome is kept in a variable so the key is closed whether or not the write succeeded.
    const bool written = WriteRegString(key, QStringLiteral("QXTNodeID"), nodeName);
    CloseRegKey(key);
    return written;
}

int ResyncRecords(QSqlDatabase& db, const QString& which, const QString& branchMnem)
{
    // The name is also written as TableName in the queue, so it must be exactly "Users" or
    // "Clients"; other values return 0 before a transaction is opened.
    const bool users = which == QLatin1String("Users");
    if (!users && which != QLatin1String("Clients"))
        return 0;
    hlm::db::Unit unit(db);
    // Users carry their branch in a column, while clients are matched by the start of their
    // reference: mnemonic "LON" compares the first three characters.
    const QStringList guids =
        users ? sql::firstColumn(db, QStringLiteral("SELECT \"GUID\" FROM Users WHERE UserBranch = ?"), {branchMnem})
              : sql::firstColumn(db,
                                 QStringLiteral("SELECT \"GUID\" FROM Clients WHERE SUBSTR(ClientRef, 1, ?) = ?"),
                                 {int(branchMnem.size()), branchMnem});
    const QString insert =
        QStringLiteral("INSERT INTO SyncLocal (TableName, ActionType, \"GUID\") VALUES (?, 'F', ?)");
    for (const QString& guid : guids)
        sql::exec(db, insert, {which, guid});
    int count = int(guids.size());
    if (users && !guids.isEmpty()) {
        // The diary keeps its people in a stored list; the rows naming one of
        // these users travel with them.
        QSqlQuery q = sql::exec(db, QStringLiteral("SELECT \"GUID\", Resources FROM Diary WHERE Resources IS NOT NULL"));
        QStringList diary;
        while (q.next()) {
            // Both sides are upper-cased because the match is a plain byte search within the
            // stored list.
            const QByteArray resources = q.value(1).toByteArray().toUpper();
            for (const QString& guid : guids) {
                if (resources.contains(guid.toUpper().toUtf8())) {
                    diary << q.value(0).toString();
                    // One match is enough: a diary row naming several of the users is queued once.
                    break;
                }
            }
        }
        for (const QString& guid : std::as_const(diary))
            sql::exec(db, insert, {QStringLiteral("Diary"), guid});
        // Three users and five matching diary rows give a result of 8.
        count += int(diary.size());
    }
    unit.commit();
    return count;
}

QString MsgResynced(const QString& which, int count)
{
    return which + QLatin1Char(' ') + QString::number(count) + QStringLiteral(" records posted for synchronisation");
}

// A client with several applicant rows is still updated just once, because the subquery only tests
// membership.
int ClearApplicantsGDPR(QSqlDatabase& db)
{
    return sql::execAffected(
        db, QStringLiteral("UPDATE Clients SET DPA = ?, DPADate = NULL WHERE \"GUID\" IN "
                           "(SELECT ClientGUID FROM Prospects WHERE ClientGUID IS NOT NULL)"),
        {false});
}

// Only takes the flag away from other names; it does not set it on defaultName, which must be
// flagged separately.
void KeepOneDefaultAddress(QSqlDatabase& db, int addressType, const QString& defaultName)
{
    sql::exec(db,
              QStringLiteral("UPDATE DefAddresses SET IsDefault = ? WHERE AddressType = ? AND IsDefault = ? "
                             "AND DefAddress <> ?"),
              {false, addressType, true, defaultName});
}

QStringList TestFtpListing(FileTransfer& ftp, const std::function<void(const QString&)>& status)
{
    QStringList lines;
    // Each line goes to the returned list and, when a callback was given, straight to the caller
    // as well.
    auto say = [&lines, &status](const QString& line) {
        lines << line;
        if (status)
            status(line);
    };
    if (!ftp.connect()) {
        say(ftp.errorString());
        return lines;
    }
    QStringList names;
    if (ftp.list(&names))
        say(QString::number(names.size()) + QStringLiteral(" files found."));
    else
        say(ftp.errorString());
    // Asked again because the connection may have ended during a failed listing.
    if (ftp.connected())
        ftp.disconnect();
    return lines;
}

bool HasStandardLetter(QSqlDatabase& db, QChar kind)
{
    return sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM StandardLetters WHERE CustomerType = ?"),
                       {QString(kind)})
               .toInt()
        > 0;
}

void DeleteStandardLetters(QSqlDatabase& db, QChar kind)
{
    sql::exec(db, QStringLiteral("DELETE FROM StandardLetters WHERE CustomerType = ?"), {QString(kind)});
}

void StoreStandardLetter(QSqlDatabase& db, QChar kind, const QByteArray& document)
{
    // Delete and insert share one transaction, so a failed insert does not cost the user the
    // previous letter.
    hlm::db::Unit unit(db);
    DeleteStandardLetters(db, kind);
    sql::exec(db,
              QStringLiteral("INSERT INTO StandardLetters (\"GUID\", \"Desc\", CustomerType, Letter) VALUES (?, ?, ?, ?)"),
              {NewGuid(), kind == QLatin1Char('H') ? QStringLiteral("Header") : QStringLiteral("Footer"),
               QString(kind), document});
    unit.commit();
}

QByteArray StandardLetterDocument(QSqlDatabase& db, QChar kind)
{
    return sql::scalar(db, QStringLiteral("SELECT Letter FROM StandardLetters WHERE CustomerType = ? LIMIT 1"),
                       {QString(kind)})
        .toByteArray();
}

QList<TTemplateItem> WordTemplateList(QSqlDatabase& db)
{
    QList<TTemplateItem> items;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT \"GUID\", Name FROM WordTemp ORDER BY Name"));
    while (q.next()) {
        // The exclusion is an exact, case-sensitive comparison.
        if (q.value(1).toString() != QLatin1String("HLM Floorplan"))
            items.append({q.value(0).toString(), q.value(1).toString()});
    }
    return items;
}

QString FileNameWithoutExt(const QString& path)
{
    // Only the last suffix is dropped: "offer.v2.docx" becomes "offer.v2".
    return QFileInfo(path).completeBaseName();
}

// Throws std::runtime_error when the file cannot be opened, before anything is written to the
// database, so callers must be ready to catch it.
QString ImportWordTemplate(QSqlDatabase& db, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("The file cannot be read: " + path).toStdString());
    const QByteArray doc = file.readAll();
    const QString guid = NewGuid();
    // The suffix alone decides, in any case: "A.DOCX" gives 2, every other suffix 0.
    const int type = QFileInfo(path).suffix().compare(QLatin1String("docx"), Qt::CaseInsensitive) == 0 ? 2 : 0;
    // The name is cut to 60 characters, so two long file names may end up listed alike; the GUID
    // is what tells templates apart.
    sql::exec(db, QStringLiteral("INSERT INTO WordTemp (\"GUID\", Name, \"Type\", Doc) VALUES (?, ?, ?, ?)"),
              {guid, FileNameWithoutExt(path).left(60), type, doc});
    return guid;
}

void DeleteWordTemplate(QSqlDatabase& db, const QString& guid)
{
    sql::exec(db, QStringLiteral("DELETE FROM WordTemp WHERE \"GUID\" = ?"), {guid});
}

// Supplies the program path and the time limit, so callers choose only the files and the format.
bool ConvertDocument(const QString& inputFile, const QString& outputFile, const QString& format, QString* error)
{
    return ConvertWithOfficeTo(LibreOfficeProgram(), inputFile, outputFile, format, OfficeConversionTimeoutMs, error);
}

} // namespace hlm
