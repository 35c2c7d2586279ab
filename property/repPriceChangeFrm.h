#pragma once

#include "Report.h"
#include "SqlDataset.h"
#include "TDBWithSession.h"

#include <QColor>
#include <QString>
#include <memory>

class QWidget;

namespace hlm {

// A fixed report's layout, kept with the program (":/property/<name>.json").
report::TReportTemplate PropertyReportTemplate(const QString& name);
// The administrator's report colour (title, its rule, the footer box); red
// when no data module is loaded.
QColor PropertyReportColour();
// Paints the title, the title rule and the footer box of a fixed report in colour.
void ApplyReportColour(report::TReportTemplate& layout, const QColor& colour);

// The "PRICE HISTORY REPORT" of a property: its valuations and price changes
// by date, printed to the screen preview. Reads through a connection of its own.
class TRepPriceChangeForm {
public:
    TRepPriceChangeForm(QWidget* owner, const QString& HGUID);

    // Prints the report to the screen preview, then closes the query.
    void GenerateReport();
    // Opens the query and readies the report (GenerateReport does this first).
    void OpenReport();
    void CloseReport();

    report::TReport ppReport;
    std::unique_ptr<TQuery> qRep;

private:
    TDBWithSession m_session;
    QWidget* m_owner;
    QString m_houseGUID;
};

} // namespace hlm
