#pragma once

#include "platform/report/Report.h"
#include "platform/db/SqlDataset.h"
#include "platform/db/TDBWithSession.h"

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

// What every fixed report of a property has: its layout in the administrator's
// colour, the query the report is filled from (read through a connection of its
// own) and the window it is printed for.
class TPropertyReportForm {
public:
    TPropertyReportForm(const TPropertyReportForm&) = delete;
    TPropertyReportForm& operator=(const TPropertyReportForm&) = delete;

    // Hands the query to the report (after it was made and set up in qRep).
    void OpenQuery();
    void CloseReport();

    report::TReport ppReport;
    std::unique_ptr<TQuery> qRep;

protected:
    TPropertyReportForm(QWidget* owner, const QString& layout);
    ~TPropertyReportForm() = default;
    // The report to its device (the screen preview unless set otherwise), then closed.
    void PrintAndClose();

    TDBWithSession m_session;
    QWidget* m_owner;
};

// The "PRICE HISTORY REPORT" of a property: its valuations and price changes
// by date, printed to the screen preview. Reads through a connection of its own.
class TRepPriceChangeForm : public TPropertyReportForm {
public:
    TRepPriceChangeForm(QWidget* owner, const QString& HGUID);

    // Prints the report to the screen preview, then closes the query.
    void GenerateReport();
    // Opens the query and readies the report (GenerateReport does this first).
    void OpenReport();

private:
    QString m_houseGUID;
};

} // namespace hlm
