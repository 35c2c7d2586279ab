/*
 * Holds the window-free logic behind a property record: display texts, checks that run ahead of a
 * save, the starting values of a new row and the two halves of a save. PrepareHousePost changes
 * the open row in place and collects the follow-up writes in a plan; WriteHousePostPlan later
 * carries that plan out on the save's unit. The split means the geocoding lookup and the
 * comparisons with earlier values are done before the plan's own writes begin. Everything from
 * outside, such as the clock, display texts and vendor data, comes in through context structs, so
 * nothing here touches a window.
 */
#include "property/record/HouseRules.h"

#include "shell/data/DataModule.h"
#include "platform/text/HWText.h"
#include "platform/db/Sql.h"
#include "platform/text/UKFormat.h"
#include "property/record/VendorRules.h"

namespace hlm {

namespace {

TEventParams event(const QString& house, int type, const QString& comment)
{
    TEventParams e;
    e.HouseGUID = house;
    e.EventType = type;
    e.Comments = comment;
    e.FromScreen = stUnused;
    return e;
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Without a statusText callback the bare number is logged, so status 8 reads as "8" in quotes.
QString statusComment(const THousePostContext& c, int saleType, int status)
{
    return QStringLiteral("Property status changed to ") + quoted(c.statusText ? c.statusText(saleType, status)
                                                                                : QString::number(status));
}

// Writes unconditionally, null included; a caller that wants to keep an existing value must test
// for it first, as is done for HouseRef.
void setIf(TDataSet& ds, const QString& name, const QVariant& v)
{
    ds.FieldByName(name).SetValue(v);
}

} // namespace

QString OneLineAddress(const QString& address)
{
    QString text = address;
    // The pair has to go first: if the single characters were replaced before it, one CR LF would
    // become two separators.
    text.replace(QLatin1String("\r\n"), QLatin1String(", "));
    text.replace(QLatin1Char('\n'), QLatin1String(", "));
    text.replace(QLatin1Char('\r'), QLatin1String(", "));
    // Blank lines at the end of an address leave a run of separators, so this strips until another
    // character is last: "1 High St,\r\n\r\n" becomes "1 High St,, , " and ends as "1 High St".
    while (!text.isEmpty() && (text.back() == QLatin1Char(',') || text.back() == QLatin1Char(' ')))
        text.chop(1);
    return text;
}

QString HouseWindowCaption(const QString& addressLower, const QString& town, const QString& houseRef)
{
    QString head = addressLower;
    const QString t = town.trimmed();
    if (!t.isEmpty()) {
        // The first match wins: "12 Mill Lane, York, YO1" with the town "York" matches at 14 and
        // keeps 18 characters, while "York Road, York" is cut to "York". A blank town is never
        // searched for, since an empty text would match at 0 and leave an empty caption.
        const int at = addressLower.indexOf(t, 0, Qt::CaseInsensitive);
        if (at >= 0)
            head = addressLower.left(at + t.size());
    }
    return head + QStringLiteral(" (") + houseRef + QLatin1Char(')');
}

QString AskPriceCaption(int saleType)
{
    return saleType == 1 ? QStringLiteral("Ask Price") : QStringLiteral("Rental Price");
}

QString SalePriceCaption(int saleType)
{
    return saleType == 1 ? QStringLiteral("Sale price") : QStringLiteral("Let Price");
}

bool AskPriceEditable(int saleStatus)
{
    return saleStatus != 2 && saleStatus != 3 && saleStatus != 4 && saleStatus != 9;
}

QString VendorPageCaption(int saleType, const QString& company, const QString& vendorMemo)
{
    QString caption = saleType == 1 ? QStringLiteral("Vendor") : QStringLiteral("Landlord");
    // Splitting at LF leaves a CR at the end of the line, which trimmed() removes. A memo whose
    // first line is blank gives the bare caption, even when a company is set.
    const QString firstLine = vendorMemo.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (firstLine.isEmpty())
        return caption;
    QString name = company.trimmed().isEmpty() ? firstLine
                                               : company.trimmed() + QStringLiteral(" (") + firstLine + QLatin1Char(')');
    // Done after company and memo line are joined, so an ampersand in either is doubled: "Smith &
    // Co" becomes "Smith && Co".
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption + QStringLiteral(": ") + name;
}

QString AskPriceChangeQuestion(bool inserting, Money myLastAskPrice, Money askPrice)
{
    // A last price of zero means there was nothing to change from, so entering the first price
    // asks nothing. Lowering an existing price to zero does ask.
    if (inserting || myLastAskPrice <= Money() || askPrice == myLastAskPrice)
        return {};
    return QStringLiteral("The asking price has been changed from ") + FormatMoneyUK(myLastAskPrice, 0) +
           QStringLiteral(" To ") + FormatMoneyUK(askPrice, 0) +
           QStringLiteral(". Please confirm that this is correct?");
}

int FirstMissingClassification(const QList<TClassItem>& items, int saleStatus, bool validateOn, bool archive)
{
    if (archive || !validateOn || saleStatus == 5 || saleStatus == 6 || saleStatus == 8)
        return -1;
    for (int i = 0; i < items.size(); ++i) {
        const TClassItem& item = items.at(i);
        // Text that is not a number converts to 0 and so counts as missing too. Hidden items are
        // skipped, but they still count in the index returned, which refers to the whole list.
        if (item.visible && (item.value.isNull() || !item.value.isValid() || item.value.toLongLong() == 0))
            return i;
    }
    return -1;
}

QString MissingClassificationText(const QString& className)
{
    return QStringLiteral("Property Classification ") + quoted(className) + QStringLiteral(" must be set");
}

void ApplyNewHouseDefaults(TDataSet& h, const TNewHouseContext& c)
{
    const QDate today = c.now.date();
    setIf(h, QStringLiteral("GUID"), c.guid);
    if (h.FieldByName(QStringLiteral("HouseRef")).IsNull())
        setIf(h, QStringLiteral("HouseRef"), c.houseRef);
    setIf(h, QStringLiteral("EPCNewStyle"), true);
    setIf(h, QStringLiteral("DraftDetails"), true);
    for (const char* name : {"ValuationCancelled", "AvailOnWeb", "Vacant", "FullStructSurveyReqd", "LeaseRentFixed",
                             "LeaseCopyAvailable", "LeaseInsIncluded", "LeaseAnySittingTenants", "Alarmed"})
        setIf(h, QString::fromLatin1(name), false);
    setIf(h, QStringLiteral("DependentPurchase"), true);
    setIf(h, QStringLiteral("TaxBand"), QVariant());
    setIf(h, QStringLiteral("SaleBoardType"), 5);
    // Status 5 is one of those FirstMissingClassification lets through, so a new property can be
    // saved before its classifications are chosen.
    setIf(h, QStringLiteral("SaleStatusInt"), 5);
    setIf(h, QStringLiteral("SaleTypeInt"), c.defSaleType);
    setIf(h, QStringLiteral("LeaseInt"), 1);
    // Both codes start as the first three characters of the reference in the context: "ABC123"
    // gives "ABC".
    const QString mnem = c.houseRef.left(3);
    setIf(h, QStringLiteral("ManagingMnem"), mnem);
    setIf(h, QStringLiteral("UploadMnem"), mnem);
    // An absent pipeline row is stored as null and not as an empty text.
    setIf(h, QStringLiteral("PipelineGUID"), c.pipelineGUID.isEmpty() ? QVariant() : QVariant(c.pipelineGUID));
    for (const char* name : {"Acreage", "Latitude", "Longtitude"})
        setIf(h, QString::fromLatin1(name), 0.0);
    // PrepareHousePost takes a zero earlier price as no price, so the first real one is logged as
    // initial and not as a change.
    setIf(h, QStringLiteral("AskPrice"), QVariant::fromValue(Money()));
    setIf(h, QStringLiteral("LastAskPrice"), QVariant::fromValue(Money()));
    setIf(h, QStringLiteral("PriceChangeDate"), today);
    setIf(h, QStringLiteral("PriceChangeTime"), c.now.time());
    setIf(h, QStringLiteral("UserPriceDetails"), c.admin.DefaultPriceDetails);
    setIf(h, QStringLiteral("NegotiatorGUID"), c.loginGUID);
    for (const char* name : {"RevisionNo", "NumBeds", "NumGarage", "NumRecept", "NumBaths"})
        setIf(h, QString::fromLatin1(name), 0);
    setIf(h, QStringLiteral("LocalAuthority"), c.localAuthority);
    setIf(h, QStringLiteral("RegistrationDate"), today);
    setIf(h, QStringLiteral("UploadToWeb"), c.admin.WebEnabledByDefault);
    setIf(h, QStringLiteral("BrochureLink"), c.admin.DefaultBrochureLink);
    setIf(h, QStringLiteral("FloorplanLink"), c.admin.DefaultFloorplanLink);
    setIf(h, QStringLiteral("VirtualTourLink"), c.admin.DefaultVirtualTourLink);
    setIf(h, QStringLiteral("HIPLink"), c.admin.DefaultHIPLink);
    setIf(h, QStringLiteral("ReviewFreq"), c.admin.ProspectReviewFreq);
    setIf(h, QStringLiteral("NextReviewDate"), today.addDays(c.admin.ProspectReviewFreq));
}

void CopyClientAddress(TDataSet& h, const QSqlRecord& client)
{
    setIf(h, QStringLiteral("HouseAddress"), client.value(QStringLiteral("Address")));
    for (const char* name : {"Address_HouseNo", "Address_Street", "Address_Line1", "Address_Line2", "Address_Town",
                             "Address_County", "Address_PostCode", "Address_Country"})
        setIf(h, QString::fromLatin1(name), client.value(QString::fromLatin1(name)));
    // These are the same two forms that PrepareHousePost derives from HouseAddress, so a later
    // save leaves them alone while the address stays as copied.
    const QString line = OneLineAddress(client.value(QStringLiteral("Address")).toString());
    setIf(h, QStringLiteral("AddressStringLower"), line);
    setIf(h, QStringLiteral("AddressString"), line.toUpper());
}

// The order of steps matters, because later ones read fields that earlier ones may have set. Call
// it while the row is still open, as the FieldChanged and FieldBefore tests need the values from
// before the edit. It stores nothing in the database itself.
THousePostPlan PrepareHousePost(TDataSet& h, QSqlDatabase& db, const THousePostContext& c)
{
    THousePostPlan plan;
    auto field = [&h](const char* name) -> TField& { return h.FieldByName(QString::fromLatin1(name)); };
    // An archived property gets none of the derivations below. Its plan comes back empty, without
    // even a GUID, so WriteHousePostPlan has nothing to do.
    if (field("Archived").AsBoolean()) {
        field("SaleBoardDate").Clear();
        return plan;
    }
    const QString guid = field("GUID").AsString();
    plan.houseGUID = guid;
    const int saleType = field("SaleTypeInt").AsInteger();
    const QDate today = c.now.date();

    if (!guid.isEmpty()) {
        // Tested before the automatic move to status 1 below, so this event carries the status the
        // row came in with.
        if (FieldChanged(h, QStringLiteral("SaleStatusInt")))
            plan.events << event(guid, etStatusChange, statusComment(c, saleType, field("SaleStatusInt").AsInteger()));
        // A property not yet released is on the market once its agency agreement is signed.
        if (field("SaleStatusInt").AsInteger() == 8 && c.signedAgreement && c.agreementDate.isValid() &&
            field("InstructionDate").IsNull()) {
            field("SaleStatusInt").SetValue(1);
            // A filled InstructionDate also closes the condition above, so the move happens once;
            // a property later put back to status 8 with its date kept stays there.
            field("InstructionDate").SetValue(c.agreementDate);
            // Logged separately because the test above ran before this change. A save that sets
            // status 8 on a property with a signed agreement therefore logs two events, first 8
            // and then 1.
            plan.events << event(guid, etStatusChange, statusComment(c, saleType, 1));
        }

        const Money price = field("AskPrice").AsMoney();
        const bool priceChanged = FieldChanged(h, QStringLiteral("AskPrice"));
        if (priceChanged || FieldChanged(h, QStringLiteral("UserPriceDetails"))) {
            const QString details = field("UserPriceDetails").AsString().trimmed();
            // Blank details are stored as null, while the trimmed text goes on to InsertPriceText
            // either way. That text is rebuilt when the price or the wording changes, since it
            // depends on both.
            field("UserPriceDetails").SetValue(details.isEmpty() ? QVariant() : QVariant(details));
            if (!c.vendorClientGUID.isEmpty()) {
                plan.pushReview = true;
                plan.reviewClientGUID = c.vendorClientGUID;
            }
            field("FilledUserPriceDetails").SetValue(InsertPriceText(details, price));
        }

        // Coordinates are looked up again when the postcode moved or they are missing.
        const QString postcode = field("Address_PostCode").AsString();
        // Zero counts as missing, in line with the 0.0 that ApplyNewHouseDefaults writes; one zero
        // coordinate is enough to cause a lookup.
        const bool havePlace = field("Latitude").AsFloat() != 0 && field("Longtitude").AsFloat() != 0;
        // With an unchanged postcode, the lookup is skipped if both coordinates are there or there
        // is nothing to look up. A changed postcode goes on even when coordinates exist, as they
        // belong to the old place.
        const bool skip = !FieldChanged(h, QStringLiteral("Address_PostCode")) && (havePlace || postcode.isEmpty());
        if (!skip && !postcode.trimmed().isEmpty() && c.geocode) {
            QString lat, lon;
            QString country = field("Address_Country").AsString();
            if (country.isEmpty())
                country = QStringLiteral("UK");
            c.geocode(postcode, country, lat, lon);
            // Both texts must be usable before either is stored, so a failed lookup keeps the old
            // pair and never mixes a new latitude with an old longitude.
            if (lat != QLatin1String("0") && lon != QLatin1String("0") && !lat.isEmpty() && !lon.isEmpty()) {
                field("Latitude").SetValue(lat.toDouble());
                field("Longtitude").SetValue(lon.toDouble());
            }
        }

        // Keeps the first estimate: once filled, later changes of EstExchangeDate no longer reach
        // it.
        if (!field("EstExchangeDate").IsNull() && field("OrigEstExchangeDate").IsNull())
            field("OrigEstExchangeDate").SetValue(field("EstExchangeDate").AsDate());

        if (priceChanged) {
            const auto old = FieldBefore(h, QStringLiteral("AskPrice"));
            const Money oldPrice = old ? Money::fromVariant(*old) : Money();
            // Only a move between two positive prices counts as a price change. From 250000 to
            // 240000, the statistic records 240000 and LastAskPrice becomes 250000; from 250000 to
            // 0 there is no statistic, but LastAskPrice still becomes 250000.
            if (old && oldPrice > Money() && price > Money()) {
                TPropStatParams p;
                p.HouseGUID = guid;
                p.ActionType = ps2PriceChange;
                p.ActionDate = today;
                p.ActionPrice = price;
                p.UseDate = true;
                p.CommRate = c.commissionRate;
                p.CommAmount = c.commissionAmount;
                plan.priceChange = p;
            }
            if (old) {
                field("LastAskPrice").SetValue(QVariant::fromValue(oldPrice));
                field("PriceChangeDate").SetValue(today);
                field("PriceChangeTime").SetValue(c.now.time());
            }
            // Covers the other case, a first price: from 0 to 250000 this event is logged in place
            // of a price change statistic.
            if ((!old || oldPrice.isZero()) && price > Money())
                plan.events << event(guid, etPriceChange, QStringLiteral("Initial price ") + FormatMoneyUK(price, 0));
        }
    }

    const QString line = OneLineAddress(field("HouseAddress").AsString());
    if (field("AddressString").AsString() != line.toUpper()) {
        field("AddressString").SetValue(line.toUpper());
        field("AddressStringLower").SetValue(line);
    }

    if (c.recordNegChange && FieldChanged(h, QStringLiteral("NegotiatorGUID"))) {
        const auto old = FieldBefore(h, QStringLiteral("NegotiatorGUID"));
        const QString oldGuid = old ? old->toString() : QString();
        // Without a negotiatorText callback the GUID itself is shown. A missing earlier negotiator
        // appears as empty quotes and is not looked up.
        auto text = [&c](const QString& g) { return c.negotiatorText ? c.negotiatorText(g) : g; };
        plan.events << event(guid, etGeneral,
                             QStringLiteral("Negotiator set as ") + quoted(text(field("NegotiatorGUID").AsString())) +
                                 QStringLiteral(" From ") + quoted(oldGuid.isEmpty() ? QString() : text(oldGuid)));
    }

    // All three conditions are needed: the details are no longer a draft, a date is set, and it
    // was set or altered in this edit. Later saves with the same date log nothing.
    if (!field("DraftDetails").AsBoolean() && !field("DetailsVerifiedDate").IsNull() &&
        FieldChanged(h, QStringLiteral("DetailsVerifiedDate"))) {
        TEventParams e = event(guid, etProperty, QStringLiteral("Property Details Verified"));
        e.ThisDate = field("DetailsVerifiedDate").AsDate();
        e.ThisTime = c.now.time();
        e.DelFirst = true;
        plan.events << e;
    }

    // A sale must not keep a landlord link. For other types an existing link is left as it is, and
    // only an empty one is filled from the vendor's client; if that client has no landlord row,
    // the field stays null.
    if (saleType == 1) {
        if (!field("LandlordGUID").IsNull())
            field("LandlordGUID").Clear();
    } else if (field("LandlordGUID").IsNull() && !c.vendorClientGUID.isEmpty()) {
        const QVariant landlord = sql::scalar(db, QStringLiteral("SELECT \"GUID\" FROM Landlord WHERE ClientGUID = ?"),
                                              {c.vendorClientGUID});
        if (landlord.isValid() && !landlord.isNull())
            field("LandlordGUID").SetValue(landlord.toString());
    }

    // The ticks are copied as a complete set, so an empty list is meaningful: the stored items are
    // then removed and none are added.
    if (c.advancedVisible && c.advancedChanged && !guid.isEmpty()) {
        plan.rewriteSearch = true;
        plan.searchTicks = c.searchTicks;
    }
    return plan;
}

// Runs wholly on the caller's unit and does not commit, so these writes stand or fall with the
// row's own save. Parts of the plan that are not set are passed over.
void WriteHousePostPlan(db::Unit& unit, THWDataModule& dm, const THousePostPlan& plan, const QDate& today)
{
    for (const TEventParams& e : plan.events)
        dm.SQLStoreEvent(unit, e);
    if (plan.priceChange)
        dm.SQLStorePropStat(unit, *plan.priceChange);
    if (plan.pushReview)
        PushVendorReview(unit, dm, plan.reviewClientGUID, rvwVendAskPrice, today);
    if (plan.rewriteSearch) {
        // Replacing the whole set avoids comparing old and new ticks: for 3 and 7, every row of
        // the property is deleted and two are inserted. The delete must come first or it would
        // remove the new rows as well.
        sql::exec(unit.db(), QStringLiteral("DELETE FROM HousesSearch WHERE HouseGUID = ?"), {plan.houseGUID});
        for (int id : plan.searchTicks)
            sql::exec(unit.db(), QStringLiteral("INSERT INTO HousesSearch (HouseGUID, ID) VALUES (?, ?)"),
                      {plan.houseGUID, id});
    }
}

} // namespace hlm
