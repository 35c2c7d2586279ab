#pragma once

#include "platform/map/TileLoader.h"
#include "platform/map/TileMath.h"

#include <QCache>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

class QToolButton;

namespace hlm {

// A marker on the map: a coloured pin with a label beside it.
struct TMapMarker {
    TGeoPoint position;
    QString title;            // the label; also the tooltip
    QColor colour = QColor(0xC0, 0x39, 0x2B);
    bool visible = true;
    bool draggable = false;
    QString data;             // the caller's own text (a record's GUID, say)
};

// An interactive map of XYZ raster tiles: drag to pan, the wheel or +/- to
// zoom, arrow keys to move; markers with colours and labels, one or more of
// them draggable; the tile server's attribution at the bottom right. Tiles
// come through a TTileLoader (workers, disk cache); until a tile arrives, and
// wherever tiles cannot be had (no server set, a server down or stalled, an
// answer that is not a picture), the map shows a plain background under the
// markers, so it is always usable for placing them.
class TTileMap : public QWidget {
    Q_OBJECT
public:
    explicit TTileMap(TTileServer server, QWidget* parent = nullptr,
                      std::shared_ptr<HttpTransport> transport = {});
    ~TTileMap() override;

    TTileLoader& loader() const { return *m_loader; }

    // --- view -------------------------------------------------------------------------------
    TGeoPoint centre() const;
    void setCentre(const TGeoPoint& place);
    int zoom() const { return m_zoom; }
    void setZoom(int zoom);
    int minZoom() const;
    int maxZoom() const;
    // Zooms and centres so that all the places show (a single place: centred
    // at the largest zoom up to 16).
    void fitTo(const QList<TGeoPoint>& places);
    // Centres on the place at the largest zoom (up to 16) that still shows all the places.
    void fitAround(const TGeoPoint& centre, const QList<TGeoPoint>& places);
    // The zoom buttons at the top left.
    void setControlsVisible(bool visible);
    bool controlsVisible() const;
    // The widget pixel of a place, and the place under a widget pixel.
    QPointF pixelOf(const TGeoPoint& place) const;
    TGeoPoint placeAt(const QPointF& pixel) const;

    // --- markers ------------------------------------------------------------------------------
    // Changes between beginUpdate and endUpdate are painted once, at the end.
    void beginUpdate();
    void endUpdate();
    void clearMarkers();
    int addMarker(const TMapMarker& marker);     // its index
    int markerCount() const { return int(m_markers.size()); }
    const TMapMarker& marker(int index) const { return m_markers.at(index); }
    void setMarkerPosition(int index, const TGeoPoint& place);
    void setMarkerVisible(int index, bool visible);
    void setMarkersVisible(bool visible);        // every marker
    // The topmost visible marker whose pin is under the widget pixel, or -1.
    int markerAt(const QPointF& pixel) const;

    // Tiles drawn in the last paint, and those still shown as background.
    int tilesShown() const { return m_tilesShown; }
    int tilesMissing() const { return m_tilesMissing; }

    QSize sizeHint() const override { return {640, 480}; }

signals:
    void markerClicked(int index);
    // A draggable marker was dropped at a new place (its position already moved).
    void markerDragged(int index, const hlm::TGeoPoint& place);
    void viewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void tileArrived(const TTileKey& key, const QImage& image);
    void zoomAround(int zoom, const QPointF& pixel);
    void panBy(const QPointF& delta);
    void refresh();
    void paintTiles(QPainter& p);
    void paintMarker(QPainter& p, const TMapMarker& marker, bool dragging) const;
    void paintAttribution(QPainter& p) const;

    TTileLoader* m_loader = nullptr;
    QCache<TTileKey, QImage> m_tiles;
    QPointF m_centre;  // world pixel of the widget's centre at m_zoom
    int m_zoom = 14;
    QList<TMapMarker> m_markers;
    int m_updating = 0;
    // Mouse state: panning from m_pressAt, or dragging marker m_dragMarker.
    QPointF m_pressAt;
    QPointF m_lastAt;
    int m_pressMarker = -1;
    int m_dragMarker = -1;
    bool m_moved = false;
    bool m_panning = false;
    int m_tilesShown = 0;
    int m_tilesMissing = 0;
    QToolButton* m_zoomIn = nullptr;
    QToolButton* m_zoomOut = nullptr;
};

} // namespace hlm
