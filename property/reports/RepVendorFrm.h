#pragma once

#include "shell/data/ClientNames.h"

#include "property/reports/repPriceChangeFrm.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace hlm {

// Texts of the vendor details sheet.
QString ApproxAgeText(int approxAgeInt);     // 1 "Under 20" .. 6 "Over 60", else "Unknown"
QString AgencyTypeText(int agencyType);      // 1 "Sole" .. 4 "Multiple", else empty
QString SaleBoardName(int saleBoardType);    // 0 "For Sale" .. 5 "None", else empty
// A review frequency in days in words: "5 Days", "2 Weeks", "12 Months", "Unknown".
QString ReviewFreqText(int days);
// "Mr J Smith, Smith & Co": salutation, initials and surname, then the company.
QString SolicitorNameAndCompany(const QString& salutation, const QString& initials, const QString& surname,
                                const QString& company);

// The "VENDOR DETAILS" sheet of a property's vendor, printed straight to the
// printer. Reads through a connection of its own.
class TRepVendorForm : public TRecordReportForm {
public:
    explicit TRepVendorForm(QWidget* owner);

    // Prints the sheet of the property's vendor, then closes the query.
    void GenerateReport(const QString& GUID);
    void OpenReport(const QString& GUID);

    // The name of a response-source value (classification class -2); empty
    // when there is none. The data module's classifications unless set.
    std::function<QString(int)> SourceName;
};

} // namespace hlm
