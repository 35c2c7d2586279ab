/*
 * Keeps a property's sale status, history and activities in step with the offers made on it.
 * SaveOfferEntry normalises an entry, writes its OffersDet row and hands over to
 * AfterOfferEntrySaved, which compares the entry with its old state and picks the follow-up by the
 * new status. The answer to the fall-through question has to be known by then:
 * FallThroughQuestionNeeded tells whether to ask, and setBackToAvailable tests the same condition
 * again as it writes. The status in Houses moves through conditional UPDATEs whose row count
 * decides whether a move is recorded. The writing functions work in the caller's db::Unit and none
 * of them commits it.
 */
#include "sales/offers/OfferRules.h"

#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/text/NumberFormat.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/data/GuidParam.h"
#include "shell/data/HLMTypes.h"
#include "shell/data/LogParams.h"
#include "shell/data/ReviewDates.h"

#include <QSqlRecord>

namespace hlm {

namespace {

// The widths of the columns the rules fill from longer texts.
constexpr int kProspNameWidth = 30;
constexpr int kInitWidth = 4;

// The values of Houses.SaleStatusInt. The SQL below spells the same numbers out as literals (1, 4,
// 7, 10), so a change here has to be made there too.
enum TSaleStatus { ssAvailable = 1, ssSaleAgreed = 4, ssAvailableAgain = 7, ssUnderOffer = 10 };

QString statusChanged(const QString& statusName)
{
    return QStringLiteral("Property status changed to \"%1\"").arg(statusName);
}

// A date for a DATE column: null when empty (or the zero date of old data).
QVariant dateParam(const QDate& d)
{
    // The null returned here still carries the date type, so the parameter binds as an empty DATE
    // and not as an untyped value.
    if (!d.isValid() || d == QDate(1899, 12, 30))
        return QVariant(QMetaType(QMetaType::QDate));
    return d;
}

// Whole pounds, halves to the even pound.
qint64 wholePoundsHalfEven(Money price)
{
    // Integer arithmetic throughout, so a half is recognised exactly. £2.50 gives 2 with half a
    // pound left; 2 is even and stays. £3.50 gives 3, which is odd, and becomes 4.
    const qint64 units = price.units();
    qint64 pounds = units / Money::Scale;
    qint64 rest = units % Money::Scale;
    // C++ division truncates toward zero, so a negative price leaves a negative rest. Moving one
    // pound down makes the rest positive and lets the same test serve both signs: -£2.50 becomes
    // -3 with half a pound left, and the odd -3 goes up to -2.
    if (rest < 0) {
        rest += Money::Scale;
        --pounds;
    }
    if (rest * 2 > Money::Scale || (rest * 2 == Money::Scale && (pounds % 2 != 0)))
        ++pounds;
    return pounds;
}

// The caller passes the date, so the activity carries the same server day as the other values of
// that save. The price goes in as entered, not rounded to whole pounds.
void storeActivity(db::Unit& unit, THWDataModule& dm, const QString& house, THLMPropStat type, Money price,
                   const QDate& today)
{
    TPropStatParams p;
    p.HouseGUID = house;
    p.ActionType = type;
    p.ActionDate = today;
    p.ActionPrice = price;
    p.UseDate = true;
    dm.SQLStorePropStat(unit, p);
}

// An event that stays beside the earlier ones of its kind: the history keeps
// an acceptance although the sale falls through later.
void storeEvent(db::Unit& unit, THWDataModule& dm, const TOfferEntry& e, THLMEventType type, const QString& text)
{
    TEventParams p;
    p.HouseGUID = e.HouseGUID;
    p.ProspGUID = e.ProspGUID;
    p.EventType = type;
    p.Comments = text;
    dm.SQLStoreEvent(unit, p);
}

// The flag picks which kind of record the GUID belongs to: true for an applicant, false for a
// property. An empty record gives an empty client without a lookup.
QString clientOf(db::Unit& unit, bool applicant, const QString& record)
{
    return record.isEmpty() ? QString() : GetPartyClientGUID(unit.db(), applicant, record);
}

// The property went Under Offer or Sale Agreed: its activity and history.
void propertyMoved(db::Unit& unit, THWDataModule& dm, const TOfferEntry& e, TSaleStatus status,
                   TOfferSaveOutcome& out)
{
    // Call this only after the UPDATE of Houses has changed a row. Any status other than
    // ssSaleAgreed is recorded as Under Offer, so a further status would need its own activity and
    // text here.
    out.propertyMoved = true;
    out.newSaleStatus = status;
    storeActivity(unit, dm, e.HouseGUID, status == ssSaleAgreed ? ps2SaleAgreed : ps2UnderOffer, e.Price,
                  dm.ServerDate());
    storeEvent(unit, dm, e, etStatusChange,
               statusChanged(status == ssSaleAgreed ? QStringLiteral("Sale Agreed") : QStringLiteral("Under Offer")));
}

// The sale handed back: the property available again, its purchaser and sale
// dates cleared, the offer's estimated dates cleared, and the sales chasing
// started anew. Only while the property is still sold to this applicant and
// not available: a change another user saved meanwhile stands.
bool setBackToAvailable(db::Unit& unit, THWDataModule& dm, const TOfferEntry& e, const QDate& today)
{
    QSqlDatabase& db = unit.db();
    const QVariant house = GuidParam(e.HouseGUID);
    const QVariant prosp = GuidParam(e.ProspGUID);
    // The check and the write are one statement: the WHERE clause names the purchaser and excludes
    // the available statuses, and the row count tells whether it still held. A separate read
    // beforehand would leave a gap in which another user's save could be overwritten.
    const int moved = sql::execAffected(
        db,
        QStringLiteral("UPDATE Houses SET ProspGUID = NULL, SaleStatusInt = 1, SaleAgreedDate = NULL, SalePrice = 0, "
                       "EstExchangeDate = NULL, EstCompletionDate = NULL, SpecialConditions = '', "
                       "FixturesAndFittings = '', FullStructSurveyReqd = ?, FallThroughDate = ?, "
                       "SolicitorInstructedDt = NULL "
                       "WHERE \"GUID\" = ? AND ProspGUID = ? AND SaleStatusInt NOT IN (1, 7)"),
        {false, today, house, prosp});
    // Leaving here keeps the offer's dates and the sales chasing as they are, since they may now
    // belong to another sale.
    if (moved == 0)
        return false;
    sql::exec(db,
              QStringLiteral("UPDATE Offers SET AnticipatedExchDate = NULL, AnticipatedCompDate = NULL, "
                             "AmendDateTime = ? WHERE HouseGUID = ? AND ProspGUID = ?"),
              {dm.ServerNow(), house, prosp});
    // The milestones of the old sale go with its chasing rows.
    sql::exec(db,
              QStringLiteral("DELETE FROM SalesChasingDates WHERE SalesChasingGUID IN "
                             "(SELECT \"GUID\" FROM SalesChasing WHERE HouseGUID = ?)"),
              {house});
    // This has to come after the milestones are deleted, because that statement finds them through
    // these rows. In the reverse order its subquery would be empty and the milestones would stay
    // behind.
    sql::exec(db, QStringLiteral("DELETE FROM SalesChasing WHERE HouseGUID = ?"), {house});
    // Leaves the property with one empty chasing row in place of those just deleted.
    sql::exec(db, QStringLiteral("INSERT INTO SalesChasing (\"GUID\", HouseGUID) VALUES (?, ?)"), {NewGuid(), house});
    return true;
}

// The answer decides how much is written. Yes tries to free the property and then logs the
// activity, NotAsked logs the activity alone, and No logs nothing.
void processFallThrough(db::Unit& unit, THWDataModule& dm, const TOfferEntry& e, THLMPropStat activity,
                        TFallThroughAnswer answer, TOfferSaveOutcome& out)
{
    const QDate today = dm.ServerDate();
    switch (answer) {
    case TFallThroughAnswer::No:
        // Returns before the activity as well. The caller has already stored the history event for
        // the rejection or fall-through, so that remains.
        return;
    case TFallThroughAnswer::Yes:
        if (setBackToAvailable(unit, dm, e, today)) {
            out.propertyMoved = true;
            out.newSaleStatus = ssAvailable;
            storeEvent(unit, dm, e, etStatusChange, statusChanged(QStringLiteral("Available Again")));
        } else {
            // The caller learns that the Yes had no effect on the property; the activity below is
            // still written.
            out.fallThroughOvertaken = true;
        }
        break;
    case TFallThroughAnswer::NotAsked:
        break;
    }
    storeActivity(unit, dm, e.HouseGUID, activity, e.Price, today);
}

} // namespace

QString OfferStatusCaption(int status)
{
    switch (status) {
    case osMade: return QStringLiteral("Made");
    case osAccepted: return QStringLiteral("Accepted");
    case osRejected: return QStringLiteral("Rejected");
    case osFallenThru: return QStringLiteral("Fallen Thru");
    case osNoteOfInterest: return QStringLiteral("Note of Interest");
    case osWithdrawn: return QStringLiteral("Withdrawn");
    }
    return {};
}

QString OfferStatusReportText(int status)
{
    switch (status) {
    case osMade: return QStringLiteral("Offer made");
    case osAccepted: return QStringLiteral("Offer accepted");
    case osRejected: return QStringLiteral("Offer rejected");
    case osFallenThru: return QStringLiteral("Offer fallen through");
    case osNoteOfInterest: return QStringLiteral("Note of Interest");
    case osWithdrawn: return QStringLiteral("Offer Withdrawn");
    }
    return {};
}

QString OfferPriceText(Money price)
{
    // The price is rounded before formatting, so the pattern has no fraction left to round in its
    // own way. £250,000.50 reads "£250,000" and £250,001.50 reads "£250,002".
    return FormatNumberPattern(double(wholePoundsHalfEven(price)), QStringLiteral("£,0"));
}

std::optional<TOfferEntry> ReadOfferEntry(QSqlDatabase& db, const QString& entryGUID)
{
    // The values are read by position below, so the column list and the indexes 0 to 12 must
    // change together.
    const QSqlRecord r = sql::firstRow(
        db,
        QStringLiteral("SELECT \"GUID\", HouseGUID, ProspGUID, Price, OffDate, OffTime, Detail, Init, LetterSent, "
                       "LetterDate, RejectDate, ProspName, Status FROM OffersDet WHERE \"GUID\" = ?"),
        {GuidParam(entryGUID)});
    if (r.isEmpty())
        return std::nullopt;
    TOfferEntry e;
    e.GUID = r.value(0).toString();
    e.HouseGUID = r.value(1).toString();
    e.ProspGUID = r.value(2).toString();
    e.Price = Money::fromVariant(r.value(3));
    e.OffDate = r.value(4).toDate();
    e.OffTime = r.value(5).toTime();
    e.Detail = r.value(6).toString();
    e.Init = r.value(7).toString();
    e.LetterSent = r.value(8).toBool();
    e.LetterDate = r.value(9).toDate();
    e.RejectDate = r.value(10).toDate();
    e.ProspName = r.value(11).toString();
    e.Status = r.value(12).toInt();
    return e;
}

TOfferEntry NewOfferEntry(const QString& houseGUID, const QString& prospGUID, const QDateTime& now,
                          const QString& initials)
{
    // The GUID stays empty, which is how SaveOfferEntry knows that the entry has to be inserted.
    TOfferEntry e;
    e.HouseGUID = houseGUID;
    e.ProspGUID = prospGUID;
    e.OffDate = now.date();
    e.OffTime = now.time();
    e.Status = osMade;
    e.LetterSent = false;
    e.Init = initials;
    return e;
}

void NormaliseOfferEntry(TOfferEntry& entry, std::optional<int> oldStatus, const QDate& today,
                         const QString& prospName)
{
    entry.Init = entry.Init.toUpper().left(kInitWidth);
    // A letter date already present is kept, so saving the entry again later does not move it to
    // that day.
    if (entry.LetterSent && !entry.LetterDate.isValid())
        entry.LetterDate = today;
    if (entry.Status == osRejected) {
        // An absent oldStatus compares unequal to any status, so a new entry saved as Rejected is
        // dated too. An entry that was already Rejected keeps its first rejection date.
        if (oldStatus != osRejected)
            entry.RejectDate = today;
    } else {
        entry.RejectDate = QDate();
    }
    // Without an applicant the name already in the entry stays, since there is nothing to replace
    // it with.
    if (!entry.ProspGUID.isEmpty())
        entry.ProspName = prospName.left(kProspNameWidth);
}

QString OfferProspName(QSqlDatabase& db, const QString& prospGUID, const QString& thisBranch)
{
    if (prospGUID.isEmpty())
        return {};
    // The name is held by the client record behind the applicant, so the applicant's GUID is first
    // turned into the client's.
    const QString client = GetPartyClientGUID(db, true, prospGUID);
    if (client.isEmpty())
        return {};
    return BuildClientName({}, {}, {}, {}, thisBranch.trimmed(), client).left(kProspNameWidth);
}

bool FallThroughQuestionNeeded(QSqlDatabase& db, const TOfferEntry& entry, std::optional<int> oldStatus)
{
    if (entry.Status != osRejected && entry.Status != osFallenThru)
        return false;
    // For a new entry oldStatus is absent and never equals the status, so a first save as Rejected
    // or Fallen Thru can still lead to the question.
    if (oldStatus == entry.Status || entry.HouseGUID.isEmpty() || entry.ProspGUID.isEmpty())
        return false;
    const QSqlRecord r = sql::firstRow(db, QStringLiteral("SELECT SaleStatusInt, ProspGUID FROM Houses WHERE \"GUID\" = ?"),
                                       {GuidParam(entry.HouseGUID)});
    if (r.isEmpty())
        return false;
    const int status = r.value(0).toInt();
    // Both GUIDs are normalised first, so a difference only in how they are written does not make
    // the purchaser look like someone else.
    return status != ssAvailable && status != ssAvailableAgain
           && NormaliseGuid(r.value(1).toString()) == NormaliseGuid(entry.ProspGUID);
}

TOfferSaveOutcome AfterOfferEntrySaved(db::Unit& unit, THWDataModule& dm, const TOfferEntry& e,
                                       const std::optional<TOfferEntry>& old, TFallThroughAnswer answer)
{
    TOfferSaveOutcome out;
    QSqlDatabase& db = unit.db();
    const QDate today = dm.ServerDate();
    // Moving a property on to Under Offer or Sale Agreed needs both sides of the offer; the cases
    // below that do so stop without them.
    const bool both = !e.HouseGUID.isEmpty() && !e.ProspGUID.isEmpty();

    // The review dates come before the test for a changed status, so an edit of the detail text
    // alone pushes them too.
    if (!e.HouseGUID.isEmpty())
        PushClientReview(unit, dm.AdminSettings, clientOf(unit, false, e.HouseGUID), rvwVendOffer, today);
    if (!e.ProspGUID.isEmpty())
        PushClientReview(unit, dm.AdminSettings, clientOf(unit, true, e.ProspGUID), rvwAppOffer, today);

    // One offer-made event a day for an applicant and a property.
    if (!old || old->Price != e.Price) {
        TEventParams p;
        p.HouseGUID = e.HouseGUID;
        p.ProspGUID = e.ProspGUID;
        p.EventType = etOfferAddDel;
        p.Comments = QStringLiteral("Offer made of ") + OfferPriceText(e.Price);
        // The event takes the entry's own date, not the day of saving. DeleteOfferEntry looks the
        // event up by that same date.
        p.ThisDate = e.OffDate;
        p.ThisTime = e.OffTime;
        p.DelFirst = true;
        p.UseDate = true;
        dm.SQLStoreEvent(unit, p);
    }

    // From here on only a change of status counts. A new price on an entry that stays Accepted has
    // stored its offer-made event above, but Houses is not written. A new entry has no old state
    // and goes on, even with status Made.
    if (old && old->Status == e.Status)
        return out;

    const QVariant house = GuidParam(e.HouseGUID);
    const QVariant prosp = GuidParam(e.ProspGUID);
    switch (e.Status) {
    case osMade:
        if (!dm.AdminSettings.AutoUnderOffer || !both)
            break;
        // Set before the UPDATE, so the caller gets the applicant even when the property was
        // already Under Offer and propertyMoved stays false.
        out.purchaserGUID = e.ProspGUID;
        // The condition on the status makes a repeat harmless: a property already at 10 gives a
        // count of 0, and no second activity or status event is written.
        if (sql::execAffected(db,
                              QStringLiteral("UPDATE Houses SET SaleStatusInt = 10, WithdrawnDate = NULL, "
                                             "FallThroughDate = NULL WHERE \"GUID\" = ? AND SaleStatusInt <> 10"),
                              {house})
            > 0)
            propertyMoved(unit, dm, e, ssUnderOffer, out);
        break;
    case osAccepted: {
        if (!both)
            break;
        // Stored whether or not the property moves below, so the acceptance is in the history even
        // for a property already at Sale Agreed.
        storeEvent(unit, dm, e, etOfferChanged, QStringLiteral("Offer accepted of ") + OfferPriceText(e.Price));
        // The sale takes over the estimated dates already noted on the offer. Without an offer
        // row, or with empty dates, both become NULL in Houses.
        const QSqlRecord dates =
            sql::firstRow(db,
                          QStringLiteral("SELECT AnticipatedExchDate, AnticipatedCompDate FROM Offers "
                                         "WHERE HouseGUID = ? AND ProspGUID = ? LIMIT 1"),
                          {house, prosp});
        const QDate exch = dates.isEmpty() ? QDate() : dates.value(0).toDate();
        const QDate comp = dates.isEmpty() ? QDate() : dates.value(1).toDate();
        out.purchaserGUID = e.ProspGUID;
        // SalePrice is stored in whole pounds by the same rounding as the event text, so the two
        // agree: £249,999.50 gives 250,000 in both. A property already at 4 keeps its purchaser,
        // price and dates.
        if (sql::execAffected(db,
                              QStringLiteral("UPDATE Houses SET SaleStatusInt = 4, ProspGUID = ?, SaleAgreedDate = ?, "
                                             "SalePrice = ?, EstExchangeDate = ?, EstCompletionDate = ?, "
                                             "WithdrawnDate = NULL, FallThroughDate = NULL "
                                             "WHERE \"GUID\" = ? AND SaleStatusInt <> 4"),
                              {prosp, today, Money::fromPounds(wholePoundsHalfEven(e.Price)).toVariant(),
                               dateParam(exch), dateParam(comp), house})
            > 0)
            propertyMoved(unit, dm, e, ssSaleAgreed, out);
        break;
    }
    case osRejected:
        storeEvent(unit, dm, e, etOfferChanged, QStringLiteral("Offer rejected (%1)").arg(OfferPriceText(e.Price)));
        processFallThrough(unit, dm, e, ps2OfferRejected, answer, out);
        break;
    case osFallenThru:
        storeEvent(unit, dm, e, etOfferChanged,
                   QStringLiteral("Offer fallen through (%1)").arg(OfferPriceText(e.Price)));
        processFallThrough(unit, dm, e, ps2Fallen, answer, out);
        break;
    case osWithdrawn:
        // A withdrawn offer is logged as an activity only; it adds no status event and leaves the
        // property's status alone.
        storeActivity(unit, dm, e.HouseGUID, ps2OfferWithdrawn, e.Price, today);
        break;
    // A note of interest ends here, with just the review dates and the offer-made event from
    // above.
    default:
        break;
    }
    return out;
}

TOfferSaveOutcome SaveOfferEntry(db::Unit& unit, THWDataModule& dm, TOfferEntry& e,
                                 const std::optional<TOfferEntry>& old, TFallThroughAnswer answer)
{
    QSqlDatabase& db = unit.db();
    // Must run before the values are collected, as it fills in dates, initials and name. It
    // changes the caller's entry, so the caller sees what was stored.
    NormaliseOfferEntry(e, old ? std::optional<int>(old->Status) : std::nullopt, dm.ServerDate(),
                        OfferProspName(db, e.ProspGUID, dm.Branch.ThisBranch));
    // One list serves both statements: their first thirteen columns stand in this order and the
    // GUID is appended last. A new column has to be added at the same place in the list and in
    // both SQL texts.
    const QVariantList values{GuidParam(e.HouseGUID), GuidParam(e.ProspGUID), e.Price.toVariant(), dateParam(e.OffDate),
                              e.OffTime.isValid() ? QVariant(e.OffTime) : QVariant(QMetaType(QMetaType::QTime)),
                              e.Detail, e.Init, e.LetterSent, dateParam(e.LetterDate), dateParam(e.RejectDate),
                              e.ProspName, dm.ServerNow(), e.Status};
    if (e.GUID.isEmpty()) {
        // The new GUID goes back to the caller in the entry, so saving the same entry again
        // updates this row.
        e.GUID = NewGuid();
        sql::exec(db,
                  QStringLiteral("INSERT INTO OffersDet (HouseGUID, ProspGUID, Price, OffDate, OffTime, Detail, Init, "
                                 "LetterSent, LetterDate, RejectDate, ProspName, AmendDateTime, Status, \"GUID\") "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  values + QVariantList{e.GUID});
    } else {
        sql::exec(db,
                  QStringLiteral("UPDATE OffersDet SET HouseGUID = ?, ProspGUID = ?, Price = ?, OffDate = ?, "
                                 "OffTime = ?, Detail = ?, Init = ?, LetterSent = ?, LetterDate = ?, RejectDate = ?, "
                                 "ProspName = ?, AmendDateTime = ?, Status = ? WHERE \"GUID\" = ?"),
                  values + QVariantList{GuidParam(e.GUID)});
    }
    return AfterOfferEntrySaved(unit, dm, e, old, answer);
}

void AfterOfferSaved(db::Unit& unit, const QString& houseGUID, const QString& prospGUID, const TOfferDates& now,
                     const std::optional<TOfferDates>& before)
{
    if (houseGUID.isEmpty() || prospGUID.isEmpty())
        return;
    const QVariant house = GuidParam(houseGUID);
    const QVariant prosp = GuidParam(prospGUID);
    // Each date is compared and written on its own, so moving only the exchange date leaves the
    // property's completion date untouched. Without an earlier state both are written, and an
    // empty one as NULL.
    if (!before || before->exchange != now.exchange)
        sql::exec(unit.db(), QStringLiteral("UPDATE Houses SET EstExchangeDate = ? WHERE \"GUID\" = ? AND ProspGUID = ?"),
                  {dateParam(now.exchange), house, prosp});
    if (!before || before->completion != now.completion)
        sql::exec(unit.db(),
                  QStringLiteral("UPDATE Houses SET EstCompletionDate = ? WHERE \"GUID\" = ? AND ProspGUID = ?"),
                  {dateParam(now.completion), house, prosp});
}

void DeleteOfferEntry(db::Unit& unit, THWDataModule& dm, const QString& entryGUID)
{
    QSqlDatabase& db = unit.db();
    const QVariant guid = GuidParam(entryGUID);
    // The row is read before it is deleted, because its property, applicant and date are what
    // identify the event to remove.
    const QSqlRecord r = sql::firstRow(db, QStringLiteral("SELECT HouseGUID, ProspGUID, OffDate FROM OffersDet "
                                                          "WHERE \"GUID\" = ?"),
                                       {guid});
    if (r.isEmpty())
        return;
    const QDate offDate = r.value(2).toDate();
    // An entry without a date cannot point to a day's event, so only its row is deleted.
    if (offDate.isValid())
        dm.SQLDeleteEvent(unit, r.value(0).toString(), r.value(1).toString(), etOfferAddDel, offDate);
    sql::exec(db, QStringLiteral("DELETE FROM OffersDet WHERE \"GUID\" = ?"), {guid});
}

void DeleteOffer(db::Unit& unit, THWDataModule& dm, const QString& offerGUID)
{
    QSqlDatabase& db = unit.db();
    const QVariant guid = GuidParam(offerGUID);
    const QSqlRecord r =
        sql::firstRow(db, QStringLiteral("SELECT HouseGUID, ProspGUID FROM Offers WHERE \"GUID\" = ?"), {guid});
    if (r.isEmpty())
        return;
    // The pair is taken from the stored row, because entries and notes are tied to an offer by
    // property and applicant and not by the offer's GUID.
    const QVariantList pair{r.value(0), r.value(1)};
    // An offer without its property or applicant has no entries or notes of its own.
    if (!r.value(0).toString().isEmpty() && !r.value(1).toString().isEmpty()) {
        // The GUIDs are collected into a list first, so no query is still being read while the
        // loop deletes rows from the same table. Going through DeleteOfferEntry also removes the
        // events, which a single DELETE on OffersDet would leave.
        const QStringList entries = sql::firstColumn(
            db, QStringLiteral("SELECT \"GUID\" FROM OffersDet WHERE HouseGUID = ? AND ProspGUID = ?"), pair);
        for (const QString& entry : entries)
            DeleteOfferEntry(unit, dm, entry);
        sql::exec(db, QStringLiteral("DELETE FROM OfferNotes WHERE HouseGUID = ? AND ProspGUID = ?"), pair);
    }
    sql::exec(db, QStringLiteral("DELETE FROM Offers WHERE \"GUID\" = ?"), {guid});
}

QString InsertOffer(db::Unit& unit, const QString& houseGUID, const QString& prospGUID, const QString& prospName)
{
    // Made here and not by the database, so it can be returned without reading the row back.
    const QString guid = NewGuid();
    sql::exec(unit.db(),
              QStringLiteral("INSERT INTO Offers (\"GUID\", HouseGUID, ProspGUID, BridgingFacilities, IncompleteChain, "
                             "FinanceConfirmed, ProspName) VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {guid, GuidParam(houseGUID), GuidParam(prospGUID), false, false, false, prospName.left(kProspNameWidth)});
    return guid;
}

} // namespace hlm
