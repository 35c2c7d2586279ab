/*
 * Runs the tile map widget, its cache and its projection maths against a stub server, so that
 * requests can be counted and bad answers provoked. One stub serves the whole run, while init()
 * gives each test function a fresh cache folder and an empty request log. Widget tests describe a
 * server with server(route), or leave the address unset for a map without tiles, and open it
 * through shownMap(). Tiles arrive through the event loop, so checks on them wait with the QTRY
 * macros before comparing the map's counters, the stub's log and the files in the cache folder.
 */
#include "Shots.h"
#include "TileCache.h"
#include "TileLoader.h"
#include "TileMap.h"
#include "TileMath.h"
#include "TileStub.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace hlm;

Q_DECLARE_METATYPE(hlm::TGeoPoint)

namespace {

const QColor kPlain(0xEE, 0xEB, 0xE3); // the map's background where no tile is

// Counts through all subfolders. A folder that was never created gives 0, so "nothing was cached"
// can be checked without asking whether it exists.
int filesIn(const QString& folder)
{
    int n = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

} // namespace

class TstTileMap : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void projectionRoundTrip_data();
    void projectionRoundTrip();
    void zoomToFit();
    void serverAddress_data();
    void serverAddress();
    void cacheKeepsItsLimit();
    void tilesFetchedOnceThenFromTheCache();
    void stalledServerFallsBackToThePlainBackground();
    void tilesOutOfViewAreNotFetched();
    void answerThatIsNotAPictureIsIgnored();
    void noServerShowsMarkersOnThePlainBackground();
    void draggingAMarker();
    void clickingAMarkerAndPanning();
    void wheelAndKeysZoom();

private:
    // Needs the folder init() made. The time-outs are short so that the tests on the stalling
    // route end within their waits.
    TTileServer server(const QString& route) const
    {
        TTileServer s;
        s.urlTemplate = m_stub.urlTemplate(route);
        s.attribution = QStringLiteral("Map data \u00a9 Test contributors");
        s.cacheFolder = m_cache->path();
        s.connectTimeoutMs = 1000;
        s.totalTimeoutMs = 800;
        return s;
    }
    // Returns null when the window is not exposed in time, because QVERIFY cannot be used in a
    // function that returns a value; callers must check the pointer first. The fixed size puts the
    // centre at pixel (256, 192), which later pixel checks rely on.
    std::unique_ptr<TTileMap> shownMap(const TTileServer& s)
    {
        auto map = std::make_unique<TTileMap>(s);
        map->resize(512, 384);
        map->setCentre({51.5, -0.12});
        map->show();
        if (!QTest::qWaitForWindowExposed(map.get()))
            return {};
        return map;
    }

    test::TileStub m_stub;
    std::unique_ptr<QTemporaryDir> m_cache;
};

void TstTileMap::initTestCase()
{
    QVERIFY2(m_stub.start(), qPrintable(m_stub.errorString()));
}

void TstTileMap::cleanupTestCase()
{
    m_stub.stop();
}

void TstTileMap::init()
{
    // Replacing the pointer destroys the previous QTemporaryDir, which deletes its folder, so no
    // tile carries over from one test to the next.
    m_cache = std::make_unique<QTemporaryDir>();
    QVERIFY(m_cache->isValid());
    m_stub.clearRequests();
}

// World positions are pixels from the north-west corner, on a square 256 * 2^zoom wide: at zoom 1
// it is 512 wide, so latitude and longitude 0 fall at (256, 256).
void TstTileMap::projectionRoundTrip_data()
{
    QTest::addColumn<TGeoPoint>("place");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPointF>("world");
    QTest::newRow("origin") << TGeoPoint{0, 0} << 1 << QPointF(256, 256);
    QTest::newRow("north-west corner") << TGeoPoint{tilemath::MaxLatitude, -180} << 2 << QPointF(0, 0);
    QTest::newRow("south-east corner") << TGeoPoint{-tilemath::MaxLatitude, 179.999999} << 0 << QPointF(256, 256);
    // Trafalgar Square at zoom 15 lies in tile 16372, 10896.
    QTest::newRow("london") << TGeoPoint{51.508039, -0.128069} << 15 << QPointF(16372 * 256.0 + 87.78, 10896 * 256.0 + 26.34);
}

void TstTileMap::projectionRoundTrip()
{
    QFETCH(TGeoPoint, place);
    QFETCH(int, zoom);
    QFETCH(QPointF, world);
    const QPointF got = tilemath::toWorld(place, zoom);
    QVERIFY2(std::abs(got.x() - world.x()) < 1.0 && std::abs(got.y() - world.y()) < 1.0,
             qPrintable(QStringLiteral("%1, %2").arg(got.x(), 0, 'f', 2).arg(got.y(), 0, 'f', 2)));
    // Goes back from the unrounded result, not from the table's value, so the pixel of tolerance
    // above does not loosen this check.
    const TGeoPoint back = tilemath::fromWorld(got, zoom);
    QVERIFY(std::abs(back.latitude - place.latitude) < 1e-6);
    // Compares longitudes around the circle, as -180 and 180 are the same meridian: a difference
    // of 360 gives 900 mod 360 = 180, less 180 = 0, just as a difference of 0 does.
    QVERIFY(std::abs(std::fmod(back.longitude - place.longitude + 540.0, 360.0) - 180.0) < 1e-6);
}

void TstTileMap::zoomToFit()
{
    // Two places 0.1 degree apart in longitude: 291 px at zoom 12, 582 at 13.
    const QList<TGeoPoint> two{{51.5, -0.15}, {51.5, -0.05}};
    // At zoom 13 the 582 px would still fit in a bare 600, so 12 is right only because part of the
    // view is kept free at the edges.
    QCOMPARE(tilemath::zoomToFit(two, QSizeF(600, 400), 48, 1, 18), 12);
    // A single place has no extent to fit, so the last argument decides the zoom; an empty list
    // below ends the same way.
    QCOMPARE(tilemath::zoomToFit({{51.5, -0.1}}, QSizeF(600, 400), 48, 1, 16), 16);
    // Centred on one of them, the other must fit in half the view: one zoom less.
    QCOMPARE(tilemath::zoomToFitAround(two[0], two, QSizeF(600, 400), 48, 1, 18), 11);
    QCOMPARE(tilemath::zoomToFitAround(two[0], {}, QSizeF(600, 400), 48, 1, 16), 16);
    const TGeoPoint mid = tilemath::boxCentre(two);
    QVERIFY(std::abs(mid.longitude + 0.1) < 1e-9);
}

void TstTileMap::serverAddress_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("tile");
    QTest::newRow("https") << "https://tiles.example.org/{z}/{x}/{y}.png" << true
                           << "https://tiles.example.org/3/4/5.png";
    // The key's space, & and = must come out percent-encoded, or the key would split into further
    // query parameters.
    QTest::newRow("key in query") << "https://t.example.org/{z}/{x}/{y}?key={key}" << true
                                  << "https://t.example.org/3/4/5?key=a%20b%26c%3Dd";
    // Rows that are not usable leave the tile address empty; it is not compared for them.
    QTest::newRow("no place-holders") << "https://tiles.example.org/tile.png" << false << "";
    QTest::newRow("file scheme") << "file:///tmp/{z}/{x}/{y}.png" << false << "";
    QTest::newRow("empty") << "" << false << "";
}

void TstTileMap::serverAddress()
{
    QFETCH(QString, templ);
    QFETCH(bool, usable);
    QFETCH(QString, tile);
    TTileServer s;
    s.urlTemplate = templ;
    s.key = QStringLiteral("a b&c=d"); // never changes what the address asks for
    QCOMPARE(s.isUsable(), usable);
    if (usable)
        QCOMPARE(s.tileUrl({3, 4, 5}).toString(QUrl::FullyEncoded), tile);
}

void TstTileMap::cacheKeepsItsLimit()
{
    TTileCache cache(m_cache->filePath("c"), 10000);
    const QByteArray tile(3000, 'x');
    // Sets the file times by hand, 100, 99 and 98 seconds back, because files written this quickly
    // could otherwise share a time and leave their order of use open.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(cache.write({5, i, 0}, tile));
        QFile f(cache.pathOf({5, i, 0}));
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-100 + i), QFileDevice::FileModificationTime);
    }
    // Reading renews a tile's time, which leaves tile 1 as the oldest although tile 0 was written
    // first.
    QVERIFY(cache.read({5, 0, 0})); // used now: the newest
    QCOMPARE(cache.sizeBytes(), 9000);
    QVERIFY(cache.write({5, 3, 0}, tile)); // 12,000 > 10,000: down to 9,000 or less
    QVERIFY(cache.sizeBytes() <= 9000);
    QVERIFY(cache.read({5, 0, 0}));         // read last: kept
    QVERIFY(!cache.read({5, 1, 0}));        // used longest ago: gone
    QVERIFY(cache.read({5, 3, 0}));
    // A cache opened again on the folder measures what is there.
    QCOMPARE(TTileCache(m_cache->filePath("c"), 10000).sizeBytes(), cache.sizeBytes());
}

void TstTileMap::tilesFetchedOnceThenFromTheCache()
{
    const TTileServer s = server("tiles");
    int asked = 0;
    {
        // The inner scope destroys this map before the second one opens, so the second can only
        // take its tiles from the files on disk.
        auto map = shownMap(s);
        QVERIFY(map);
        // A map that wants no tiles has none missing either, so tilesShown() is asked as well.
        QTRY_VERIFY(map->tilesShown() > 0 && map->tilesMissing() == 0);
        asked = int(m_stub.requests().size());
        QCOMPARE(asked, map->tilesShown());
        QCOMPARE(filesIn(s.tileFolder()), asked);
        QVERIFY(m_stub.requests().first().startsWith("/tiles/14/"));
        // Panning back and forth needs no tile twice.
        QTest::keyClick(map.get(), Qt::Key_Left);
        QTest::keyClick(map.get(), Qt::Key_Right);
        QTRY_VERIFY(map->tilesMissing() == 0);
        QCOMPARE(QColor(map->grab().toImage().pixel(256, 192)).alpha(), 255);
        QVERIFY(QColor(map->grab().toImage().pixel(256, 192)) != kPlain);
    }
    // From here the log speaks for the second map alone; one entry in it would mean a tile was
    // fetched again.
    m_stub.clearRequests();
    auto again = shownMap(s);
    QVERIFY(again);
    QTRY_VERIFY(again->tilesShown() > 0 && again->tilesMissing() == 0);
    QCOMPARE(again->tilesShown(), asked);
    QVERIFY2(m_stub.requests().isEmpty(), qPrintable(m_stub.requests().join(' ')));
}

void TstTileMap::stalledServerFallsBackToThePlainBackground()
{
    const TTileServer s = server("stall");
    auto map = shownMap(s);
    QVERIFY(map);
    map->addMarker({{51.5, -0.12}, "Here", Qt::blue});
    // Waits until a request has reached the stub, so that the checks below run while an answer is
    // really outstanding.
    QTRY_VERIFY(!m_stub.requests().isEmpty());
    // The window keeps answering while the server says nothing.
    QVERIFY(map->loader().pendingCount() > 0);
    QTest::keyClick(map.get(), Qt::Key_Plus);
    QCOMPARE(map->zoom(), 15);
    QTest::keyClick(map.get(), Qt::Key_Minus);
    // Tiles waiting for a worker get their turn only when an earlier one times out, so the queue
    // empties in several rounds; hence the long limit.
    QTRY_VERIFY_WITH_TIMEOUT(map->loader().pendingCount() == 0, 20000);
    QVERIFY(map->loader().failedCount() > 0);
    QCOMPARE(map->tilesShown(), 0);
    const QImage shot = map->grab().toImage();
    // This pixel lies well away from the marker at the centre, so only the background can show
    // there.
    QCOMPARE(QColor(shot.pixel(100, 300)), kPlain);
    QCOMPARE(filesIn(s.tileFolder()), 0);
}

void TstTileMap::tilesOutOfViewAreNotFetched()
{
    auto map = shownMap(server("stall"));
    QVERIFY(map);
    // The stalling route delivers nothing, so this is the full number of zoom-14 tiles the view
    // wants.
    const int wanted = map->tilesMissing();
    QVERIFY(wanted > 4); // more than the workers take at once
    QTRY_VERIFY(!m_stub.requests().isEmpty());
    // Zoomed out before the first answers time out: the zoom-14 tiles still
    // waiting for a worker are dropped, not fetched.
    map->setZoom(10);
    // Paints at once instead of on a later turn of the event loop, so the zoom-10 view is drawn
    // before the wait begins.
    map->repaint();
    QTRY_VERIFY_WITH_TIMEOUT(map->loader().pendingCount() == 0, 30000);
    const int fetched14 = int(m_stub.requests().filter(QStringLiteral("/stall/14/")).size());
    QVERIFY2(fetched14 < wanted, qPrintable(QString::number(fetched14)));
    // Dropping old tiles must not stop the new view's own from being asked for.
    QVERIFY(!m_stub.requests().filter(QStringLiteral("/stall/10/")).isEmpty());
}

void TstTileMap::answerThatIsNotAPictureIsIgnored()
{
    const TTileServer s = server("text");
    auto map = shownMap(s);
    QVERIFY(map);
    // Waits for the queue to empty as well, so that a request counted later can only be a repeat.
    QTRY_VERIFY(map->loader().failedCount() > 0 && map->loader().pendingCount() == 0);
    QCOMPARE(map->tilesShown(), 0);
    QCOMPARE(filesIn(s.tileFolder()), 0);
    // A failed tile is not asked for again on every paint.
    const int asked = int(m_stub.requests().size());
    map->repaint();
    // Runs the event loop for a moment, giving a repeated request time to reach the stub.
    QTest::qWait(50);
    QCOMPARE(int(m_stub.requests().size()), asked);
    QVERIFY(DecodeTile("<html></html>").isNull());
}

void TstTileMap::noServerShowsMarkersOnThePlainBackground()
{
    TTileServer s;
    s.cacheFolder = m_cache->path();
    auto map = shownMap(s);
    QVERIFY(map);
    QVERIFY(!map->loader().enabled());
    map->addMarker({{51.5, -0.12}, "Red house", QColor(200, 0, 0)});
    const QImage shot = map->grab().toImage();
    QCOMPARE(map->tilesShown(), 0);
    QCOMPARE(map->loader().pendingCount(), 0);
    QCOMPARE(QColor(shot.pixel(400, 40)), kPlain);
    const QPointF pin = map->pixelOf({51.5, -0.12});
    // The position is the marker's foot and its body is drawn above it, so the colour is sampled
    // 14 px up and a little to the left.
    QCOMPARE(QColor(shot.pixel(pin.toPoint() + QPoint(-4, -14))), QColor(200, 0, 0));
    QCOMPARE(filesIn(m_cache->path()), 0);
    QVERIFY(test::SaveShot(shot, QStringLiteral("map/plain-background")));
}

void TstTileMap::draggingAMarker()
{
    TTileServer s;
    s.cacheFolder = m_cache->path();
    auto map = shownMap(s);
    QVERIFY(map);
    map->addMarker({{51.5, -0.12}, "Fixed", Qt::gray, true, false, "A"});
    // Only this marker has the second flag set, the one that lets it be dragged. addMarker()
    // returns the index that the signals report.
    const int dragIndex = map->addMarker({{51.501, -0.121}, "Main", Qt::red, true, true, "B"});
    QSignalSpy dragged(map.get(), &TTileMap::markerDragged);
    const QPointF pin = map->pixelOf(map->marker(dragIndex).position);
    const QPoint from = (pin + QPointF(0, -20)).toPoint();
    const TGeoPoint before = map->centre();
    QTest::mousePress(map.get(), Qt::LeftButton, {}, from);
    QTest::mouseMove(map.get(), from + QPoint(20, 10));
    QTest::mouseMove(map.get(), from + QPoint(40, 30));
    QTest::mouseRelease(map.get(), Qt::LeftButton, {}, from + QPoint(40, 30));
    // One signal for the whole drag, not one for each of the two moves.
    QCOMPARE(dragged.size(), 1);
    QCOMPARE(dragged[0][0].toInt(), dragIndex);
    // The mouse went down 20 px above the foot, so the foot lands at pin + (40, 30) and not under
    // the mouse. At zoom 14 a pixel is 360 / (256 * 16384), about 0.000086 degrees of longitude,
    // so the 1e-5 allowed below is a small part of a pixel.
    const TGeoPoint expected = map->placeAt(pin + QPointF(40, 30)); // it keeps the offset it was grabbed at
    const auto got = dragged[0][1].value<TGeoPoint>();
    QVERIFY(std::abs(got.latitude - expected.latitude) < 1e-5);
    QVERIFY(std::abs(got.longitude - expected.longitude) < 1e-5);
    QCOMPARE(map->marker(dragIndex).position, got);
    QCOMPARE(map->marker(0).position, (TGeoPoint{51.5, -0.12})); // the other stays
    QCOMPARE(map->centre().latitude, before.latitude);          // the map did not pan
}

void TstTileMap::clickingAMarkerAndPanning()
{
    TTileServer s;
    s.cacheFolder = m_cache->path();
    auto map = shownMap(s);
    QVERIFY(map);
    map->addMarker({{51.5, -0.12}, "Fixed", Qt::gray});
    QSignalSpy clicked(map.get(), &TTileMap::markerClicked);
    QSignalSpy dragged(map.get(), &TTileMap::markerDragged);
    const QPoint pin = (map->pixelOf({51.5, -0.12}) + QPointF(0, -20)).toPoint();
    QTest::mouseClick(map.get(), Qt::LeftButton, {}, pin);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked[0][0].toInt(), 0);
    // Dragging a marker that may not move pans the map instead.
    const QPointF before = map->pixelOf({51.5, -0.12});
    QTest::mousePress(map.get(), Qt::LeftButton, {}, pin);
    QTest::mouseMove(map.get(), pin + QPoint(30, 0));
    QTest::mouseRelease(map.get(), Qt::LeftButton, {}, pin + QPoint(30, 0));
    QCOMPARE(dragged.size(), 0);
    QCOMPARE(map->marker(0).position, (TGeoPoint{51.5, -0.12}));
    // The marker keeps its place on earth while its pixel moves 30 to the right with the map.
    QVERIFY(std::abs(map->pixelOf({51.5, -0.12}).x() - before.x() - 30) < 0.5);
}

void TstTileMap::wheelAndKeysZoom()
{
    TTileServer s;
    s.cacheFolder = m_cache->path();
    s.maxZoom = 16;
    auto map = shownMap(s);
    QVERIFY(map);
    map->setZoom(14);
    // A point off the centre is needed: at the centre, zooming about the mouse and about the
    // middle would look the same.
    const TGeoPoint under = map->placeAt(QPointF(100, 100));
    // An angle delta of 120 is one notch of an ordinary wheel, expected to change the zoom by one
    // step.
    QWheelEvent wheel(QPointF(100, 100), map->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(map.get(), &wheel);
    QCOMPARE(map->zoom(), 15);
    // The place under the mouse stays under it.
    const TGeoPoint still = map->placeAt(QPointF(100, 100));
    QVERIFY(std::abs(still.latitude - under.latitude) < 1e-6 && std::abs(still.longitude - under.longitude) < 1e-6);
    QTest::keyClick(map.get(), Qt::Key_Plus);
    QTest::keyClick(map.get(), Qt::Key_Plus); // held at the server's top zoom
    QCOMPARE(map->zoom(), 16);
    // The button is found by its object name, so renaming it in the widget breaks this line.
    map->findChild<QToolButton*>("btnZoomOut")->click();
    QCOMPARE(map->zoom(), 15);
    map->setControlsVisible(false);
    QVERIFY(!map->controlsVisible());
    map->fitTo({{51.5, -0.15}, {51.5, -0.05}});
    QVERIFY(map->zoom() < 15);
    QVERIFY(std::abs(map->centre().longitude + 0.1) < 1e-6);
}

// The Q_OBJECT class is declared in this .cpp, so its moc output must be included after it.
QTEST_MAIN(TstTileMap)
#include "tst_tilemap.moc"
