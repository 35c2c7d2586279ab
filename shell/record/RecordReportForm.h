#pragma once

#include "platform/report/Report.h"
#include "platform/db/SqlDataset.h"
#include "platform/db/TDBWithSession.h"

#include <QColor>
#include <memory>

class QWidget;

namespace hlm {

// The administrator's report colour (title, its rule, the footer box); red
// when no data module is loaded.
QColor RecordReportColour();
// A fixed report's layout kept with the program as a resource
// (":/property/templates/PriceHistory.json"); throws when it is missing.
report::TReportTemplate ReportTemplateResource(const QString& path);
// Paints the title, the title rule and the footer box of a fixed report in colour.
void ApplyReportColour(report::TReportTemplate& layout, const QColor& colour);

// What every fixed report of a record has: its layout in the administrator's
// colour, the query the report is filled from (read through a connection of its
// own) and the window it is printed for.
class TRecordReportForm {
public:
    TRecordReportForm(const TRecordReportForm&) = delete;
    TRecordReportForm& operator=(const TRecordReportForm&) = delete;

    // Hands the query to the report (after it was made and set up in qRep).
    void OpenQuery();
    void CloseReport();

    report::TReport ppReport;
    std::unique_ptr<TQuery> qRep;

protected:
    TRecordReportForm(QWidget* owner, report::TReportTemplate layout);
    ~TRecordReportForm() = default;
    // The report to its device (the screen preview unless set otherwise), then closed.
    void PrintAndClose();

    TDBWithSession m_session;
    QWidget* m_owner;
};

} // namespace hlm
