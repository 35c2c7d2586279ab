/*
 * Prints two reports on one property, the valuation form and the floor-plan sheet. GenerateReport
 * calls OpenReport, which builds the query in qRep, binds the house GUID and opens it, and then
 * PrintAndClose. The valuation form also declares calculated text fields, filled in record by
 * record, and hooks handlers to named bands and to the title. Those handlers read SalesBit,
 * RentBit and TitleLabel when the report prints, so a caller sets them before GenerateReport.
 */
#include "RepHouseValuationFrm.h"

#include "RepVendorFrm.h"
#include "repPriceChangeFrm.h"

#include <QTextDocument>

namespace hlm {

namespace {

// The address text on lines of their own, whatever line ends it was typed with.
QString addressLines(const QString& text)
{
    // replace edits in place, so it works on a copy of the const text: "a\r\nb" comes back as
    // "a\nb".
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

QString RentPeriodText(int saleTypeInt)
{
    switch (saleTypeInt) {
    case 2: return QStringLiteral("per Week");
    case 3: return QStringLiteral("per Month");
    case 4: return QStringLiteral("per Quarter");
    case 5: return QStringLiteral("per Annum");
    default: return {};
    }
}

TrepHouseValuationForm::TrepHouseValuationForm(QWidget* owner)
    : TRecordReportForm(owner, PropertyReportTemplate(QStringLiteral("HouseValuation")))
{
    ppReport.AfterPrint = [this](report::TReport&) { PrintedOK = true; };
}

void TrepHouseValuationForm::OpenReport(const QString& HouseGUID)
{
    // The LEFT JOINs keep the property's row when it has no vendor, client or valuer. LIMIT 1
    // holds the form to one row when several vendors are joined to the property.
    qRep = std::make_unique<TQuery>(
        m_session.db(),
        QStringLiteral("SELECT H.HouseRef, H.HouseAddress, H.SaleTypeInt, H.AskPrice, H.ValuationDate, H.ValuationTime, "
                       "H.ValuationAmount, H.MinEstimate, H.MaxEstimate, H.ValuationStatus, H.ValuationDescription, "
                       "H.ValuationComments, H.ValuerDirections, C.Salutation, C.FirstNames, C.Initials, C.Surname, "
                       "C.\"Address\" AS VendorAddressRaw, U.FullName AS ValuerFullName, U.UserName AS ValuerUserName "
                       "FROM Houses H "
                       "LEFT JOIN Vendors V ON V.HouseGUID = H.\"GUID\" "
                       "LEFT JOIN Clients C ON C.\"GUID\" = V.ClientGUID "
                       "LEFT JOIN Users U ON U.\"GUID\" = H.ValuersResourceID "
                       "WHERE H.\"GUID\" = ? LIMIT 1"));
    qRep->SetParams({HouseGUID});
    for (const char* money : {"AskPrice", "ValuationAmount", "MinEstimate", "MaxEstimate"})
        qRep->SetFieldType(QString::fromLatin1(money), ftMoney);
    qRep->SetFieldType(QStringLiteral("ValuationDate"), ftDate);
    for (const char* name : {"AddressText", "VendorName", "VendorAddress", "ValuerName", "ValuationTimeText", "RentPeriod",
                             "DirectionsText"})
        qRep->AddCalcField(QString::fromLatin1(name), ftString, 10000);
    // Runs for a record once its columns are read. The names set here must match those passed to
    // AddCalcField above.
    qRep->OnCalcFields = [](TDataSet& ds) {
        auto s = [&](const char* n) { return ds.FieldByName(QString::fromLatin1(n)).AsString(); };
        auto set = [&](const char* n, const QString& v) { ds.FieldByName(QString::fromLatin1(n)).SetAsString(v); };
        set("AddressText", addressLines(s("HouseAddress")));
        set("VendorName", VendorFullName(s("Salutation"), s("FirstNames"), s("Initials"), s("Surname")));
        set("VendorAddress", addressLines(s("VendorAddressRaw")));
        set("ValuerName", s("ValuerFullName").isEmpty() ? s("ValuerUserName") : s("ValuerFullName"));
        // A missing time is tested for, so that it prints as blank and not as some time of day.
        const TField& time = ds.FieldByName(QStringLiteral("ValuationTime"));
        set("ValuationTimeText", time.IsNull() ? QString() : time.AsTime().toString(QStringLiteral("hh:mm")));
        set("RentPeriod", RentPeriodText(ds.FieldByName(QStringLiteral("SaleTypeInt")).AsInteger()));
        // The directions are kept formatted; the form prints their text.
        QTextDocument doc;
        const QString html = QString::fromUtf8(ds.FieldByName(QStringLiteral("ValuerDirections")).AsBytes());
        // Plain text must not go through setHtml, which would run its lines together and could
        // swallow text after a "<".
        if (Qt::mightBeRichText(html))
            doc.setHtml(html);
        else
            doc.setPlainText(html);
        set("DirectionsText", doc.toPlainText());
    };
    OpenQuery();
    // The handler captures this and not the flag's value, so a change made after OpenReport still
    // counts.
    ppReport.BeforePrintBand[QStringLiteral("SalesBit")] = [this](report::TBandPrintEvent& e) { e.visible = SalesBit; };
    ppReport.BeforePrintBand[QStringLiteral("RentBit")] = [this](report::TBandPrintEvent& e) { e.visible = RentBit; };
    ppReport.BeforePrintComponent[QStringLiteral("lblTitle")] = [this](report::TComponentPrintEvent& e) {
        e.text = TitleLabel;
    };
    ppReport.EmailSettings.UserName = HouseGUID;
}

void TrepHouseValuationForm::GenerateReport(const QString& HouseGUID)
{
    // Cleared first, so that a form used twice does not report the earlier printing; AfterPrint
    // sets it again.
    PrintedOK = false;
    OpenReport(HouseGUID);
    PrintAndClose();
}

TRepFloorPlanForm::TRepFloorPlanForm(QWidget* owner)
    : TRecordReportForm(owner, PropertyReportTemplate(QStringLiteral("FloorPlan")))
{
}

void TRepFloorPlanForm::OpenReport(const QString& HouseGUID)
{
    qRep = std::make_unique<TQuery>(
        m_session.db(), QStringLiteral("SELECT HouseRef, AddressStringLower FROM Houses WHERE \"GUID\" = ?"));
    qRep->SetParams({HouseGUID});
    OpenQuery();
}

void TRepFloorPlanForm::GenerateReport(const QString& HouseGUID)
{
    OpenReport(HouseGUID);
    PrintAndClose();
}

} // namespace hlm
