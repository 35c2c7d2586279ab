/*
 * Turns a sent or drafted item into rows of the letter history. The attachments are read into
 * memory and the text to keep is worked out first; then the letter row, its attachment rows and,
 * for a sent item tied to a house or applicant, an event are written through one unit. The
 * overload without a unit wraps the same work in its own and repeats it once when a record is
 * locked. HWDataModule must be set beforehand, since branch, user and server time come from it.
 */
#include "letters/LetterStore.h"
#include "letters/MailEditor.h"

#include "platform/system/Clock.h"
#include "shell/data/DataModule.h"
#include "platform/db/DbError.h"
#include "platform/db/Guid.h"
#include "letters/LetterCodes.h"
#include "platform/text/LetterDocument.h"
#include "platform/text/LetterMerge.h"
#include "shell/data/ReviewDates.h"
#include "platform/db/Sql.h"
#include "platform/db/Unit.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace hlm::letters {

namespace {

struct Attachment {
    QString name;
    QByteArray bytes;
};

// The files to store, read before anything is written: a file that is gone is
// passed over, one that cannot be read stops the store.
QList<Attachment> readAttachments(const QStringList& paths, const QStringList& names)
{
    QList<Attachment> files;
    // names is matched to paths by position, so the index runs over paths and a skipped file does
    // not shift the names after it.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("The attachment \"%1\" could not be read: %2")
                                         .arg(QFileInfo(path).fileName(), f.errorString())
                                         .toStdString());
        // A name never carries a folder: it is only what the recipient saw.
        const QString name = i < names.size() && !names[i].isEmpty() ? ShownAttachmentName(names[i]) : QString();
        // A name that is missing, empty or reduced to nothing (such as "..") falls back to the
        // file's own name.
        files.append({name.isEmpty() ? QFileInfo(path).fileName() : name, f.readAll()});
    }
    return files;
}

// Used for the wording of events: Buyer's offer becomes 'Buyer''s offer'. The SQL statements bind
// their values and do not need it.
QString quoted(const QString& desc)
{
    return QLatin1Char('\'') + QString(desc).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace

QByteArray StoredLetterText(const TCustomerLetter& item)
{
    if (!item.Letter)
        return item.PlainText.toUtf8();
    // Tested before Draft is looked at, so this bit replaces the text of a draft as well.
    if (item.LetterMode & lmDontSaveDetails)
        return QByteArray(LetterNotStored);
    const QString html = item.Letter->toHtml();
    // Drafts keep their pictures: they are still to be sent.
    const bool dropImages = !item.Draft && (item.LetterMode & lmDontSaveImages);
    return (dropImages ? LetterWithoutImages(html) : LetterWithoutMergeFields(html)).toUtf8();
}

QString LetterEventText(const TCustomerLetter& item)
{
    const QString desc = quoted(item.Desc);
    switch (SendMethod(item.Method)) {
    case SendMethod::Text:
        return QStringLiteral("Text %1 Sent \"%2\"").arg(desc, item.PlainText);
    case SendMethod::Email:
        return QStringLiteral("Email %1 Sent").arg(desc);
    // Any method without a case of its own is worded as a letter.
    default:
        return QStringLiteral("Letter %1 Sent").arg(desc);
    }
}

QString StoreCustomerLetter(db::Unit& unit, const TCustomerLetter& item)
{
    THWDataModule& dm = *HWDataModule;
    // Without a client the item is filed under CustGUID, and that GUID is then also the one whose
    // review moves.
    const QString recipient = item.ClientGUID.isEmpty() ? item.CustGUID : item.ClientGUID;
    const QList<Attachment> files = readAttachments(item.Attachments, item.AttachmentNames);
    const QByteArray letter = StoredLetterText(item);
    const QString guid = NewGuid();
    // Read once, so the letter row and the review move carry the same day even if the store runs
    // past midnight.
    const QDate today = dm.ServerDate();
    // Empty GUIDs are bound as NULL, not as empty strings. Desc is cut to 50 characters for this
    // column, while the event text uses it whole.
    sql::exec(unit.db(),
              QStringLiteral("INSERT INTO CustomerLetters (\"GUID\", CustGUID, ClientGUID, Draft, \"Date\", Letter, "
                             "OrigBranchMnem, AmendDateTime, ResourceID, Method, \"Desc\", HasAtts, EmailAddress) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              QVariantList{guid, item.CustGUID.isEmpty() ? QVariant() : QVariant(item.CustGUID),
               recipient.isEmpty() ? QVariant() : QVariant(recipient), item.Draft, today, letter,
               dm.Branch.ThisBranchRef, dm.ServerNow(),
               dm.Session.UserGUID.isEmpty() ? QVariant() : QVariant(dm.Session.UserGUID), item.Method,
               item.Desc.left(50), !files.isEmpty(), item.EmailAddress});
    for (const Attachment& a : files)
        sql::exec(unit.db(),
                  QStringLiteral("INSERT INTO CustomerLettersAtt (\"GUID\", LetterGUID, Filename, Attachment) "
                                 "VALUES (?, ?, ?, ?)"),
                  {NewGuid(), guid, a.name, a.bytes});
    // A draft, or an item with neither house nor applicant, ends here: its rows are stored, but
    // there is no event and no review move.
    if (item.Draft || (item.HouseGUID.isEmpty() && item.ProspGUID.isEmpty()))
        return guid;

    // The house wins when both are given; the applicant then gets no event.
    const bool onHouse = !item.HouseGUID.isEmpty();
    TEventParams event;
    event.HouseGUID = onHouse ? item.HouseGUID : QString();
    event.ProspGUID = onHouse ? QString() : item.ProspGUID;
    event.EventType = item.Method == int(SendMethod::Text) ? etSMS : etLetter;
    event.Comments = LetterEventText(item);
    dm.SQLStoreEvent(unit, event);
    // A plain text message always moves the review; a letter unless it says not to.
    if (!item.Letter || !(item.LetterMode & lmExcludeFromReview))
        PushClientReview(unit, dm.AdminSettings, recipient, onHouse ? rvwVendLetterSent : rvwAppLetterSent, today);
    return guid;
}

QString StoreCustomerLetter(const TCustomerLetter& item)
{
    try {
        return db::InOwnUnit([&](db::Unit& unit) { return StoreCustomerLetter(unit, item); });
    } catch (const DbError& e) {
        // Other database errors leave at once; a locked record falls through to the second try.
        if (e.kind() != DbError::RecordLocked)
            throw;
    }
    // This blocks the calling thread for the whole second.
    QThread::msleep(1000);
    // The store runs again from the start, reading the attachments afresh and making a new GUID. A
    // second failure, locked or not, goes to the caller.
    return db::InOwnUnit([&](db::Unit& unit) { return StoreCustomerLetter(unit, item); });
}

} // namespace hlm::letters
