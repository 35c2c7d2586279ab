/*
 * Paints the display's pictures: the composed property frame, adverts and their reveal, status
 * badges and news items. Nothing is kept between calls, so a result depends on the arguments
 * alone. ComposeCarouselFrame draws no status badge itself; a photograph that should carry one, in
 * its reflection too, goes through WithStatusOverlay first. RevealFrame does not scale the
 * incoming picture, so that should already have the frame's size, as FitAdvertPicture makes it.
 */
#include "property/display/CarouselPaint.h"

#include "platform/widgets/RealTimeMarquee.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace hlm {

namespace {

// The codes are not in step with alignV in DrawLabelText: here 1 is right and 2 centred, there 1
// is centred and 2 bottom.
Qt::Alignment horizontal(int alignH)
{
    switch (alignH) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

// The photograph with its lower part faded: the reflection's opacity runs
// from 150 of 255 at the photograph's foot to nothing.
QImage reflectionOf(const QImage& photo)
{
    // Flipping puts the photograph's foot in the top row, where the fade starts. The format needs
    // an alpha channel for the fade to be stored.
    QImage mirrored = photo.convertToFormat(QImage::Format_ARGB32_Premultiplied).mirrored(false, true);
    QPainter p(&mirrored);
    // DestinationIn keeps the picture's colours and multiplies them by the gradient's alpha, so
    // the black of the fade never shows; halfway down the opacity is 75 of 255.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    QLinearGradient fade(0, 0, 0, mirrored.height());
    fade.setColorAt(0, QColor(0, 0, 0, 150));
    fade.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(mirrored.rect(), fade);
    return mirrored;
}

} // namespace

// The picture always takes the full height and keeps its proportions. On a 1600x900 frame an
// 800x600 picture becomes 1200x900 with 200 pixels of background on each side; a wider one gets a
// negative offset and loses both edges equally. A null picture leaves plain background.
QImage FitAdvertPicture(const QImage& picture, const QSize& size, const QColor& background)
{
    QImage frame(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    frame.fill(background);
    if (!picture.isNull()) {
        const QImage fitted = picture.scaledToHeight(frame.height(), Qt::SmoothTransformation);
        QPainter(&frame).drawImage((frame.width() - fitted.width()) / 2, 0, fitted);
    }
    return frame;
}

QPolygonF RevealShape(const QSize& size, qreal progress)
{
    const qreal p = std::clamp(progress, qreal(0), qreal(1));
    // Screen angles run clockwise, so a shrinking angle turns counter-clockwise.
    QTransform t;
    // Qt applies these in reverse to a point: scaled, turned, then moved to the centre. At
    // progress 0.5 the shape is half size and turned 45 degrees; at 1 it is exactly the whole
    // frame.
    t.translate(size.width() / 2.0, size.height() / 2.0);
    t.rotate(90 * (1 - p));
    t.scale(p, p);
    const QRectF whole(-size.width() / 2.0, -size.height() / 2.0, size.width(), size.height());
    return t.map(QPolygonF(whole));
}

QImage RevealFrame(const QImage& from, const QImage& to, qreal progress)
{
    // The ends skip the clipping: a finished reveal, or one with nothing to start from, is the new
    // picture itself.
    if (progress >= 1 || from.isNull())
        return to;
    QImage frame = from.convertToFormat(QImage::Format_RGB32);
    if (progress <= 0)
        return frame;
    QPainterPath inside;
    inside.addPolygon(RevealShape(frame.size(), progress));
    inside.closeSubpath();
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(inside);
    p.drawImage(0, 0, to);
    p.end();
    return frame;
}

void DrawLabelText(QPainter& painter, const CarouselTextArea& area, const QString& text)
{
    if (!area.visible || text.isEmpty() || area.rect.width() <= 0)
        return;
    QFont font(area.font);
    const int size = FitFontSize(text, font, area.fontSize, area.rect);
    font.setPointSize(size);
    const int flags = Qt::TextWordWrap | Qt::AlignTop | int(horizontal(area.alignH));
    // The huge height lets the wrapped text report its full height at the area's width.
    const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, area.rect.width(), 1 << 20), flags, text);
    // The text is drawn from the top of its rectangle, so moving the rectangle does the vertical
    // alignment. An area 100 high with text 60 high moves down 20 when centred and 40 at the
    // bottom. Text 120 high gives -20, so centred text sticks out 10 at either end.
    const int spare = area.rect.height() - needed.height();
    QRect place = area.rect;
    if (area.alignV == 1)
        place.translate(0, spare / 2);
    else if (area.alignV == 2)
        place.translate(0, spare);
    place.setHeight(std::max(place.height(), needed.height()));
    painter.setFont(font);
    painter.setPen(area.colour);
    painter.drawText(place, flags | Qt::TextDontClip, text);
}

QImage ComposeCarouselFrame(const CarouselSettings& s, const QSize& size, const CarouselFrameContent& c)
{
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(s.background);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Logo and texts go down before the photograph, which covers them where they overlap.
    if (s.logoVisible && !c.logo.isNull())
        p.drawImage(s.logoPos, c.logo);
    DrawLabelText(p, s.bullets, c.bullets);
    DrawLabelText(p, s.address, c.address);
    DrawLabelText(p, s.overview, c.overview);
    DrawLabelText(p, s.price, c.price);
    if (!c.photo.isNull() && !s.image.isEmpty()) {
        const QRect r = s.image;
        const QPointF centre(r.left() + r.width() / 2.0, r.top() + r.height() / 2.0);
        // A turn about the vertical axis seen from the depth's distance.
        const double radians = qDegreesToRadians(double(c.angle));
        // With x measured from the photograph's centre, this gives x * cos / w, where w = 1 - x *
        // sin / depth. At 30 degrees, depth 1000 and width 400, the right edge has w = 0.9 and
        // grows by about 1.11, while the left has 1.1 and shrinks. The lower bound of 1 prevents
        // division by zero.
        const QTransform projection(std::cos(radians), 0, -std::sin(radians) / std::max(1, s.imageDepth), 0, 1, 0, 0,
            0, 1);
        // The turn must come before the move, since it works about the origin.
        const QTransform turn = projection * QTransform::fromTranslate(centre.x(), centre.y());
        const QRectF upright(-r.width() / 2.0, -r.height() / 2.0, r.width(), r.height());
        p.setTransform(turn);
        p.drawImage(upright, c.photo);
        // Drawn under the same transform one height lower, the reflection continues the
        // photograph's perspective.
        if (s.mirrorImage)
            p.drawImage(upright.translated(0, r.height()), reflectionOf(c.photo));
        // The outline's corners are mapped by hand so that the pen stays 2 pixels wide instead of
        // being distorted by the turn.
        p.resetTransform();
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(turn.map(QPolygonF(upright)));
    }
    return frame;
}

QImage StatusOverlayPicture(CarouselOverlay overlay, int side)
{
    struct Look {
        QString text;
        QColor colour;
    };
    Look look;
    switch (overlay) {
    case CarouselOverlay::UnderOffer: look = {QStringLiteral("UNDER\nOFFER"), QColor(0xE0, 0x8A, 0x00)}; break;
    case CarouselOverlay::LetAgreed: look = {QStringLiteral("LET\nAGREED"), QColor(0x1F, 0x6F, 0xB2)}; break;
    case CarouselOverlay::SaleAgreed: look = {QStringLiteral("SALE\nAGREED"), QColor(0x1F, 0x6F, 0xB2)}; break;
    case CarouselOverlay::Sold: look = {QStringLiteral("SOLD"), QColor(0xC0, 0x1C, 0x28)}; break;
    case CarouselOverlay::Rented: look = {QStringLiteral("LET"), QColor(0xC0, 0x1C, 0x28)}; break;
    case CarouselOverlay::None: return {};
    }
    // The sizes below follow the side: at 200 the border is 5 pixels and the letters 33.
    side = std::max(8, side);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(look.colour);
    p.setPen(QPen(Qt::white, std::max(1, side / 40)));
    p.drawEllipse(QRectF(side * 0.04, side * 0.04, side * 0.92, side * 0.92));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(std::max(6, side / 6));
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, look.text);
    return image;
}

// The badge takes a third of the width in the top right corner, at about 57% opacity: on a
// photograph 900 wide it is 300 across, starting at x = 600.
QImage WithStatusOverlay(const QImage& photo, CarouselOverlay overlay)
{
    if (overlay == CarouselOverlay::None || photo.isNull())
        return photo;
    const int side = photo.width() / 3;
    QImage merged = photo.convertToFormat(QImage::Format_RGB32);
    QPainter p(&merged);
    p.setOpacity(145 / 255.0);
    p.drawImage(photo.width() - side, 0, StatusOverlayPicture(overlay, side));
    return merged;
}

QImage NewsIcon(int index)
{
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    if (index < 0 || index > 15) {
        // The plain bullet between sample entries.
        p.setBrush(QColor(0x90, 0x90, 0x90));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(11, 11, 10, 10));
        return icon;
    }
    // Eight hues 45 degrees apart serve both shapes, so 2 and 10 share hue 90, one round and the
    // other square.
    const QColor colour = QColor::fromHsv((index % 8) * 45, 200, 220);
    p.setBrush(colour);
    p.setPen(QPen(Qt::white, 2));
    if (index < 8)
        p.drawEllipse(QRectF(3, 3, 26, 26));
    else
        p.drawRoundedRect(QRectF(3, 3, 26, 26), 6, 6);
    // A house: the agency's own sign.
    QPainterPath house;
    house.moveTo(16, 8);
    house.lineTo(25, 16);
    house.lineTo(22, 16);
    house.lineTo(22, 24);
    house.lineTo(10, 24);
    house.lineTo(10, 16);
    house.lineTo(7, 16);
    house.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(house);
    return icon;
}

QImage DrawNewsItem(const QString& text, int icon, const MarqueeLook& look)
{
    const QFontMetrics fm(look.font);
    // The first 40 pixels hold the 32-pixel icon and a gap of 8. The extra average character
    // leaves about half a character on each side of the centred text, unless the width limit
    // applies.
    const int width = std::min(40 + fm.horizontalAdvance(text) + fm.averageCharWidth(), TRealTimeMarquee::MaxItemWidth);
    QImage picture(width, 32, QImage::Format_RGB32);
    picture.fill(look.colour);
    QPainter p(&picture);
    p.setFont(look.font);
    p.setPen(look.textColour);
    p.drawText(QRect(40, 0, width - 40, 32), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
    p.drawImage(0, 0, NewsIcon(icon));
    return picture;
}

} // namespace hlm
