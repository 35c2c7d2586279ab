/*
 * Draws annotation objects and tests points against them, all in picture coordinates. PaintObject
 * switches on the object's kind: lines and arrows keep the direction of their rectangle, while the
 * other kinds normalize it first. ObjectBounds and ObjectHit work from the same rectangle and pen
 * width, so a change in how a shape is drawn may have to be carried over to them.
 */
#include "property/media/PaintObjects.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTextOption>
#include <QtMath>

namespace hlm {

namespace {

// Builds a triangle from the line's unit direction and its normal. For a line from (0,0) to
// (100,0) and a head of 10 by 20, the tip is (100,0) and the base corners are (80,5) and (80,-5).
void drawArrowHead(QPainter& p, const QLineF& line, const QSizeF& size, const QColor& colour)
{
    if (line.length() <= 0)
        return;
    const QPointF tip = line.p2();
    const QPointF dir = (line.p2() - line.p1()) / line.length();
    const QPointF normal(-dir.y(), dir.x());
    const QPointF base = tip - dir * size.height();
    QPolygonF head{tip, base + normal * size.width() / 2, base - normal * size.width() / 2};
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head);
    p.restore();
}

} // namespace

void PaintObject(QPainter& p, const TPaintObject& o)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(o.penColor, std::max(1, o.penWidth));
    pen.setJoinStyle(Qt::MiterJoin);
    const QBrush brush = o.solid ? QBrush(o.fillColor) : QBrush(Qt::NoBrush);
    switch (o.kind) {
    case TPaintObject::Box:
        p.setPen(pen);
        p.setBrush(brush);
        p.drawRect(o.rect.normalized());
        break;
    case TPaintObject::Ellipse:
        p.setPen(pen);
        p.setBrush(brush);
        p.drawEllipse(o.rect.normalized());
        break;
    case TPaintObject::Line:
    case TPaintObject::Arrow: {
        const QLineF line(o.rect.topLeft(), o.rect.bottomRight());
        p.setPen(pen);
        if (o.kind == TPaintObject::Arrow && line.length() > o.endShape.height()) {
            const QPointF dir = (line.p2() - line.p1()) / line.length();
            // The shaft stops nine tenths of the head's length before the tip, 18 of 20, so it
            // still overlaps the base of the head but its blunt end does not cover the tip.
            p.drawLine(QLineF(line.p1(), line.p2() - dir * o.endShape.height() * 0.9));
            drawArrowHead(p, line, o.endShape, o.penColor);
        } else {
            p.drawLine(line);
        }
        break;
    }
    case TPaintObject::Text: {
        const QRectF r = o.rect.normalized();
        if (o.solid)
            p.fillRect(r, o.fillColor);
        QTextDocument doc;
        doc.setDefaultFont(o.font);
        // The style sheet only affects HTML set afterwards, so it has to come before setHtml.
        doc.setDefaultStyleSheet(QStringLiteral("body { color: %1; }").arg(o.fontColor.name()));
        QTextOption opt;
        static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
        opt.setAlignment(aligns[std::clamp(o.alignment, 0, 3)]);
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        doc.setDefaultTextOption(opt);
        doc.setHtml(o.html);
        doc.setTextWidth(r.width());
        p.translate(r.topLeft());
        doc.drawContents(&p, QRectF(QPointF(0, 0), r.size()));
        break;
    }
    case TPaintObject::Picture:
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(o.rect.normalized(), o.picture);
        break;
    }
    p.restore();
}

QRectF ObjectBounds(const TPaintObject& o)
{
    // An arrow with pen width 4 and a head 10 wide grows by 2 + 10 + 1 = 13 on each side.
    const double grow = o.penWidth / 2.0 + (o.kind == TPaintObject::Arrow ? o.endShape.width() : 0) + 1;
    return o.rect.normalized().adjusted(-grow, -grow, grow, grow);
}

bool ObjectHit(const TPaintObject& o, const QPointF& pt, double slack)
{
    if (o.kind == TPaintObject::Line || o.kind == TPaintObject::Arrow) {
        const QLineF line(o.rect.topLeft(), o.rect.bottomRight());
        const QPointF d = line.p2() - line.p1();
        const double len2 = d.x() * d.x() + d.y() * d.y();
        // Projects the point onto the line and clamps to its ends, so a point past an end is
        // measured from that end. With pen width 1 and slack 3, the limit is 3.5. A line of zero
        // length is treated as a single point.
        double t = len2 > 0 ? QPointF::dotProduct(pt - line.p1(), d) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        const QPointF nearest = line.p1() + d * t;
        return QLineF(nearest, pt).length() <= slack + o.penWidth / 2.0;
    }
    return o.rect.normalized().adjusted(-slack, -slack, slack, slack).contains(pt);
}

} // namespace hlm
