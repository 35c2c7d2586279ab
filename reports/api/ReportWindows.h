#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace hlm {

// The report and management windows that the shell, the options window and the
// property side open. The reports subsystem adds them to the module registry;
// until it does, the actions that open them stay disabled. Each opening gives
// the window made, not yet shown: a tabbed document or, where said, modal.
struct TPropertyReviewRequest { // TPropertyReviewForm
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
struct TReportGeneratorRequest { // TReportForm
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
struct TCustomReportsRequest { // TCustRepExpForm
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
struct TDailyActivityRequest { // TDailyActivityForm
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
struct TValuationReportRequest { // TValuationForm
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
struct TOfferBookRequest { // TOfferBookForm
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
struct TDashboardRequest { // TDashboardForm
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
struct TSalesPipelineRequest { // TPipelineForm
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
struct TMortgageReferralsRequest { // TFSModuleRefForm
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
struct TSolicitorReferralsRequest { // TSolRefForm
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
struct TYTDStatisticsRequest { // TYTDStatsForm
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
// The stored documents of a property (TStoredDocsForm, modal).
struct TStoredDocumentsRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QString houseGUID;
};
// The identification report of a client (TRepClientIDForm): printing it is all
// there is to it; the window made, if any, is freed by the caller.
struct TClientIDReportRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QString clientGUID;
};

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
