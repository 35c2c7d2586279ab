/*
 * Prepares a fixed report and runs it: the constructor colours the layout, OpenQuery binds the
 * query a caller has put in qRep, and PrintAndClose prints it and then lets the query go.
 */
#include "shell/record/RecordReportForm.h"

#include "shell/data/DataModule.h"

#include <QFile>

namespace hlm {

QColor RecordReportColour()
{
    // A TColor keeps red in its lowest byte, so the fallback 255 (0x0000FF) is pure red.
    return ColorFromTColor(HWDataModule ? HWDataModule->AdminSettings.DefSalesMemoColour : 255);
}

report::TReportTemplate ReportTemplateResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Report layout missing: " + path.toStdString());
    return report::TReportTemplate::fromJsonText(file.readAll());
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

TRecordReportForm::TRecordReportForm(QWidget* owner, report::TReportTemplate layout)
    : ppReport(std::move(layout)), m_owner(owner)
{
    ApplyReportColour(ppReport.Template(), RecordReportColour());
}

void TRecordReportForm::OpenQuery()
{
    qRep->Open();
    ppReport.SetDataSet(qRep.get());
}

void TRecordReportForm::CloseReport()
{
    // The report is detached first, as it would otherwise keep a pointer to the query destroyed
    // next.
    ppReport.SetDataSet(nullptr);
    qRep.reset();
}

void TRecordReportForm::PrintAndClose()
{
    ppReport.Print(m_owner);
    CloseReport();
}

} // namespace hlm
