/*
 * Checks the property map: which houses get a marker, how a position is changed by dragging or
 * typing and then stored, and how the office and an applicant's home are added. Most tests insert
 * properties, open a property window, trigger one of its map actions and then work on the map
 * window found among its children. Results are read back from the database as well as from the
 * map's fields, since a moved marker reaches the Houses row only after a save. Two tests build the
 * map directly for a plain caller widget, which gives a map without editing.
 */
#include "ChangeHub.h"
#include "Clock.h"
#include "Geocode.h"
#include "DataModule.h"
#include "DialogRunner.h"
#include "GoogleMapsFrm.h"
#include "HouseDet.h"
#include "ImageFile.h"
#include "ImageStore.h"
#include "InstallSettings.h"
#include "MapRules.h"
#include "Ribbon.h"
#include "ShellFixture.h"
#include "Shots.h"
#include "Sql.h"
#include "SqlDataset.h"
#include "TileMap.h"
#include "TileStub.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QUrlQuery>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

namespace {

// Drags the marker by the offset (pixels) with the mouse.
void dragMarker(TTileMap* map, int index, const QPoint& offset)
{
    // Grabs the pin 20 pixels above the point that marks its position, as y grows downwards on a
    // widget. The mouse travels in two moves, for an offset of (60, 40) first by (30, 20), and
    // lets go at the full offset.
    const QPoint from = (map->pixelOf(map->marker(index).position) + QPointF(0, -20)).toPoint();
    QTest::mousePress(map, Qt::LeftButton, {}, from);
    QTest::mouseMove(map, from + offset / 2);
    QTest::mouseMove(map, from + offset);
    QTest::mouseRelease(map, Qt::LeftButton, {}, from + offset);
}

// A geocoder answering every look-up with one place, as the service would.
class OnePlaceGeocoder final : public HttpTransport {
public:
    // Answers at once without a network and keeps the address of the last request, so that a test
    // can check what was asked for.
    HttpResponse send(const HttpRequest& request) override
    {
        asked = request.url;
        HttpResponse response;
        response.status = 200;
        response.body = R"([{"lat":"51.49","lon":"-0.14"}])";
        return response;
    }
    QUrl asked;
};

} // namespace

class TstPropertyMap : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void housesKeepListOrderAndSkipUnplaced();
    void applicantHome_data();
    void applicantHome();
    void mapImagesAreNumberedOn();
    void draggingStoresThatPropertyOnly();
    void typedCoordinatesMoveTheMarker();
    void closingAsksToSaveTheMove_data();
    void closingAsksToSaveTheMove();
    void mapAllListsTheFocusedPropertyFirst();
    void otherCallersCannotEdit();
    void branchSwitchShowsTheOffice();
    void applicantHomeIsLookedUpAside();
    void screenshot();

private:
    QSqlDatabase& db() { return m_session->db(); }
    QString addProperty(const QString& address, double lat, double lng, const QString& ref);
    std::unique_ptr<THouseDetailsForm> openWindow(const QString& guid);
    TGoogleMapsForm* openMap(THouseDetailsForm& w, QAction* action);
    // Reads the stored latitude and longitude straight from the table, past any form, so it shows
    // what was really saved. A null coordinate reads as 0.
    QPair<double, double> position(const QString& house)
    {
        const QSqlRecord r = sql::firstRow(db(), "SELECT Latitude, Longtitude FROM Houses WHERE \"GUID\"=?", {house});
        return {r.value(0).toDouble(), r.value(1).toDouble()};
    }

    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<QWidget> m_main;
};

void TstPropertyMap::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
}

void TstPropertyMap::cleanupTestCase()
{
    m_session.reset();
    m_tdb.reset();
}

void TstPropertyMap::init()
{
    for (const char* t : {"Houses", "Vendors", "Clients", "Prospects", "NewImages", "Users", "Branches", "MaxRefs"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    test::ResetSettingsTables(db());
    test::AddBranch(db(), "Hollowmere Central", "HOL", true);
    const QString user = test::AddUser(db(), "JANE", "HOL", {});
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
    m_dm = test::LoggedInDataModule(*m_tdb, user);
    QVERIFY(m_dm);
    // Parent of the property windows. A test's own pointer deletes its window when the test
    // returns, before cleanup destroys this parent, so no window is deleted twice.
    m_main = std::make_unique<QWidget>();
    m_main->resize(1280, 900);
}

void TstPropertyMap::cleanup()
{
    m_main.reset();
    m_dm.reset();
    m_clock.reset();
    // The screenshot test writes this settings file to choose its tile server; removing it keeps
    // that server out of later tests.
    QFile::remove(InstallSettings::fileName(m_tdb->folder()));
}

QString TstPropertyMap::addProperty(const QString& address, double lat, double lng, const QString& ref)
{
    // AddressStringLower holds the address as typed and AddressString the same in capitals. A
    // latitude or longitude of 0 stands for a property without a position.
    const QString house =
        InsertRow(db(), "Houses",
                  {{"HouseAddress", address}, {"AddressStringLower", address}, {"AddressString", address.toUpper()},
                   {"SaleTypeInt", 1}, {"HouseRef", ref}, {"Latitude", lat}, {"Longtitude", lng}});
    // The property window lists a property with its vendor.
    const QString client = InsertRow(db(), "Clients", {{"Surname", "Owner"}, {"NameAndAddressString", "Owner"}});
    InsertRow(db(), "Vendors", {{"HouseGUID", house}, {"ClientGUID", client}});
    return house;
}

// The caller owns the window, and with it any map opened from it. Events are handled twice, so
// that work posted during the first round is also done before the checks start.
std::unique_ptr<THouseDetailsForm> TstPropertyMap::openWindow(const QString& guid)
{
    auto w = std::make_unique<THouseDetailsForm>(m_main.get(), guid, false);
    w->resize(1200, 850);
    w->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return w;
}

// Triggers the action and returns the map window once it is on screen. The result is null if the
// action is disabled, if no map was created or if it did not appear in time, so callers verify it
// before use. The map belongs to w and must not outlive it.
TGoogleMapsForm* TstPropertyMap::openMap(THouseDetailsForm& w, QAction* action)
{
    if (!action->isEnabled())
        return nullptr;
    action->trigger();
    auto* map = w.findChild<TGoogleMapsForm*>();
    if (map && !QTest::qWaitForWindowExposed(map))
        return nullptr;
    return map;
}

void TstPropertyMap::housesKeepListOrderAndSkipUnplaced()
{
    const QString a = addProperty("1 Ash Row", 51.51, -0.12, "HOL0000001");
    const QString b = addProperty("2 Birch Row", 0, 0, "HOL0000002");
    const QString c = addProperty("3 Cedar Row", 51.52, -0.13, "HOL0000003");
    const QString d = addProperty("4 Dell Row", 51.53, 0, "HOL0000004");
    // Of c, b, a, d, c two remain, in the order given. b has no coordinates, d has a latitude but
    // a longitude of 0, which is enough to count as unplaced, and the second c is a duplicate.
    const QList<TMapHouse> houses = LoadMapHouses(db(), {c, b, a, d, c});
    QCOMPARE(houses.size(), 2);
    QCOMPARE(houses[0].GUID, c);
    QCOMPARE(houses[0].AddressStringLower, QStringLiteral("3 Cedar Row"));
    QCOMPARE(houses[0].Latitude, 51.52);
    QCOMPARE(houses[0].Longtitude, -0.13);
    QCOMPARE(houses[1].GUID, a);
    QVERIFY(LoadMapHouses(db(), {}).isEmpty());
    QCOMPARE(CoordinateText(-0.1), QStringLiteral("-0.10000000"));
}

void TstPropertyMap::applicantHome_data()
{
    QTest::addColumn<QString>("postcode");
    QTest::addColumn<bool>("found");
    // The blanks around the postcode are trimmed before use, so a postcode made of blanks counts
    // as none and gives no home.
    QTest::newRow("with postcode") << " HM1 1AA " << true;
    QTest::newRow("blank postcode") << "  " << false;
}

void TstPropertyMap::applicantHome()
{
    QFETCH(QString, postcode);
    QFETCH(bool, found);
    const QString client = InsertRow(db(), "Clients", {{"NameAndAddressString", "Mrs A Buyer, 5 Elm Road"},
                                                      {"Address_PostCode", postcode},
                                                      {"Address_Country", "United Kingdom"}});
    const QString prosp = InsertRow(db(), "Prospects", {{"ClientGUID", client}});
    const auto home = LoadApplicantHome(db(), prosp);
    QCOMPARE(bool(home), found);
    if (found) {
        QCOMPARE(home->NameAndAddress, QStringLiteral("Mrs A Buyer, 5 Elm Road"));
        QCOMPARE(home->PostCode, QStringLiteral("HM1 1AA"));
        QCOMPARE(home->Country, QStringLiteral("United Kingdom"));
    }
    QVERIFY(!LoadApplicantHome(db(), "{00000000-0000-0000-0000-000000000000}"));
}

void TstPropertyMap::mapImagesAreNumberedOn()
{
    const QString a = addProperty("1 Ash Row", 51.51, -0.12, "HOL0000001");
    InsertRow(db(), "NewImages", {{"HouseGUID", a}, {"ImageType", 4}, {"Order", 2}, {"Caption", "old"}});
    InsertRow(db(), "NewImages", {{"HouseGUID", a}, {"ImageType", 1}, {"Order", 7}, {"Caption", "photo"}});
    QImage picture(600, 400, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // Numbering goes on within ImageType 4: the highest Order there is 2, so the new picture gets
    // 3, and the photo with Order 7 is of another type and does not count. A property without map
    // pictures starts at 1.
    QCOMPARE(StoreMapImage(db(), a, picture, ServerNow()), 3);
    // Order is a reserved word in SQL and has to be quoted as a column name.
    const QSqlRecord r = sql::firstRow(
        db(), "SELECT Caption, SmallImage, LargeImage FROM NewImages WHERE HouseGUID=? AND \"Order\"=3", {a});
    QCOMPARE(r.value(0).toString(), QStringLiteral("Google Map"));
    QCOMPARE(QImage::fromData(r.value(1).toByteArray()).size(), QSize(245, 163));
    QCOMPARE(QImage::fromData(r.value(2).toByteArray()).size(), QSize(600, 400));
    const QString b = addProperty("2 Birch Row", 51.5, -0.1, "HOL0000002");
    QCOMPARE(StoreMapImage(db(), b, picture, ServerNow()), 1);
}

void TstPropertyMap::draggingStoresThatPropertyOnly()
{
    const QString a = addProperty("1 Ash Row", 51.51, -0.12, "HOL0000001");
    const QString c = addProperty("3 Cedar Row", 51.52, -0.13, "HOL0000003");
    auto w = openWindow(a);
    QVERIFY(!w->IsEditing());
    TGoogleMapsForm* map = openMap(*w, w->aGoogleMapSelected);
    QVERIFY(map);
    QVERIFY(map->IsHousesForm);
    QCOMPARE(map->HouseList, QStringList{a});
    QCOMPARE(map->Map->markerCount(), 1);
    QVERIFY(map->Map->marker(0).draggable);
    QCOMPARE(map->windowTitle(), QStringLiteral("1 Ash Row"));
    QCOMPARE(map->edLatitude->text(), QStringLiteral("51.51000000"));
    QVERIFY(!map->aSaveLocation->isEnabled());

    // Right and down on the screen means east and south, so the longitude must grow and the
    // latitude must fall. The exact amount depends on the zoom, which is why just the direction is
    // checked.
    dragMarker(map->Map, 0, {60, 40});
    QVERIFY(map->MarkerChanged);
    QVERIFY(map->aSaveLocation->isEnabled());
    const TGeoPoint moved = map->Map->marker(0).position;
    QVERIFY(moved.latitude < 51.51 && moved.longitude > -0.12);
    QCOMPARE(map->edLatitude->text(), CoordinateText(moved.latitude));
    QCOMPARE(map->lblSelLongitude->text(), CoordinateText(moved.longitude));
    map->aSaveLocation->trigger();
    QVERIFY(!map->MarkerChanged);
    QVERIFY(!map->aSaveLocation->isEnabled());

    const auto stored = position(a);
    // The row must match the marker to within 1e-9 degrees, finer than the eighth decimal that the
    // fields show.
    QVERIFY(std::abs(stored.first - moved.latitude) < 1e-9);
    QVERIFY(std::abs(stored.second - moved.longitude) < 1e-9);
    QCOMPARE(position(c), (QPair<double, double>(51.52, -0.13)));
    // The property window shows the stored row again.
    TChangeHub::deliverPending();
    // Saving in the map queues a change notice. Once it has been delivered above, the property
    // window has reloaded its row; before that it could still hold the old latitude.
    QVERIFY(std::abs(w->tblHouses().FieldByName("Latitude").AsFloat() - moved.latitude) < 1e-9);
    map->close();
}

void TstPropertyMap::typedCoordinatesMoveTheMarker()
{
    const QString a = addProperty("1 Ash Row", 51.51, -0.12, "HOL0000001");
    auto w = openWindow(a);
    TGoogleMapsForm* map = openMap(*w, w->aGoogleMapSelected);
    QVERIFY(map);
    QVERIFY(!map->aUpdate->isEnabled());
    map->edLatitude->selectAll();
    // Replaces the selected text. A latitude ends at 90, so 91 is noted as an edit but cannot be
    // applied.
    QTest::keyClicks(map->edLatitude, "91");
    QVERIFY(map->LocationChanged);
    QVERIFY(!map->aUpdate->isEnabled()); // beyond the pole
    map->edLatitude->clear();
    QTest::keyClicks(map->edLatitude, "52.1234");
    QVERIFY(map->aUpdate->isEnabled());
    // Applies the typed text to the marker: the edit flag is cleared and the marker flag set, so a
    // save is still needed. The longitude was not touched and stays at -0.12.
    map->aUpdate->trigger();
    QCOMPARE(map->Map->marker(0).position, (TGeoPoint{52.1234, -0.12}));
    QVERIFY(map->MarkerChanged && !map->LocationChanged);
    QVERIFY(std::abs(map->Map->centre().latitude - 52.1234) < 1e-6);
    QVERIFY(map->SaveLocation());
    QCOMPARE(position(a), (QPair<double, double>(52.1234, -0.12)));
    map->close();
}

void TstPropertyMap::closingAsksToSaveTheMove_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("saved");
    QTest::newRow("save") << "Save" << true;
    QTest::newRow("don't save") << "Don't Save" << false;
}

void TstPropertyMap::closingAsksToSaveTheMove()
{
    QFETCH(QString, button);
    QFETCH(bool, saved);
    const QString a = addProperty("1 Ash Row", 51.51, -0.12, "HOL0000001");
    auto w = openWindow(a);
    // The map deletes itself after closing. QPointer turns null when that happens, which the test
    // waits for further down instead of holding a dangling pointer.
    QPointer<TGoogleMapsForm> map = openMap(*w, w->aGoogleMapSelected);
    QVERIFY(map);
    dragMarker(map->Map, 0, {-50, 0});
    ScriptedDialogRunner runner;
    runner.click(button);
    map->close();
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen()[0].text.contains(
        "The co-ordinates of this property have been changed. Do you want to save them?"));
    QTRY_VERIFY(!map);
    // The row differs from its starting position exactly when Save was chosen; the other button
    // drops the move.
    QCOMPARE(position(a) != (QPair<double, double>(51.51, -0.12)), saved);
}

void TstPropertyMap::mapAllListsTheFocusedPropertyFirst()
{
    const QString a = addProperty("1 Ash Row", 51.51, -0.12, "HOL0000001");
    const QString b = addProperty("2 Birch Row", 0, 0, "HOL0000002");
    const QString c = addProperty("3 Cedar Row", 51.52, -0.13, "HOL0000003");
    auto w = openWindow(c);
    QVERIFY(w->aGoogleMaps->isEnabled());
    TGoogleMapsForm* map = openMap(*w, w->aGoogleMaps);
    QVERIFY(map);
    // The list holds all three properties with the focused one first, but markers are made just
    // for those with a position. Marker 1 is therefore a, although b comes between them in address
    // order.
    QCOMPARE(map->HouseList.size(), 3);
    QCOMPARE(map->HouseList.first(), c);
    QVERIFY(map->HouseList.contains(a) && map->HouseList.contains(b));
    QCOMPARE(map->Map->markerCount(), 2); // the property without a position is skipped
    QCOMPARE(map->Map->marker(0).data, c);
    QCOMPARE(map->Map->marker(1).data, a);
    QVERIFY(map->Map->marker(0).draggable && !map->Map->marker(1).draggable);
    // Both show: the second marker is inside the view.
    QVERIFY(map->Map->rect().contains(map->Map->pixelOf(map->Map->marker(1).position).toPoint()));
    // Clicks the pin above its position, as dragMarker does. Selecting a fixed marker still shows
    // its address and coordinates.
    QTest::mouseClick(map->Map, Qt::LeftButton, {},
                      (map->Map->pixelOf(map->Map->marker(1).position) + QPointF(0, -20)).toPoint());
    QCOMPARE(map->lblSelAddress->text(), QStringLiteral("1 Ash Row"));
    QCOMPARE(map->lblSelLatitude->text(), QStringLiteral("51.51000000"));
    map->close();
    // A property without a position cannot open the map.
    auto w2 = openWindow(b);
    // Both actions depend on the focused property, so the map of all properties is closed to b as
    // well, even though others could be shown.
    QVERIFY(!w2->aGoogleMapSelected->isEnabled());
    QVERIFY(!w2->aGoogleMaps->isEnabled());
}

void TstPropertyMap::otherCallersCannotEdit()
{
    const QString a = addProperty("1 Ash Row", 51.51, -0.12, "HOL0000001");
    const QString c = addProperty("3 Cedar Row", 51.52, -0.13, "HOL0000003");
    QWidget caller;
    // The caller is a plain widget, not a property window, so IsHousesForm stays false. The map
    // lives on the stack, and delete-on-close must be off, since closing would otherwise delete an
    // object that was not allocated with new.
    TGoogleMapsForm map(nullptr, &caller, {a, c}, QString(), *m_dm);
    map.setAttribute(Qt::WA_DeleteOnClose, false);
    map.resize(900, 600);
    map.show();
    QVERIFY(QTest::qWaitForWindowExposed(&map));
    QVERIFY(!map.IsHousesForm);
    QCOMPARE(map.Map->markerCount(), 2);
    QVERIFY(!map.Map->marker(0).draggable);
    QVERIFY(!map.aSaveLocation->isEnabled() && !map.aStoreMapImage->isEnabled());
    QVERIFY(!map.ribbon->findChild<QLineEdit*>("edLatitude")->isVisible());
    // Tries each way of changing data: the drag is ignored, both store methods return false, and
    // neither Houses nor NewImages is altered.
    dragMarker(map.Map, 0, {50, 50});
    QVERIFY(!map.MarkerChanged);
    QVERIFY(!map.SaveLocation());
    QVERIFY(!map.StoreMapImage());
    QCOMPARE(position(a), (QPair<double, double>(51.51, -0.12)));
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM NewImages").toInt(), 0);
}

void TstPropertyMap::branchSwitchShowsTheOffice()
{
    // The office position is set before the map is built from this data module. init makes a new
    // module for each test, so these values do not carry over.
    m_dm->Branch.ThisBranchLatitude = 51.45;
    m_dm->Branch.ThisBranchLongtitude = -0.2;
    m_dm->Branch.ThisAddress = "1 High Street\r\nHollowmere";
    const QString a = addProperty("1 Ash Row", 51.51, -0.12, "HOL0000001");
    auto w = openWindow(a);
    TGoogleMapsForm* map = openMap(*w, w->aGoogleMapSelected);
    QVERIFY(map);
    // The office marker follows the property's at index 1 and starts hidden. Its title is the
    // branch address with the line break turned into a space.
    const int office = map->BranchMarker();
    QCOMPARE(office, 1);
    QVERIFY(!map->Map->marker(office).visible);
    QCOMPARE(map->Map->marker(office).title, QStringLiteral("1 High Street Hollowmere"));
    QVERIFY(map->aBranch->isEnabled() && !map->aBranch->isChecked());
    // Shows the office and centres the map on it. The markers switch then hides both markers
    // together and brings both back.
    map->aBranch->trigger();
    QVERIFY(map->Map->marker(office).visible);
    QVERIFY(std::abs(map->Map->centre().latitude - 51.45) < 1e-6);
    map->aMarkers->trigger(); // all off
    QVERIFY(!map->Map->marker(0).visible && !map->Map->marker(office).visible);
    map->aMarkers->trigger();
    QVERIFY(map->Map->marker(0).visible && map->Map->marker(office).visible);
    map->aControls->trigger();
    QVERIFY(!map->Map->controlsVisible());
    // The picture of the map is kept as the property's street map.
    QVERIFY(map->aStoreMapImage->isEnabled());
    QVERIFY(map->StoreMapImage());
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM NewImages WHERE HouseGUID=? AND ImageType=4", {a}).toInt(), 1);
    map->close();
}

void TstPropertyMap::applicantHomeIsLookedUpAside()
{
    const QString client = InsertRow(db(), "Clients", {{"NameAndAddressString", "Mrs A Buyer, 5 Elm Road"},
                                                      {"Address_PostCode", "HM2 2BB"},
                                                      {"Address_Country", "United Kingdom"}});
    const QString prosp = InsertRow(db(), "Prospects", {{"ClientGUID", client}});
    const QString a = addProperty("1 Ash Row", 51.51, -0.12, "HOL0000001");
    // Shared with the geocoder, so the test can still read the requested address after the
    // geocoder has been reset. The .invalid domain is reserved and never resolves, so a request
    // that went past this transport could not succeed.
    auto geocoder = std::make_shared<OnePlaceGeocoder>();
    GeocoderSettings settings;
    settings.serviceUrl = "https://geocoder.invalid/search";
    Geocoder::configure(settings, geocoder);
    QWidget caller;
    TGoogleMapsForm map(nullptr, &caller, {a}, prosp, *m_dm);
    map.setAttribute(Qt::WA_DeleteOnClose, false);
    map.resize(900, 600);
    map.show();
    // The look-up ends after the window is shown, and until then there is no applicant marker and
    // the index is negative. QTRY_VERIFY keeps events running while it waits.
    QTRY_VERIFY(map.ApplicantMarker() >= 0);
    // The geocoder's configuration is shared by the whole process, so it is reset for the tests
    // that follow.
    Geocoder::configure({});
    const TMapMarker& home = map.Map->marker(map.ApplicantMarker());
    QCOMPARE(home.title, QStringLiteral("Mrs A Buyer, 5 Elm Road"));
    QCOMPARE(home.position, (TGeoPoint{51.49, -0.14}));
    QVERIFY(std::abs(map.Map->centre().latitude - 51.49) < 1e-6);
    // The query is the trimmed postcode and the country joined by a comma; decoding turns the
    // escaped spaces back.
    QCOMPARE(QUrlQuery(geocoder->asked).queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("HM2 2BB,United Kingdom"));
    QCOMPARE(map.Map->markerCount(), 2);
}

void TstPropertyMap::screenshot()
{
    test::TileStub stub;
    QVERIFY2(stub.start(), qPrintable(stub.errorString()));
    {
        // The inner block closes the file, and so writes it out, before the window is opened and
        // the map reads its tile server from it.
        QFile ini(InstallSettings::fileName(m_tdb->folder()));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[General]\nMapTileServerUrl=%1\nMapTileAttribution=Tiles from the test server\n")
                      .arg(stub.urlTemplate("tiles"))
                      .toUtf8());
    }
    const QString a = addProperty("1 Ash Row, Hollowmere", 51.51, -0.12, "HOL0000001");
    addProperty("3 Cedar Row, Hollowmere", 51.514, -0.128, "HOL0000003");
    addProperty("7 Oak Lane, Hollowmere", 51.506, -0.11, "HOL0000007");
    auto w = openWindow(a);
    TGoogleMapsForm* map = openMap(*w, w->aGoogleMaps);
    QVERIFY(map);
    map->resize(1000, 700);
    // Waits until tiles have arrived and none is outstanding, so that the picture is not taken of
    // a half-filled map.
    QTRY_VERIFY(map->Map->tilesShown() > 0 && map->Map->tilesMissing() == 0);
    QCOMPARE(map->Map->markerCount(), 3);
    // The folder name is read while the map still exists; the folder itself is removed after
    // closing, once the map no longer uses its tiles.
    const QString folder = map->Map->loader().server().tileFolder();
    QVERIFY(test::SaveShot(*map, QStringLiteral("map/property-map")));
    map->close();
    QDir(folder).removeRecursively();
}

QTEST_MAIN(TstPropertyMap)
#include "tst_propertymap.moc"
