#pragma once

#include "property/display/CarouselRules.h"

#include <QImage>
#include <QPolygonF>
#include <QString>

class QPainter;

namespace hlm {

struct MarqueeLook;

// What one frame of the display shows besides the settings.
struct CarouselFrameContent {
    QImage logo;
    QString bullets, address, overview, price;
    QImage photo; // the current photograph, status overlay merged in
    int angle = 0; // turn about the vertical axis, degrees
};

// Composes one frame of the display at the given size: background, logo, the
// four text areas, the photograph turned in depth with its reflection and a
// white outline through its corners.
QImage ComposeCarouselFrame(const CarouselSettings& settings, const QSize& size, const CarouselFrameContent& content);

// Draws a text area: word-wrapped in its rectangle, aligned as set, its font
// shrunk one point at a time (never below 6) until the text fits.
void DrawLabelText(QPainter& painter, const CarouselTextArea& area, const QString& text);

// The status overlay of a photograph: a third of its width, at its top right
// corner, merged with an opacity of 145 of 255.
QImage WithStatusOverlay(const QImage& photo, CarouselOverlay overlay);
QImage StatusOverlayPicture(CarouselOverlay overlay, int side);

// An advert picture fitted to the display's height, centred on the background.
QImage FitAdvertPicture(const QImage& picture, const QSize& size, const QColor& background);

// The advert's reveal at a stage from 0 to 1: the new picture shows inside a
// rectangle that grows from the display's centre while it turns a quarter
// turn counter-clockwise, upright and filling the display at 1.
QPolygonF RevealShape(const QSize& size, qreal progress);
QImage RevealFrame(const QImage& from, const QImage& to, qreal progress);

// Icon n (0 to 16) of the news band, 32 x 32.
QImage NewsIcon(int index);

// The picture of one news entry: 40 pixels, the text's width and an average
// character width wide, 32 high, in the band's colour, with the text centred
// in the part right of the icon.
QImage DrawNewsItem(const QString& text, int icon, const MarqueeLook& look);

} // namespace hlm
