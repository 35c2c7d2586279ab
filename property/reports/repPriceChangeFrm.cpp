/*
 * Builds a property's price history from its PropStat2 rows and prints it. GenerateReport opens
 * the query, picks the device and prints, in that order.
 */
#include "property/reports/repPriceChangeFrm.h"

#include "shell/data/DataModule.h"

namespace hlm {

report::TReportTemplate PropertyReportTemplate(const QString& name)
{
    // "PriceHistory" gives ":/property/templates/PriceHistory.json".
    return ReportTemplateResource(QStringLiteral(":/property/templates/%1.json").arg(name));
}

TRepPriceChangeForm::TRepPriceChangeForm(QWidget* owner, const QString& HGUID)
    : TRecordReportForm(owner, PropertyReportTemplate(QStringLiteral("PriceHistory"))), m_houseGUID(HGUID)
{
}

void TRepPriceChangeForm::OpenReport()
{
    // Activity types 2 (valuation) and 9 (price change).
    qRep = std::make_unique<TQuery>(
        m_session.db(),
        QStringLiteral("SELECT H.AddressStringLower, P.Branch, P.ActionDate, P.ActionPrice, P.Initials, "
                       "CASE WHEN P.ActionType = 2 THEN 'Valuation' ELSE 'Change' END AS ChangeType "
                       "FROM PropStat2 P JOIN Houses H ON H.\"GUID\" = P.HouseGUID "
                       "WHERE P.HouseGUID = :HouseGUID AND P.ActionType IN (2, 9) ORDER BY P.ActionDate"));
    qRep->SetParam(QStringLiteral("HouseGUID"), m_houseGUID);
    // Field types are set before OpenQuery hands the query to the report; ChangeType is computed
    // by the CASE, not read from a column.
    qRep->SetFieldType(QStringLiteral("ActionDate"), ftDate);
    qRep->SetFieldType(QStringLiteral("ActionPrice"), ftMoney);
    qRep->SetFieldType(QStringLiteral("ChangeType"), ftString);
    OpenQuery();
}

void TRepPriceChangeForm::GenerateReport()
{
    OpenReport();
    // Set on each run, so a device chosen earlier on ppReport does not carry over.
    ppReport.DeviceType = report::TDeviceType::Screen;
    PrintAndClose();
}

} // namespace hlm
