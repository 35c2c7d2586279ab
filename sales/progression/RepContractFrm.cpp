/*
 * Produces the memorandum of sale as a report with one row per vendor client and sends it to the
 * preview, a printer or a PDF. A form is built on the resource template, the vendor's address is
 * switched on or off, and GenerateReport then opens the query and prints, so report settings have
 * to be made before that call. One SQL statement supplies the rows, a second the additional
 * purchasers, and a calculation handler turns columns into names, tenure and dates. After a
 * printer run the form writes the same report again to a temporary PDF for the letter history,
 * with its own handler taken off meanwhile.
 */
#include "sales/progression/RepContractFrm.h"

#include "letters/api/LetterWindows.h"
#include "platform/db/Sql.h"
#include "platform/report/ReportOutput.h"
#include "platform/system/TempFiles.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/data/GuidParam.h"
#include "shell/data/HLMTypes.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

// Stands outside the namespaces because Q_INIT_RESOURCE declares a function that has to be found
// at global scope; used inside hlm it would not link.
static void initProgressionTemplates()
{
    Q_INIT_RESOURCE(progression_templates);
}

namespace hlm {

namespace {

report::TReportTemplate contractTemplate()
{
    // The function-local static runs the registration once, on the first call, and the comma
    // expression gives it a value to hold. It has to come before the template is read from its
    // resource path.
    static const bool loaded = (initProgressionTemplates(), true);
    Q_UNUSED(loaded);
    return ReportTemplateResource(QStringLiteral(":/sales/templates/Contract.json"));
}

QString tempFolder()
{
    // Both a missing data module and an empty session folder lead to the system's temporary
    // folder, so a memorandum can be written without a session.
    if (HWDataModule && !HWDataModule->Session.MyTempFolder.isEmpty())
        return HWDataModule->Session.MyTempFolder;
    return QDir::tempPath();
}

// The first contact entry of a kind of a client: telephone 1, fax 3, DX 6, e-mail 4.
QString contactColumn(const QString& alias, int deviceType, const QString& as)
{
    // A subquery used as a column may yield only one row, hence LIMIT 1, and the order by GUID
    // keeps the choice the same when a client has several entries. A client with no such entry
    // gives null. Alias VSC with type 3 reads the fax of the vendor's solicitor.
    return QStringLiteral("(SELECT T.\"Address\" FROM Telephones T WHERE T.ClientGUID = %1.\"GUID\" "
                          "AND T.DeviceType = %2 ORDER BY T.\"GUID\" LIMIT 1) AS %3")
        .arg(alias)
        .arg(deviceType)
        .arg(as);
}

// The solicitor's client: the override of the sale's own row (the vendor's
// Vendors row, the purchaser's Prospects row) when it names one, else the one
// of the party's client.
QString solicitorJoin(const QString& own, const QString& client, const QString& alias)
{
    // The alias serves twice: for VSC, the Solicitors row is VSCS and the Clients row it leads to
    // is VSC. A null and an empty override both fall through to the party's own solicitor. The
    // left joins keep the row of a party that has no solicitor.
    return QStringLiteral("LEFT JOIN Solicitors %3S ON %3S.\"GUID\" = CASE WHEN %1 IS NOT NULL AND %1 <> '' "
                          "THEN %1 ELSE %2 END "
                          "LEFT JOIN Clients %3 ON %3.\"GUID\" = %3S.ClientGUID ")
        .arg(own, client, alias);
}

} // namespace

QString VendorMemorandumLetter(QSqlDatabase& db)
{
    // Upper-casing the description makes the match independent of how the database's LIKE treats
    // case. Sorting by description and then GUID picks the same letter each time when several
    // match.
    return sql::scalar(db,
                       QStringLiteral("SELECT \"GUID\" FROM StandardLetters WHERE CustomerType = ? "
                                      "AND UPPER(\"Desc\") LIKE ? ORDER BY \"Desc\", \"GUID\" LIMIT 1"),
                       {QStringLiteral("V"), QStringLiteral("%MEMORANDUM%")})
        .toString();
}

TMailRequest SalesMemoMail(QWidget* owner, const QString& houseGUID, const QString& houseAddress,
                           const QString& prospGUID, const QString& vendorClientGUID,
                           const QString& solicitorsEmail, const QString& pdf)
{
    // Only fills in the request; opening it is left to the caller. The PDF is attached by its
    // path, so the file has to stay until the request has been dealt with.
    TMailRequest r;
    r.owner = owner;
    r.mailTo = solicitorsEmail;
    r.subject = QStringLiteral("Sales Memo");
    r.text = QStringLiteral("Memorandum of Sale attached in respect of:\n\n") + houseAddress + QStringLiteral("\n\n");
    r.attachments = {pdf};
    r.houseGUID = houseGUID;
    r.prospGUID = prospGUID;
    r.clientGUID = vendorClientGUID;
    return r;
}

QString MemoPartyName(const QString& salutation, const QString& firstNames, const QString& surname)
{
    // Blank parts are dropped before joining, so no doubled or leading space appears: "Mr", " "
    // and "Smith" give "Mr Smith", and three blank parts give an empty string.
    QStringList kept;
    for (const QString& p : {salutation, firstNames, surname})
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    return kept.join(QLatin1Char(' '));
}

QString MemoPurchaserNames(const QStringList& additional, const QString& main)
{
    // Blank entries are removed first, so they neither leave a stray comma nor bring in the "and".
    // Others A and B with main C give "A, B and C"; main C with no others gives "C".
    QStringList others;
    for (const QString& a : additional)
        if (!a.trimmed().isEmpty())
            others << a.trimmed();
    QString text = others.join(QStringLiteral(", "));
    if (!others.isEmpty())
        text += QStringLiteral(" and ");
    return (text + main.trimmed()).trimmed();
}

QDate MemoProvisionalDate(const QDate& d)
{
    // The comparison is strict: 1 January 1900 itself counts as no date, and so does the zero
    // date, 30 December 1899.
    return d.isValid() && d > QDate(1900, 1, 1) ? d : QDate();
}

// The after-print handler captures this form, so the report must not print through it once the
// form is gone. SalesMemoPdf takes the handler off before it generates.
TReportContractForm::TReportContractForm(QWidget* owner, const QString& houseGUID)
    : TRecordReportForm(owner, contractTemplate()), HouseGUID(houseGUID)
{
    const QColor colour = RecordReportColour();
    // The title takes it with every fixed report; the section captions here.
    for (const char* name : {"lblSectionAddress", "lblSectionPrice", "lblSectionTenure", "lblSectionVendor",
                             "lblSectionPurchaser", "lblSectionStatus"})
        if (auto* c = ppReport.Template().component(QLatin1String(name)))
            c->colour = colour;
    ppReport.AfterPrint = [this](report::TReport& r) { ReportAfterPrint(r); };
}

void TReportContractForm::ShowVendorAddress(bool show)
{
    // Takes effect only when set before the report is generated. A template without this component
    // is left as it is.
    if (auto* c = ppReport.Template().component(QStringLiteral("ppDBMemo3")))
        c->visible = show;
}

// The inner union gives a Vendors row order 0 and an AddVendors row order 1, so a main vendor and
// two additional ones come out as 0, 1, 1. Additional vendors take the solicitor override of the
// house's first Vendors row. House and vendor client are inner joins, so a vendor without a client
// record yields no row; purchaser, solicitors and branch are left joins and may be null. The
// placeholders %1 to %13 follow the order of the arguments to arg, so a new one means renumbering.
void TReportContractForm::OpenReport()
{
    // A stored copy or an e-mailed PDF of the preview belongs to the house.
    ppReport.EmailSettings.UserName = HouseGUID;
    // One row per vendor client: the main vendor's, then each additional
    // vendor's in the order they were added.
    qRep = std::make_unique<TQuery>(
        m_session.db(),
        QStringLiteral(
            "SELECT VC.VendorOrder, H.HouseAddress, H.ProspGUID, H.SalePrice, H.SpecialConditions, "
            "H.FixturesAndFittings, H.LocalAuthority, H.FullStructSurveyReqd, H.Vacant, H.DependentPurchase, "
            "H.SaleNotes, H.EstCompletionDate AS StoredEstCompletionDate, "
            "H.EstExchangeDate AS StoredEstExchangeDate, H.LeaseInt, "
            "%1, %2, %3, %4, %5, %6, "
            "P.DependentSale, P.MortgageRequired, PC.\"Address\" AS PurchasersAddress, "
            "PC.Salutation AS PurSalutation, PC.FirstNames AS PurFirstNames, PC.Surname AS PurSurname, "
            "%7, %8, %9, %10, %11, "
            "B.BranchName, B.BranchAddress, B.BranchTel, B.BranchDX, B.BranchFax, B.BranchEmail, "
            "(SELECT A.FrontImage FROM Admin A ORDER BY A.\"GUID\" LIMIT 1) AS FrontImage "
            "FROM (SELECT V.ClientGUID, V.SolicitorGUID AS OwnSolicitorGUID, 0 AS VendorOrder, "
            "CAST(NULL AS TIMESTAMP) AS AddedAt, V.\"GUID\" AS RowGUID "
            "FROM Vendors V WHERE V.HouseGUID = :HouseGUID "
            "UNION ALL SELECT AV.ClientGUID, "
            "(SELECT V2.SolicitorGUID FROM Vendors V2 WHERE V2.HouseGUID = :HouseGUID ORDER BY V2.\"GUID\" LIMIT 1), "
            "1, AV.AmendDateTime, AV.\"GUID\" FROM AddVendors AV WHERE AV.HouseGUID = :HouseGUID) VC "
            "JOIN Houses H ON H.\"GUID\" = :HouseGUID "
            "JOIN Clients VCL ON VCL.\"GUID\" = VC.ClientGUID "
            "%12"
            "LEFT JOIN Prospects P ON P.\"GUID\" = H.ProspGUID "
            "LEFT JOIN Clients PC ON PC.\"GUID\" = P.ClientGUID "
            "%13"
            "LEFT JOIN Branches B ON B.Mnem = :Mnem "
            "ORDER BY VC.VendorOrder, VC.AddedAt, VC.RowGUID")
            .arg(ClientReportColumns(QStringLiteral("VCL"), QStringLiteral("Vend")),
                 ClientReportColumns(QStringLiteral("VSC"), QStringLiteral("VSol")),
                 contactColumn(QStringLiteral("VSC"), 1, QStringLiteral("VendorsSolicitorTel")),
                 contactColumn(QStringLiteral("VSC"), 3, QStringLiteral("VendorsSolicitorFax")),
                 contactColumn(QStringLiteral("VSC"), 6, QStringLiteral("VendorsSolicitorDX")),
                 contactColumn(QStringLiteral("VSC"), 4, QStringLiteral("VendorsSolicitorEmail")),
                 ClientReportColumns(QStringLiteral("PSC"), QStringLiteral("PSol")),
                 contactColumn(QStringLiteral("PSC"), 1, QStringLiteral("PurchaserSolicitorTel")),
                 contactColumn(QStringLiteral("PSC"), 3, QStringLiteral("PurchaserSolicitorFax")),
                 contactColumn(QStringLiteral("PSC"), 6, QStringLiteral("PurchaserSolicitorDX")),
                 contactColumn(QStringLiteral("PSC"), 4, QStringLiteral("PurchaserSolicitorEmail")),
                 solicitorJoin(QStringLiteral("VC.OwnSolicitorGUID"), QStringLiteral("VCL.SolicitorGUID"),
                               QStringLiteral("VSC")),
                 solicitorJoin(QStringLiteral("P.SolicitorGUID"), QStringLiteral("PC.SolicitorGUID"),
                               QStringLiteral("PSC"))));
    // Set once for the four places where the query names :HouseGUID.
    qRep->SetParam(QStringLiteral("HouseGUID"), GuidParam(HouseGUID));
    // The branch is a left join, so a reference that matches no branch leaves its details null and
    // does not lose the page.
    qRep->SetParam(QStringLiteral("Mnem"), HWDataModule ? HWDataModule->Branch.ThisBranchRef : QString());
    // Each name has to match one that the calculation handler sets below, because the handler
    // finds its fields by name.
    for (const char* name : {"Tenure", "VendorsFullName", "VendorAddress", "VendorsSolicitorCompany",
                             "VendorsSolicitorAddress", "VendorsSolicitorName", "PurchaserSolicitorCompany",
                             "PurchaserSolicitorAddress", "PurchaserSolicitorName", "PurchaserNames"})
        qRep->AddCalcField(QLatin1String(name), ftString, 4000);
    // The stored dates are selected under names beginning with "Stored", which leaves the plain
    // names free for these filtered ones.
    qRep->AddCalcField(QStringLiteral("EstExchangeDate"), ftDate);
    qRep->AddCalcField(QStringLiteral("EstCompletionDate"), ftDate);
    // The purchaser's names are read once: every page shows the same purchaser.
    QStringList additional;
    QString mainName;
    {
        // Additional purchasers are found through the house's current prospect, so a house without
        // one returns no rows. The sort fixes the order of names in the purchaser line.
        QSqlQuery q = sql::exec(
            m_session.db(),
            QStringLiteral("SELECT C.Salutation, C.FirstNames, C.Surname FROM Houses H "
                           "JOIN AddProspects A ON A.ProspGUID = H.ProspGUID JOIN Clients C ON C.\"GUID\" = A.ClientGUID "
                           "WHERE H.\"GUID\" = ? ORDER BY A.AmendDateTime, A.\"GUID\""),
            {GuidParam(HouseGUID)});
        while (q.next())
            additional << MemoPartyName(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    }
    // The list is captured by value because the handler outlives this function's locals. LeaseInt
    // 1 reads as Freehold and any other value as Leasehold. PurchaserNames stays empty when the
    // house names no prospect.
    qRep->OnCalcFields = [additional](TDataSet& ds) {
        const auto get = [&](const QString& n) { return ds.FieldByName(n).AsString(); };
        const auto set = [&](const char* n, const QVariant& v) { ds.FieldByName(QLatin1String(n)).SetValue(v); };
        // Builds the column names from a prefix: "Pur" reads PurSalutation, PurFirstNames and
        // PurSurname, so the aliases in the query have to keep this pattern.
        const auto name = [&](const QString& p) {
            return MemoPartyName(get(p + QStringLiteral("Salutation")), get(p + QStringLiteral("FirstNames")),
                                 get(p + QStringLiteral("Surname")));
        };
        // A solicitor is named by salutation, initials and surname.
        const auto solicitor = [&](const QString& p) {
            return MemoPartyName(get(p + QStringLiteral("Salutation")), get(p + QStringLiteral("Initials")),
                                 get(p + QStringLiteral("Surname")));
        };
        set("Tenure", ds.FieldByName(QStringLiteral("LeaseInt")).AsInteger() == 1 ? QStringLiteral("Freehold")
                                                                                 : QStringLiteral("Leasehold"));
        set("VendorsFullName", name(QStringLiteral("Vend")));
        set("VendorAddress", get(QStringLiteral("VendAddress")));
        set("VendorsSolicitorCompany", get(QStringLiteral("VSolCompany")));
        set("VendorsSolicitorAddress", get(QStringLiteral("VSolAddress")));
        set("VendorsSolicitorName", solicitor(QStringLiteral("VSol")));
        set("PurchaserSolicitorCompany", get(QStringLiteral("PSolCompany")));
        set("PurchaserSolicitorAddress", get(QStringLiteral("PSolAddress")));
        set("PurchaserSolicitorName", solicitor(QStringLiteral("PSol")));
        set("PurchaserNames", get(QStringLiteral("ProspGUID")).isEmpty()
                                  ? QString()
                                  : MemoPurchaserNames(additional, name(QStringLiteral("Pur"))));
        // The same text names the target and the end of the source: EstExchangeDate comes from
        // StoredEstExchangeDate. A date that MemoProvisionalDate turns down is set as a null of
        // date type, not as the zero date.
        for (const char* d : {"EstExchangeDate", "EstCompletionDate"}) {
            const QDate date = MemoProvisionalDate(
                ds.FieldByName(QStringLiteral("Stored") + QLatin1String(d)).AsDateTime().date());
            set(d, date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate)));
        }
    };
    // Opened last, when the parameters, calculated fields and handler are all in place.
    OpenQuery();
}

void TReportContractForm::GenerateReport()
{
    OpenReport();
    PrintAndClose();
}

void TReportContractForm::ReportAfterPrint(report::TReport& r)
{
    // The flag turns away a second entry while a copy is being written. Screen and PDF output stop
    // here too, and without a data module there is nowhere to record the event.
    if (StoringContract || r.DeviceType != report::TDeviceType::Printer || !HWDataModule)
        return;
    StoringContract = true;
    // WritePdf runs the same report again, so the handler is held in a local and taken off the
    // report; otherwise writing the copy could set off another copy.
    const auto handler = std::move(r.AfterPrint);
    r.AfterPrint = nullptr;
    const QString file = UniqueTempFileName(tempFolder(), QStringLiteral("SalesMemo"), QStringLiteral("pdf"));
    // Shared by the normal and the failing path. It deletes the temporary PDF, so the file lasts
    // only until the letter request has returned, and makes the form ready to record the next
    // print.
    const auto restore = [&] {
        if (QFile::exists(file))
            QFile::remove(file);
        r.AfterPrint = handler;
        StoringContract = false;
    };
    try {
        // A line of the house's history of its own: the house's other events
        // (details verified, surveys, particulars) stay.
        TEventParams e;
        e.HouseGUID = HouseGUID;
        e.EventType = etProperty;
        e.Comments = QStringLiteral("Sales Memo printed");
        e.DelFirst = false;
        HWDataModule->SQLStoreEvent(e);
        // The event is stored before this point, so a PDF that cannot be written does not hold it
        // back. With no handler registered for letter requests, the PDF is written and then simply
        // removed.
        if (report::WritePdf(r, file) && Registered<TFileLetterRequest>()) {
            TFileLetterRequest letter;
            // Both identifiers are the house's, which files the copy under the property and not
            // under one of the parties.
            letter.clientGUID = HouseGUID;
            letter.custGUID = HouseGUID;
            letter.method = 1;
            letter.desc = QStringLiteral("Sales Memo");
            letter.plainText = QStringLiteral("Sales Memo");
            letter.attachments = {file};
            ModuleRegistry::instance().open(letter);
        }
    } catch (...) {
        // Puts the handler and flag back before passing the exception on; otherwise later prints
        // from this form would go unrecorded.
        restore();
        throw;
    }
    restore();
}

void PreviewSalesMemo(QWidget* owner, const QString& houseGUID, bool includeVendorAddress)
{
    TReportContractForm form(owner, houseGUID);
    form.ShowVendorAddress(includeVendorAddress);
    // The after-print handler stays on, so a print started from the preview is recorded once the
    // device is the printer, while showing the preview is not.
    form.ppReport.DeviceType = report::TDeviceType::Screen;
    form.GenerateReport();
}

QString SalesMemoPdf(QWidget* owner, const QString& houseGUID, bool includeVendorAddress)
{
    TReportContractForm form(owner, houseGUID);
    form.ShowVendorAddress(includeVendorAddress);
    const QString file = UniqueTempFileName(tempFolder(), QStringLiteral("SalesMemo"), QStringLiteral("pdf"));
    form.ppReport.DeviceType = report::TDeviceType::PDF;
    form.ppReport.OutputFileName = file;
    // Both dialogs are off so that the PDF is written without asking the user anything.
    form.ppReport.ShowPrintDialog = false;
    form.ppReport.ShowCancelDialog = false;
    // An e-mailed copy is neither recorded nor stored here.
    form.ppReport.AfterPrint = nullptr;
    form.GenerateReport();
    // Success is judged by the file being there, so a run that ends without output gives an empty
    // name.
    return QFile::exists(file) ? file : QString();
}

} // namespace hlm
