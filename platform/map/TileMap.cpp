/*
 * Draws a tile map in a widget and turns mouse, wheel and key input into moves of one view. The
 * view is a zoom level and a centre held in world pixels at that zoom, so the two must change
 * together. Painting drives the fetching: a paint draws the tiles in memory, asks the loader for
 * the missing ones and tells it which are in view; an arriving tile of the current zoom, or a
 * failed one, schedules the next paint. Markers keep geographic positions and are projected afresh
 * for painting and hit tests. Repaints go through refresh(), which holds back while an update
 * block is open.
 */
#include "platform/map/TileMap.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace hlm {

namespace {

// A land colour close to that of the common tile styles, so that a missing
// tile reads as "not drawn yet" rather than as sea or an error.
const QColor kBackground(0xEE, 0xEB, 0xE3);
const QColor kGridLine(0xDD, 0xD9, 0xCE);
constexpr double kPinHead = 9.0;     // radius of the pin's head
constexpr double kPinHeight = 30.0;  // from the point to the top of the head
constexpr int kKeyStep = 64;         // pixels moved by an arrow key
constexpr int kMaxCachedTiles = 400;

// The hit area of a pin, one pixel larger than its shape on each side. A point at (100, 100) gives
// x from 90 to 110 and y from 69 to 101; the label beside the pin lies outside it.
QRectF pinRect(const QPointF& point)
{
    return {point.x() - kPinHead - 1, point.y() - kPinHeight - 1, 2 * kPinHead + 2, kPinHeight + 2};
}

} // namespace

TTileMap::TTileMap(TTileServer server, QWidget* parent, std::shared_ptr<HttpTransport> transport)
    : QWidget(parent)
    , m_tiles(kMaxCachedTiles)
{
    m_loader = new TTileLoader(std::move(server), std::move(transport), this);
    connect(m_loader, &TTileLoader::tileReady, this, &TTileMap::tileArrived);
    connect(m_loader, &TTileLoader::tileFailed, this, [this] { refresh(); });
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is held, and the hover cursor and tooltip
    // would not work.
    setMouseTracking(true);
    setMinimumSize(200, 150);
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto* controls = new QVBoxLayout(this);
    controls->setContentsMargins(8, 8, 8, 8);
    controls->setSpacing(2);
    m_zoomIn = new QToolButton(this);
    m_zoomIn->setObjectName(QStringLiteral("btnZoomIn"));
    m_zoomIn->setText(QStringLiteral("+"));
    m_zoomOut = new QToolButton(this);
    m_zoomOut->setObjectName(QStringLiteral("btnZoomOut"));
    m_zoomOut->setText(QStringLiteral("\u2212"));
    for (QToolButton* b : {m_zoomIn, m_zoomOut}) {
        b->setFixedSize(26, 26);
        b->setFocusPolicy(Qt::NoFocus);
        controls->addWidget(b, 0, Qt::AlignLeft);
    }
    controls->addStretch(1);
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { zoomAround(m_zoom + 1, rect().center()); });
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { zoomAround(m_zoom - 1, rect().center()); });
    setCentre({51.509865, -0.118092});
}

TTileMap::~TTileMap() = default;

int TTileMap::minZoom() const
{
    return std::max(1, m_loader->server().minZoom);
}

int TTileMap::maxZoom() const
{
    // Never below minZoom(), as std::clamp in zoomAround needs ordered bounds.
    return std::max(minZoom(), m_loader->server().maxZoom);
}

TGeoPoint TTileMap::centre() const
{
    return tilemath::fromWorld(m_centre, m_zoom);
}

void TTileMap::setCentre(const TGeoPoint& place)
{
    m_centre = tilemath::toWorld(place, m_zoom);
    refresh();
}

void TTileMap::setZoom(int zoom)
{
    zoomAround(zoom, QPointF(width() / 2.0, height() / 2.0));
}

void TTileMap::fitTo(const QList<TGeoPoint>& places)
{
    if (places.isEmpty())
        return;
    const int top = std::min(maxZoom(), 16);
    // The zoom is set before setCentre, which converts the place into pixels at m_zoom. The other
    // way round, the centre would belong to the old zoom.
    m_zoom = tilemath::zoomToFit(places, size(), 48.0, minZoom(), top);
    setCentre(tilemath::boxCentre(places));
}

void TTileMap::fitAround(const TGeoPoint& centre, const QList<TGeoPoint>& places)
{
    m_zoom = tilemath::zoomToFitAround(centre, places, size(), 48.0, minZoom(), std::min(maxZoom(), 16));
    setCentre(centre);
}

void TTileMap::setControlsVisible(bool visible)
{
    m_zoomIn->setVisible(visible);
    m_zoomOut->setVisible(visible);
}

bool TTileMap::controlsVisible() const
{
    // isHidden tells the explicit setting; isVisible would also be false while the window itself
    // is not yet shown.
    return !m_zoomIn->isHidden();
}

QPointF TTileMap::pixelOf(const TGeoPoint& place) const
{
    QPointF world = tilemath::toWorld(place, m_zoom);
    // Of the place's copies round the world, the one nearest the centre.
    const double size = tilemath::worldSize(m_zoom);
    // With a world 512 pixels wide, a centre at x 500 and a place at x 10, 490 / 512 rounds to 1,
    // so the place moves to 522 and shows 22 pixels right of the middle.
    world.rx() += std::round((m_centre.x() - world.x()) / size) * size;
    return world - m_centre + QPointF(width() / 2.0, height() / 2.0);
}

TGeoPoint TTileMap::placeAt(const QPointF& pixel) const
{
    return tilemath::fromWorld(m_centre + pixel - QPointF(width() / 2.0, height() / 2.0), m_zoom);
}

void TTileMap::beginUpdate()
{
    ++m_updating;
}

void TTileMap::endUpdate()
{
    // A call without a matching beginUpdate is ignored; a counter below zero would keep refresh()
    // silent.
    if (m_updating > 0 && --m_updating == 0)
        refresh();
}

void TTileMap::clearMarkers()
{
    m_markers.clear();
    // These are indexes into the list just emptied. If a marker was being dragged, the rest of
    // that drag does nothing, as m_panning is false too.
    m_dragMarker = m_pressMarker = -1;
    refresh();
}

int TTileMap::addMarker(const TMapMarker& marker)
{
    m_markers.append(marker);
    refresh();
    return int(m_markers.size()) - 1;
}

void TTileMap::setMarkerPosition(int index, const TGeoPoint& place)
{
    if (index < 0 || index >= m_markers.size())
        return;
    m_markers[index].position = place;
    refresh();
}

void TTileMap::setMarkerVisible(int index, bool visible)
{
    if (index < 0 || index >= m_markers.size())
        return;
    m_markers[index].visible = visible;
    refresh();
}

void TTileMap::setMarkersVisible(bool visible)
{
    for (TMapMarker& m : m_markers)
        m.visible = visible;
    refresh();
}

int TTileMap::markerAt(const QPointF& pixel) const
{
    // Backwards, because paintEvent draws in list order and the last marker lies on top.
    for (int i = int(m_markers.size()) - 1; i >= 0; --i) {
        if (m_markers[i].visible && pinRect(pixelOf(m_markers[i].position)).contains(pixel))
            return i;
    }
    return -1;
}

void TTileMap::refresh()
{
    if (m_updating == 0)
        update();
}

void TTileMap::tileArrived(const TTileKey& key, const QImage& image)
{
    // The cache owns the new QImage and may delete it on a later insert, so a pointer from
    // object() must not be kept.
    m_tiles.insert(key, new QImage(image));
    if (key.z == m_zoom)
        refresh();
}

void TTileMap::zoomAround(int zoom, const QPointF& pixel)
{
    zoom = std::clamp(zoom, minZoom(), maxZoom());
    if (zoom == m_zoom)
        return;
    // The place under the pixel stays under it.
    const TGeoPoint place = placeAt(pixel);
    m_zoom = zoom;
    // A new zoom asks again for tiles that failed before (the server may be back).
    m_loader->retryFailed();
    // If the place was 160 pixels right of the middle, the new centre lies 160 pixels left of the
    // place's position at the new zoom. placeAt had to run first, since it reads the old zoom and
    // centre.
    m_centre = tilemath::toWorld(place, m_zoom) - (pixel - QPointF(width() / 2.0, height() / 2.0));
    refresh();
    emit viewChanged();
}

void TTileMap::panBy(const QPointF& delta)
{
    m_centre -= delta;
    const double size = tilemath::worldSize(m_zoom);
    // The world ends at the top and bottom but repeats sideways, so y is clamped and x wrapped.
    // fmod keeps the sign of its input, hence the second round: in a world of 512, -10 becomes
    // 502, and 520 becomes 8, then 520, then 8 again.
    m_centre.setY(std::clamp(m_centre.y(), 0.0, size));
    m_centre.setX(std::fmod(std::fmod(m_centre.x(), size) + size, size));
    refresh();
    emit viewChanged();
}

void TTileMap::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void TTileMap::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    paintTiles(p);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_markers.size(); ++i) {
        if (m_markers[i].visible)
            paintMarker(p, m_markers[i], i == m_dragMarker);
    }
    paintAttribution(p);
}

void TTileMap::paintTiles(QPainter& p)
{
    m_tilesShown = m_tilesMissing = 0;
    const int count = 1 << m_zoom; // tiles across the world at this zoom
    const QPointF topLeft = m_centre - QPointF(width() / 2.0, height() / 2.0);
    // Columns may run below 0 or past the last tile where the view crosses the world's side; rows
    // are cut off, as nothing lies beyond the top and bottom.
    const int firstX = int(std::floor(topLeft.x() / tilemath::TileSize));
    const int firstY = std::max(0, int(std::floor(topLeft.y() / tilemath::TileSize)));
    const int lastX = int(std::floor((topLeft.x() + width()) / tilemath::TileSize));
    const int lastY = std::min(count - 1, int(std::floor((topLeft.y() + height()) / tilemath::TileSize)));
    p.setPen(kGridLine);
    QSet<TTileKey> inView;
    for (int ty = firstY; ty <= lastY; ++ty) {
        for (int tx = firstX; tx <= lastX; ++tx) {
            // Wraps the column into the world: at zoom 2, with 4 tiles across, column -1 becomes
            // 3. The target rectangle keeps the unwrapped column, so that a tile seen twice is
            // drawn in both places.
            const TTileKey key{m_zoom, ((tx % count) + count) % count, ty};
            inView.insert(key);
            const QRectF target(tx * tilemath::TileSize - topLeft.x(), ty * tilemath::TileSize - topLeft.y(),
                                tilemath::TileSize, tilemath::TileSize);
            if (const QImage* tile = m_tiles.object(key)) {
                p.drawImage(target, *tile);
                ++m_tilesShown;
                continue;
            }
            ++m_tilesMissing;
            // A faint square per missing tile keeps panning visible on the plain background.
            p.drawRect(target);
            // Runs on every paint that lacks the tile and relies on the loader to ignore keys that
            // are pending or have failed.
            m_loader->request(key);
        }
    }
    // Needs the complete set: a key left out would count as no longer wanted.
    m_loader->retain(inView);
}

void TTileMap::paintMarker(QPainter& p, const TMapMarker& marker, bool dragging) const
{
    const QPointF point = pixelOf(marker.position);
    const QPointF head(point.x(), point.y() - kPinHeight + kPinHead);
    QPainterPath pin;
    pin.moveTo(point);
    // Qt counts angles anticlockwise from the right: the arc starts at the lower left (240), runs
    // 300 degrees clockwise over the top and ends at the lower right (-60). Lines from and to the
    // point complete the drop shape.
    pin.arcTo(QRectF(head.x() - kPinHead, head.y() - kPinHead, 2 * kPinHead, 2 * kPinHead), 240, -300);
    pin.closeSubpath();
    p.setPen(QPen(QColor(0, 0, 0, 120), 1));
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(point, 5, 2); // the shadow at the foot
    p.setPen(QPen(dragging ? Qt::black : marker.colour.darker(160), dragging ? 2 : 1));
    p.setBrush(marker.colour);
    p.drawPath(pin);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(head, kPinHead / 3, kPinHead / 3);

    if (marker.title.isEmpty())
        return;
    QFont font = p.font();
    font.setPointSizeF(8.5);
    p.setFont(font);
    const QString text = marker.title.section(QLatin1Char('\n'), 0, 0);
    const QFontMetricsF fm(font);
    const QRectF box(head.x() + kPinHead + 3, head.y() - fm.height() / 2 - 2,
                     std::min(fm.horizontalAdvance(text), 260.0) + 10, fm.height() + 4);
    p.setPen(QPen(marker.colour.darker(140), 1));
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRoundedRect(box, 3, 3);
    p.setPen(Qt::black);
    p.drawText(box.adjusted(5, 0, -5, 0), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(text, Qt::ElideRight, box.width() - 10));
}

void TTileMap::paintAttribution(QPainter& p) const
{
    const QString text = m_loader->enabled() ? m_loader->server().attribution : QString();
    if (text.isEmpty())
        return;
    QFont font = p.font();
    font.setPointSizeF(7.5);
    p.setFont(font);
    const QFontMetricsF fm(font);
    const double w = std::min(fm.horizontalAdvance(text) + 10, double(width()));
    const QRectF box(width() - w, height() - fm.height() - 4, w, fm.height() + 4);
    p.fillRect(box, QColor(255, 255, 255, 200));
    p.setPen(QColor(0x33, 0x33, 0x33));
    p.drawText(box, Qt::AlignCenter, fm.elidedText(text, Qt::ElideLeft, w - 6));
}

void TTileMap::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    m_pressAt = m_lastAt = event->position();
    m_moved = false;
    // A press on a fixed marker is remembered for a click but still pans; a draggable one holds
    // the map in place.
    m_pressMarker = markerAt(event->position());
    m_dragMarker = m_pressMarker >= 0 && m_markers[m_pressMarker].draggable ? m_pressMarker : -1;
    m_panning = m_dragMarker < 0;
    event->accept();
}

void TTileMap::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        const int over = markerAt(event->position());
        setCursor(over >= 0 && m_markers[over].draggable ? Qt::OpenHandCursor : Qt::ArrowCursor);
        setToolTip(over >= 0 ? m_markers[over].title : QString());
        return;
    }
    const QPointF at = event->position();
    // Smaller moves still count as a click: (1, 1) sums to 2, (2, 1) to 3. Once set, m_moved stays
    // set until the next press, so coming back to the start is no click.
    if ((at - m_pressAt).manhattanLength() >= 3)
        m_moved = true;
    if (!m_moved)
        return;
    if (m_dragMarker >= 0) {
        // The pin's point follows the mouse, keeping the offset it was grabbed at.
        const QPointF grab = m_pressAt - pixelOf(m_markers[m_dragMarker].position);
        m_markers[m_dragMarker].position = placeAt(at - grab);
        // The pin has moved, so the reference moves along. A pin at (100, 100) grabbed at (103,
        // 85) has the offset (3, -15); after a move to (113, 85) the pin is at (110, 100) and the
        // offset is the same again.
        m_pressAt = at;
        refresh();
    } else if (m_panning) {
        panBy(at - m_lastAt);
    }
    m_lastAt = at;
}

void TTileMap::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const int dragged = m_dragMarker;
    const int pressed = m_pressMarker;
    // Cleared before the signals, so that a slot finds no drag in progress; the copies above keep
    // the indexes.
    m_dragMarker = m_pressMarker = -1;
    m_panning = false;
    refresh();
    if (dragged >= 0 && m_moved)
        emit markerDragged(dragged, m_markers[dragged].position);
    else if (pressed >= 0 && !m_moved)
        emit markerClicked(pressed);
}

void TTileMap::wheelEvent(QWheelEvent* event)
{
    // 120 is one notch of a common wheel, so 240 zooms two levels, around the mouse.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        zoomAround(m_zoom + steps, event->position());
    event->accept();
}

void TTileMap::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomAround(m_zoom + 1, rect().center());
        break;
    case Qt::Key_Minus:
        zoomAround(m_zoom - 1, rect().center());
        break;
    case Qt::Key_Left:
        panBy({kKeyStep, 0});
        break;
    case Qt::Key_Right:
        panBy({-kKeyStep, 0});
        break;
    case Qt::Key_Up:
        panBy({0, kKeyStep});
        break;
    case Qt::Key_Down:
        panBy({0, -kKeyStep});
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace hlm
