/*
 * Draws the program's small icons in code and serves them as indexed lists. A glyph is a function
 * that paints on a painter; drawIcon runs it once for each pixmap size, and the list functions
 * file the results under fixed numbers. Those numbers are the link to the pick lists:
 * PickListImages chooses an image list by the pick list's name, and PickListIcon takes the item's
 * ImageIndex in it. Each list is a local static, built at its first use and shared from then on.
 * Since pixmaps need the GUI application object, that first use must come after it is created.
 */
#include "ImageLists.h"

#include "PickLists.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace hlm {

namespace {

// Every picture is drawn on a 16 x 16 grid and scaled to the pixmap's size.
using Glyph = std::function<void(QPainter&)>;

const QColor kInk(0x33, 0x33, 0x33);
const QColor kBlue(0x1F, 0x6F, 0xB5);
const QColor kGreen(0x2E, 0x8B, 0x3A);
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kSun(0xF2, 0xA9, 0x00);

// The painter is scaled by size / 16, so a glyph never needs to know the real size: a line from 3
// to 13 covers pixels 6 to 26 in the 32 pixel picture. Painting is ended before the pixmap is
// handed to the icon.
QIcon drawIcon(const Glyph& glyph)
{
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        glyph(p);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// Widths are in grid units and grow with the picture, so 1.2 becomes 2.4 pixels at size 32.
QPen pen(const QColor& c, qreal width = 1.2)
{
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Draws text centred in r, with pixelSize in grid units. As the font is one pixel high, the
// rectangle is divided by the same factor that the painter is scaled by: 14 units at 6.5 become
// about 2.15. Scaling also allows sizes such as 6.5, which setPixelSize could not take. The save
// and restore give the caller back its own pen, font and coordinates.
void label(QPainter& p, const QRectF& r, const QString& text, const QColor& colour, qreal pixelSize)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(1); // scaled below, so the text keeps its size at 32 pixels too
    f.setBold(true);
    p.save();
    p.translate(r.center());
    p.scale(pixelSize, pixelSize);
    p.setFont(f);
    p.setPen(colour);
    const QRectF unit(-r.width() / (2 * pixelSize), -r.height() / (2 * pixelSize), r.width() / pixelSize,
                      r.height() / pixelSize);
    p.drawText(unit, Qt::AlignCenter, text);
    p.restore();
}

// fillPath uses neither the painter's pen nor its brush, so the shape has no outline and leaves
// the painter's state alone.
void fillShape(QPainter& p, const QPolygonF& points, const QColor& colour)
{
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    p.fillPath(path, colour);
}

// x is the left edge in both directions; the triangle is 5.5 wide and 9 high, centred on the
// grid's middle row.
void triangle(QPainter& p, bool right, qreal x)
{
    if (right)
        fillShape(p, {{x, 3.5}, {x + 5.5, 8}, {x, 12.5}}, kBlue);
    else
        fillShape(p, {{x + 5.5, 3.5}, {x, 8}, {x + 5.5, 12.5}}, kBlue);
}

void strokes(QPainter& p, const QColor& colour, std::initializer_list<QLineF> lines)
{
    p.setPen(pen(colour, 2.2));
    for (const QLineF& l : lines)
        p.drawLine(l);
}

// --- navigators ---------------------------------------------------------------------

Glyph navGlyph(TNavImage kind)
{
    // NavImageList walks the values from niFirst to niRefresh, so each of them needs a case here.
    // The empty function returned at the end throws when drawIcon calls it.
    switch (kind) {
    case niFirst:
        return [](QPainter& p) { p.fillRect(QRectF(3, 3.5, 1.8, 9), kBlue); triangle(p, false, 6); };
    case niPrior:
        return [](QPainter& p) { triangle(p, false, 5); };
    case niNext:
        return [](QPainter& p) { triangle(p, true, 5.5); };
    case niLast:
        return [](QPainter& p) { triangle(p, true, 4.5); p.fillRect(QRectF(11.2, 3.5, 1.8, 9), kBlue); };
    case niInsert:
        return [](QPainter& p) { strokes(p, kGreen, {{8, 3, 8, 13}, {3, 8, 13, 8}}); };
    case niDelete:
        return [](QPainter& p) { strokes(p, kRed, {{3, 8, 13, 8}}); };
    case niEdit:
        return [](QPainter& p) { fillShape(p, {{8, 3.5}, {13, 11.5}, {3, 11.5}}, kBlue); };
    case niPost:
        return [](QPainter& p) {
            p.setPen(pen(kGreen, 2.2));
            p.drawPolyline(QPolygonF({{3, 8.5}, {6.5, 12}, {13, 4}}));
        };
    case niCancel:
        return [](QPainter& p) { strokes(p, kRed, {{4, 4, 12, 12}, {12, 4, 4, 12}}); };
    case niRefresh:
        return [](QPainter& p) {
            p.setPen(pen(kBlue, 1.8));
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from the right. The
            // arc starts at 60 degrees and sweeps 280, which leaves a gap on the right from 340 to
            // 60. The arrow head sits on the 60 degree end, near (10.5, 3.7).
            p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
            fillShape(p, {{10.2, 1.8}, {13.6, 4.6}, {9.4, 6.0}}, kBlue);
        };
    }
    return {};
}

// --- contact entry kinds ------------------------------------------------------------

void phone(QPainter& p)
{
    // A handset over a desk set.
    p.setPen(pen(kInk, 2.4));
    // Only the part from 20 to 160 degrees is drawn, the upper curve of a flat ellipse, which
    // gives the handset.
    p.drawArc(QRectF(2.5, 2.5, 11, 7), 20 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(4, 8, 8, 5.5), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 10.7), 1.4, 1.4);
}

void mobile(QPainter& p)
{
    p.setPen(pen(kInk));
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(4.5, 1.5, 7, 13), 1.5, 1.5);
    // The screen is painted after the body, or the body would cover it.
    p.fillRect(QRectF(5.7, 3, 4.6, 8), QColor(0xA8, 0xD4, 0xF2));
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(8, 12.7), 0.8, 0.8);
}

void fax(QPainter& p)
{
    p.setPen(pen(kInk));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5, 1.5, 6, 6)); // the sheet
    // The machine starts at 6.5 and the sheet ends at 7.5, so drawing the machine second hides the
    // sheet's lower edge and makes it seem to stick out of the top.
    p.setBrush(QColor(0x88, 0x88, 0x88));
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 7.5), 1.2, 1.2);
    p.fillRect(QRectF(3.5, 8.5, 5, 1.2), Qt::white);
    p.fillRect(QRectF(10, 8.3, 2.5, 3.5), kInk);
}

void email(QPainter& p)
{
    p.setPen(pen(kBlue));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    // The flap runs from the two upper corners down to the middle. A polyline is not filled, so
    // the white brush does not matter to it.
    p.drawPolyline(QPolygonF({{1.5, 3.5}, {8, 9}, {14.5, 3.5}}));
}

void pager(QPainter& p)
{
    p.setPen(pen(kInk));
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(1.5, 4, 13, 8), 1.5, 1.5);
    p.fillRect(QRectF(3, 5.5, 7.5, 5), QColor(0xB8, 0xE0, 0xA0));
    p.setPen(pen(kInk, 0.8));
    p.drawLine(QPointF(4, 7.2), QPointF(9.5, 7.2));
    p.drawLine(QPointF(4, 9), QPointF(8, 9));
}

void dx(QPainter& p)
{
    // The document exchange: a tray with its letters.
    p.setPen(pen(kInk));
    p.setBrush(QColor(0xE8, 0xC8, 0x80));
    p.drawRect(QRectF(1.5, 5.5, 13, 8));
    label(p, QRectF(1.5, 5.5, 13, 8), QStringLiteral("DX"), kInk, 6.5);
    // The line above the tray still gets the dark pen set at the top, because label restores the
    // painter's state.
    p.drawLine(QPointF(3, 3.5), QPointF(13, 3.5));
}

void web(QPainter& p)
{
    p.setPen(pen(kBlue));
    p.setBrush(QColor(0xD6, 0xEB, 0xFA));
    p.drawEllipse(QRectF(2, 2, 12, 12));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5.3, 2, 5.4, 12));
    p.drawLine(QPointF(2, 8), QPointF(14, 8));
    // At 3 units from the centre a circle of radius 6 is about 5.2 wide to each side, so a line
    // from 3 to 13 just stays inside the globe.
    p.drawLine(QPointF(3, 5), QPointF(13, 5));
    p.drawLine(QPointF(3, 11), QPointF(13, 11));
}

// --- preferred contact times --------------------------------------------------------

void tile(QPainter& p, const QColor& colour)
{
    // The tile leaves a margin of one unit on each side. Pen and brush stay changed afterwards, so
    // what is drawn on top sets its own.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1, 1, 14, 14), 2.5, 2.5);
}

void labelTile(QPainter& p, const QColor& colour, const QString& text, const QColor& ink, qreal pixelSize)
{
    tile(p, colour);
    label(p, QRectF(1, 1, 14, 14), text, ink, pixelSize);
}

void sun(QPainter& p, const QPointF& c, qreal r)
{
    p.setPen(pen(kSun, 1.2));
    for (int i = 0; i < 8; ++i) {
        // The ray is made at full length from the centre, turned, and only then has its start
        // moved outwards. With r = 3 it runs from 3.8 to 5.3 units from the centre, which leaves a
        // gap of 0.8 round the disc.
        QLineF ray(c, c + QPointF(r + 2.3, 0));
        ray.setAngle(i * 45.0);
        ray.setP1(ray.pointAt((r + 0.8) / (r + 2.3)));
        p.drawLine(ray);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kSun);
    p.drawEllipse(c, r, r);
}

// Covers the values 1 to 6 that TimeImageList asks for; another value gives an empty function,
// which must not be called.
Glyph timeGlyph(int prefTime)
{
    switch (prefTime) {
    case 1: // morning only
        return [](QPainter& p) { labelTile(p, QColor(0xFF, 0xF3, 0xD0), QStringLiteral("AM"), kInk, 6.5); };
    case 2: // afternoon only
        return [](QPainter& p) { labelTile(p, QColor(0xFF, 0xE0, 0xB0), QStringLiteral("PM"), kInk, 6.5); };
    case 3: // day time only
        return [](QPainter& p) { tile(p, QColor(0xD6, 0xEB, 0xFA)); sun(p, QPointF(8, 8), 3); };
    case 4: // evening only
        return [](QPainter& p) {
            tile(p, QColor(0x2B, 0x3A, 0x67));
            // A circle of radius 4, shifted right and up, is cut out of one of radius 4.5, leaving
            // a crescent that is open to the upper right.
            QPainterPath moon;
            moon.addEllipse(QPointF(8, 8), 4.5, 4.5);
            QPainterPath bite;
            bite.addEllipse(QPointF(10.2, 6.3), 4, 4);
            p.fillPath(moon.subtracted(bite), QColor(0xF5, 0xE6, 0x8C));
        };
    case 5: // other, see the notes
        return [](QPainter& p) {
            tile(p, QColor(0xEE, 0xEE, 0xEE));
            p.setPen(pen(kInk, 1));
            for (qreal y : {5.0, 8.0, 11.0})
                p.drawLine(QPointF(4, y), QPointF(12, y));
        };
    case 6: // no limit
        return [](QPainter& p) { labelTile(p, QColor(0xD8, 0xF0, 0xD0), QStringLiteral("24"), kGreen, 7.5); };
    }
    return {};
}

void star(QPainter& p)
{
    QPolygonF poly;
    const QPointF c(12.5, 12.5);
    // Ten points, 36 degrees apart, alternate between radius 3.3 and 1.4, starting with a tip
    // straight up at (12.5, 9.2). The farthest reach to the right is about 15.6, so the star stays
    // within the grid's lower right corner.
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 ? 1.4 : 3.3;
        QLineF l(c, c + QPointF(r, 0));
        l.setAngle(90 + i * 36.0);
        poly << l.p2();
    }
    p.setPen(pen(QColor(0x8A, 0x60, 0x00), 0.6));
    p.setBrush(QColor(0xFF, 0xC8, 0x20));
    p.drawPolygon(poly);
}

// A sheet with its corner turned down and a coloured band naming the file kind.
Glyph fileGlyph(const QColor& band, const QString& label)
{
    // The colour and the text are captured by value, since the function is called after fileGlyph
    // has returned.
    return [band, label](QPainter& p) {
        p.setPen(pen(kInk, 0.8));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({{3, 0.5}, {10.5, 0.5}, {13.5, 3.5}, {13.5, 15.5}, {3, 15.5}}));
        p.drawPolyline(QPolygonF({{10.5, 0.5}, {10.5, 3.5}, {13.5, 3.5}}));
        if (label.isEmpty())
            return;
        p.setPen(Qt::NoPen);
        p.setBrush(band);
        // The band is wider than the sheet, 1 to 15 against 3 to 13.5, to give the letters more
        // room. With an empty label neither is drawn and the plain sheet is the picture.
        p.drawRect(QRectF(1, 8, 14, 6));
        QFont f = p.font();
        f.setPixelSize(5);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(1, 8, 14, 6), Qt::AlignCenter, label);
    };
}

} // namespace

const TImageList& NavImageList()
{
    static const TImageList list = [] {
        TImageList l(QStringLiteral("NavImageList"));
        for (int i = niFirst; i <= niRefresh; ++i)
            l.Set(i, drawIcon(navGlyph(TNavImage(i))));
        return l;
    }();
    return list;
}

const TImageList& ImageList()
{
    static const TImageList list = [] {
        TImageList l(QStringLiteral("ImageList"));
        // The position in this array is the image index, phone 0 to web 6, so changing the order
        // would change which picture an item shows.
        const Glyph kinds[] = {phone, mobile, fax, email, pager, dx, web};
        for (int i = 0; i < 7; ++i)
            l.Set(i, drawIcon(kinds[i]));
        return l;
    }();
    return list;
}

const TImageList& TimeImageList()
{
    static const TImageList list = [] {
        TImageList l(QStringLiteral("TimeImageList"));
        for (int t = 1; t <= 6; ++t) {
            const Glyph g = timeGlyph(t);
            // The plain picture goes to t - 1 and the same one with a star to t + 5, so indexes 0
            // to 5 are plain and 6 to 11 starred. Day time, t = 3, has 2 and 8. The star is
            // painted last, on top of the tile.
            l.Set(t - 1, drawIcon(g));
            l.Set(t + 5, drawIcon([g](QPainter& p) { g(p); star(p); }));
        }
        return l;
    }();
    return list;
}

const TImageList& FileTypeImageList()
{
    static const TImageList list = [] {
        TImageList l(QStringLiteral("FileTypeImageList"));
        // The indexes have gaps, so each row names its own: 17 is the PDF picture and 135 the XLS
        // one. The order of the rows does not matter.
        const struct {
            int index;
            QColor band;
            const char* label;
        } kinds[] = {{17, kRed, "PDF"},    {135, kGreen, "XLS"},        {19, kBlue, "DOC"},
                     {6, kBlue, "LTR"},    {62, kInk, "TXT"},           {76, kSun, "MSG"},
                     {11, QColor(0x7B, 0x3F, 0xA0), "IMG"}, {136, QColor(0x8A, 0x60, 0x00), "ZIP"},
                     {40, kInk, ""}};
        for (const auto& k : kinds)
            l.Set(k.index, drawIcon(fileGlyph(k.band, QString::fromLatin1(k.label))));
        return l;
    }();
    return list;
}

// The name must match exactly, case included. The pointer refers to one of the shared lists and is
// not the caller's to delete; null means that the pick list has no pictures.
const TImageList* PickListImages(const QString& pickListName)
{
    if (pickListName == QLatin1String("AttachmentImage"))
        return &FileTypeImageList();
    if (pickListName == QLatin1String("DeviceTypeCombo") || pickListName == QLatin1String("TelephoneCombo"))
        return &ImageList();
    if (pickListName == QLatin1String("PrefTimeImageCombo"))
        return &TimeImageList();
    return nullptr;
}

QIcon PickListIcon(const TPickList& list, const QVariant& value)
{
    const TImageList* images = PickListImages(list.Name());
    const int i = list.IndexOfValue(value);
    // The position is tested before Item(i) is asked for, so a value that is not in the list gives
    // an empty icon. A negative ImageIndex marks an item without a picture.
    if (!images || i < 0 || list.Item(i).ImageIndex < 0)
        return {};
    return images->Icon(list.Item(i).ImageIndex);
}

TGridValueList GridValueList(const TPickList& list)
{
    // The list is captured by reference, so it must live as long as the returned function. Its
    // items are read anew at each call, which lets later changes to the list show up. With
    // PicturesOnly the text is left blank and the icon alone identifies the item.
    return [&list] {
        QList<TGridValueItem> items;
        items.reserve(list.Count());
        for (const TPickItem& item : list.Items())
            items.append({list.PicturesOnly ? QString() : item.Description, item.Value, PickListIcon(list, item.Value)});
        return items;
    };
}

} // namespace hlm
