/*
 * Paints the program's icons at run time. MainIcon looks in its cache, then takes a colour and a
 * drawing function from the table in glyphs, and tile paints the coloured square and calls that
 * function in a scaled 24 x 24 space. The drawing functions only add strokes and rely on tile for
 * pen, brush and scale. A new icon needs a function and a table row. The cache has no lock and
 * holds pixmaps, so icons belong to the GUI thread after the application object exists.
 */
#include "shell/main/MainIcons.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace hlm {

namespace {

// One row of the table: a tile colour and a plain function pointer. Functions that need more than
// the painter, such as letter, are therefore wrapped in small ones of their own.
struct Glyph {
    // Given as 0xRRGGBB; the alpha part is zero, but QColor built from a QRgb ignores it and is
    // opaque.
    QRgb tile;
    void (*draw)(QPainter&);
};

// Glyphs are drawn in a 24 x 24 box with a white pen.
void house(QPainter& p)
{
    p.drawPolyline(QPolygonF({{3, 12}, {12, 4}, {21, 12}}));
    // Y grows downwards. At x = 6 the roof line lies at about 9.3, so walls starting at 10 begin
    // just beneath it, and the open top needs no line.
    p.drawPolyline(QPolygonF({{6, 10}, {6, 20}, {18, 20}, {18, 10}}));
    // The door runs from y 14 to 14 + 6 = 20, so it stands on the floor line.
    p.drawRect(QRectF(10, 14, 4, 6));
}
void person(QPainter& p)
{
    p.drawEllipse(QPointF(12, 8), 3.6, 3.6);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so 0
    // with a span of 180 * 16 is the upper half. Only the top half of the box is used: the
    // shoulders end at y = 20, not 26.
    p.drawArc(QRectF(5, 14, 14, 12), 0, 180 * 16);
}
void people(QPainter& p)
{
    p.drawEllipse(QPointF(9, 9), 3, 3);
    p.drawArc(QRectF(3, 14, 12, 10), 0, 180 * 16);
    p.drawEllipse(QPointF(16, 7), 2.6, 2.6);
    p.drawArc(QRectF(13, 11, 9, 8), 0, 180 * 16);
}
void link(QPainter& p)
{
    // The rings span x 3 to 13 and 11 to 21, so they overlap by two units and look joined.
    p.drawRoundedRect(QRectF(3, 9, 10, 6), 3, 3);
    p.drawRoundedRect(QRectF(11, 9, 10, 6), 3, 3);
}
void search(QPainter& p)
{
    p.drawEllipse(QPointF(10, 10), 5.5, 5.5);
    // The handle starts about 5.7 units from the lens centre, just outside its radius of 5.5.
    p.drawLine(QPointF(14, 14), QPointF(20, 20));
}
void eye(QPainter& p)
{
    QPainterPath path;
    path.moveTo(3, 12);
    // A quadratic curve goes only half way to its control point: with the ends at y 12 and the
    // control at 3, the lid peaks at 7.5. The lower lid mirrors it at 16.5.
    path.quadTo(12, 3, 21, 12);
    path.quadTo(12, 21, 3, 12);
    p.drawPath(path);
    p.drawEllipse(QPointF(12, 12), 2.6, 2.6);
}
void chart(QPainter& p)
{
    p.drawLine(QPointF(4, 20), QPointF(20, 20));
    // The bars share a foot at y = 17, three units above the base line, and are 5, 11 and 8 units
    // tall.
    p.drawLine(QPointF(7, 17), QPointF(7, 12));
    p.drawLine(QPointF(12, 17), QPointF(12, 6));
    p.drawLine(QPointF(17, 17), QPointF(17, 9));
}
void document(QPainter& p)
{
    // The step from (14, 3) to (18, 7) is the cut corner; drawPolygon closes the outline by
    // itself.
    p.drawPolygon(QPolygonF({{6, 3}, {14, 3}, {18, 7}, {18, 21}, {6, 21}}));
    p.drawLine(QPointF(9, 11), QPointF(15, 11));
    p.drawLine(QPointF(9, 14), QPointF(15, 14));
    p.drawLine(QPointF(9, 17), QPointF(13, 17));
}
void book(QPainter& p)
{
    p.drawPolygon(QPolygonF({{12, 6}, {4, 4}, {4, 18}, {12, 20}, {20, 18}, {20, 4}}));
    p.drawLine(QPointF(12, 6), QPointF(12, 20));
}
void globe(QPainter& p)
{
    p.drawEllipse(QPointF(12, 12), 8, 8);
    // Same height as the outer circle but narrower, which reads as a line of longitude.
    p.drawEllipse(QPointF(12, 12), 3.5, 8);
    p.drawLine(QPointF(4, 12), QPointF(20, 12));
}
void screen(QPainter& p)
{
    p.drawRoundedRect(QRectF(3, 5, 18, 12), 1.5, 1.5);
    p.drawLine(QPointF(12, 17), QPointF(12, 20));
    p.drawLine(QPointF(8, 20), QPointF(16, 20));
}
void gauge(QPainter& p)
{
    // The box centre is (12, 14), so the half circle ends on the base line at y = 14 and the
    // needle below starts from its centre.
    p.drawArc(QRectF(3, 5, 18, 18), 0, 180 * 16);
    p.drawLine(QPointF(12, 14), QPointF(16.5, 9));
    p.drawLine(QPointF(3, 14), QPointF(21, 14));
}
void calendar(QPainter& p)
{
    p.drawRoundedRect(QRectF(4, 5, 16, 15), 1.5, 1.5);
    p.drawLine(QPointF(4, 9.5), QPointF(20, 9.5));
    p.drawLine(QPointF(8, 3), QPointF(8, 6));
    p.drawLine(QPointF(16, 3), QPointF(16, 6));
    // A point drawn with the round-capped pen from tile becomes a dot as wide as the stroke.
    p.drawPoint(QPointF(9, 14));
    p.drawPoint(QPointF(15, 14));
    p.drawPoint(QPointF(9, 17));
}
void key(QPainter& p)
{
    p.drawEllipse(QPointF(8, 12), 4, 4);
    // The shaft starts at x = 12, the right edge of the ring (8 + 4).
    p.drawLine(QPointF(12, 12), QPointF(21, 12));
    p.drawLine(QPointF(18, 12), QPointF(18, 15));
    p.drawLine(QPointF(21, 12), QPointF(21, 15));
}
void target(QPainter& p)
{
    p.drawEllipse(QPointF(12, 12), 8, 8);
    p.drawEllipse(QPointF(12, 12), 4, 4);
    p.drawPoint(QPointF(12, 12));
}
void grid(QPainter& p)
{
    // Squares of 7 at 4 and 13 cover 4 to 11 and 13 to 20, leaving a gap of two.
    for (int x : {4, 13})
        for (int y : {4, 13})
            p.drawRect(QRectF(x, y, 7, 7));
}
void wrench(QPainter& p)
{
    p.drawLine(QPointF(5, 19), QPointF(13, 11));
    // Starts at -60 degrees and runs 300 counter-clockwise to 240, which leaves a 60 degree
    // opening at the bottom.
    p.drawArc(QRectF(11, 4, 9, 9), -60 * 16, 300 * 16);
}
void funnel(QPainter& p)
{
    p.drawPolygon(QPolygonF({{4, 5}, {20, 5}, {14, 12}, {14, 19}, {10, 21}, {10, 12}}));
}
void scales(QPainter& p)
{
    p.drawLine(QPointF(12, 4), QPointF(12, 20));
    p.drawLine(QPointF(8, 20), QPointF(16, 20));
    p.drawLine(QPointF(5, 7), QPointF(19, 7));
    // Starting at 180 degrees gives the lower half, so the pans hang open upwards with their rims
    // at y = 12.
    p.drawArc(QRectF(2, 9, 7, 6), 180 * 16, 180 * 16);
    p.drawArc(QRectF(15, 9, 7, 6), 180 * 16, 180 * 16);
}
void mail(QPainter& p)
{
    p.drawRoundedRect(QRectF(3, 6, 18, 13), 1.5, 1.5);
    p.drawPolyline(QPolygonF({{3.5, 7}, {12, 13.5}, {20.5, 7}}));
}
void mailalert(QPainter& p)
{
    // Reuses the plain envelope, so a change to mail changes this icon too. The added stroke ends
    // at y = 5, just above the envelope's top edge at 6.
    mail(p);
    p.drawLine(QPointF(19, 2), QPointF(19, 5));
}
void gear(QPainter& p)
{
    p.drawEllipse(QPointF(12, 12), 5, 5);
    p.drawEllipse(QPointF(12, 12), 1.8, 1.8);
    for (int i = 0; i < 8; ++i) {
        // Each tooth is turned from the same start, i * 45 degrees. Without save and restore the
        // moves and turns would add up from one tooth to the next.
        p.save();
        p.translate(12, 12);
        p.rotate(i * 45);
        p.drawLine(QPointF(0, -5), QPointF(0, -8));
        p.restore();
    }
}
void upload(QPainter& p)
{
    p.drawLine(QPointF(12, 4), QPointF(12, 16));
    p.drawPolyline(QPolygonF({{7, 9}, {12, 4}, {17, 9}}));
    p.drawPolyline(QPolygonF({{4, 15}, {4, 20}, {20, 20}, {20, 15}}));
}
void archive(QPainter& p)
{
    p.drawRect(QRectF(3, 5, 18, 4));
    p.drawPolyline(QPolygonF({{5, 9}, {5, 20}, {19, 20}, {19, 9}}));
    p.drawLine(QPointF(10, 13), QPointF(14, 13));
}
void card(QPainter& p)
{
    p.drawRoundedRect(QRectF(3, 5, 18, 14), 1.5, 1.5);
    p.drawEllipse(QPointF(9, 11), 2.2, 2.2);
    p.drawArc(QRectF(5.5, 14, 7, 5), 0, 180 * 16);
    p.drawLine(QPointF(14, 10), QPointF(18, 10));
    p.drawLine(QPointF(14, 14), QPointF(18, 14));
}
void lock(QPainter& p)
{
    p.drawRoundedRect(QRectF(5, 11, 14, 10), 1.5, 1.5);
    p.drawArc(QRectF(8, 4, 8, 10), 0, 180 * 16);
    // The half circle ends at y = 9, the middle of its box; these two lines carry it down to the
    // body at 11.
    p.drawLine(QPointF(8, 9), QPointF(8, 11));
    p.drawLine(QPointF(16, 9), QPointF(16, 11));
}
void palette(QPainter& p)
{
    p.drawEllipse(QPointF(12, 12), 8.5, 7.5);
    p.drawEllipse(QPointF(8, 10), 1.2, 1.2);
    p.drawEllipse(QPointF(12, 8), 1.2, 1.2);
    p.drawEllipse(QPointF(16, 10), 1.2, 1.2);
    p.drawEllipse(QPointF(14, 15.5), 2, 2);
}
// The size is in glyph units and is scaled with the painter: 17 becomes about 16 pixels on a 32
// pixel tile. The text takes the pen's colour.
void letter(QPainter& p, const QString& text, int pixel)
{
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(pixel);
    p.setFont(f);
    p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, text);
}
void help(QPainter& p) { letter(p, QStringLiteral("?"), 17); }
void info(QPainter& p) { letter(p, QStringLiteral("i"), 17); }
// The sign is given by its code point, so it does not depend on the encoding of the source file.
void pound(QPainter& p) { letter(p, QString(QChar(0x00A3)), 17); }
void cascade(QPainter& p)
{
    // Each frame lies four units right and four down from the one before; nothing is filled, so
    // the overlapping edges stay visible.
    p.drawRect(QRectF(3, 3, 11, 9));
    p.drawRect(QRectF(7, 7, 11, 9));
    p.drawRect(QRectF(11, 11, 10, 9));
}
void lifebuoy(QPainter& p)
{
    p.drawEllipse(QPointF(12, 12), 8, 8);
    p.drawEllipse(QPointF(12, 12), 3.5, 3.5);
    // The four straps run from about 7.8 to 3.5 units from the centre and so fill the space
    // between the rings.
    p.drawLine(QPointF(6.5, 6.5), QPointF(9.5, 9.5));
    p.drawLine(QPointF(17.5, 6.5), QPointF(14.5, 9.5));
    p.drawLine(QPointF(6.5, 17.5), QPointF(9.5, 14.5));
    p.drawLine(QPointF(17.5, 17.5), QPointF(14.5, 14.5));
}
void bug(QPainter& p)
{
    p.drawEllipse(QRectF(8, 7, 8, 13));
    p.drawLine(QPointF(8, 13), QPointF(16, 13));
    p.drawLine(QPointF(4, 10), QPointF(8, 11));
    p.drawLine(QPointF(20, 10), QPointF(16, 11));
    p.drawLine(QPointF(4, 17), QPointF(8, 16));
    p.drawLine(QPointF(20, 17), QPointF(16, 16));
}
void phone(QPainter& p)
{
    p.drawRoundedRect(QRectF(7, 3, 10, 18), 2, 2);
    p.drawLine(QPointF(11, 18), QPointF(13, 18));
}
void fullscreen(QPainter& p)
{
    p.drawPolyline(QPolygonF({{4, 9}, {4, 4}, {9, 4}}));
    p.drawPolyline(QPolygonF({{15, 4}, {20, 4}, {20, 9}}));
    p.drawPolyline(QPolygonF({{20, 15}, {20, 20}, {15, 20}}));
    p.drawPolyline(QPolygonF({{9, 20}, {4, 20}, {4, 15}}));
}
void contents(QPainter& p)
{
    for (int y : {7, 12, 17}) {
        p.drawPoint(QPointF(5, y));
        p.drawLine(QPointF(9, y), QPointF(19, y));
    }
}
// Draws nothing; MainIcon uses it for unknown names, which leaves the bare tile.
void none(QPainter&) {}

// Built on the first call and shared from then on. Names must match exactly, including case.
const QHash<QString, Glyph>& glyphs()
{
    static const QHash<QString, Glyph> table{
        {QStringLiteral("house"), {0x2b7bd8, house}},      {QStringLiteral("person"), {0x1098ad, person}},
        {QStringLiteral("people"), {0x7048e8, people}},    {QStringLiteral("link"), {0xe8590c, link}},
        {QStringLiteral("search"), {0x2f9e44, search}},    {QStringLiteral("eye"), {0xd6336c, eye}},
        {QStringLiteral("chart"), {0x1971c2, chart}},      {QStringLiteral("document"), {0x5c677d, document}},
        {QStringLiteral("book"), {0xa61e4d, book}},        {QStringLiteral("globe"), {0x0c8599, globe}},
        {QStringLiteral("screen"), {0x0b7285, screen}},    {QStringLiteral("gauge"), {0xe67700, gauge}},
        {QStringLiteral("calendar"), {0xc92a2a, calendar}}, {QStringLiteral("key"), {0xd9480f, key}},
        {QStringLiteral("target"), {0x5f3dc4, target}},    {QStringLiteral("grid"), {0x37b24d, grid}},
        {QStringLiteral("wrench"), {0x495057, wrench}},    {QStringLiteral("funnel"), {0x087f5b, funnel}},
        {QStringLiteral("pound"), {0x2b8a3e, pound}},      {QStringLiteral("scales"), {0x364fc7, scales}},
        {QStringLiteral("mailalert"), {0x868e96, mailalert}}, {QStringLiteral("gear"), {0x495057, gear}},
        {QStringLiteral("upload"), {0x1c7ed6, upload}},    {QStringLiteral("archive"), {0x845ef7, archive}},
        {QStringLiteral("card"), {0x0c8599, card}},        {QStringLiteral("lock"), {0x868e96, lock}},
        {QStringLiteral("palette"), {0xf08c00, palette}},  {QStringLiteral("help"), {0x1c7ed6, help}},
        {QStringLiteral("mail"), {0xe03131, mail}},        {QStringLiteral("cascade"), {0x5c677d, cascade}},
        {QStringLiteral("lifebuoy"), {0xe03131, lifebuoy}}, {QStringLiteral("bug"), {0xc92a2a, bug}},
        {QStringLiteral("info"), {0x1971c2, info}},        {QStringLiteral("phone"), {0x0ca678, phone}},
        {QStringLiteral("fullscreen"), {0x5c677d, fullscreen}}, {QStringLiteral("contents"), {0x1971c2, contents}},
        {QStringLiteral("web"), {0x0c8599, globe}},
    };
    return table;
}

// Worked through for size 40: corner radius 8, inset 5.6 on each side, 28.8 pixels left for the
// glyph and so a scale of 1.2.
QPixmap tile(const Glyph& g, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(g.tile));
    const qreal r = size / 5.0;
    // The half pixel left free on each side gives the smoothed edge room inside the pixmap.
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), r, r);
    const qreal inset = size * 0.14;
    p.translate(inset, inset);
    p.scale((size - 2 * inset) / 24.0, (size - 2 * inset) / 24.0);
    // The width is in glyph units and shrinks with the scale. At 16 pixels the scale is 0.48, so
    // 2.4 gives about 1.15 pixels where 1.9 would fall below one.
    QPen pen(Qt::white, size >= 24 ? 1.9 : 2.4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The brush was cleared just before, or closed shapes would be filled with the tile's colour
    // and hide strokes beneath them.
    g.draw(p);
    return pm;
}

} // namespace

QIcon MainIcon(const QString& name)
{
    // Lives as long as the program and grows by one entry for each name asked for, unknown ones
    // included.
    static QHash<QString, QIcon> cache;
    const auto cached = cache.constFind(name);
    if (cached != cache.constEnd())
        return *cached;
    const Glyph g = glyphs().value(name, Glyph{0x868e96, none});
    QIcon icon;
    // Four ready sizes let QIcon choose a drawn one near the need instead of scaling a single
    // picture.
    for (int size : {16, 20, 32, 40})
        icon.addPixmap(tile(g, size));
    cache.insert(name, icon);
    return icon;
}

} // namespace hlm
