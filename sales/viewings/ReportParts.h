#pragma once

#include "platform/db/SqlDataset.h"
#include "platform/report/ReportTemplate.h"

#include <functional>

namespace hlm::viewings {

// The pieces the viewing reports are laid out from, in millimetres.
report::TReportComponent ReportPart(report::ComponentKind kind, const QString& name, const QRectF& rect,
                                    double points = 7, bool bold = false);
// A caption in bold; wrapping (a memo) when wrap.
report::TReportComponent ReportCaption(const QString& name, const QString& text, const QRectF& rect,
                                       bool wrap = false, double points = 7);
// A field: "memo" wraps and grows its band; other formats as the engine's
// display formats ("date", "check"...).
report::TReportComponent ReportField(const QString& field, const QRectF& rect, const QString& format = {});
// The title with its rule, and the page footer box with page n of m (and the
// print date when withDate), across the landscape page.
report::TReportBand ReportTitleBand(const QString& title);
report::TReportBand ReportFooterBand(bool withDate);

// The types of the viewing report query's flags, dates and time (on SQLite
// they come as numbers and text), and its calculated AppStatusString (the
// own-status caption) and TimeText ("h:mm"), filled with those of extra.
void SetViewingReportFields(TQuery& q, std::function<void(TDataSet&)> extra = {});

} // namespace hlm::viewings
