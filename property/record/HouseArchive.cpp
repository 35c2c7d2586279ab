/*
 * Moves a property into the archive, brings it back, or deletes it for good with the rows that
 * hang on it, and supplies the questions to ask beforehand. The three operations write through the
 * caller's unit and first turn the property's GUID into a key, throwing DbError if it is not one.
 * Archiving and restoring also read the property's row, record an event in its history and can
 * take the purchaser along. Deletion instead runs a fixed, ordered list of steps, the same list
 * that PermanentDeleteSteps names for a progress display.
 */
#include "property/record/HouseArchive.h"

#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "platform/db/DbError.h"
#include "shell/data/GuidParam.h"
#include "shell/data/RecordUtils.h"
#include "shell/data/Settings.h"
#include "platform/db/Sql.h"
#include "shell/exchange/SyncQueue.h"
#include "platform/text/UKFormat.h"

#include <QSqlQuery>

namespace hlm {

namespace {

// Throws instead of passing a null key on: in SQL a comparison with null matches no row, so the
// statements would quietly do nothing.
QVariant houseKey(const QString& houseGUID)
{
    const QVariant key = GuidParam(houseGUID);
    if (key.isNull())
        throw DbError(QStringLiteral("The property's key is not a GUID."));
    return key;
}

// The column list goes into the SQL text itself, so it must be a fixed list from the code and not
// a value. Callers read the result by position, in the order they named the columns.
QSqlRecord houseRow(QSqlDatabase& db, const QString& columns, const QVariant& key)
{
    const QSqlRecord r =
        sql::firstRow(db, QStringLiteral("SELECT %1 FROM Houses WHERE \"GUID\" = ?").arg(columns), {key});
    if (r.isEmpty())
        throw DbError(QStringLiteral("The property is no longer in the database."));
    return r;
}

// An event belongs to a property or to an applicant; callers leave the other GUID empty. It is
// written in the same unit as the change it reports.
void storeEvent(db::Unit& unit, THWDataModule& dm, const QString& house, const QString& prosp, int type,
                const QString& comment)
{
    TEventParams e;
    e.HouseGUID = house;
    e.ProspGUID = prosp;
    e.EventType = type;
    e.Comments = comment;
    dm.SQLStoreEvent(unit, e);
}

constexpr char OfSurveys[] = "(SELECT \"GUID\" FROM Surveys WHERE HouseGUID = ?)";

// Children before their parents: a row found through another (a letter's
// attachment through the letter) goes while the parent can still be found.
const QList<TDeleteStep>& deleteSteps()
{
    // Holds three placeholders, all meant for the one property GUID that RunDeleteStep receives.
    // The condition on surveys needs the Surveys rows, so the Diary steps must stay ahead of the
    // Surveys step.
    static const QString diaryOwn =
        QStringLiteral("HouseGUID = ? OR ParentGUID = ? OR ParentGUID IN ") + QLatin1String(OfSurveys);
    // Puts the whole of diaryOwn inside the inner SELECT, so its OR terms stay within the
    // brackets. It finds rows through their parent appointments and must therefore run before the
    // step that deletes those.
    static const QString diaryChanged =
        QStringLiteral("ParentID IN (SELECT \"GUID\" FROM Diary WHERE ") + diaryOwn + QLatin1Char(')');
    // A step with a clear column keeps its rows and only empties that column; the others delete.
    // When adding a table, place it before any table its condition looks into: CustomerLettersAtt
    // needs CustomerLetters, and SalesChasingDates needs SalesChasing. Chain comes twice, first
    // for the property's own nodes, then for nodes elsewhere that refer to it. Houses stays last.
    static const QList<TDeleteStep> steps = {
        {.table = "PDFDocs", .key = "HouseGUID"},
        {.table = "AddVendors", .key = "HouseGUID"},
        {.table = "Vendors", .key = "HouseGUID"},
        {.table = "StoredDocs", .key = "HouseGUID"},
        {.table = "NewImages", .key = "HouseGUID"},
        {.table = "Events", .key = "HouseGUID"},
        {.table = "AutomatedViewings", .condition = "ViewingGUID IN (SELECT \"GUID\" FROM Viewings WHERE HouseGUID = ?)"},
        {.table = "Viewings", .key = "HouseGUID"},
        // A queued e-mail stays queued; it no longer names the letter that goes.
        {.table = "EmailQueue",
         .condition = "DocGUID IN (SELECT \"GUID\" FROM CustomerLetters WHERE CustGUID = ?)",
         .clear = "DocGUID"},
        {.table = "CustomerLettersAtt",
         .condition = "LetterGUID IN (SELECT \"GUID\" FROM CustomerLetters WHERE CustGUID = ?)"},
        {.table = "CustomerLetters", .key = "CustGUID"},
        {.table = "Chain", .key = "HouseGUID"},
        // A node of another property's chain keeps its place in that chain.
        {.table = "Chain", .condition = "OrigHouseGUID = ?", .clear = "OrigHouseGUID"},
        {.table = "OfferNotes", .key = "HouseGUID"},
        {.table = "Offers", .key = "HouseGUID"},
        {.table = "OffersDet", .key = "HouseGUID"},
        {.table = "CSHNotes", .key = "HouseGUID"},
        {.table = "CSVNotes", .key = "HouseGUID"},
        // An applicant's own note stays with the applicant.
        {.table = "CSPNotes", .condition = "HouseGUID = ?", .clear = "HouseGUID"},
        {.table = "SalesChasingDates",
         .condition = "SalesChasingGUID IN (SELECT \"GUID\" FROM SalesChasing WHERE HouseGUID = ?)"},
        {.table = "SalesChasing", .key = "HouseGUID"},
        {.table = "SalesNotes", .key = "HouseGUID"},
        // Changed occurrences of the appointment series first, then the
        // appointments: the property's own, its valuation's and its surveys'.
        {.table = "Diary", .condition = diaryChanged},
        {.table = "Diary", .condition = diaryOwn},
        {.table = "Surveys", .key = "HouseGUID"},
        {.table = "Matches", .key = "HouseGUID"},
        {.table = "PropStat2", .key = "HouseGUID"},
        {.table = "MarketingExpenses", .key = "HouseGUID"},
        {.table = "AMLRisk", .key = "ParentGUID"},
        {.table = "BoardChanges", .key = "HouseGUID"},
        {.table = "ToDo", .key = "HouseGUID"},
        // A landlord's account keeps its money entries.
        {.table = "Accounts", .condition = "HouseGUID = ?", .clear = "HouseGUID"},
        {.table = "HousesSearch", .key = "HouseGUID"},
        {.table = "Houses", .key = "GUID"},
    };
    return steps;
}

} // namespace

// The outcome names the purchaser whenever the property has one, even if withPurchaser is false;
// the purchaser's client is filled in only when the purchaser was archived too. Vendors are always
// archived with the property.
TArchiveOutcome ArchiveProperty(db::Unit& unit, THWDataModule& dm, const QString& houseGUID, bool withPurchaser,
                                const QDate& today)
{
    QSqlDatabase& db = unit.db();
    const QVariant house = houseKey(houseGUID);
    const QSqlRecord h = houseRow(db, QStringLiteral("ProspGUID, SaleBoardType"), house);
    TArchiveOutcome out;
    out.purchaserGUID = NormaliseGuid(h.value(0).toString());
    storeEvent(unit, dm, house.toString(), {}, etArchived, QStringLiteral("Property Archived"));
    if (withPurchaser && !out.purchaserGUID.isEmpty()) {
        sql::execAffected(db, QStringLiteral("UPDATE Prospects SET Archived = ? WHERE \"GUID\" = ?"),
                          {true, out.purchaserGUID});
        storeEvent(unit, dm, {}, out.purchaserGUID, etArchived, QStringLiteral("Applicant Archived"));
        out.purchaserClientGUID = GetPartyClientGUID(db, true, out.purchaserGUID);
    }
    sql::execAffected(db, QStringLiteral("UPDATE Vendors SET Archived = ? WHERE HouseGUID = ?"), {true, house});
    // An archived property's board comes down, unless it is already down or ordered away.
    const int board = h.isNull(1) ? -1 : h.value(1).toInt();
    // A missing board type was read as -1 and so takes the second branch. A board of type 3
    // becomes type 5 dated today, while one of type 6 keeps both its type and its date.
    if (board == 5 || board == 6) {
        sql::execAffected(db, QStringLiteral("UPDATE Houses SET Archived = ? WHERE \"GUID\" = ?"), {true, house});
    } else {
        sql::execAffected(db,
                          QStringLiteral("UPDATE Houses SET Archived = ?, SaleBoardType = ?, SaleBoardDate = ? "
                                         "WHERE \"GUID\" = ?"),
                          {true, 5, today, house});
    }
    out.vendorClientGUID = GetPartyClientGUID(db, false, house.toString());
    return out;
}

// Undoes the Archived flags but not the board: the type and date that archiving may have set stay
// as they are. Unlike in ArchiveProperty, purchaserGUID in the outcome is filled only when the
// purchaser really came back.
TRestoreOutcome RestoreProperty(db::Unit& unit, THWDataModule& dm, const QString& houseGUID, bool withPurchaser)
{
    QSqlDatabase& db = unit.db();
    const QVariant house = houseKey(houseGUID);
    const QSqlRecord h = houseRow(db, QStringLiteral("ProspGUID, NeedsRefreshing"), house);
    const QString purchaser = NormaliseGuid(h.value(0).toString());
    TRestoreOutcome out;
    storeEvent(unit, dm, house.toString(), {}, etUnArchived, QStringLiteral("Property Un-archived"));
    sql::execAffected(db, QStringLiteral("UPDATE Vendors SET Archived = ? WHERE HouseGUID = ?"), {false, house});
    sql::execAffected(db, QStringLiteral("UPDATE Houses SET Archived = ? WHERE \"GUID\" = ?"), {false, house});
    // Only a purchaser who is in the archive comes back, and only then is it told in its history.
    if (withPurchaser && !purchaser.isEmpty() &&
        sql::execAffected(db, QStringLiteral("UPDATE Prospects SET Archived = ? WHERE \"GUID\" = ? AND Archived = ?"),
                          {false, purchaser, true}) > 0) {
        storeEvent(unit, dm, {}, purchaser, etUnArchived, QStringLiteral("Applicant Un-archived"));
        out.purchaserGUID = purchaser;
    }
    // NeedsRefreshing comes from the row read at the start; a property marked with it is queued,
    // and the outcome tells the caller so.
    if (h.value(1).toBool()) {
        QueueHouseForSync(db, house.toString());
        out.queuedForSync = true;
    }
    return out;
}

// Finds the client's archived property with the latest archiving event; empty when the GUID is not
// valid or nothing matches. The bound values follow the order of the placeholders in the text, so
// the event type, used in the inner SELECT, comes first.
QString ArchivedPropertyOfClient(QSqlDatabase& db, const QString& clientGUID)
{
    const QVariant client = GuidParam(clientGUID);
    if (client.isNull())
        return {};
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT H.\"GUID\", (SELECT MAX(E.\"Date\") FROM Events E "
                                           "WHERE E.HouseGUID = H.\"GUID\" AND E.EventType = ?) FROM Houses H "
                                           "JOIN Vendors V ON V.HouseGUID = H.\"GUID\" WHERE V.ClientGUID = ? "
                                           "AND H.Archived = ? ORDER BY H.AddressStringLower"),
                            {int(etArchived), client, true});
    QString chosen;
    QDate latest;
    while (q.next()) {
        const QDate archivedOn = VariantToDate(q.value(1));
        // The first row is taken whatever its date, so a property without an archiving event can
        // still be the answer. With rows dated none, 3 May and 1 May, the first is chosen, then
        // replaced by 3 May, and 1 May is not later. On equal dates the earlier address stays.
        if (chosen.isEmpty() || (archivedOn.isValid() && (!latest.isValid() || archivedOn > latest))) {
            chosen = q.value(0).toString();
            latest = archivedOn;
        }
    }
    return chosen;
}

// One name per step, not per table: Chain and Diary appear twice. The number that onStep reports
// is the position here plus one.
QStringList PermanentDeleteSteps()
{
    QStringList names;
    for (const TDeleteStep& s : deleteSteps())
        names << s.table;
    return names;
}

// Runs the steps in list order and adds up what RunDeleteStep returns. onStep is optional and is
// called after a step is done, counting from 1, so its last call carries the length of the list.
int PermanentlyDeleteProperty(db::Unit& unit, const QString& houseGUID, const std::function<void(int)>& onStep)
{
    const QString house = houseKey(houseGUID).toString();
    int deleted = 0;
    int step = 0;
    for (const TDeleteStep& s : deleteSteps()) {
        deleted += RunDeleteStep(unit, s, house);
        ++step;
        if (onStep)
            onStep(step);
    }
    return deleted;
}

QString ArchiveQuestion()
{
    return QStringLiteral("Move Property to Archive?");
}

QString PermanentDeleteQuestion(const QString& addressLower)
{
    return QStringLiteral("Property (") + addressLower +
           QStringLiteral(") will be permanently deleted from the archive. Do you wish to continue?");
}

QString OtherBranchDeleteQuestion()
{
    return QStringLiteral(
        "This is another branches property and will be permanently deleted in all branches. Do you wish to continue?");
}

QString RestoredQuestion(const QString& addressLower)
{
    return QStringLiteral("Property (") + addressLower + QStringLiteral(") Restored. Do you wish to view this property?");
}

// Compares the first three characters, with regard to case: "ABC123" belongs to branch "ABC" and
// gives false. A branch reference of any other length than three cannot match a full house
// reference.
bool IsOtherBranchProperty(const QString& houseRef, const QString& thisBranchRef)
{
    return houseRef.left(3) != thisBranchRef;
}

} // namespace hlm
