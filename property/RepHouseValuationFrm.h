#pragma once

#include "repPriceChangeFrm.h"

#include <QString>
#include <memory>

class QWidget;

namespace hlm {

// The amount of rent for a sale type: "per Week", "per Month", "per Quarter",
// "per Annum"; empty for a sale.
QString RentPeriodText(int saleTypeInt);

// The "SALES VALUATION FORM" of a property: the property, its vendor, the
// valuer and the appointment, the estimate (the sales or the rent section),
// the outcome, comments and directions. Printed to the screen preview (the
// printer when the program has none). Reads through a connection of its own.
class TrepHouseValuationForm : public TRecordReportForm {
public:
    explicit TrepHouseValuationForm(QWidget* owner);

    // The caller may show the rent section in place of the sales one and retitle the form.
    bool SalesBit = true;
    bool RentBit = false;
    QString TitleLabel = QStringLiteral("SALES VALUATION FORM");

    void GenerateReport(const QString& HouseGUID);
    void OpenReport(const QString& HouseGUID);
    // Set once the report went to the printer or a file.
    bool PrintedOK = false;
};

// The "FLOORPLAN TEMPLATE" sheet of a property: its reference and address above
// an empty frame to draw the plan in.
class TRepFloorPlanForm : public TRecordReportForm {
public:
    explicit TRepFloorPlanForm(QWidget* owner);

    void GenerateReport(const QString& HouseGUID);
    void OpenReport(const QString& HouseGUID);
};

} // namespace hlm
