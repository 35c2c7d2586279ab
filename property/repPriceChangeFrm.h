#pragma once

#include "RecordReportForm.h"

#include <QString>

class QWidget;

namespace hlm {

// A fixed report's layout, kept with the program (":/property/<name>.json").
report::TReportTemplate PropertyReportTemplate(const QString& name);
// The "PRICE HISTORY REPORT" of a property: its valuations and price changes
// by date, printed to the screen preview. Reads through a connection of its own.
class TRepPriceChangeForm : public TRecordReportForm {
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
