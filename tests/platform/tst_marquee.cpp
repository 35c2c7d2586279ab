#include "Desktop.h"
#include "RealTimeMarquee.h"
#include "Shots.h"

#include <QPainter>
#include <QtTest>

using namespace hlm;

namespace {

// A band of a fixed size on a clock moved by hand: nothing moves unless the
// test moves the clock and runs the due steps.
struct Band {
    ManualMarqueeClock clock;
    TRealTimeMarquee marquee;
    explicit Band(int width = 300, int height = 24)
    {
        marquee.setClock(&clock);
        marquee.resize(width, height);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(10);
        marquee.setFont(font);
    }
    void run(qint64 ms)
    {
        // One step at a time, so that the catch-up limit never applies.
        const int interval = marquee.Interval();
        for (qint64 t = 0; t + interval <= ms; t += interval) {
            clock.advance(interval);
            marquee.RunDueSteps();
        }
    }
};

} // namespace

class TestMarquee : public QObject {
    Q_OBJECT
private slots:
    void positionFollowsSpeed_data();
    void positionFollowsSpeed();
    void emptyBandNeverRuns();
    void removingLastItemStops();
    void stopsAfterNumLoops();
    void spacingHoldsBackNextItem();
    void backBufferScrollsPixels();
    void rightToLeftEntersFromTheLeft();
    void linkClickOpensOnlyWebAddresses();
    void ownerDrawnItemsSizeThemselves();
};

void TestMarquee::positionFollowsSpeed_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<int>("offset");
    // The first step lets the item enter at offset 0; every later one moves it.
    QTest::newRow("10 ms, 1 px, 1 s") << 10 << 1 << 1000 << 99;
    QTest::newRow("20 ms, 2 px, 1 s") << 20 << 2 << 1000 << 98;
    QTest::newRow("50 ms, 3 px, 2 s") << 50 << 3 << 2000 << 117;
    QTest::newRow("step 0 behaves as 1") << 10 << 0 << 500 << 49;
    QTest::newRow("interval 0 runs at the minimum") << 0 << 1 << 50 << 49;
}

void TestMarquee::positionFollowsSpeed()
{
    QFETCH(int, interval);
    QFETCH(int, step);
    QFETCH(int, elapsed);
    QFETCH(int, offset);
    Band band(10000);
    band.marquee.setInterval(interval);
    band.marquee.setStep(step);
    band.marquee.Add(QStringLiteral("A long headline that stays on screen for the whole test run"));
    band.marquee.setActive(true);
    band.run(elapsed);
    QCOMPARE(band.marquee.ItemOffset(), offset);
    QCOMPARE(band.marquee.VisibleCount(), 1);
    // A stall of the ticker catches up by the clock, not by the number of wake-ups.
    band.clock.advance(2000);
    band.marquee.RunDueSteps();
    QCOMPARE(band.marquee.ItemOffset(), offset + 2000 / band.marquee.Interval() * band.marquee.Step());
    // A longer stall jumps ahead by at most two seconds' worth.
    band.clock.advance(60000);
    band.marquee.RunDueSteps();
    QCOMPARE(band.marquee.ItemOffset(), offset + 2 * 2000 / band.marquee.Interval() * band.marquee.Step());
}

void TestMarquee::emptyBandNeverRuns()
{
    Band band;
    band.marquee.setActive(true);
    band.clock.advance(1000);
    QVERIFY(!band.marquee.RunDueSteps());
    QCOMPARE(band.marquee.VisibleCount(), 0);
}

void TestMarquee::removingLastItemStops()
{
    Band band;
    band.marquee.Add(QStringLiteral("only"));
    band.marquee.setActive(true);
    band.run(200);
    QCOMPARE(band.marquee.VisibleCount(), 1);
    band.marquee.Delete(0);
    QCOMPARE(band.marquee.VisibleCount(), 0);
    band.clock.advance(1000);
    QVERIFY(!band.marquee.RunDueSteps());
    QVERIFY(band.marquee.Snapshot().isNull() || band.marquee.Snapshot().pixelColor(150, 12) == band.marquee.Color());
}

void TestMarquee::stopsAfterNumLoops()
{
    Band band(100);
    band.marquee.setSpacing(0);
    band.marquee.setNumLoops(2);
    band.marquee.Add(QStringLiteral("one"));
    band.marquee.Add(QStringLiteral("two"));
    int wraps = 0;
    band.marquee.setOnWrap([&] { ++wraps; });
    band.marquee.setActive(true);
    band.run(60000);
    QCOMPARE(wraps, 2);
    QVERIFY(!band.marquee.Active());
    QCOMPARE(band.marquee.LoopCount(), 0);
    QCOMPARE(band.marquee.VisibleCount(), 0);
}

void TestMarquee::spacingHoldsBackNextItem()
{
    Band band(200);
    band.marquee.Add(QStringLiteral("first"));
    band.marquee.Add(QStringLiteral("second"));
    band.marquee.setActive(true);
    QCOMPARE(band.marquee.Gap(), 200);
    band.run(10); // the first item enters
    const int firstWidth = band.marquee.ItemCopy(0).Size().width();
    QVERIFY(firstWidth > 0);
    // Still one item until the first has moved its own width and a whole gap.
    band.run(10 * (firstWidth + 200 - 1));
    QCOMPARE(band.marquee.VisibleCount(), 1);
    band.run(10);
    QCOMPARE(band.marquee.VisibleCount(), 2);
    QCOMPARE(band.marquee.ItemIndex(), 1);
    // Resizing recomputes the gap at once.
    band.marquee.resize(400, 24);
    QCOMPARE(band.marquee.Gap(), 400);
}

void TestMarquee::backBufferScrollsPixels()
{
    Band band(300);
    band.marquee.setColor(Qt::white);
    band.marquee.Add(QStringLiteral("<b>Scrolling</b> text"), TMarqueeStyle::msHTML);
    band.marquee.setActive(true);
    band.marquee.grab(); // paints once: the back buffer exists
    band.run(10 * 81);
    const QImage shot = band.marquee.Snapshot();
    const TMarqueeItem item = band.marquee.ItemCopy(0);
    QCOMPARE(band.marquee.ItemOffset(), 80);
    const QImage expected = item.Picture().copy(0, 0, 80, item.Size().height());
    const int top = (24 - item.Size().height()) / 2;
    QCOMPARE(shot.copy(220, top, 80, item.Size().height()).convertToFormat(QImage::Format_RGB32),
        expected.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(shot.pixelColor(219, 12), QColor(Qt::white));
    QVERIFY(test::SaveShot(shot, QStringLiteral("marquee")));
}

void TestMarquee::rightToLeftEntersFromTheLeft()
{
    // Two items, so that the second enters while the first is still on screen.
    Band band(300);
    band.marquee.setLayoutDirection(Qt::RightToLeft);
    band.marquee.setColor(Qt::white);
    band.marquee.setSpacing(10); // a gap of 30 pixels
    band.marquee.Add(QStringLiteral("First headline"));
    band.marquee.Add(QStringLiteral("Second"));
    band.marquee.setActive(true);
    band.marquee.grab(); // paints once: the back buffer exists
    QCOMPARE(band.marquee.Gap(), 30);
    const TMarqueeItem first = band.marquee.ItemCopy(0);
    const TMarqueeItem second = band.marquee.ItemCopy(1);
    const int w1 = first.Size().width();
    QVERIFY(w1 > 40 && w1 < 200);
    const auto expected = [&](const QList<std::pair<const TMarqueeItem*, int>>& placed) {
        QImage image(300, 24, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            for (const auto& [item, x] : placed)
                p.drawImage(x, (24 - item->Size().height()) / 2, item->Picture());
        }
        return image;
    };
    const auto shot = [&] { return band.marquee.Snapshot().convertToFormat(QImage::Format_RGB32); };

    // After 0.41 s the first item has come 40 pixels in from the left edge:
    // its right-hand end shows there, the rest of the band is blank.
    band.run(10 * 41);
    QCOMPARE(band.marquee.ItemOffset(), 40);
    QCOMPARE(band.marquee.VisibleCount(), 1);
    QCOMPARE(shot(), expected({{&first, 40 - w1}}));
    QCOMPARE(shot().pixelColor(45, 12), QColor(Qt::white));

    // Once it has moved its own width and the gap, the second follows it in
    // from the left while the first carries on to the right.
    band.run(10 * (w1 + 30 - 40));
    QCOMPARE(band.marquee.ItemIndex(), 1);
    QCOMPARE(band.marquee.VisibleCount(), 2);
    band.run(10 * 25);
    QCOMPARE(band.marquee.ItemOffset(), 25);
    // The scrolled back buffer holds exactly what a fresh drawing would.
    QCOMPARE(shot(), expected({{&second, 25 - second.Size().width()}, {&first, 25 + 30}}));
    QVERIFY(test::SaveShot(shot(), QStringLiteral("carousel/marquee_rtl")));

    // The first leaves at the right edge; the band then holds the second only.
    band.run(10 * (300 - 25 - 30 + 1));
    QCOMPARE(band.marquee.VisibleCount(), 1);
    QCOMPARE(shot(), expected({{&second, band.marquee.ItemOffset() - second.Size().width()}}));
}

void TestMarquee::linkClickOpensOnlyWebAddresses()
{
    RecordingDesktopLauncher desktop;
    Band band(400);
    band.marquee.Add(QStringLiteral("News <a href='https://example.test/story'>story</a> and "
                                    "<a href='javascript:alert(1)'>trap</a>"),
        TMarqueeStyle::msHTML);
    band.marquee.setActive(true);
    band.marquee.show();
    QVERIFY(QTest::qWaitForWindowExposed(&band.marquee));
    band.run(10 * 300);
    QPoint onLink(-1, -1);
    for (int x = 0; x < 400 && onLink.x() < 0; ++x)
        if (!band.marquee.LinkAtPoint(QPoint(x, 12)).isEmpty())
            onLink = QPoint(x, 12);
    QVERIFY(onLink.x() >= 0);
    QCOMPARE(band.marquee.LinkAtPoint(onLink), QStringLiteral("https://example.test/story"));
    QSignalSpy clicks(&band.marquee, &TRealTimeMarquee::clicked);
    QTest::mouseClick(&band.marquee, Qt::LeftButton, {}, onLink);
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.test/story"))});
    // Clicking anywhere else (the script anchor included) is only a click.
    for (int x = 0; x < 400; x += 3)
        if (band.marquee.LinkAtPoint(QPoint(x, 12)).isEmpty())
            QTest::mouseClick(&band.marquee, Qt::LeftButton, {}, QPoint(x, 12));
    QCOMPARE(desktop.opened.size(), 1);
    QVERIFY(clicks.size() > 1);
    // With a handler the band hands the link over instead.
    QString handed;
    band.marquee.setOnLink([&](const QString& link) { handed = link; });
    QTest::mouseClick(&band.marquee, Qt::LeftButton, {}, onLink);
    QCOMPARE(handed, QStringLiteral("https://example.test/story"));
    QCOMPARE(desktop.opened.size(), 1);
}

void TestMarquee::ownerDrawnItemsSizeThemselves()
{
    Band band;
    band.marquee.setOnDrawItem([](const TMarqueeItem& item, QImage& picture, const MarqueeLook& look) {
        picture = QImage(40 + item.Tag(), 32, QImage::Format_RGB32);
        picture.fill(look.colour);
    });
    band.marquee.Add(QString(), TMarqueeStyle::msOwnerDraw, 7);
    band.marquee.Add(QString(), TMarqueeStyle::msOwnerDraw, 100000);
    band.marquee.setActive(true);
    band.run(10);
    QCOMPARE(band.marquee.ItemCopy(0).Size(), QSize(47, 32));
    band.marquee.grab();
    // A handler asking for a huge picture gets one cut to the longest allowed.
    QCOMPARE(band.marquee.ItemCopy(1).Size(), QSize(TRealTimeMarquee::MaxItemWidth, 32));
}

QTEST_MAIN(TestMarquee)
#include "tst_marquee.moc"
