#pragma once

#include "platform/core/WindowRequest.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace hlm {

// The report and management windows that the shell, the options window and the
// property side open. The reports subsystem adds them to the module registry;
// until it does, the actions that open them stay disabled. Each opening gives
// the window made, not yet shown: a tabbed document or, where said, modal.
// An applicant's registration card (TReportOrangeForm), printed at once; true
// when it was printed.
struct TRegistrationCardRequest {
    using Result = bool;
    QWidget* owner = nullptr;
    QString prospGUID;
};

using TPropertyReviewRequest = TOwnedWindowRequest<struct TPropertyReviewTag>; // TPropertyReviewForm
using TReportGeneratorRequest = TOwnedWindowRequest<struct TReportGeneratorTag>; // TReportForm
using TCustomReportsRequest = TOwnedWindowRequest<struct TCustomReportsTag>; // TCustRepExpForm
using TDailyActivityRequest = TOwnedWindowRequest<struct TDailyActivityTag>; // TDailyActivityForm
using TValuationReportRequest = TOwnedWindowRequest<struct TValuationReportTag>; // TValuationForm
using TOfferBookRequest = TOwnedWindowRequest<struct TOfferBookTag>; // TOfferBookForm
using TDashboardRequest = TOwnedWindowRequest<struct TDashboardTag>; // TDashboardForm
using TSalesPipelineRequest = TOwnedWindowRequest<struct TSalesPipelineTag>; // TPipelineForm
using TMortgageReferralsRequest = TOwnedWindowRequest<struct TMortgageReferralsTag>; // TFSModuleRefForm
using TSolicitorReferralsRequest = TOwnedWindowRequest<struct TSolicitorReferralsTag>; // TSolRefForm
using TYTDStatisticsRequest = TOwnedWindowRequest<struct TYTDStatisticsTag>; // TYTDStatsForm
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
