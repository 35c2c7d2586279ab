#include "property/reports/repPriceChangeFrm.h"

#include "shell/data/DataModule.h"

#include <QFile>

namespace hlm {

report::TReportTemplate PropertyReportTemplate(const QString& name)
{
    QFile file(QStringLiteral(":/property/templates/%1.json").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Report layout missing: " + name.toStdString());
    return report::TReportTemplate::fromJsonText(file.readAll());
}

QColor PropertyReportColour()
{
    return ColorFromTColor(HWDataModule ? HWDataModule->AdminSettings.DefSalesMemoColour : 255);
}

void ApplyReportColour(report::TReportTemplate& layout, const QColor& colour)
{
    for (const QString& name : {QStringLiteral("lblTitle"), QStringLiteral("TitleRule"), QStringLiteral("FooterBox")})
        if (auto* c = layout.component(name)) {
            c->colour = colour;
            if (c->kind == report::ComponentKind::RoundRect)
                c->fill = colour;
        }
}

TPropertyReportForm::TPropertyReportForm(QWidget* owner, const QString& layout)
    : ppReport(PropertyReportTemplate(layout)), m_owner(owner)
{
    ApplyReportColour(ppReport.Template(), PropertyReportColour());
}

void TPropertyReportForm::OpenQuery()
{
    qRep->Open();
    ppReport.SetDataSet(qRep.get());
}

void TPropertyReportForm::CloseReport()
{
    ppReport.SetDataSet(nullptr);
    qRep.reset();
}

void TPropertyReportForm::PrintAndClose()
{
    ppReport.Print(m_owner);
    CloseReport();
}

TRepPriceChangeForm::TRepPriceChangeForm(QWidget* owner, const QString& HGUID)
    : TPropertyReportForm(owner, QStringLiteral("PriceHistory")), m_houseGUID(HGUID)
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
    qRep->SetFieldType(QStringLiteral("ActionDate"), ftDate);
    qRep->SetFieldType(QStringLiteral("ActionPrice"), ftMoney);
    qRep->SetFieldType(QStringLiteral("ChangeType"), ftString);
    OpenQuery();
}

void TRepPriceChangeForm::GenerateReport()
{
    OpenReport();
    ppReport.DeviceType = report::TDeviceType::Screen;
    PrintAndClose();
}

} // namespace hlm
