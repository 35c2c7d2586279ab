/*
 * Decides what saving a property's vendor row involves, and runs the queries for its additional
 * owners and their clients' applicants. A save has two halves: PrepareVendorPost adjusts the row
 * in memory and gathers events, fee change and review in a plan, then WriteVendorPostPlan writes
 * that plan through the unit once the row itself is stored. No state is kept here between calls,
 * so the plan is what links the halves. The other functions work from plain values, a connection
 * or the caller's unit.
 */
#include "property/record/VendorRules.h"

#include "shell/clients/ContactEntries.h"
#include "shell/data/DataModule.h"
#include "platform/db/Dataset.h"
#include "platform/db/Guid.h"
#include "shell/data/RefNumbers.h"
#include "platform/db/Sql.h"

#include <QHash>
#include <QSqlQuery>

namespace hlm {

namespace {

// Whether a field differs from its value when the edit began (a new row always does).
bool changed(const TDataSet& ds, const QString& name)
{
    const TField& f = ds.FieldByName(name);
    if (ds.State() == dsInsert)
        return true;
    const QVariant old = f.OldValue();
    // Null is settled before values are compared: null against a date is a change, null against
    // null is not, and fieldValuesEqual only ever gets two filled values.
    if (old.isNull() != f.IsNull())
        return true;
    return !f.IsNull() && !fieldValuesEqual(f.DataType(), old, f.AsVariant());
}

// A received document ticked without a date is dated today and logged once; a
// date the user changed is logged again; unticking clears the date.
void receivedDocument(TDataSet& v, const char* tick, const char* date, int eventType, const QString& comment,
                      const TVendorPostContext& c, TVendorPostPlan& plan)
{
    TField& d = v.FieldByName(QString::fromLatin1(date));
    if (!v.FieldByName(QString::fromLatin1(tick)).AsBoolean()) {
        if (!d.IsNull())
            d.Clear();
        return;
    }
    // A missing date passes this test even when untouched, so a tick stored earlier without one is
    // dated and logged now. A date of 3 May left alone returns here; moved to 5 May it goes on and
    // is logged under 5 May.
    if (!d.IsNull() && !changed(v, d.FieldName()))
        return;
    // Has to come before the event is built, which reads its date back from this field.
    if (d.IsNull())
        d.SetValue(c.now.date());
    TEventParams e;
    e.HouseGUID = c.houseGUID;
    e.EventType = eventType;
    e.Comments = comment;
    e.ThisDate = d.AsDate();
    e.ThisTime = c.now.time();
    e.DelFirst = true;
    e.FromScreen = stUnused;
    plan.events << e;
}

// Any change that ends above zero counts, a cut included: 2 to 1.5 gives true, 1.5 to 0 or to null
// gives false. On a new row a filled rate above zero is enough.
bool raisedAboveZero(const TDataSet& v, const QString& name)
{
    const TField& f = v.FieldByName(name);
    return changed(v, name) && !f.IsNull() && f.AsFloat() > 0;
}

} // namespace

// The numbers are what the row stores; AgencyTypeText of the vendor report turns the same four
// back into captions, so the two lists must agree.
QList<QPair<QString, int>> AgencyTypeItems()
{
    return {{QStringLiteral("Sole"), 1},
            {QStringLiteral("Sole Selling Rights"), 2},
            {QStringLiteral("Joint"), 3},
            {QStringLiteral("Multiple"), 4}};
}

// Sets MtgRefMade to null, not false: null means the referral question is unanswered, and
// PrepareVendorPost looks for exactly that on a new row. Agency type 1 is "Sole", which goes with
// the sole-agency rate set beside it.
void ApplyNewVendorDefaults(TDataSet& v, const TNewVendorContext& c)
{
    auto set = [&v](const char* name, const QVariant& value) { v.FieldByName(QString::fromLatin1(name)).SetValue(value); };
    if (v.FieldByName(QStringLiteral("GUID")).IsNull())
        set("GUID", NewGuid());
    // An empty GUID in the context leaves the field as it stands instead of overwriting it.
    if (!c.clientGUID.isEmpty())
        set("ClientGUID", c.clientGUID);
    if (!c.houseGUID.isEmpty())
        set("HouseGUID", c.houseGUID);
    set("MtgRefMade", QVariant());
    set("SpokenToMortgageAdvisor", false);
    set("CommissionRate", c.soleCommRate);
    set("AgencyType", 1);
    set("FixedComm", false);
    set("ReviewWhenArchived", c.reviewWhenArchived);
    set("FSAppointWhere", 0);
    set("FSCancelled", false);
    set("FSCancellationInt", 0);
}

TVendorPostPlan PrepareVendorPost(TDataSet& v, const TVendorPostContext& c)
{
    TVendorPostPlan plan;
    // The steps below set fields, so a row that is neither being edited nor inserted must leave
    // here with an empty plan.
    if (c.houseGUID.isEmpty() || c.archived || (v.State() != dsEdit && v.State() != dsInsert))
        return plan;
    plan.reviewClientGUID = v.FieldByName(QStringLiteral("ClientGUID")).AsString();
    receivedDocument(v, "ReceivedSignedAgencyAgreement", "AgencyAgreementDate", etAgreement,
                     QStringLiteral("Received signed agency agreement"), c, plan);
    receivedDocument(v, "ReceivedMisDescriptionsQuestion", "MisDescriptionsDate", etMisdescriptions,
                     QStringLiteral("Received Misdescriptions Questionnaire"), c, plan);
    // A change of either figure records both as they now stand. A null one is passed on as null,
    // so that "not set" stays distinct from a commission of 0.
    if (c.askPrice > Money() &&
        (raisedAboveZero(v, QStringLiteral("CommissionRate")) || raisedAboveZero(v, QStringLiteral("CommissionAmount")))) {
        TPropStatParams p;
        p.HouseGUID = c.houseGUID;
        p.ActionType = ps2FeeChanged;
        p.ActionDate = c.now.date();
        p.ActionPrice = c.askPrice;
        p.UseDate = true;
        const TField& rate = v.FieldByName(QStringLiteral("CommissionRate"));
        const TField& amount = v.FieldByName(QStringLiteral("CommissionAmount"));
        p.CommRate = rate.IsNull() ? QVariant() : QVariant(rate.AsFloat());
        p.CommAmount = amount.IsNull() ? QVariant() : QVariant::fromValue(amount.AsMoney());
        plan.feeChange = p;
    }
    if (v.State() == dsInsert && v.FieldByName(QStringLiteral("MtgRefMade")).IsNull()) {
        // The row needs its GUID before the post, because the UPDATE in WriteVendorPostPlan finds
        // it by that GUID afterwards.
        TField& guid = v.FieldByName(QStringLiteral("GUID"));
        if (guid.IsNull())
            guid.SetValue(NewGuid());
        plan.unansweredReferralGUID = guid.AsString();
    }
    // Blank text becomes null, leaving one way for the row to say "no solicitor".
    TField& solicitor = v.FieldByName(QStringLiteral("SolicitorGUID"));
    if (!solicitor.IsNull() && solicitor.AsString().trimmed().isEmpty())
        solicitor.Clear();
    return plan;
}

void WriteVendorPostPlan(db::Unit& unit, THWDataModule& dm, const TVendorPostPlan& plan, const QDate& today)
{
    // Relies on the row having been inserted already; run earlier, the UPDATE would match nothing
    // and the column's default would stand.
    if (!plan.unansweredReferralGUID.isEmpty())
        sql::exec(unit.db(), QStringLiteral("UPDATE Vendors SET MtgRefMade = NULL WHERE \"GUID\" = ?"),
                  {plan.unansweredReferralGUID});
    for (const TEventParams& e : plan.events)
        dm.SQLStoreEvent(unit, e);
    if (plan.feeChange)
        dm.SQLStorePropStat(unit, *plan.feeChange);
    if (!plan.reviewClientGUID.isEmpty())
        PushVendorReview(unit, dm, plan.reviewClientGUID, rvwVendData, today);
}

void PushVendorReview(db::Unit& unit, THWDataModule& dm, const QString& clientGUID, TReviewTypes reason,
                      const QDate& today)
{
    PushClientReview(unit, dm.AdminSettings, clientGUID, reason, today);
}

std::optional<double> CommissionScaleRate(const QList<TCommissionBand>& bands, bool fixedComm, Money salePrice,
                                          Money askPrice, double currentRate)
{
    if (fixedComm || bands.isEmpty())
        return std::nullopt;
    const Money price = salePrice > Money() ? salePrice : askPrice;
    double rate = 0;
    // Expects the bands in ascending order of PriceAbove, since each later match replaces the one
    // before. With 1.5 above 0 and 1.25 above 200,000, a price of 200,000 gives 1.5 and 200,001
    // gives 1.25.
    for (const TCommissionBand& b : bands) {
        if (Money::fromPounds(b.PriceAbove) < price)
            rate = b.Commission;
    }
    // The rate is still 0 when no threshold lies below the price. The fuzzy comparison keeps a
    // mere rounding difference from counting as a new rate.
    if (rate <= 0 || qFuzzyCompare(rate, currentRate))
        return std::nullopt;
    return rate;
}

QString ReferrerAfterReferralChange(bool referred, const QString& loginGUID)
{
    return referred ? loginGUID : QString();
}

int ClientApplicantCount(QSqlDatabase& db, const QString& clientGUID)
{
    if (clientGUID.isEmpty())
        return 0;
    return sql::scalar(db, QStringLiteral("SELECT COUNT(\"GUID\") FROM Prospects WHERE Archived = ? AND ClientGUID = ?"),
                       {false, clientGUID})
        .toInt();
}

// The earliest registration wins, and the GUID settles equal dates, so repeated calls give the
// same applicant while the data is unchanged. Empty when the client has none.
QString ClientApplicantGUID(QSqlDatabase& db, const QString& clientGUID)
{
    if (clientGUID.isEmpty())
        return {};
    return sql::scalar(db,
                       QStringLiteral("SELECT \"GUID\" FROM Prospects WHERE Archived = ? AND ClientGUID = ? "
                                      "ORDER BY RegistrationDate, \"GUID\" LIMIT 1"),
                       {false, clientGUID})
        .toString();
}

QString VendorChangedComment(const QString& previousVendor, const QString& initials)
{
    return QStringLiteral("The vendor was changed from ") + previousVendor + QStringLiteral(" (") + initials +
           QLatin1Char(')');
}

std::optional<TCopiedVendor> AddVendorFromPrimary(db::Unit& unit, const QString& vendorClientGUID,
                                                  const QString& houseGUID, const QString& branchRef)
{
    TCopiedVendor copy;
    // The client is made first because the additional-vendor row must name it; when no client
    // comes back, that row is not written either.
    copy.clientGUID = CopyClientForAnotherParty(unit, vendorClientGUID, branchRef);
    if (copy.clientGUID.isEmpty())
        return std::nullopt;
    QSqlDatabase& db = unit.db();
    copy.addVendorGUID = NewGuid();
    sql::exec(db, QStringLiteral("INSERT INTO AddVendors (\"GUID\", HouseGUID, ClientGUID) VALUES (?, ?, ?)"),
              {copy.addVendorGUID, houseGUID, copy.clientGUID});
    return copy;
}

// Keys are upper case, so callers must look up with an upper-cased GUID. The inner join leaves out
// an additional vendor whose client row does not exist.
QHash<QString, QString> AdditionalVendorNames(QSqlDatabase& db, const QString& houseGUID)
{
    QHash<QString, QString> names;
    QSqlQuery q = sql::keptSelect(db,
                                  QStringLiteral("SELECT C.\"GUID\", C.NameAndAddressString FROM AddVendors A "
                                                 "JOIN Clients C ON C.\"GUID\" = A.ClientGUID WHERE A.HouseGUID = ?"),
                                  {houseGUID});
    while (q.next())
        names.insert(q.value(0).toString().toUpper(), q.value(1).toString());
    q.finish();
    return names;
}

} // namespace hlm
