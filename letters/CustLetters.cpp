/*
 * Reads and changes a client's stored letters in CustomerLetters and their attachments in
 * CustomerLettersAtt, whose rows point back through LetterGUID. The reading functions take a plain
 * connection, while those that change rows take a db::Unit, work on its connection and leave
 * committing to the caller. HasAtts on the letter repeats that attachment rows exist, so code
 * adding them has to keep both in step. A row's RecRv travels from the list back into
 * SaveCustLetter, where it decides whether the save still applies.
 */
#include "letters/CustLetters.h"

#include "letters/MailEditor.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/db/Unit.h"
#include "platform/text/LetterDocument.h"
#include "shell/data/HWFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

namespace hlm::letters {

// The left join keeps a letter whose ResourceID is empty or matches no user; its UserName is then
// empty. The GUID at the end of the sort gives letters with equal Date and AmendDateTime a fixed
// order from one load to the next. The letter body is not fetched here, LoadCustLetterText reads
// it for one item.
QList<TCustLetterRow> LoadCustLetters(QSqlDatabase& db, const QString& clientGUID)
{
    QList<TCustLetterRow> rows;
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT l.\"GUID\", l.\"Date\", l.Method, l.\"Desc\", l.Draft, l.ResourceID, "
                                           "u.UserName, l.HasAtts, l.EmailAddress, l.RecRv "
                                           "FROM CustomerLetters l LEFT JOIN Users u ON u.\"GUID\" = l.ResourceID "
                                           "WHERE l.ClientGUID = ? ORDER BY l.\"Date\", l.AmendDateTime, l.\"GUID\""),
                            {clientGUID});
    // The values are read by position, so a column added to or moved in the SELECT means
    // renumbering these lines.
    while (q.next()) {
        TCustLetterRow r;
        r.GUID = q.value(0).toString();
        r.Date = q.value(1).toDate();
        r.Method = q.value(2).toInt();
        r.Desc = q.value(3).toString();
        r.Draft = q.value(4).toBool();
        r.ResourceID = q.value(5).toString();
        r.UserName = q.value(6).toString();
        r.HasAtts = q.value(7).toBool();
        r.EmailAddress = q.value(8).toString();
        r.RecRv = q.value(9).toLongLong();
        rows.append(r);
    }
    return rows;
}

QByteArray LoadCustLetterText(QSqlDatabase& db, const QString& letterGUID)
{
    return sql::scalar(db, QStringLiteral("SELECT Letter FROM CustomerLetters WHERE \"GUID\" = ?"), {letterGUID}).toByteArray();
}

QList<TCustLetterAttachment> LoadCustLetterAttachments(QSqlDatabase& db, const QString& letterGUID)
{
    QList<TCustLetterAttachment> list;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT \"GUID\", Filename FROM CustomerLettersAtt WHERE LetterGUID = ? "
                                               "ORDER BY Filename"),
                            {letterGUID});
    // An attachment without a name is left out of this list, although WriteCustLetterAttachments
    // still writes it if it has content.
    while (q.next())
        if (!q.value(1).toString().isEmpty())
            list.append({q.value(0).toString(), q.value(1).toString()});
    return list;
}

QString ClientContact(QSqlDatabase& db, const QString& clientGUID, int deviceType)
{
    // Without a client there is nothing to look up, so the query is not run.
    if (clientGUID.isEmpty())
        return {};
    return sql::scalar(db, QStringLiteral("SELECT \"Address\" FROM Telephones WHERE ClientGUID = ? AND DeviceType = ? "
                                          "ORDER BY \"Default\" DESC LIMIT 1"),
                       {clientGUID, deviceType})
        .toString()
        .trimmed();
}

// The copy is made inside the database, so the letter body and the files never pass through this
// program. EmailAddress is not among the copied columns, so the draft does not take over the
// address stored with the original.
QString DuplicateCustLetter(db::Unit& unit, const QString& letterGUID, const QDate& today, const QDateTime& now)
{
    const QString guid = NewGuid();
    const int copied = sql::execAffected(
        unit.db(),
        QStringLiteral("INSERT INTO CustomerLetters (\"GUID\", ClientGUID, CustGUID, Letter, OrigBranchMnem, Method, "
                       "\"Desc\", ResourceID, HasAtts, \"Date\", AmendDateTime, Draft) "
                       "SELECT ?, ClientGUID, CustGUID, Letter, OrigBranchMnem, Method, \"Desc\", ResourceID, HasAtts, ?, ?, ? "
                       "FROM CustomerLetters WHERE \"GUID\" = ?"),
        {guid, today, now, true, letterGUID});
    // When the original is gone the INSERT ... SELECT adds no row instead of failing, so the count
    // is what reveals it. Throwing here comes before any attachment is copied to a letter that
    // does not exist.
    if (copied != 1)
        throw std::runtime_error("The letter to duplicate no longer exists");
    QSqlQuery atts = sql::exec(unit.db(), QStringLiteral("SELECT \"GUID\" FROM CustomerLettersAtt WHERE LetterGUID = ?"),
                               {letterGUID});
    // The GUIDs are collected first, so the inserts below do not write to the table while it is
    // still being stepped through. Each copied attachment also needs a GUID of its own.
    QStringList from;
    while (atts.next())
        from << atts.value(0).toString();
    for (const QString& a : std::as_const(from))
        sql::exec(unit.db(),
                  QStringLiteral("INSERT INTO CustomerLettersAtt (\"GUID\", LetterGUID, Filename, Attachment) "
                                 "SELECT ?, ?, Filename, Attachment FROM CustomerLettersAtt WHERE \"GUID\" = ?"),
                  {NewGuid(), guid, a});
    return guid;
}

void DeleteCustLetter(db::Unit& unit, const QString& letterGUID)
{
    // Attachments go first, so that no attachment row is left pointing at a deleted letter between
    // the two statements.
    sql::exec(unit.db(), QStringLiteral("DELETE FROM CustomerLettersAtt WHERE LetterGUID = ?"), {letterGUID});
    sql::exec(unit.db(), QStringLiteral("DELETE FROM CustomerLetters WHERE \"GUID\" = ?"), {letterGUID});
}

void AttachToCustLetter(db::Unit& unit, const QString& letterGUID, const QString& path)
{
    // The file is opened before any statement runs, so an unreadable file throws with the database
    // unchanged. Its content is then read into memory as a whole.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("The file \"%1\" could not be read: %2")
                                     .arg(QFileInfo(path).fileName(), f.errorString())
                                     .toStdString());
    sql::exec(unit.db(),
              QStringLiteral("INSERT INTO CustomerLettersAtt (\"GUID\", LetterGUID, Filename, Attachment) VALUES (?, ?, ?, ?)"),
              {NewGuid(), letterGUID, QFileInfo(path).fileName(), f.readAll()});
    sql::exec(unit.db(), QStringLiteral("UPDATE CustomerLetters SET HasAtts = ? WHERE \"GUID\" = ?"), {true, letterGUID});
}

void MarkCustLetterSent(db::Unit& unit, const QString& letterGUID, const QDate& today)
{
    // With a valid date the item moves to that day in the history; otherwise only the Draft flag
    // is cleared.
    if (today.isValid())
        sql::exec(unit.db(), QStringLiteral("UPDATE CustomerLetters SET Draft = ?, \"Date\" = ? WHERE \"GUID\" = ?"),
                  {false, today, letterGUID});
    else
        sql::exec(unit.db(), QStringLiteral("UPDATE CustomerLetters SET Draft = ? WHERE \"GUID\" = ?"), {false, letterGUID});
}

// RecRv in the WHERE clause makes the check and the write one statement: if the row has another
// version or is gone, no row matches, nothing is written and the result is false. The description
// is cut to 50 characters, and an empty userGUID is stored as NULL. Draft, Date and HasAtts stay
// as they are.
bool SaveCustLetter(db::Unit& unit, const QString& letterGUID, qint64 recRv, const QString& desc,
                    const QByteArray& letter, const QString& branchMnem, const QString& userGUID, const QDateTime& now)
{
    return sql::execAffected(unit.db(),
                             QStringLiteral("UPDATE CustomerLetters SET \"Desc\" = ?, Letter = ?, OrigBranchMnem = ?, "
                                            "ResourceID = ?, AmendDateTime = ? WHERE \"GUID\" = ? AND RecRv = ?"),
                             {desc.left(50), letter, branchMnem, userGUID.isEmpty() ? QVariant() : QVariant(userGUID), now,
                              letterGUID, recRv})
        == 1;
}

QList<TWrittenAttachment> WriteCustLetterAttachments(QSqlDatabase& db, const QString& letterGUID, const QString& folder)
{
    QList<TWrittenAttachment> list;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT Filename, Attachment FROM CustomerLettersAtt WHERE LetterGUID = ? "
                                               "AND Attachment IS NOT NULL ORDER BY Filename"),
                            {letterGUID});
    while (q.next()) {
        const QString shown = ShownAttachmentName(q.value(0).toString());
        // The stored name never decides where the file goes.
        const QString path = WriteReceivedFile(folder, shown, q.value(1).toByteArray());
        // An empty path means the file was not written. Throwing keeps the caller from going on
        // with an incomplete set of attachments.
        if (path.isEmpty())
            throw std::runtime_error("The attachment cannot be written to the temporary folder");
        // An attachment without a usable stored name is shown under the generated file name, so
        // ShownName is not left empty.
        list.append({path, shown.isEmpty() ? QFileInfo(path).fileName() : shown});
    }
    return list;
}

void ApplyEmailMargins(LetterDocument& letter)
{
    // Page margins count 1440 units to the inch, so 720 is half an inch. Only the given letter
    // object changes, nothing is stored.
    letter.page.marginLeft = letter.page.marginTop = letter.page.marginRight = letter.page.marginBottom = 720;
}

} // namespace hlm::letters
