#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace hlm {

// An annotation object floating over the picture until it is merged into it.
struct TPaintObject {
    enum Kind { Text, Box, Ellipse, Line, Arrow, Picture };
    Kind kind = Box;
    // Boxes, ellipses, texts and pictures fill rect; a line or arrow runs from
    // its top-left to its bottom-right corner (which may lie either way round).
    QRectF rect;
    QColor penColor = QColor(255, 0, 0);
    int penWidth = 1;
    QColor fillColor = QColor(255, 0, 0);
    bool solid = true;   // fill style: solid or clear
    QSizeF endShape{10, 20}; // the arrow head's width and length
    QString html;        // a text object's rich text
    QFont font{QStringLiteral("Arial"), 50};
    QColor fontColor = Qt::white;
    int alignment = 0;   // 0 left, 1 right, 2 centre, 3 justify
    QImage picture;
    bool selected = false;

    bool operator==(const TPaintObject&) const = default;
};

// Draws the object with a painter in picture coordinates.
void PaintObject(QPainter& p, const TPaintObject& o);
// The object's rectangle with its pen (and arrow head), for hit tests and repaints.
QRectF ObjectBounds(const TPaintObject& o);
// Whether the point (picture coordinates) touches the object.
bool ObjectHit(const TPaintObject& o, const QPointF& pt, double slack = 3.0);

} // namespace hlm
