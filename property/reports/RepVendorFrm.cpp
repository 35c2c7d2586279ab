/*
 * Prints the details of a property's vendor from one query over the vendor, client, house and
 * solicitor rows. OpenReport builds the query, declares calculated fields beside its columns and
 * opens it; GenerateReport does that and then prints. As records are read, the calculated fields
 * turn stored codes and name parts into text through the small functions at the top. Those
 * functions need no form or database, and each gives a fallback text or an empty string for a code
 * it does not know.
 */
#include "property/reports/RepVendorFrm.h"

#include "shell/data/DataModule.h"
#include "property/reports/repPriceChangeFrm.h"

namespace hlm {

QString ApproxAgeText(int approxAgeInt)
{
    switch (approxAgeInt) {
    case 1: return QStringLiteral("Under 20");
    case 2: return QStringLiteral("20 to 30");
    case 3: return QStringLiteral("30 to 40");
    case 4: return QStringLiteral("40 to 50");
    case 5: return QStringLiteral("50 to 60");
    case 6: return QStringLiteral("Over 60");
    default: return QStringLiteral("Unknown");
    }
}

QString AgencyTypeText(int agencyType)
{
    switch (agencyType) {
    case 1: return QStringLiteral("Sole");
    case 2: return QStringLiteral("Sole Selling Rights");
    case 3: return QStringLiteral("Joint");
    case 4: return QStringLiteral("Multiple");
    default: return {};
    }
}

// Here 0 is a real code, "For Sale", unlike the agency types, where 0 gives an empty text.
QString SaleBoardName(int saleBoardType)
{
    switch (saleBoardType) {
    case 0: return QStringLiteral("For Sale");
    case 1: return QStringLiteral("Sale Agreed");
    case 2: return QStringLiteral("Sold");
    case 3: return QStringLiteral("For Rent");
    case 4: return QStringLiteral("Rented");
    case 5: return QStringLiteral("None");
    default: return {};
    }
}

// Picks the unit by length and rounds to the nearest whole one: 7 gives "7 Days", 14 gives "2
// Weeks", 29 gives "4 Weeks", 30 gives "1 Months", and 45 (1.5) rounds up to "2 Months". Above 360
// the text is "Unknown".
QString ReviewFreqText(int days)
{
    if (days <= 7)
        return QString::number(days) + QStringLiteral(" Days");
    if (days < 30)
        return QString::number(qRound(days / 7.0)) + QStringLiteral(" Weeks");
    if (days <= 360)
        return QString::number(qRound(days / 30.0)) + QStringLiteral(" Months");
    return QStringLiteral("Unknown");
}

namespace {
// Blank parts are dropped before joining, so a missing initial leaves no double space.
QString joinParts(const QStringList& parts)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            kept.append(p.trimmed());
    return kept.join(QLatin1Char(' '));
}
} // namespace

// The comma appears only when both sides have text: "Mr A Smith, Smith & Co", or just "Mr A
// Smith", or just "Smith & Co". With neither, the result is empty.
QString SolicitorNameAndCompany(const QString& salutation, const QString& initials, const QString& surname,
                                const QString& company)
{
    const QString name = joinParts({salutation, initials, surname});
    if (company.trimmed().isEmpty())
        return name;
    return name.isEmpty() ? company.trimmed() : name + QStringLiteral(", ") + company.trimmed();
}

TRepVendorForm::TRepVendorForm(QWidget* owner)
    : TRecordReportForm(owner, PropertyReportTemplate(QStringLiteral("VendorDetails")))
{
    // The data module is tested at each call, not once here, so the source is simply blank while
    // there is none.
    SourceName = [](int sourceInt) {
        return HWDataModule ? HWDataModule->Classifications.SubClassName(-2, sourceInt).toString() : QString();
    };
}

// The solicitor joins are outer, so a vendor without one still prints, with that text empty; the
// client and house joins are inner, so both rows must exist. NULLIF treats an empty SolicitorGUID
// like null, which lets the client's solicitor step in for either.
void TRepVendorForm::OpenReport(const QString& GUID)
{
    // The vendor's own solicitor, or else the client's.
    qRep = std::make_unique<TQuery>(
        m_session.db(),
        QStringLiteral(
            "SELECT V.*, C.ApproxAgeInt, C.SourceInt, C.Salutation, C.FirstNames, C.Initials, C.Surname, "
            "C.\"Address\", C.ReviewFreq, SC.Salutation AS SolSalutation, SC.Initials AS SolInitials, "
            "SC.Surname AS SolSurname, SC.Company AS SolCompany, H.SaleBoardType, H.RegistrationDate, H.AskPrice "
            "FROM Vendors V JOIN Clients C ON C.\"GUID\" = V.ClientGUID "
            "JOIN Houses H ON H.\"GUID\" = V.HouseGUID "
            "LEFT JOIN Solicitors S ON S.\"GUID\" = COALESCE(NULLIF(V.SolicitorGUID, ''), C.SolicitorGUID) "
            "LEFT JOIN Clients SC ON SC.\"GUID\" = S.ClientGUID "
            "WHERE V.HouseGUID = :HouseGUID"));
    qRep->SetParam(QStringLiteral("HouseGUID"), GUID);
    qRep->SetFieldType(QStringLiteral("RegistrationDate"), ftDate);
    qRep->SetFieldType(QStringLiteral("AskPrice"), ftMoney);
    qRep->SetFieldType(QStringLiteral("CommissionAmount"), ftMoney);
    // These names must match the ones set in OnCalcFields below, and they are declared before the
    // query opens.
    for (const char* name : {"FullName", "SolicitorNameAndCompany", "SaleBoardName", "Freq", "ApproxAge", "Source",
                             "AgencyTypeText"})
        qRep->AddCalcField(QString::fromLatin1(name), ftString, 200);
    // Works on the record passed in, reading query columns and writing only calculated fields. The
    // solicitor columns are read by their Sol aliases, as the vendor client has a Salutation,
    // Initials and Surname too.
    qRep->OnCalcFields = [this](TDataSet& ds) {
        auto s = [&](const char* n) { return ds.FieldByName(QString::fromLatin1(n)).AsString(); };
        auto i = [&](const char* n) { return ds.FieldByName(QString::fromLatin1(n)).AsInteger(); };
        auto set = [&](const char* n, const QString& v) { ds.FieldByName(QString::fromLatin1(n)).SetAsString(v); };
        set("FullName", VendorFullName(s("Salutation"), s("FirstNames"), s("Initials"), s("Surname")));
        set("SolicitorNameAndCompany",
            SolicitorNameAndCompany(s("SolSalutation"), s("SolInitials"), s("SolSurname"), s("SolCompany")));
        set("SaleBoardName", SaleBoardName(i("SaleBoardType")));
        set("Freq", ReviewFreqText(i("ReviewFreq")));
        set("ApproxAge", ApproxAgeText(i("ApproxAgeInt")));
        set("Source", SourceName ? SourceName(i("SourceInt")) : QString());
        set("AgencyTypeText", AgencyTypeText(i("AgencyType")));
    };
    // Comes last, once the parameter, field types and calculated fields are in place.
    OpenQuery();
}

// The query has to be open before printing starts, and PrintAndClose ends its use, so each report
// begins with a fresh OpenReport.
void TRepVendorForm::GenerateReport(const QString& GUID)
{
    OpenReport(GUID);
    // Through the print dialog: the user picks the printer, and a failure is told.
    ppReport.DeviceType = report::TDeviceType::Printer;
    PrintAndClose();
}

} // namespace hlm
