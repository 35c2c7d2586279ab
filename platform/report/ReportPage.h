#pragma once

#include "platform/report/ReportTemplate.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace hlm::report {

// One thing drawn on a laid-out page, placed in millimetres from the paper's
// top-left corner. Texts are laid out already: a memo's lines are separated by
// '\n', so every output draws the same lines.
struct TDrawnItem {
    enum Kind { Text, Line, Rect, RoundRect, Image, CheckBox };
    // The page count is known only once the whole report is laid out; texts that
    // show it are finished when drawn.
    enum Pending { None, PageCount, PageNofM };

    Kind kind = Text;
    QRectF rect;
    QString text;
    TFontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor colour = Qt::black;
    QColor fill;
    double penWidth = 0.3;
    double radius = 0;
    QImage image;
    bool checked = false;
    Pending pending = None;
    int pageNumber = 0;

    // The text as printed on a report of pageCount pages (0: not known yet).
    QString finalText(int pageCount) const;
};

struct TReportPage {
    QSizeF sizeMM;
    int number = 0; // 1-based
    QList<TDrawnItem> items;
};

QFont FontOf(const TFontSpec& spec);

// "Page 3 of 12".
QString PageNofMText(int page, int pageCount);

// Draws the page with the painter, whose device has pxPerMM pixels per
// millimetre at the painter's origin. Fonts follow the device's resolution.
void RenderPage(const TReportPage& page, QPainter& painter, double pxPerMM, int pageCount);

// The page's texts, top to bottom and left to right; texts on one line are
// separated by " | ". For tests and for reading a report without a printer.
QString PageText(const TReportPage& page, int pageCount);

} // namespace hlm::report
