/*
 * Turns one edited Houses row into the other records its save implies, in two stages.
 * PrepareSalePost compares the row with its values before the edit, fills the derived columns and
 * gathers a plan without writing to the database. WriteSalePostPlan then carries the plan out
 * inside the save's unit of work. PostSaleRecords ties them together: plan first, save with the
 * plan written in the callback, and tell the diary once the save has succeeded.
 */
#include "sales/progression/SalePost.h"

#include "platform/db/Dataset.h"
#include "platform/db/Sql.h"
#include "platform/db/Unit.h"
#include "platform/text/HWText.h"
#include "platform/text/UKFormat.h"
#include "shell/data/DataModule.h"
#include "shell/main/DiaryAppointments.h"

namespace hlm {

namespace {

TEventParams event(const QString& house, int type, const QString& comment)
{
    TEventParams e;
    e.HouseGUID = house;
    e.EventType = type;
    e.Comments = comment;
    e.FromScreen = stUnused;
    // Status and price events are each a new line of the history: an earlier
    // event of the same type (the initial price, an earlier move) stays.
    e.DelFirst = false;
    return e;
}

TPropStatParams activity(const QString& house, THLMPropStat type, const QDate& date, Money price)
{
    TPropStatParams p;
    p.HouseGUID = house;
    p.ActionType = type;
    p.ActionDate = date;
    p.ActionPrice = price;
    p.UseDate = true;
    return p;
}

// The old program's zero date means no date.
bool isSet(const QDate& d)
{
    return d.isValid() && d != QDate(1899, 12, 30);
}

// Gives an invalid date when there is no earlier value or it was null. The old zero date comes
// through as it is, so callers still test the result with isSet.
QDate dateBefore(const TDataSet& h, const char* name)
{
    const auto old = FieldBefore(h, QString::fromLatin1(name));
    return old && !old->isNull() ? VariantToDate(*old) : QDate();
}

Money moneyBefore(const TDataSet& h, const char* name)
{
    const auto old = FieldBefore(h, QString::fromLatin1(name));
    return old && !old->isNull() ? Money::fromVariant(*old) : Money();
}

// Rounded half away from zero.
Money wholePounds(Money m)
{
    // Integer division drops the remainder towards zero, so the half pound added must carry the
    // amount's sign: 150 pence gives 200 / 100 = 2, 149 gives 199 / 100 = 1, and -150 gives -200 /
    // 100 = -2.
    const std::int64_t pence = m.roundedPence();
    return Money::fromPounds((pence + (pence >= 0 ? 50 : -50)) / 100);
}

} // namespace

// Must run before the row is posted: the columns it sets are saved with the row, and its decisions
// rest on the difference between the present and the earlier values.
TSalePostPlan PrepareSalePost(TDataSet& h, const TSalePostContext& c)
{
    TSalePostPlan plan;
    auto field = [&h](const char* name) -> TField& { return h.FieldByName(QString::fromLatin1(name)); };
    auto changed = [&h](const char* name) { return FieldChanged(h, QString::fromLatin1(name)); };
    const QString house = field("GUID").AsString();
    plan.houseGUID = house;
    plan.salesChasingGUID = c.salesChasingGUID;
    const int status = field("SaleStatusInt").AsInteger();
    const QDate today = c.now.date();
    const QString prosp = field("ProspGUID").AsString();
    const auto prospWas = FieldBefore(h, QStringLiteral("ProspGUID"));
    // The purchaser may be cleared in the same edit as the dates. The offers whose dates then have
    // to be emptied are those of the purchaser held before.
    const QString previousProsp = prospWas && !prospWas->isNull() ? prospWas->toString() : QString();

    if (changed("SaleStatusInt")) {
        plan.events << event(house, etStatusChange,
                             QStringLiteral("Property status changed to \"%1\"")
                                 .arg(c.statusText ? c.statusText(status) : QString::number(status)));
        // Available (1) and Available Again (7) are the statuses that move the vendor's client.
        // Both the class and the client must be known, or vendorCategory stays 0 and nothing is
        // written.
        if ((status == 1 || status == 7) && c.vendorContactClassID > 0 && !c.vendorClientGUID.isEmpty()) {
            plan.vendorCategory = c.vendorContactClassID;
            plan.vendorClientGUID = c.vendorClientGUID;
        }
    }

    const Money salePrice = field("SalePrice").AsMoney();
    if (changed("SalePrice") && salePrice > Money()) {
        plan.events << event(house, etPriceChange, QStringLiteral("Sale Price Set ") + FormatMoneyUK(salePrice, 0));
        // A new price under Sale Agreed (4) is recorded against the agreed date, even when that
        // date itself did not change in this edit.
        if (status == 4 && isSet(field("SaleAgreedDate").AsDate()))
            plan.activities << activity(house, ps2SaleAgreed, field("SaleAgreedDate").AsDate(), salePrice);
    }

    // Copied while the original is still null, so later moves of the estimate leave the first one
    // standing.
    if (!field("EstExchangeDate").IsNull() && field("OrigEstExchangeDate").IsNull())
        field("OrigEstExchangeDate").SetValue(field("EstExchangeDate").AsDate());

    const Money askPrice = field("AskPrice").AsMoney();
    // Three cases meet here. From 250,000 to 240,000 gives a price change activity at 240,000 and
    // a last price of 250,000. From null to 250,000 gives just the "Initial price" event. From a
    // stored zero to 250,000 gives that event and also stamps the last price, as 0, and the change
    // time.
    if (changed("AskPrice")) {
        const auto was = FieldBefore(h, QStringLiteral("AskPrice"));
        const bool hadPrice = was && !was->isNull();
        const Money oldPrice = hadPrice ? Money::fromVariant(*was) : Money();
        if (oldPrice > Money() && askPrice > Money())
            plan.activities << activity(house, ps2PriceChange, today, askPrice);
        field("FilledUserPriceDetails").SetValue(InsertPriceText(field("UserPriceDetails").AsString(), askPrice));
        if (hadPrice) {
            field("LastAskPrice").SetAsMoney(wholePounds(oldPrice));
            field("PriceChangeDate").SetValue(today);
            field("PriceChangeTime").SetValue(c.now.time());
        }
        if (oldPrice.isZero() && askPrice > Money())
            plan.events << event(house, etPriceChange, QStringLiteral("Initial price ") + FormatMoneyUK(askPrice, 0));
    }

    const char* dated[] = {"InstructionDate", "SaleAgreedDate", "ExchangeDate", "CompletionDate",
                           "EstCompletionDate", "WithdrawnDate", "FallThroughDate", "EstExchangeDate"};
    bool anyDate = false;
    for (const char* d : dated)
        anyDate = anyDate || changed(d);
    // A gate for the offer dates and activities below: one of the listed dates must have changed
    // on a row with a GUID and an address. Each step inside still tests its own column, so one
    // changed date does not record the others again.
    if (!house.isEmpty() && !field("AddressString").AsString().isEmpty() && anyDate) {
        const QDate estExchange = field("EstExchangeDate").AsDate();
        if (changed("EstExchangeDate")) {
            // A date that is set goes to the present purchaser's offers, and a cleared one is
            // removed from the former purchaser's. With no such purchaser there is no offer to
            // update.
            if (isSet(estExchange) && !prosp.isEmpty())
                plan.offerDates << TOfferDateChange{QStringLiteral("AnticipatedExchDate"), prosp, estExchange};
            else if (!isSet(estExchange) && !previousProsp.isEmpty())
                plan.offerDates << TOfferDateChange{QStringLiteral("AnticipatedExchDate"), previousProsp, QDate()};
        }
        const QDate estCompletion = field("EstCompletionDate").AsDate();
        if (changed("EstCompletionDate")) {
            if (isSet(estCompletion) && !prosp.isEmpty()) {
                plan.offerDates << TOfferDateChange{QStringLiteral("AnticipatedCompDate"), prosp, estCompletion};
            } else if (!isSet(estCompletion)) {
                // An entry with just dropOn has post false: the old day's diary entry goes and
                // none replaces it. The block at the end needs a set date, so it does not
                // overwrite this one.
                if (c.diary && isSet(dateBefore(h, "EstCompletionDate")))
                    plan.completion = TCompletionEntry{.dropOn = dateBefore(h, "EstCompletionDate")};
                if (!previousProsp.isEmpty())
                    plan.offerDates << TOfferDateChange{QStringLiteral("AnticipatedCompDate"), previousProsp, QDate()};
            }
        }
        // Each date is paired with the price its activity shows: the asking price for instruction
        // and withdrawal, the sale price from agreement onwards.
        const struct {
            const char* column;
            THLMPropStat type;
            Money price;
        } steps[] = {{"InstructionDate", ps2Instruction, askPrice},   {"SaleAgreedDate", ps2SaleAgreed, salePrice},
                     {"WithdrawnDate", ps2Withdrawn, askPrice},       {"ExchangeDate", ps2Exchange, salePrice},
                     {"CompletionDate", ps2Completion, salePrice}};
        for (const auto& s : steps) {
            const QDate d = field(s.column).AsDate();
            if (isSet(d) && changed(s.column))
                plan.activities << activity(house, s.type, d, s.price);
        }
        const QDate fallThrough = field("FallThroughDate").AsDate();
        if (isSet(fallThrough) && changed("FallThroughDate")) {
            plan.clearMilestones = !c.salesChasingGUID.isEmpty();
            // The edit that records a fall through may also null the sale price. The activity then
            // takes the price from before: 200,000 cleared in this edit is still logged as
            // 200,000.
            const Money price = field("SalePrice").IsNull() && changed("SalePrice") ? moneyBefore(h, "SalePrice")
                                                                                   : salePrice;
            plan.activities << activity(house, ps2Fallen, fallThrough, price);
        }
    }

    const QDate estCompletion = field("EstCompletionDate").AsDate();
    // Stands outside the address check above, so a house without an address still has its
    // completion entry planned.
    if (c.diary && isSet(estCompletion) && changed("EstCompletionDate")) {
        TCompletionEntry e;
        e.dropOn = dateBefore(h, "EstCompletionDate");
        // The zero date is a valid QDate, and the writer tests dropOn with isValid alone, so it is
        // turned into an invalid date here.
        if (!isSet(e.dropOn))
            e.dropOn = QDate();
        // Without a purchaser the entry on the old day is still dropped, but nothing is put on the
        // new one.
        e.post = !prosp.isEmpty();
        e.start = QDateTime(estCompletion, QTime(9, 0));
        e.prospGUID = prosp;
        e.caption = QStringLiteral("Agreed Completion: ") + field("Address_HouseNo").AsString() + QLatin1Char(' ') +
                    field("Address_Street").AsString();
        e.message = QStringLiteral("Agreed Completion ") + field("AddressString").AsString();
        // The completion day must lie after today: at 08:00 on the day itself 09:00 is still
        // ahead, yet no reminder is set.
        e.reminder = c.defAlarmActive && estCompletion > today && e.start > c.now;
        plan.completion = e;
    }
    return plan;
}

// The diary part comes last because it returns early when there is no completion entry or no
// diary. Any further write that does not concern the diary belongs above that return.
void WriteSalePostPlan(db::Unit& unit, THWDataModule& dm, const TSalePostPlan& plan, IDiaryAppointments* diary,
                       const QString& userGUID, int alarmMinutes)
{
    for (const TEventParams& e : plan.events)
        dm.SQLStoreEvent(unit, e);
    if (plan.vendorCategory > 0)
        sql::exec(unit.db(), QStringLiteral("UPDATE Clients SET UserCategory = ? WHERE \"GUID\" = ?"),
                  {plan.vendorCategory, plan.vendorClientGUID});
    // A column name cannot be a bound parameter, so it is put into the text and has to be one of
    // the fixed names PrepareSalePost supplies. An invalid date is bound as a null of date type,
    // which clears the column.
    for (const TOfferDateChange& o : plan.offerDates)
        sql::exec(unit.db(),
                  QStringLiteral("UPDATE Offers SET %1 = ? WHERE HouseGUID = ? AND ProspGUID = ?").arg(o.column),
                  {o.date.isValid() ? QVariant(o.date) : QVariant(QMetaType(QMetaType::QDate)), plan.houseGUID,
                   o.prospGUID});
    // A sale that fell through starts its milestones afresh.
    if (plan.clearMilestones)
        sql::exec(unit.db(), QStringLiteral("DELETE FROM SalesChasingDates WHERE SalesChasingGUID = ?"),
                  {plan.salesChasingGUID});
    for (const TPropStatParams& a : plan.activities)
        dm.SQLStorePropStat(unit, a);
    if (!plan.completion || !diary)
        return;
    const TCompletionEntry& c = *plan.completion;
    const QString type = QStringLiteral("C");
    std::optional<TDiaryAppointment> found = diary->FindSchedulerEvent(unit.db(), plan.houseGUID, type);
    // An entry is removed when it stands on the day being left. Moving completion from 3 May to 10
    // May deletes one found on 3 May, while one found on 5 May stays and a new one is posted for
    // the 10th.
    if (found && c.dropOn.isValid() && found->Start.date() == c.dropOn) {
        diary->DeleteSchedulerEvents(unit, plan.houseGUID, type);
        found.reset();
    }
    if (!c.post)
        return;
    TDiaryAppointment a;
    // An entry already on the new day is updated rather than doubled. It keeps its own subject,
    // notes and length, so one running 09:00 to 10:00 stays 3600 seconds long; a new entry, or one
    // without a usable end, gets 15 minutes.
    const bool reuse = found && found->Start.date() == c.start.date();
    qint64 length = 15 * 60;
    if (reuse) {
        a = *found;
        if (a.Start.isValid() && a.End.isValid() && a.End > a.Start)
            length = a.Start.secsTo(a.End);
    } else {
        a.ParentGUID = plan.houseGUID;
        a.AppointType = type;
        a.HouseGUID = plan.houseGUID;
        a.ProspGUID = c.prospGUID;
        a.Subject = c.caption;
        a.Notes = c.message;
        a.State = 3;
        a.EventType = 0;
        a.RecurrenceIndex = -1;
        a.ReminderMinutesBefore = alarmMinutes;
    }
    // A reused entry may already list this user or others; the user is added once and the others
    // stay.
    if (!userGUID.isEmpty() && !a.Resources.contains(userGUID))
        a.Resources << userGUID;
    a.Start = c.start;
    a.End = c.start.addSecs(length);
    a.AllDay = true;
    a.Reminder = c.reminder;
    diary->PostAppointment(unit, a);
}

void WriteOwnStatus(db::Unit& unit, const TOwnStatusChange& change)
{
    // An empty new status is not written, so this cannot clear a stored one. An empty old status
    // differs from any value, so going from none to 3 is written.
    if (change.prospGUID.isEmpty() || !change.now || change.now == change.was)
        return;
    sql::exec(unit.db(), QStringLiteral("UPDATE Prospects SET OwnStatusInt = ? WHERE \"GUID\" = ?"),
              {*change.now, change.prospGUID});
}

bool PostSaleRecords(THWDataModule& dm, QSqlDatabase& db, TDataSet& houses, const TSalePostContext& c,
                     IDiaryAppointments* diary, const QList<TOwnStatusChange>& statuses,
                     const std::function<void(db::Unit&)>& more)
{
    const bool posting = houses.State() == dsEdit || houses.State() == dsInsert;
    TSalePostPlan plan;
    // A row that is not being edited has no plan, but the own statuses and the extra work are
    // still saved.
    if (posting)
        plan = PrepareSalePost(houses, c);
    bool wroteDiary = false;
    const bool saved = dm.OptimisticPostAll(db, {&houses}, [&](db::Unit& unit) {
        if (posting) {
            // With the context's diary flag off a null diary is passed, which makes the writer
            // skip the completion entry while the rest of the plan is written.
            WriteSalePostPlan(unit, dm, plan, c.diary ? diary : nullptr, c.userGUID, c.defAlarmBefore);
            wroteDiary = plan.completion.has_value() && c.diary && diary;
        }
        for (const TOwnStatusChange& s : statuses)
            WriteOwnStatus(unit, s);
        if (more)
            more(unit);
    });
    // Told after the save has returned true, so nobody is sent to read entries that were rolled
    // back. A save that throws never gets here.
    if (saved && wroteDiary)
        diary->AppointmentsChanged();
    return saved;
}

} // namespace hlm
