/*
 * Tests the property carousel from its database query up to the running window. The query, labels,
 * overlays, turn sequence, reveal and advert timing are checked by direct calls, while the show
 * and its designer are checked through the real form. One test database is filled once in
 * initTestCase and shared by all tests: cleanup puts the filter, message and feed columns back,
 * and a test that stores adverts deletes them itself. Show tests write the Carousel row first,
 * then call Start and drive the show with StepFrame and AdTimerTimer. Where adverts are timed, a
 * clock moved by hand replaces real waiting, so limits can be checked to the millisecond.
 */
#include "CarouselAdverts.h"
#include "CarouselDesignFrm.h"
#include "CarouselFrm.h"
#include "CarouselPaint.h"
#include "CarouselRules.h"
#include "CarouselVideo.h"
#include "Clock.h"
#include "DialogRunner.h"
#include "FileChooser.h"
#include "ImageFile.h"
#include "LoopbackStub.h"
#include "NewsFeed.h"
#include "OffscreenScreen.h"
#include "RealTimeMarquee.h"
#include "ShellFixture.h"
#include "Shots.h"
#include "Sql.h"

#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QScreen>
#include <QToolButton>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

using namespace hlm;

namespace {

// Encodes one flat colour at 120 x 90 by default, so (60, 45) is the centre that
// propertiesByFilter samples. JPEG is lossy, so colours read back must be compared as ranges;
// solid() below serves the exact comparisons.
QByteArray jpeg(QColor colour, int w = 120, int h = 90)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return imaging::EncodeJpeg(image);
}

// Serves the news feed from a local script. The path given to url() chooses the answer, and the
// tests ask for good, stall, huge and invalid. url() reads the port at the time of the call, so
// start() has to come first.
class FeedStub : public test::LoopbackStub {
public:
    bool start() { return startScript(QStringLiteral(HLM_TEST_FIXTURES "/feed_stub.py"), {}); }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(port()).arg(path); }
};

// Stands in for the media player: the test hands over pictures, the end or a
// failure, and sees what was played and stopped.
struct VideoLog {
    QStringList played;
    int stops = 0;
};

// Records play and stop and does nothing by itself: the test emits frame, ended and failed on it.
// It holds a reference to the log, so the log must outlive the player; videoAdverts declares it
// before the form for that reason.
class FakeVideo : public CarouselVideoPlayer {
public:
    FakeVideo(QObject* parent, VideoLog& log) : CarouselVideoPlayer(parent), m_log(log) {}
    void play(const QString& fileName) override { m_log.played << fileName; }
    void stop() override { ++m_log.stops; }

private:
    VideoLog& m_log;
};

QImage solid(QColor colour, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QColor centreOf(const QImage& frame)
{
    return frame.pixelColor(frame.width() / 2, frame.height() / 2);
}

// After an advert the show is running and turning the photographs again.
bool showCarriesOn(TCarouselForm& form)
{
    if (!form.DoDraw() || form.PlayingAdvert() || !form.Sequence())
        return false;
    // This helper moves the show on by one frame of 2 degrees. The remainder covers the end of a
    // turn: from 358 the next angle is 360 % 360 = 0.
    const int angle = form.Sequence()->angle();
    form.StepFrame();
    return form.Sequence() && form.Sequence()->angle() == (angle + 2) % 360;
}

QStringList bandTexts(TRealTimeMarquee* band)
{
    QStringList texts;
    for (int i = 0; i < band->Count(); ++i)
        texts << band->ItemCopy(i).Text();
    return texts;
}

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase once before them and
// cleanup after each test and each data row. A slot ending in _data supplies the rows for the test
// of the same name.
class TestCarousel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void queryBindsTheFilter_data();
    void queryBindsTheFilter();
    void propertiesByFilter();
    void addressLabels_data();
    void addressLabels();
    void overlays_data();
    void overlays();
    void sequenceTurnsThroughPhotographs();
    void labelFontShrinksToSix();
    void advertsLongestAgoFirst();
    void settingsRoundTrip();
    void noMatchWarns();
    void showRunsAndFeedFailureKeepsItems();
    void designerAppliesAndStores();
    void designerFollowsItsGroupsAndHelp();
    void advertsBetweenTurns();
    void revealTurnsCounterClockwise();
    void advertKinds_data();
    void advertKinds();
    void advertRunEnds_data();
    void advertRunEnds();
    void videoAdverts_data();
    void videoAdverts();
    void unplayableVideoSkipped();
    void filterStoredOnClose();

private:
    // Valid once initTestCase has set up the session; before that m_session is null.
    QSqlDatabase& db() { return m_session->db(); }
    void setFeed(const QString& feed);
    // Stores the one advert (a file of these bytes), runs a show on the hand
    // clock and steps it until the advert is on screen.
    bool showUpToAdvert(TCarouselForm& form, ManualMarqueeClock& ms, const QString& file, const QByteArray& bytes,
        int duration);
    // Declared before m_session, so it is destroyed after it: the session closes while its
    // database still exists.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    FeedStub m_stub;
    QString m_branchA, m_branchB;
};

void TestCarousel::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
    QVERIFY2(m_stub.start(), qPrintable(m_stub.errorString()));
    test::AddBranch(db(), QStringLiteral("Zeta Branch"), QStringLiteral("ZZZ"), true);
    test::AddBranch(db(), QStringLiteral("Alpha Branch"), QStringLiteral("AAA"), false);
    // Inserts one house and its photographs and returns the house's GUID. The base values describe
    // a complete house, and extra is laid over them by column name, so a caller gives just what
    // differs.
    const auto house = [&](const QString& ref, int status, int type, bool web, bool archived, QVariantMap extra,
                           int photos) {
        QVariantMap values{{"HouseRef", ref}, {"SaleStatusInt", status}, {"SaleTypeInt", type}, {"UploadToWeb", web},
            {"Archived", archived}, {"AskPrice", 250000}, {"UserPriceDetails", "Offers over <PRICE>"},
            {"Address_Town", "Hollowmere"}, {"Address_County", "Kent"}, {"Address_Street", "High Street"},
            {"Address_PostCode", "HM1 1AA"}, {"AddressString", "1 High Street, Hollowmere"},
            {"AccommodationText", "Three bedrooms\nGarden"}, {"Advertisement", "A fine house."}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            values[it.key()] = it.value();
        const QString guid = test::InsertRow(db(), QStringLiteral("Houses"), values);
        // The first photograph is the main one with ImageType 0, and the rest count their Order
        // downwards. With three photographs the Order values are 1, 2, 1, so the main picture and
        // the last one tie on Order and ImageType has to decide which comes first. Hues of 0, 60
        // and 120 make them red, yellow and green, so a test can tell which one it got.
        for (int i = 0; i < photos; ++i)
            test::InsertRow(db(), QStringLiteral("NewImages"),
                {{"HouseGUID", guid}, {"ImageType", i == 0 ? 0 : 1}, {"Order", i == 0 ? 1 : photos - i},
                    {"LargeImage", jpeg(QColor::fromHsv(i * 60, 200, 200))}});
        return guid;
    };
    // The photograph where a 1280 x 1024 screen shows it.
    sql::exec(db(), QStringLiteral("UPDATE Carousel SET ImageLeft = 700, ImageTop = 80, ImageWidth = 440, "
                                   "ImageHeight = 330"));
    // The houses differ in one respect each, so a filter that goes wrong shows up as one
    // particular row missing or added. Adding a house here changes the lists and counts in
    // propertiesByFilter.
    house("AAA0001", 1, 1, true, false, {}, 3);                             // available sale, 3 photos
    house("ZZZ0002", 7, 2, true, false, {{"Address_Line1", "Flat 2"}}, 1); // to let
    house("AAA0003", 10, 1, true, false, {}, 1);                            // under offer
    house("AAA0004", 1, 1, false, false, {}, 1);                            // not on the web
    house("AAA0005", 1, 1, true, true, {}, 1);                              // archived
    house("AAA0006", 1, 1, true, false, {}, 0);                             // no picture
}

void TestCarousel::cleanup()
{
    // Runs even when a test has failed, so a test may set Statuses, AdFrequency or the archive
    // flag without upsetting the next one. Colours, positions and the logo are not reset here;
    // settingsRoundTrip puts those back itself.
    setFeed(QString());
}

void TestCarousel::setFeed(const QString& feed)
{
    // AdFrequency 0 keeps adverts out of the tests that count angles, and the message is the one
    // those tests expect as the first item of the news band.
    sql::exec(db(), QStringLiteral("UPDATE Carousel SET NewsFeed = ?, NewsMessage = ?, Statuses = 1, SaleOrRent = 0, "
                                   "OnlyWebEnabled = ?, InclArchived = ?, InclBranches = 0, AdFrequency = 0"),
        {feed, QStringLiteral("Welcome to Hollowmere Estates"), true, false});
}

// Reports failure through its result because QVERIFY returns without a value and so cannot be used
// in a function that returns bool. Callers wrap the call in QVERIFY.
bool TestCarousel::showUpToAdvert(TCarouselForm& form, ManualMarqueeClock& ms, const QString& file,
    const QByteArray& bytes, int duration)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    // Closing flushes the buffered bytes, so the whole file is on disk before the show opens it.
    f.close();
    sql::exec(db(), QStringLiteral("DELETE FROM CarouselAds"));
    QList<CarouselAdRow> rows{{QString(), true, file, duration}};
    SaveCarouselAds(db(), rows, {});
    sql::exec(db(), QStringLiteral("UPDATE Carousel SET AdFrequency = 1"));
    // The form reads this clock for as long as it lives, so callers declare the clock before the
    // form.
    form.setClock(&ms);
    form.resize(1280, 900);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    form.Start();
    // Makes the advert due by hand instead of waiting for the timer. It appears only once the
    // photograph has finished its turn.
    form.AdTimerTimer();
    // A turn takes 360 / 2 = 180 steps, so 400 steps cover more than two turns. The limit ends the
    // loop if the advert never comes.
    for (int i = 0; i < 400 && !form.PlayingAdvert(); ++i)
        form.StepFrame();
    return form.PlayingAdvert();
}

// Statuses and branches are bit masks. A status bit can stand for several stored statuses: 1 gives
// 1 and 7. A branch bit counts along the list of mnemonics passed in, so 2 picks the second, ZZZ,
// and 4 the third; 0 adds no branch condition at all.
void TestCarousel::queryBindsTheFilter_data()
{
    QTest::addColumn<int>("statuses");
    QTest::addColumn<int>("branches");
    QTest::addColumn<QVariantList>("values");
    QTest::newRow("nothing ticked") << 0 << 0 << QVariantList{99, true, false};
    QTest::newRow("available") << 1 << 0 << QVariantList{99, 1, 7, true, false};
    QTest::newRow("all") << 31 << 0 << QVariantList{99, 1, 7, 2, 9, 3, 4, 10, true, false};
    QTest::newRow("second branch") << 1 << 2 << QVariantList{99, 1, 7, true, false, "ZZZ"};
    QTest::newRow("hostile mnemonic stays a value") << 1 << 4 << QVariantList{99, 1, 7, true, false, "X') OR 1=1--"};
}

void TestCarousel::queryBindsTheFilter()
{
    QFETCH(int, statuses);
    QFETCH(int, branches);
    QFETCH(QVariantList, values);
    CarouselSettings s;
    s.statuses = statuses;
    s.inclBranches = branches;
    const SqlFragment q = CarouselPropertyQuery(s, {"AAA", "ZZZ", "X') OR 1=1--"});
    // The parameters are bound by position, so their order matters as much as their values:
    // statuses come after the leading value, then the two flags, then the branches. A new
    // condition in the query has to put its value at the matching place.
    QCOMPARE(q.params, values);
    // Mnemonics may reach the query as bound values only. One that contains a quote, like the
    // third here, would otherwise end the string literal and change the meaning of the statement.
    QVERIFY(!q.text.contains(QLatin1String("ZZZ")) && !q.text.contains(QLatin1String("OR 1=1")));
}

void TestCarousel::propertiesByFilter()
{
    CarouselSettings s;
    // Describes each match as status/type and reads s afresh at each call. Sorting makes the
    // result independent of the query's order. It sorts as text, so 10/1 comes before 7/2, and 1/1
    // before 10/1 because the slash precedes the digit 0.
    const auto refs = [&] {
        QStringList towns;
        for (const CarouselProperty& p : LoadCarouselProperties(db(), s, {"AAA", "ZZZ"}))
            towns << QString::number(p.saleStatus) + QLatin1Char('/') + QString::number(p.saleType);
        towns.sort();
        return towns;
    };
    // The default filter leaves two of the six houses: AAA0003 has a status that is not ticked,
    // AAA0004 is not on the web, AAA0005 is archived and AAA0006 has no picture.
    QCOMPARE(refs(), (QStringList{"1/1", "7/2"}));
    // The bit 16 adds status 10, which brings in AAA0003.
    s.statuses = 1 | 16;
    QCOMPARE(refs(), (QStringList{"1/1", "10/1", "7/2"}));
    s.saleOrRent = 1; // rental only
    QCOMPARE(refs(), QStringList{"7/2"});
    s.saleOrRent = 0;
    s.onlyWebEnabled = false;
    s.inclArchived = true;
    // With the web and archive limits lifted all houses match but AAA0006: a house without a
    // picture is left out whatever the filter says.
    QCOMPARE(refs().size(), 5);
    s.inclBranches = 2; // ZZZ only
    QCOMPARE(refs(), QStringList{"7/2"});
    s.statuses = 0;
    // No status ticked means no property, not every property. noMatchWarns relies on this to get
    // an empty show.
    QVERIFY(refs().isEmpty());

    // Under the default filter AAA0001 is the one sale that matches, so the search below finds
    // that house whatever the order of the list.
    const QList<CarouselProperty> all = LoadCarouselProperties(db(), CarouselSettings(), {});
    const auto first = std::find_if(all.begin(), all.end(), [](const CarouselProperty& p) { return p.saleType == 1; });
    QVERIFY(first != all.end());
    QCOMPARE(first->town, QStringLiteral("HOLLOWMERE"));
    // The price replaces the <PRICE> mark inside the stored wording: 250000 becomes £250,000, with
    // the words around it kept.
    QCOMPARE(CarouselPriceText(*first), QString::fromUtf8("Offers over \u00A3250,000"));
    QCOMPARE(LoadCarouselImages(db(), first->houseGUID).size(), 3);
    // The main picture first, then the others in their order.
    const imaging::ImageRead main = imaging::ReadImageData(LoadCarouselImages(db(), first->houseGUID).first());
    QVERIFY(main.ok());
    const QColor centre = main.image.pixelColor(60, 45);
    // Hue 0 at saturation and value 200 is about (200, 43, 43). The limits leave room for JPEG
    // loss, yet yellow would fail on green and green would fail on red, so they prove that the
    // main picture came first.
    QVERIFY(centre.red() > 150 && centre.green() < 100 && centre.blue() < 100);
}

void TestCarousel::addressLabels_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("withLines");
    QTest::addColumn<QString>("text");
    // Type 0 expects MY TOWN where the other types expect TOWN, so the full address is not put
    // together from the same parts as the shorter ones.
    QTest::newRow("full") << 0 << false << "1 MY STREET, MY TOWN, MY COUNTY, XX1 1YY";
    QTest::newRow("without number") << 1 << false << "MY STREET, TOWN, COUNTY, XX1 1YY";
    QTest::newRow("without number, lines") << 1 << true << "MY STREET, Flat 2, Old Mill, TOWN, COUNTY, XX1 1YY";
    QTest::newRow("town") << 2 << false << "TOWN";
    QTest::newRow("town and county") << 3 << false << "TOWN, COUNTY";
}

void TestCarousel::addressLabels()
{
    QFETCH(int, type);
    QFETCH(bool, withLines);
    QFETCH(QString, text);
    // The sample has no extra address lines of its own: without them the expected text shows no
    // empty place or doubled comma. The designer shows this same sample.
    CarouselProperty p = SampleCarouselProperty();
    if (withLines) {
        p.line1 = QStringLiteral("Flat 2");
        p.line2 = QStringLiteral("Old Mill");
    }
    QCOMPARE(AssignAddressLabel(type, p), text);
}

void TestCarousel::overlays_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("overlay");
    QTest::newRow("available") << 1 << 1 << int(CarouselOverlay::None);
    QTest::newRow("to let") << 7 << 2 << int(CarouselOverlay::None);
    QTest::newRow("under offer") << 10 << 1 << int(CarouselOverlay::UnderOffer);
    // Status 4 is the one whose overlay depends on the type as well: type 2 gives let agreed, type
    // 1 sale agreed.
    QTest::newRow("let agreed") << 4 << 2 << int(CarouselOverlay::LetAgreed);
    QTest::newRow("sale agreed") << 4 << 1 << int(CarouselOverlay::SaleAgreed);
    QTest::newRow("sold") << 2 << 1 << int(CarouselOverlay::Sold);
    QTest::newRow("let") << 3 << 2 << int(CarouselOverlay::Rented);
}

void TestCarousel::overlays()
{
    QFETCH(int, status);
    QFETCH(int, type);
    QFETCH(int, overlay);
    QCOMPARE(int(OverlayFor(status, type)), overlay);
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(Qt::white);
    const QImage merged = WithStatusOverlay(photo, CarouselOverlay(overlay));
    // The overlay sits in the top right third only.
    QCOMPARE(merged.pixelColor(10, 190), QColor(Qt::white));
    // The right-hand third of a 300 pixel wide photograph starts at x = 200, so 210 lies just
    // inside it. Comparing two truth values lets one line serve both cases: the pixel must change
    // when there is an overlay and stay white when there is none.
    QCOMPARE(merged.pixelColor(210, 50) != QColor(Qt::white), overlay != int(CarouselOverlay::None));
}

void TestCarousel::sequenceTurnsThroughPhotographs()
{
    // One photograph: the next property at the first edge-on angle.
    CarouselSequence one(2, 1);
    // At 2 degrees a frame, 44 frames reach 88 and report no new property. The 45th reaches 90 and
    // returns true. The change is made there because a picture seen edge-on shows no width, so
    // nobody sees it swapped.
    for (int i = 0; i < 44; ++i)
        QVERIFY(!one.nextFrame());
    QVERIFY(one.nextFrame());
    QCOMPARE(one.angle(), 90);
    QCOMPARE(one.property(), 1);
    // Three: the second from 90 degrees, the third from 270.
    CarouselSequence three(2, 3);
    int changedAt = -1;
    // 180 frames make one full turn and show all three photographs. The third arrives at 270, so
    // it still needs the quarter turn after 0 before the next property may follow, 45 frames later
    // at 90.
    for (int i = 0; i < 180; ++i) {
        three.nextFrame();
        if (three.angle() == 90)
            QCOMPARE(three.photo(), 1);
        if (three.angle() == 270)
            QCOMPARE(three.photo(), 2);
    }
    QCOMPARE(three.angle(), 0);
    for (int i = 0; i < 45 && changedAt < 0; ++i)
        if (three.nextFrame())
            changedAt = three.angle();
    QCOMPARE(changedAt, 90);
    QCOMPARE(three.property(), 1);
    // After the last property the first follows, and the news is read again.
    three.setPhotoCount(1);
    QVERIFY(three.nextStill());
    QCOMPARE(three.property(), 0);
    QVERIFY(three.takeWrapped());
    // Reading the flag clears it, so one round of the properties causes one reload of the news.
    QVERIFY(!three.takeWrapped());
}

void TestCarousel::labelFontShrinksToSix()
{
    const QFont font(QStringLiteral("DejaVu Sans"));
    // The size given is the upper limit: text that fits keeps it, and a large rectangle does not
    // make it grow.
    QCOMPARE(FitFontSize(QStringLiteral("Short"), font, 20, QRect(0, 0, 500, 200)), 20);
    const int fitted = FitFontSize(QStringLiteral("word ").repeated(60), font, 20, QRect(0, 0, 300, 100));
    QVERIFY(fitted < 20 && fitted > 6);
    // 25,000 characters cannot fit 100 x 20 pixels at any size. The search stops at 6 and returns
    // it all the same, so a caller cannot take the result as proof that the text fits.
    QCOMPARE(FitFontSize(QStringLiteral("word ").repeated(5000), font, 20, QRect(0, 0, 100, 20)), 6);
}

void TestCarousel::advertsLongestAgoFirst()
{
    sql::exec(db(), QStringLiteral("DELETE FROM CarouselAds"));
    QList<CarouselAdRow> rows{{QString(), true, QStringLiteral("/ads/new.png"), 30},
        {QString(), false, QStringLiteral("/ads/off.png"), 60}, {QString(), true, QStringLiteral("/ads/old.png"), 10}};
    SaveCarouselAds(db(), rows, {});
    // Fixed times make the order certain. off.png has waited longest, three days, but is switched
    // off, so old.png at one day must come before new.png.
    const QDateTime base(QDate(2026, 7, 1), QTime(10, 0));
    sql::exec(db(), QStringLiteral("UPDATE CarouselAds SET LastShown = ? WHERE FileName = ?"), {base, "/ads/new.png"});
    sql::exec(db(), QStringLiteral("UPDATE CarouselAds SET LastShown = ? WHERE FileName = ?"),
        {base.addDays(-3), "/ads/off.png"});
    sql::exec(db(), QStringLiteral("UPDATE CarouselAds SET LastShown = ? WHERE FileName = ?"),
        {base.addDays(-1), "/ads/old.png"});
    // Taking an advert also stamps it with the time passed in, and that makes them alternate:
    // old.png gets base + 60 s, leaving new.png at base as the oldest. That one then gets base +
    // 120 s, so old.png is next again.
    std::optional<CarouselAd> ad = TakeNextAdvert(db(), base.addSecs(60));
    QVERIFY(ad);
    QCOMPARE(ad->fileName, QStringLiteral("/ads/old.png"));
    QCOMPARE(ad->duration, 10);
    ad = TakeNextAdvert(db(), base.addSecs(120));
    QCOMPARE(ad->fileName, QStringLiteral("/ads/new.png"));
    ad = TakeNextAdvert(db(), base.addSecs(180));
    QCOMPARE(ad->fileName, QStringLiteral("/ads/old.png"));
    // Deleting and editing go together.
    QList<CarouselAdRow> stored = LoadCarouselAds(db());
    QCOMPARE(stored.size(), 3);
    // The rows are read back first because deletion goes by GUID: SaveCarouselAds removes those in
    // its last argument and writes the rows in the list.
    const QString gone = stored.takeFirst().guid;
    stored.first().duration = 99;
    SaveCarouselAds(db(), stored, {gone});
    QCOMPARE(LoadCarouselAds(db()).size(), 2);
    sql::exec(db(), QStringLiteral("DELETE FROM CarouselAds"));
    QVERIFY(!TakeNextAdvert(db(), base));
}

void TestCarousel::settingsRoundTrip()
{
    CarouselSettings s = LoadCarouselSettings(db());
    QVERIFY(s.image.width() > 0); // from the screen size when the table was made
    QCOMPARE(s.bullets.colour, QColor(Qt::white));
    // Kept so the changes below can be undone at the end. Other tests read this same row, and
    // cleanup does not restore these columns.
    const CarouselSettings before = s;
    s.background = QColor(0x12, 0x34, 0x56);
    s.address.rect = QRect(7, 8, 90, 40);
    s.addressType = 3;
    s.newsMessage = QStringLiteral("Open Sundays");
    s.logo = imaging::EncodePng(QImage(4, 4, QImage::Format_RGB32));
    SaveCarouselSettings(db(), s);
    const CarouselSettings after = LoadCarouselSettings(db());
    QCOMPARE(after.background, s.background);
    QCOMPARE(after.address.rect, s.address.rect);
    QCOMPARE(after.addressType, 3);
    QCOMPARE(after.newsMessage, s.newsMessage);
    QCOMPARE(after.logo, s.logo);
    QCOMPARE(ColourFromStored(StoredFromColour(QColor(1, 2, 3))), QColor(1, 2, 3));
    // The stored number holds red in its lowest byte, whereas QColor::rgb() has blue there. Mixing
    // the two would swap red and blue, so stored colours must go through this pair of functions.
    QCOMPARE(StoredFromColour(QColor(0xFF, 0, 0)), 0xFF);
    SaveCarouselSettings(db(), before);
}

void TestCarousel::noMatchWarns()
{
    sql::exec(db(), QStringLiteral("UPDATE Carousel SET Statuses = 0"));
    // Has to exist before Start, which opens the message box: the queued click answers it, where
    // an unanswered modal box would hold up the test.
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("OK"));
    TCarouselForm form(nullptr);
    form.resize(1024, 768);
    form.Start();
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains(QStringLiteral("No matching properties found!")));
    QVERIFY(!form.DoDraw());
    // A start that finds nothing leaves the button enabled, so the user can change the filter and
    // try again.
    QVERIFY(form.aStart->isEnabled());
}

void TestCarousel::showRunsAndFeedFailureKeepsItems()
{
    setFeed(m_stub.url(QStringLiteral("good")));
    TCarouselForm form(nullptr);
    NewsFeedLimits limits;
    // These limits are what ends the bad feeds below: 1.5 seconds stops the one that stalls,
    // 1,048,576 bytes the one that is too large. Both lie well inside the 10 seconds the test
    // waits for the result.
    limits.totalTimeoutMs = 1500;
    limits.maxBytes = 1 << 20;
    form.Feed()->setLimits(limits);
    form.resize(1280, 800);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Start();
    QVERIFY(form.DoDraw());
    QVERIFY(!form.aStart->isEnabled() && form.aStop->isEnabled() && !form.aDesign->isEnabled());
    QVERIFY(!form.Ribbon->isVisible());
    // The feed is fetched in the background, so the count is polled. The three items are the
    // office's own message, which comes first, and two from the feed.
    QTRY_COMPARE_WITH_TIMEOUT(form.Marquee->Count(), 3, 10000);
    const QStringList good = bandTexts(form.Marquee);
    QCOMPARE(good.first(), QStringLiteral("Welcome to Hollowmere Estates"));
    QVERIFY(form.ImageCount() >= 1);
    // Compared with the angle found here rather than with 0, since the show may have moved on
    // while the feed was awaited.
    const int angle = form.Sequence()->angle();
    for (int i = 0; i < 40; ++i)
        form.StepFrame();
    QCOMPARE(form.Sequence()->angle(), (angle + 80) % 360);
    // Angles advance by 2, so an even target is reached within one turn. An odd one would keep
    // this loop running for ever.
    while (form.Sequence()->angle() != 40)
        form.StepFrame();
    form.Redraw();
    QTest::qWait(1500); // the news band scrolls in on its own
    QVERIFY(test::SaveShot(form, QStringLiteral("carousel")));

    // Each failing feed leaves the band as it was, and the show goes on.
    for (const QString& path : {QStringLiteral("stall"), QStringLiteral("huge"), QStringLiteral("invalid")}) {
        // Connected before the request is made, so the signal cannot be missed however soon the
        // fetch fails.
        QSignalSpy done(form.Feed(), &NewsFeedFetcher::finished);
        QTRY_VERIFY_WITH_TIMEOUT(!form.Feed()->busy(), 5000);
        // Settings() gives access to the running form's own settings, so this changes the feed
        // without touching the database or restarting the show.
        form.Settings().newsFeed = m_stub.url(path);
        form.LoadNewsItems();
        for (int i = 0; i < 10; ++i)
            form.StepFrame();
        QVERIFY(done.wait(10000));
        QCOMPARE(done.first().at(0).toBool(), false);
        QCOMPARE(bandTexts(form.Marquee), good);
        QVERIFY(form.DoDraw());
    }
    // With no advert on screen Stop takes effect at once; advertsBetweenTurns covers the case
    // where it has to wait.
    form.Stop();
    QVERIFY(!form.DoDraw());
    QVERIFY(form.Ribbon->isVisible());
    QCOMPARE(form.Marquee->Count(), 0);
    form.close();
}

void TestCarousel::designerAppliesAndStores()
{
    TCarouselForm form(nullptr);
    form.resize(1280, 800);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Design();
    QVERIFY(form.InDesign());
    QVERIFY(!form.aStart->isEnabled());
    auto* designer = form.findChild<TCarouselDesignForm*>();
    QVERIFY(designer);
    QCOMPARE(designer->windowTitle(), QStringLiteral("Designer"));
    QCOMPARE(bandTexts(form.Marquee).size(), 2);
    QCOMPARE(bandTexts(form.Marquee).first(), QStringLiteral("Welcome to Hollowmere Estates"));
    // An empty message shows the explanatory text first.
    auto* message = form.findChild<QLineEdit*>(QStringLiteral("News.Message"));
    QVERIFY(message);
    message->clear();
    QVERIFY(bandTexts(form.Marquee).first().startsWith(QStringLiteral("Your message will appear here")));

    // Changing the address type shows the sample address in the new form at once.
    auto* type = qobject_cast<QComboBox*>(designer->Editor(QStringLiteral("Address"), QStringLiteral("Type")));
    QVERIFY(type);
    // The list index is the address type itself: 3 is town and county, as in addressLabels_data.
    type->setCurrentIndex(3);
    QCOMPARE(form.AddressText(), QStringLiteral("TOWN, COUNTY"));
    auto* left = qobject_cast<QSpinBox*>(designer->Editor(QStringLiteral("Price Details"), QStringLiteral("Left")));
    left->setValue(-5);
    QCOMPARE(form.Settings().price.rect.left(), 0); // never below 0
    left->setValue(40);
    QCOMPARE(form.Settings().price.rect.left(), 40);

    // Dragging a placeholder moves it; with Shift it resizes, but not to 20 pixels or less.
    const QRect address = form.PlaceholderRect(QStringLiteral("Address"));
    const QPoint grip = address.topLeft() + QPoint(5, 5);
    QCOMPARE(form.PlaceholderAt(grip), QStringLiteral("Address"));
    QTest::mousePress(form.Display, Qt::LeftButton, {}, grip);
    // Built by hand because the form needs to see the left button held, and Shift as well in the
    // resize below; QTest::mouseMove accepts neither.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(30, 10)), form.Display->mapToGlobal(QPointF(grip + QPoint(30, 10))),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.Display, &move);
    QTest::mouseRelease(form.Display, Qt::LeftButton, {}, grip + QPoint(30, 10));
    QCOMPARE(form.Settings().address.rect.topLeft(), address.topLeft() + QPoint(30, 10));
    const QRect moved = form.Settings().address.rect;
    const QPoint grip2 = moved.topLeft() + QPoint(5, 5);
    QTest::mousePress(form.Display, Qt::LeftButton, Qt::ShiftModifier, grip2);
    QMouseEvent resize(QEvent::MouseMove, QPointF(moved.topLeft() + QPoint(150, 10)),
        form.Display->mapToGlobal(QPointF(moved.topLeft() + QPoint(150, 10))), Qt::NoButton, Qt::LeftButton,
        Qt::ShiftModifier);
    QApplication::sendEvent(form.Display, &resize);
    QTest::mouseRelease(form.Display, Qt::LeftButton, Qt::ShiftModifier, moved.topLeft() + QPoint(150, 10));
    // The new size runs from the top left corner to the pointer, wherever the grip was: 150 wide
    // and 10 high. Width is accepted and height refused, each on its own, because 10 is not above
    // 20.
    QCOMPARE(form.Settings().address.rect.width(), 150);
    QCOMPARE(form.Settings().address.rect.height(), moved.height());

    // Adverts: picked files are inserted and posted.
    ScriptedFileChooser chooser;
    chooser.answers << QStringLiteral("/srv/adverts/summer.png");
    designer->InsertAd();
    designer->PostAds();
    QCOMPARE(LoadCarouselAds(db()).size(), 1);
    QCOMPARE(LoadCarouselAds(db()).first().fileName, QStringLiteral("/srv/adverts/summer.png"));

    QVERIFY(test::SaveShot(form, QStringLiteral("carousel_design")));
    QVERIFY(test::SaveShot(*designer, QStringLiteral("designer")));
    designer->close();
    // The designer is deleted later by the event loop, not inside close(), so its disappearance
    // has to be waited for.
    QTRY_VERIFY(!form.findChild<TCarouselDesignForm*>());
    QVERIFY(!form.InDesign());
    QVERIFY(form.aStart->isEnabled());
    // Read afresh from the database: up to here the edits were seen in the form's own settings,
    // and these values show that they were also stored.
    const CarouselSettings stored = LoadCarouselSettings(db());
    QCOMPARE(stored.addressType, 3);
    QCOMPARE(stored.price.rect.left(), 40);
    QCOMPARE(stored.address.rect.width(), 150);
    sql::exec(db(), QStringLiteral("DELETE FROM CarouselAds"));
    form.close();
}

void TestCarousel::designerFollowsItsGroupsAndHelp()
{
    TCarouselForm form(nullptr);
    form.resize(1280, 800);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Design();
    auto* designer = form.findChild<TCarouselDesignForm*>();
    QVERIFY(designer);
    QVERIFY(QTest::qWaitForWindowExposed(designer));
    const QRect area = designer->screen()->availableGeometry();
    const QList<QGroupBox*> groups = designer->findChildren<QGroupBox*>();
    QCOMPARE(groups.size(), 8);
    // Every group open is taller than the screen: the window stops at its foot.
    QCOMPARE(designer->height(), area.height() - 2);
    for (QGroupBox* g : groups)
        g->setChecked(false);
    const int collapsed = designer->height();
    QVERIFY2(collapsed < area.height() / 2, qPrintable(QString::number(collapsed)));
    QCOMPARE(designer->frameGeometry().right(), area.right());
    QCOMPARE(designer->frameGeometry().top(), area.top() + 2);
    // Opening one group grows the window by that group's rows, closing it
    // gives the height back.
    auto* news = designer->findChild<QGroupBox*>(QStringLiteral("News"));
    QVERIFY(news);
    news->setChecked(true);
    const int open = designer->height();
    // The News group must add more than 120 pixels, so a window that grew by no more than a row or
    // a margin would fail here.
    QVERIFY2(open > collapsed + 6 * 20, qPrintable(QStringLiteral("%1 -> %2").arg(collapsed).arg(open)));
    QVERIFY(open < area.height() - 2);
    QVERIFY(test::SaveShot(*designer, QStringLiteral("carousel/designer_collapsed")));
    news->setChecked(false);
    QCOMPARE(designer->height(), collapsed);

    // F1 in the floating designer opens the designer's topic.
    news->setChecked(true);
    QList<int> topics;
    // The handler writes to a local list, so it is removed again before the list goes out of
    // scope.
    SetHelpHandler([&](int context) { topics << context; });
    designer->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(designer));
    auto* message = designer->findChild<QLineEdit*>(QStringLiteral("News.Message"));
    message->setFocus();
    QTest::keyClick(message, Qt::Key_F1);
    designer->findChild<QToolButton*>(QStringLiteral("btnHelp"))->click();
    SetHelpHandler(nullptr);
    // One entry comes from F1 and one from the help button; both must lead to the same topic.
    QCOMPARE(topics, (QList<int>{HelpContextCarouselDesign, HelpContextCarouselDesign}));
    designer->close();
    form.close();
}

void TestCarousel::advertsBetweenTurns()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("advert.png"));
    QVERIFY(solid(QColor(0, 0, 255), 200, 100).save(file));
    sql::exec(db(), QStringLiteral("DELETE FROM CarouselAds"));
    QList<CarouselAdRow> rows{{QString(), true, dir.filePath(QStringLiteral("gone.png")), 5}, {QString(), true, file, 1}};
    SaveCarouselAds(db(), rows, {});
    const QDateTime base(QDate(2026, 3, 1), QTime(9, 0));
    // The rows were given no GUID above; SaveCarouselAds fills it in, so these updates work only
    // after it. The missing file is made the older one and is therefore tried first.
    sql::exec(db(), QStringLiteral("UPDATE CarouselAds SET LastShown = ? WHERE \"GUID\" = ?"), {base.addDays(-2), rows[0].guid});
    sql::exec(db(), QStringLiteral("UPDATE CarouselAds SET LastShown = ? WHERE \"GUID\" = ?"), {base.addDays(-1), rows[1].guid});
    sql::exec(db(), QStringLiteral("UPDATE Carousel SET AdFrequency = 1"));
    FixedClock clock(base);
    ManualMarqueeClock ms;

    TCarouselForm form(nullptr);
    form.setClock(&ms);
    form.resize(1280, 900);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Start();
    // Steps at least once, so a call made at angle 0 goes through a whole turn instead of stopping
    // at once. The step after the loop is the one in which the show looks for a due advert.
    const auto stepToCheckPoint = [&] {
        do
            form.StepFrame();
        while (form.Sequence() && form.Sequence()->angle() != 0 && !form.PlayingAdvert());
        form.StepFrame();
    };
    // Due during a turn: nothing until the turn ends; a missing file is skipped
    // but counted as shown.
    form.AdTimerTimer();
    form.StepFrame();
    QVERIFY(!form.PlayingAdvert());
    stepToCheckPoint();
    QVERIFY(!form.PlayingAdvert());
    // Stamping the missing file as shown sends it to the back of the queue. Unstamped, it would
    // stay the oldest and be chosen again each time, and no other advert would get its turn.
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT FileName FROM CarouselAds ORDER BY LastShown DESC LIMIT 1")).toString(),
        rows[0].fileName);
    // The next one is a picture: it unfolds from the display's centre over
    // 0.8 s by the display's clock, then fills the display for its duration.
    form.AdTimerTimer();
    stepToCheckPoint();
    QVERIFY(form.PlayingAdvert());
    const QColor background = form.Settings().background;
    // The clock has not moved since the advert began, so nothing has unfolded and the centre still
    // shows the background.
    QCOMPARE(centreOf(form.Display->frame()), background);
    ms.advance(AdvertRevealMs / 2);
    form.StepFrame();
    QImage frame = form.Display->frame();
    QCOMPARE(centreOf(frame), QColor(0, 0, 255));
    QCOMPARE(frame.pixelColor(2, 2), background);
    QCOMPARE(frame.pixelColor(frame.width() - 3, frame.height() - 3), background);
    QVERIFY(test::SaveShot(frame, QStringLiteral("carousel/advert_reveal")));
    // Stopping during an advert ends the show only after it.
    form.Stop();
    QVERIFY(form.Sequence().has_value());
    ms.advance(AdvertRevealMs / 2);
    form.StepFrame();
    frame = form.Display->frame();
    QCOMPARE(frame.pixelColor(2, 2), QColor(0, 0, 255));
    QCOMPARE(frame.pixelColor(frame.width() - 3, frame.height() - 3), QColor(0, 0, 255));
    // The advert lasts 1 second including the reveal. Two halves of 400 ms and 1000 - 800 - 1 =
    // 199 ms make 999 ms, when it must still be running; one more millisecond ends it.
    ms.advance(1000 - AdvertRevealMs - 1);
    form.StepFrame();
    QVERIFY(form.PlayingAdvert());
    ms.advance(1);
    form.StepFrame();
    QVERIFY(!form.PlayingAdvert());
    // The Stop asked for during the advert is carried out together with its end, so the sequence
    // is gone and no further photograph turns.
    QVERIFY(!form.Sequence().has_value());
    form.close();
    sql::exec(db(), QStringLiteral("DELETE FROM CarouselAds"));
}

void TestCarousel::revealTurnsCounterClockwise()
{
    const QSize size(400, 300);
    // Nothing at first, the whole display, upright, at the end.
    const QPolygonF first = RevealShape(size, 0);
    QCOMPARE(first.boundingRect().size(), QSizeF(0, 0));
    QCOMPARE(first.boundingRect().center(), QPointF(200, 150));
    QCOMPARE(RevealShape(size, 1).boundingRect(), QRectF(0, 0, 400, 300));
    // The top edge's angle on screen (clockwise positive) falls as the
    // rectangle grows: it turns counter-clockwise, a quarter turn in all.
    const auto topEdgeAngle = [&](qreal progress) {
        const QPolygonF shape = RevealShape(size, progress);
        // Points 0 and 1 are the ends of the top edge, so RevealShape has to keep its points in
        // that order. At progress 0 they coincide and the edge has no direction, which is why the
        // first check uses 0.01.
        const QPointF edge = shape[1] - shape[0];
        return qRadiansToDegrees(std::atan2(edge.y(), edge.x()));
    };
    // One hundredth of the quarter turn is done: 90 - 0.9 = 89.1 degrees.
    QVERIFY(qAbs(topEdgeAngle(0.01) - 89.1) < 0.01);
    QVERIFY(topEdgeAngle(0.25) > topEdgeAngle(0.5));
    QVERIFY(topEdgeAngle(0.5) > topEdgeAngle(0.75));
    QVERIFY(qAbs(topEdgeAngle(1)) < 1e-9);
    // Frames: the old picture, the new one growing inside the shape, the new one.
    const QImage from = solid(Qt::black, 400, 300);
    const QImage to = solid(Qt::red, 400, 300);
    // At both ends the frame must equal the plain picture pixel for pixel, with no soft edge or
    // rounding left over from the drawing.
    QCOMPARE(RevealFrame(from, to, 0), from);
    QCOMPARE(RevealFrame(from, to, 1), to);
    const QImage half = RevealFrame(from, to, 0.5);
    QCOMPARE(centreOf(half), QColor(Qt::red));
    QCOMPARE(half.pixelColor(3, 3), QColor(Qt::black));
    QCOMPARE(half.pixelColor(396, 150), QColor(Qt::black));
}

void TestCarousel::advertKinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: no such file
    QTest::addColumn<int>("kind");
    QImage picture = solid(Qt::green, 8, 8);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QTest::newRow("picture") << "advert.png" << png << int(CarouselAdKind::Picture);
    // The kind is decided by the contents, not by the file's name. Any file that exists but does
    // not read as a picture goes to the video player, which can still turn it down.
    QTest::newRow("picture under another name") << "advert.mp4" << png << int(CarouselAdKind::Picture);
    QTest::newRow("anything else is tried as a video") << "advert.mp4" << QByteArray("not a picture")
                                                       << int(CarouselAdKind::Video);
    QTest::newRow("a broken picture too") << "advert.jpg" << QByteArray("\xff\xd8 cut short")
                                          << int(CarouselAdKind::Video);
    QTest::newRow("missing") << "gone.png" << QByteArray() << int(CarouselAdKind::Missing);
    QTest::newRow("a folder") << "." << QByteArray() << int(CarouselAdKind::Missing);
    QTest::newRow("no name") << "" << QByteArray() << int(CarouselAdKind::Missing);
}

void TestCarousel::advertKinds()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, kind);
    QTemporaryDir dir;
    // An empty name is passed on as it is. Joined to the folder it would name the folder, and the
    // row would test the same thing as the one before it.
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);
    if (!content.isEmpty()) {
        // Destroyed at the end of this block, which flushes and closes the file before AdvertKind
        // reads it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QImage picture;
    QCOMPARE(int(AdvertKind(path, &picture)), kind);
    QCOMPARE(picture.isNull(), kind != int(CarouselAdKind::Picture));
}

void TestCarousel::advertRunEnds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("pictureAt"); // -1: none
    QTest::addColumn<bool>("videoEnds");
    // The last millisecond at which the advert still runs; it must be over one later. A value of
    // -1 therefore asks for over(start), the very first moment.
    QTest::addColumn<int>("lastRunning"); // ms; -1: over at once
    const int picture = int(CarouselAdKind::Picture);
    const int video = int(CarouselAdKind::Video);
    QTest::newRow("picture for its duration") << picture << 5 << 0 << false << 4999;
    QTest::newRow("no duration") << picture << 0 << 0 << false << -1;
    // The duration counts from the start of the advert, not from the first picture: with the
    // picture at 100 ms it still ends at 5000 and not at 5100.
    QTest::newRow("video cut off at its duration") << video << 5 << 100 << false << 4999;
    QTest::newRow("video that ends") << video << 60 << 100 << true << -1;
    QTest::newRow("video with no picture in time") << video << 60 << -1 << false << VideoStartTimeoutMs - 1;
    // Without a picture whichever limit comes first applies. Here that is the 3 second duration,
    // in the row above it is the start timeout.
    QTest::newRow("short video with no picture") << video << 3 << -1 << false << 2999;
}

void TestCarousel::advertRunEnds()
{
    QFETCH(int, kind);
    QFETCH(int, duration);
    QFETCH(int, pictureAt);
    QFETCH(bool, videoEnds);
    QFETCH(int, lastRunning);
    // A start other than 0 catches a calculation that mistakes clock time for time elapsed.
    const qint64 start = 1000000;
    CarouselAdvertRun run(CarouselAdKind(kind), start, duration);
    QCOMPARE(run.revealProgress(start), 0.0);
    if (pictureAt >= 0) {
        run.pictureArrived(start + pictureAt);
        run.pictureArrived(start + pictureAt + 50); // the reveal starts with the first
        // A quarter of the 800 ms reveal after the first picture gives 0.25. Had the second
        // picture, 50 ms later, restarted it, this would be 150 / 800 = 0.1875.
        QCOMPARE(run.revealProgress(start + pictureAt + AdvertRevealMs / 4), 0.25);
        // Progress stays at 1 however long the advert goes on.
        QCOMPARE(run.revealProgress(start + pictureAt + 5 * AdvertRevealMs), 1.0);
    }
    if (videoEnds)
        run.videoEnded();
    if (lastRunning >= 0)
        QVERIFY(!run.over(start + lastRunning));
    QVERIFY(run.over(start + lastRunning + 1));
}

void TestCarousel::videoAdverts_data()
{
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("overAt");
    QTest::newRow("plays to its end") << "ends" << 60 << 3000;
    QTest::newRow("cut off at its duration") << "long" << 5 << 5000;
    QTest::newRow("cannot be played: skipped") << "fails" << 60 << 0;
    QTest::newRow("no picture in time: skipped") << "silent" << 60 << VideoStartTimeoutMs;
}

void TestCarousel::videoAdverts()
{
    QFETCH(QString, outcome);
    QFETCH(int, duration);
    QFETCH(int, overAt);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tour.mp4"));
    VideoLog log;
    QPointer<CarouselVideoPlayer> player;
    // The QPointer turns null when the form deletes the player, which is how the test notices that
    // it has been let go.
    SetCarouselVideoFactory([&](QObject* parent) { return player = new FakeVideo(parent, log); });
    // Runs on every way out, including a failed check. The factory refers to local variables and
    // must not remain set after this function.
    const auto restore = qScopeGuard([] { SetCarouselVideoFactory({}); });
    ManualMarqueeClock ms;
    TCarouselForm form(nullptr);
    // The contents are not a picture, so the file is taken for a video and reaches the fake
    // player.
    QVERIFY(showUpToAdvert(form, ms, file, "a video the fake player stands in for", duration));
    QCOMPARE(log.played, QStringList{file});
    const QColor background = form.Settings().background;
    QCOMPARE(centreOf(form.Display->frame()), background);
    // Runs the display's clock on to a moment of the advert, a step at a time.
    qint64 now = 0;
    // Takes a moment counted from the start of the advert and advances the clock by the
    // difference: 100 and then 500 move it on by 400. Moments must not go backwards. Counting from
    // 0 works because the clock stood still while the advert was being reached.
    const auto runTo = [&](qint64 at) {
        ms.advance(at - now);
        now = at;
        form.StepFrame();
    };
    if (outcome == QLatin1String("ends") || outcome == QLatin1String("long")) {
        runTo(100);
        // The first frame starts the reveal, here at 100 ms. It is half open at 500 and complete
        // at 900, and the time spent waiting for the picture is not part of it.
        emit player->frame(solid(Qt::red, 320, 240));
        runTo(100 + AdvertRevealMs / 2);
        QCOMPARE(centreOf(form.Display->frame()), QColor(Qt::red));
        QCOMPARE(form.Display->frame().pixelColor(2, 2), background);
        runTo(100 + AdvertRevealMs);
        // Unfolded: later frames reach the display as they come.
        emit player->frame(solid(Qt::green, 320, 240));
        // Checked without a step in between: after the reveal a frame is put on the display as
        // soon as it arrives.
        QCOMPARE(centreOf(form.Display->frame()), QColor(Qt::green));
    } else if (outcome == QLatin1String("fails")) {
        emit player->failed(QStringLiteral("unreadable"));
    }
    if (outcome == QLatin1String("ends")) {
        runTo(overAt - 1);
        QVERIFY(form.PlayingAdvert());
        emit player->ended();
        // The signal only notes that the video has ended; the advert is closed in StepFrame.
        // Calling StepFrame is therefore needed for the failed case too, which runs to 0 without
        // moving the clock.
        QVERIFY(form.PlayingAdvert()); // over at the next step
    } else if (overAt > 0) {
        runTo(overAt - 1);
        QVERIFY(form.PlayingAdvert());
    }
    runTo(overAt);
    QVERIFY(!form.PlayingAdvert());
    // One stop in each outcome, including the video that ended or failed by itself: the form ends
    // all of them the same way.
    QCOMPARE(log.stops, 1);
    QTRY_VERIFY(!player); // the player is let go
    QVERIFY(showCarriesOn(form));
    form.close();
    sql::exec(db(), QStringLiteral("DELETE FROM CarouselAds"));
}

void TestCarousel::unplayableVideoSkipped()
{
    // The platform's own player with a file that is no video: whether it
    // reports the failure or never shows a picture, the show goes on.
    QTemporaryDir dir;
    ManualMarqueeClock ms;
    TCarouselForm form(nullptr);
    QVERIFY(showUpToAdvert(form, ms, dir.filePath(QStringLiteral("broken.mp4")), QByteArray(4096, 'x'), 60));
    // Passing the whole timeout covers both outcomes: a failure already reported ends the advert
    // at the next step, and silence runs out of time.
    ms.advance(VideoStartTimeoutMs);
    form.StepFrame();
    QVERIFY(showCarriesOn(form));
    form.close();
    sql::exec(db(), QStringLiteral("DELETE FROM CarouselAds"));
}

void TestCarousel::filterStoredOnClose()
{
    {
        TCarouselForm form(nullptr);
        // Relies on cleanup having set the archive flag and the branches back after the tests
        // before.
        QVERIFY(!form.chkArchived->isChecked());
        QCOMPARE(form.btnBranches->text(), QStringLiteral("<All Branches>"));
        QList<int> topics;
        SetHelpHandler([&](int context) { topics << context; });
        form.aHelp->trigger();
        SetHelpHandler(nullptr);
        QCOMPARE(topics.size(), 1);
        form.chkArchived->setChecked(true);
        // Chosen by the value attached to the item, not by its place in the list, since that value
        // is what gets stored.
        form.cbSaleRent->setCurrentIndex(form.cbSaleRent->findData(2));
        form.close();
    }
    // The form has been closed and destroyed by now, so these values can only come from the
    // database.
    const CarouselSettings s = LoadCarouselSettings(db());
    QVERIFY(s.inclArchived);
    QCOMPARE(s.saleOrRent, 2);
}

// The forms here are up to 1280 x 900 and must fit the screen. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
HLM_TEST_MAIN_LARGE_SCREEN(TestCarousel)
#include "tst_carousel.moc"
