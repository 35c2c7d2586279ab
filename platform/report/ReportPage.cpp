/*
 * Draws a laid-out page with a QPainter and gives the same page as plain text. Both take their
 * wording from finalText(), so a page count that was still pending at layout reads the same in
 * each. Positions and pen widths are in millimetres and are multiplied by the scale k, while font
 * sizes stay in points and follow the device's own resolution.
 */
#include "platform/report/ReportPage.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace hlm::report {

QString PageNofMText(int page, int pageCount)
{
    return QStringLiteral("Page %1 of %2")
        .arg(page)
        .arg(pageCount > 0 ? QString::number(pageCount) : QStringLiteral("?"));
}

QString TDrawnItem::finalText(int pageCount) const
{
    // Pending items ignore their stored text; until the count is known, a "?" stands in its place.
    switch (pending) {
    case PageCount:
        return pageCount > 0 ? QString::number(pageCount) : QStringLiteral("?");
    case PageNofM:
        return PageNofMText(pageNumber, pageCount);
    case None:
        break;
    }
    return text;
}

QFont FontOf(const TFontSpec& spec)
{
    QFont f(spec.family);
    f.setPointSizeF(spec.points);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    return f;
}

namespace {

QRectF scaled(const QRectF& r, double k) { return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k); }

} // namespace

void RenderPage(const TReportPage& page, QPainter& painter, double k, int pageCount)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& item : page.items) {
        const QRectF r = scaled(item.rect, k);
        QPen pen(item.colour);
        // A pen never gets thinner than one pixel: 0.1 mm at 3.78 pixels per millimetre would be
        // 0.38 and becomes 1.
        pen.setWidthF(std::max(item.penWidth * k, 1.0));
        switch (item.kind) {
        case TDrawnItem::Text:
            painter.setPen(item.colour);
            painter.setFont(FontOf(item.font));
            // Without TextDontClip, glyphs that reach slightly past the box would be cut off.
            painter.drawText(r, int(item.alignment) | Qt::TextDontClip, item.finalText(pageCount));
            break;
        case TDrawnItem::Line:
            painter.setPen(pen);
            // The line joins two corners, so a rectangle of no height gives a horizontal line and
            // one of no width a vertical line.
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case TDrawnItem::Rect:
        case TDrawnItem::RoundRect: {
            // A width of 0 means no border; the pen above has been raised to one pixel and would
            // draw one.
            painter.setPen(item.penWidth > 0 ? pen : QPen(Qt::NoPen));
            painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            if (item.kind == TDrawnItem::Rect)
                painter.drawRect(r);
            else
                painter.drawRoundedRect(r, item.radius * k, item.radius * k);
            painter.setBrush(Qt::NoBrush);
            break;
        }
        case TDrawnItem::Image:
            if (!item.image.isNull()) {
                // Kept in proportion, centred in its place.
                const QSizeF s = QSizeF(item.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                const QRectF target(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(),
                                    s.height());
                painter.drawImage(target, item.image);
            }
            break;
        case TDrawnItem::CheckBox: {
            // The box is a square on the shorter side, at the left edge and centred in height: a
            // 30 x 5 place gives a 5 x 5 box.
            const double side = std::min(r.width(), r.height());
            const QRectF box(r.x(), r.center().y() - side / 2, side, side);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box);
            if (item.checked) {
                const QRectF in = box.adjusted(side / 5, side / 5, -side / 5, -side / 5);
                painter.drawLine(in.topLeft(), in.bottomRight());
                painter.drawLine(in.topRight(), in.bottomLeft());
            }
            break;
        }
        }
    }
    painter.restore();
}

QString PageText(const TReportPage& page, int pageCount)
{
    QList<const TDrawnItem*> texts;
    // Empty texts are dropped, but a tick box is kept even when it is not ticked.
    for (const auto& item : page.items)
        if (item.kind == TDrawnItem::Text && !item.finalText(pageCount).isEmpty())
            texts.append(&item);
        else if (item.kind == TDrawnItem::CheckBox)
            texts.append(&item);
    std::stable_sort(texts.begin(), texts.end(), [](const TDrawnItem* a, const TDrawnItem* b) {
        if (std::abs(a->rect.top() - b->rect.top()) > 0.5)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList lines;
    QString line;
    double lineTop = -1;
    for (const TDrawnItem* item : texts) {
        const QString t = item->kind == TDrawnItem::CheckBox ? (item->checked ? QStringLiteral("[X]") : QStringLiteral("[ ]"))
                                                             : item->finalText(pageCount);
        // The distance is taken from the line's first item, not its latest: with a first top of
        // 10.0 mm, 10.4 joins the line and 10.6 starts a new one.
        if (lineTop >= 0 && std::abs(item->rect.top() - lineTop) <= 0.5) {
            line += QStringLiteral(" | ") + t;
            continue;
        }
        if (lineTop >= 0)
            lines.append(line);
        line = t;
        lineTop = item->rect.top();
    }
    if (lineTop >= 0)
        lines.append(line);
    return lines.join(QLatin1Char('\n'));
}

} // namespace hlm::report
