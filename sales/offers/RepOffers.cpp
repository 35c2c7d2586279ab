/*
 * Prints the offer reports: the offers of one property or one applicant, or the full record of a
 * single offer. Each Open method picks a layout, colours it, builds its query, declares the field
 * types and calculated fields, sets the handler that fills those fields, and opens the query last.
 * The matching Generate method calls it and then sends the result to the screen. OfferContactLines
 * collects the telephone entries of an offer's parties as text, which the single offer report
 * repeats in its rows through a calculated field.
 */
#include "sales/offers/RepOffers.h"

#include "platform/db/Sql.h"
#include "sales/offers/OfferRules.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/data/GuidParam.h"

#include <QSqlQuery>
#include <QSqlRecord>

// The layouts live in the sales library, a static one: their resource is
// brought in by hand.
static void initOfferTemplates()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this function stands outside
    // hlm. Without the call the linker may drop the resource, and the template paths would not be
    // found.
    Q_INIT_RESOURCE(offer_templates);
}

namespace hlm {

namespace {

report::TReportTemplate offersTemplate(const QString& name)
{
    // The static makes the resource load once, at the first template asked for and before any path
    // is read. The comma expression runs the call and then yields true as the value to store.
    static const bool loaded = (initOfferTemplates(), true);
    Q_UNUSED(loaded);
    // The name is the file name without its ending: ThisOffer becomes
    // :/sales/templates/ThisOffer.json.
    return ReportTemplateResource(QStringLiteral(":/sales/templates/%1.json").arg(name));
}

// The entry's status text and time, as every offer report prints them.
void addEntryTexts(TQuery& q)
{
    q.SetFieldType(QStringLiteral("Price"), ftMoney);
    q.SetFieldType(QStringLiteral("FinanceAmount"), ftMoney);
    q.SetFieldType(QStringLiteral("OffDate"), ftDate);
    q.SetFieldType(QStringLiteral("OffTime"), ftTime);
    q.SetFieldType(QStringLiteral("AnticipatedExchDate"), ftDate);
    q.SetFieldType(QStringLiteral("AnticipatedCompDate"), ftDate);
    q.SetFieldType(QStringLiteral("LetterSent"), ftBoolean);
    q.SetFieldType(QStringLiteral("FinanceConfirmed"), ftBoolean);
    // The calculated fields are filled by entryTexts, so names must agree between the two.
    // DateTimeText needs 16 characters, ten for the date, a space and five for the time, and fits
    // its 20.
    q.AddCalcField(QStringLiteral("StatusText"), ftString, 40);
    q.AddCalcField(QStringLiteral("TimeText"), ftString, 10);
    q.AddCalcField(QStringLiteral("DateTimeText"), ftString, 20);
}

// Runs as the calculation handler for a row. An offer without entries gives a null status, date
// and time, and its three texts come out empty.
void entryTexts(TDataSet& ds)
{
    const TField& status = ds.FieldByName(QStringLiteral("Status"));
    ds.FieldByName(QStringLiteral("StatusText"))
        .SetAsString(status.IsNull() ? QString() : OfferStatusReportText(status.AsInteger()));
    const QTime t = ds.FieldByName(QStringLiteral("OffTime")).AsTime();
    const QDate d = ds.FieldByName(QStringLiteral("OffDate")).AsDate();
    const QString time = t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QString();
    ds.FieldByName(QStringLiteral("TimeText")).SetAsString(time);
    // The date decides: without one the text is empty even if there is a time, which TimeText
    // still shows. With a date but no time, the date is followed by just the space.
    ds.FieldByName(QStringLiteral("DateTimeText"))
        .SetAsString(d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') + time : QString());
}

} // namespace

// Finds the client record behind each of the five parties in one query, then reads that client's
// telephone entries. NULLIF turns an empty solicitor GUID into null, so COALESCE goes on to the
// client's own solicitor. The LIMIT 1 on Vendors keeps the result to one row when a property has
// several.
QString OfferContactLines(QSqlDatabase& db, const QString& offerGUID)
{
    // The parties of the offer: the property's vendor client and solicitor, the
    // applicant's client, solicitor and estate agent.
    const QSqlRecord r = sql::firstRow(
        db,
        QStringLiteral(
            "SELECT VC.\"GUID\", VS.ClientGUID, PC.\"GUID\", PS.ClientGUID, EA.ClientGUID FROM Offers O "
            "LEFT JOIN Vendors V ON V.\"GUID\" = (SELECT V2.\"GUID\" FROM Vendors V2 WHERE V2.HouseGUID = O.HouseGUID "
            "LIMIT 1) "
            "LEFT JOIN Clients VC ON VC.\"GUID\" = V.ClientGUID "
            "LEFT JOIN Solicitors VS ON VS.\"GUID\" = COALESCE(NULLIF(V.SolicitorGUID, ''), VC.SolicitorGUID) "
            "LEFT JOIN Prospects P ON P.\"GUID\" = O.ProspGUID "
            "LEFT JOIN Clients PC ON PC.\"GUID\" = P.ClientGUID "
            "LEFT JOIN Solicitors PS ON PS.\"GUID\" = COALESCE(NULLIF(P.SolicitorGUID, ''), PC.SolicitorGUID) "
            "LEFT JOIN EstateAgents EA ON EA.\"GUID\" = PC.EstateAgentGUID "
            "WHERE O.\"GUID\" = ?"),
        {GuidParam(offerGUID)});
    if (r.isEmpty())
        return {};
    // The order is that of the five columns selected above: r.value(i) is the client of
    // whom.at(i). A change to one needs the same change to the other.
    const QStringList whom{QStringLiteral("Vendor"), QStringLiteral("Vendors Solicitor"), QStringLiteral("Purchaser"),
                           QStringLiteral("Purchasers Solicitor"), QStringLiteral("Purchasers Estate Agent")};
    QStringList lines;
    for (int i = 0; i < whom.size(); ++i) {
        const QString client = r.value(i).toString();
        // A party the offer does not have comes back null from the left joins and gives no lines.
        if (client.isEmpty())
            continue;
        // A client with two parts in the offer, such as one solicitor acting for both sides, is
        // listed under each of them.
        QSqlQuery q = sql::exec(db,
                                QStringLiteral("SELECT DeviceType, \"Address\", Detail FROM Telephones "
                                               "WHERE ClientGUID = ? ORDER BY DeviceType, \"Address\""),
                                {GuidParam(client)});
        while (q.next()) {
            QStringList parts{whom.at(i), ContactKindName(q.value(0).toInt()), q.value(1).toString().trimmed()};
            // The detail is added only when it holds text, so a line without one does not end in
            // the two joining spaces.
            if (!q.value(2).toString().trimmed().isEmpty())
                parts << q.value(2).toString().trimmed();
            lines << parts.join(QStringLiteral("  "));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// The layout given to the base is only a first one: both Open methods set their own before they
// read data.
TRepOffersForm::TRepOffersForm(QWidget* owner, const QString& prospGUID, const QString& houseGUID)
    : TRecordReportForm(owner, offersTemplate(QStringLiteral("OffersByApp"))), ProspGUID(prospGUID),
      HouseGUID(houseGUID)
{
}

void TRepOffersForm::OpenFullReport()
{
    // HouseGUID wins when both GUIDs are set. The layout is named after its grouping, so a
    // property's offers use OffersByApp and an applicant's use OffersByHouse.
    const bool forHouse = !HouseGUID.isEmpty();
    ppReport.SetTemplate(offersTemplate(forHouse ? QStringLiteral("OffersByApp") : QStringLiteral("OffersByHouse")));
    // The colour goes into the template now held by the report, so this has to follow SetTemplate.
    ApplyReportColour(ppReport.Template(), RecordReportColour());
    QSqlDatabase& db = m_session.db();
    if (forHouse) {
        if (auto* c = ppReport.Template().component(QStringLiteral("lblAddress")))
            c->text = sql::scalar(db, QStringLiteral("SELECT AddressString FROM Houses WHERE \"GUID\" = ?"),
                                  {GuidParam(HouseGUID)})
                          .toString();
    } else if (auto* c = ppReport.Template().component(QStringLiteral("ApplicantName"))) {
        // The name is stored with the offers themselves, so one offer of the applicant is enough
        // to supply the heading.
        c->text = sql::scalar(db, QStringLiteral("SELECT ProspName FROM Offers WHERE ProspGUID = ? LIMIT 1"),
                              {GuidParam(ProspGUID)})
                      .toString();
    }
    // Offers without entries are left out: the entries are what the report lists.
    qRep = std::make_unique<TQuery>(
        db, QStringLiteral("SELECT O.HouseGUID, O.ProspGUID, O.ProspName AS OfferProspName, O.FinanceCo, "
                           "O.FinanceContact, O.FinanceAmount, O.FinanceConfirmed, O.AnticipatedExchDate, "
                           "O.AnticipatedCompDate, OD.Price, OD.OffDate, OD.OffTime, OD.Detail, OD.Init, "
                           "OD.LetterSent, OD.Status, H.AddressString FROM Offers O "
                           "JOIN OffersDet OD ON OD.HouseGUID = O.HouseGUID AND OD.ProspGUID = O.ProspGUID "
                           "LEFT JOIN Houses H ON H.\"GUID\" = O.HouseGUID WHERE O.%1 = :GUID "
                           "ORDER BY O.HouseGUID, O.ProspGUID, OD.OffDate, OD.OffTime")
                .arg(forHouse ? QStringLiteral("HouseGUID") : QStringLiteral("ProspGUID")));
    // The value must match the column put into the SQL text by the same test. The query sorts by
    // property and applicant first, which keeps the rows of a group together, and by date and time
    // within it.
    qRep->SetParam(QStringLiteral("GUID"), GuidParam(forHouse ? HouseGUID : ProspGUID));
    addEntryTexts(*qRep);
    qRep->OnCalcFields = entryTexts;
    OpenQuery();
}

void TRepOffersForm::GenerateFullReport()
{
    OpenFullReport();
    ppReport.DeviceType = report::TDeviceType::Screen;
    PrintAndClose();
}

void TRepOffersForm::OpenOfferReport(const QString& offerGUID)
{
    ppReport.SetTemplate(offersTemplate(QStringLiteral("ThisOffer")));
    ApplyReportColour(ppReport.Template(), RecordReportColour());
    QSqlDatabase& db = m_session.db();
    // Read before the query opens, because the handler below copies this text into the rows.
    ContactDetails = OfferContactLines(db, offerGUID);
    // The offer with every entry (one row without entries), the property, the
    // vendor and the applicant with their solicitors (their own, else their client's).
    qRep = std::make_unique<TQuery>(
        db,
        QStringLiteral(
            "SELECT O.\"GUID\" AS OfferGUID, O.FinanceCo, O.FinanceContact, O.FinanceAmount, O.FinanceConfirmed, "
            "O.AnticipatedExchDate, O.AnticipatedCompDate, O.IncompleteChain, OD.Price, OD.OffDate, OD.OffTime, "
            "OD.Detail, OD.Init, OD.LetterSent, OD.Status, H.HouseAddress, H.AskPrice, P.OwnStatusInt, "
            "%1, %2, %3, %4 FROM Offers O "
            "LEFT JOIN OffersDet OD ON OD.HouseGUID = O.HouseGUID AND OD.ProspGUID = O.ProspGUID "
            "LEFT JOIN Houses H ON H.\"GUID\" = O.HouseGUID "
            "LEFT JOIN Vendors V ON V.\"GUID\" = (SELECT V2.\"GUID\" FROM Vendors V2 WHERE V2.HouseGUID = O.HouseGUID "
            "LIMIT 1) "
            "LEFT JOIN Clients VC ON VC.\"GUID\" = V.ClientGUID "
            "LEFT JOIN Solicitors VS ON VS.\"GUID\" = COALESCE(NULLIF(V.SolicitorGUID, ''), VC.SolicitorGUID) "
            "LEFT JOIN Clients VSC ON VSC.\"GUID\" = VS.ClientGUID "
            "LEFT JOIN Prospects P ON P.\"GUID\" = O.ProspGUID "
            "LEFT JOIN Clients PC ON PC.\"GUID\" = P.ClientGUID "
            "LEFT JOIN Solicitors PS ON PS.\"GUID\" = COALESCE(NULLIF(P.SolicitorGUID, ''), PC.SolicitorGUID) "
            "LEFT JOIN Clients PSC ON PSC.\"GUID\" = PS.ClientGUID "
            "WHERE O.\"GUID\" = :OfferGUID ORDER BY OD.OffDate, OD.OffTime")
            .arg(ClientReportColumns(QStringLiteral("VC"), QStringLiteral("Vend")),
                 ClientReportColumns(QStringLiteral("VSC"), QStringLiteral("VendSol")),
                 ClientReportColumns(QStringLiteral("PC"), QStringLiteral("Prosp")),
                 ClientReportColumns(QStringLiteral("PSC"), QStringLiteral("PurchSol"))));
    qRep->SetParam(QStringLiteral("OfferGUID"), GuidParam(offerGUID));
    addEntryTexts(*qRep);
    qRep->SetFieldType(QStringLiteral("AskPrice"), ftMoney);
    qRep->SetFieldType(QStringLiteral("IncompleteChain"), ftBoolean);
    // The names must be the ones the handler below sets.
    for (const char* name : {"VendFullName", "VendSolFullName", "ProspFullName", "PurchSolFullName", "OwnStatusText",
                             "HouseAddressLine", "ContactDetails"})
        qRep->AddCalcField(QLatin1String(name), ftString, 4000);
    // The query takes one handler, so this one calls entryTexts itself before adding the fields of
    // this report. The prefixes, such as Vend, are those given to ClientReportColumns in the
    // query.
    qRep->OnCalcFields = [this](TDataSet& ds) {
        entryTexts(ds);
        const auto set = [&](const char* n, const QString& v) { ds.FieldByName(QLatin1String(n)).SetAsString(v); };
        set("VendFullName", ClientReportName(ds, QStringLiteral("Vend")));
        set("VendSolFullName", ClientReportName(ds, QStringLiteral("VendSol")));
        set("ProspFullName", ClientReportName(ds, QStringLiteral("Prosp")));
        set("PurchSolFullName", ClientReportName(ds, QStringLiteral("PurchSol")));
        // The text stays empty when the applicant has no status or the data module does not exist.
        const TField& own = ds.FieldByName(QStringLiteral("OwnStatusInt"));
        set("OwnStatusText", HWDataModule && !own.IsNull()
                                 ? HWDataModule->Classifications.SubClassName(-1, own.AsInteger()).toString()
                                 : QString());
        QString address = ds.FieldByName(QStringLiteral("HouseAddress")).AsString();
        // The pair is replaced before the single line feed. "A\r\nB" becomes "A, B"; in the other
        // order the carriage return would stay behind.
        address.replace(QLatin1String("\r\n"), QLatin1String(", ")).replace(QLatin1Char('\n'), QLatin1String(", "));
        set("HouseAddressLine", address);
        set("ContactDetails", ContactDetails);
    };
    OpenQuery();
}

// Works from offerGUID alone; the window's ProspGUID and HouseGUID are not used for this report.
void TRepOffersForm::GenerateOfferReport(const QString& offerGUID)
{
    OpenOfferReport(offerGUID);
    ppReport.DeviceType = report::TDeviceType::Screen;
    PrintAndClose();
}

} // namespace hlm
