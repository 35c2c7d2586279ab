#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace hlm {

// The report and management windows that the shell, the options window and the
// property side open. The reports subsystem registers them with the module
// registry; until it does, the actions that open them stay disabled.

namespace modules {
inline const QString PropertyReview = QStringLiteral("PropertyReview");       // TPropertyReviewForm
inline const QString ReportGenerator = QStringLiteral("ReportGenerator");     // TReportForm
inline const QString CustomReports = QStringLiteral("CustomReports");         // TCustRepExpForm
inline const QString DailyActivity = QStringLiteral("DailyActivity");         // TDailyActivityForm
inline const QString ValuationReport = QStringLiteral("ValuationReport");     // TValuationForm
inline const QString OfferBook = QStringLiteral("OfferBook");                 // TOfferBookForm
inline const QString Dashboard = QStringLiteral("Dashboard");                 // TDashboardForm
inline const QString SalesPipeline = QStringLiteral("SalesPipeline");         // TPipelineForm
inline const QString MortgageReferrals = QStringLiteral("MortgageReferrals"); // TFSModuleRefForm
inline const QString SolicitorReferrals = QStringLiteral("SolicitorReferrals"); // TSolRefForm
inline const QString YTDStatistics = QStringLiteral("YTDStatistics");         // TYTDStatsForm
// TStoredDocsForm (modal): the stored documents of the property ModuleRequest::guid.
inline const QString StoredDocuments = QStringLiteral("StoredDocuments");
// TRepClientIDForm: prints the identification report of the client ModuleRequest::guid.
inline const QString ClientIDReport = QStringLiteral("ClientIDReport");
} // namespace modules

// The mini-details mail-shot of a list of properties in the order given, one
// picture each, printed through the report engine: to the PDF file when one
// is named, else to the report's own device (the preview). False when the
// reports are not registered.
struct TMailShotRequest {
    using Result = bool;

    QWidget* owner = nullptr;
    QStringList houseGUIDs;
    bool useLargeImages = false; // the large main picture of each property, else its thumbnail
    bool showBanner = true;      // the administrator's banner picture at the head
    QString header;              // a line under the banner; empty for none
    QString pdfFile;
};

} // namespace hlm
