/*
 * Tests an energy rating chart in two layers. Data tables check the free functions that turn a
 * score into a band, letter, colour, page step and arrow position. The other tests build a fresh
 * widget, set scores by code, keys or mouse, and read back its scores, layout and picture. Column
 * 2 holds the current score and column 3 the potential one, and band 0 means a score outside the
 * scale.
 */
#include "Shots.h"
#include "VQKEPC.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

using namespace EPCBands;
using CT = TVQKEPCChartType;

// QTest::addColumn and QFETCH carry values in a QVariant, which needs the enum known as a meta
// type.
Q_DECLARE_METATYPE(TVQKEPCChartType)

class TstVQKEPC : public QObject {
    Q_OBJECT

private slots:
    void bandForScore_data();
    void bandForScore();
    void pageKeys_data();
    void pageKeys();
    void certificateLetter_data();
    void certificateLetter();
    void scoresOutsideTheLimitsAreIgnored();
    void keyboardSetsTheSelectedColumn();
    void arrowTopFollowsTheScore();
    void onlyCurrentTakesThePotentialPlace();
    void clickAboveTheArrowStepsOnce();
    void dragSetsTheScoreUnderThePointer();
    void readOnlyRefusesInput();
    void pictureShowsBandsAndArrows();
    void hidingRangesKeepsLettersAndColours();
    void clearingTitleBringsBackTheDefault();
};

void TstVQKEPC::bandForScore_data()
{
    QTest::addColumn<CT>("type");
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("band");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QColor>("colour");
    // Both edges of every band, so a limit that shifts by one fails a row: 38 is still band 6 and
    // 39 is band 5. Score 0 counts as band 7, while -1 and 111 fall outside and give band 0.
    const struct { int score, band; } epc[] = {{-1, 0}, {0, 7}, {1, 7}, {20, 7}, {21, 6}, {38, 6}, {39, 5}, {54, 5},
                                             {55, 4}, {68, 4}, {69, 3}, {80, 3}, {81, 2}, {91, 2}, {92, 1}, {100, 1},
                                             {110, 1}, {111, 0}};
    for (auto c : epc) {
        // Letter and colour come from BandLetter and BandColour here, so these rows prove only the
        // band number and that ScoreColour agrees with BandColour. The literal rows below fix the
        // actual letters and colours.
        QTest::addRow("epc %d", c.score) << CT::ctEPC << c.score << c.band << BandLetter(CT::ctEPC, c.band)
                                         << (c.band ? BandColour(CT::ctEPC, c.band) : QColor(Qt::black));
    }
    QTest::addRow("epc 92 is A green") << CT::ctEPC << 92 << 1 << "A" << QColor(0, 132, 90);
    QTest::addRow("epc 20 is G red") << CT::ctEPC << 20 << 7 << "G" << QColor(239, 28, 57);
    QTest::addRow("epc 55 is D yellow") << CT::ctEPC << 55 << 4 << "D" << QColor(255, 204, 0);
    QTest::addRow("eic 92 is A light blue") << CT::ctEIC << 92 << 1 << "A" << QColor(115, 206, 247);
    QTest::addRow("eic 1 is G grey") << CT::ctEIC << 1 << 7 << "G" << QColor(132, 132, 132);
    QTest::addRow("eic 111 black") << CT::ctEIC << 111 << 0 << "" << QColor(Qt::black);
    // On this scale a low score is the better one: 0 to 9 is band 1, 10 is already band 2, and 100
    // is the last score inside, so 101 gives band 0.
    QTest::addRow("eei 0 A+++") << CT::ctEPC2010EEI << 0 << 1 << "A+++" << QColor(0, 132, 90);
    QTest::addRow("eei 9 A+++") << CT::ctEPC2010EEI << 9 << 1 << "A+++" << QColor(0, 132, 90);
    QTest::addRow("eei 10 A++") << CT::ctEPC2010EEI << 10 << 2 << "A++" << QColor(25, 176, 89);
    QTest::addRow("eei 23 B") << CT::ctEPC2010EEI << 23 << 4 << "B" << QColor(255, 204, 0);
    QTest::addRow("eei 100 E") << CT::ctEPC2010EEI << 100 << 7 << "E" << QColor(239, 28, 57);
    QTest::addRow("eei 101 black") << CT::ctEPC2010EEI << 101 << 0 << "" << QColor(Qt::black);
}

void TstVQKEPC::bandForScore()
{
    QFETCH(CT, type);
    QFETCH(int, score);
    QFETCH(int, band);
    QFETCH(QString, letter);
    QFETCH(QColor, colour);
    QCOMPARE(BandForScore(type, score), band);
    QCOMPARE(BandLetter(type, band), letter);
    QCOMPARE(ScoreColour(type, score), colour);
}

// On the EPC scale Page Up leads to the start of the next better band and Page Down to the start
// of the next worse one: from 85 in band 2 they give 92 and 69. At the ends they stop at the
// limits, so 100 goes up to 110 and band 6 goes down to 0, not to 1.
void TstVQKEPC::pageKeys_data()
{
    QTest::addColumn<CT>("type");
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("down");
    QTest::newRow("G") << CT::ctEPC << 10 << 21 << 0;
    QTest::newRow("F goes to 0") << CT::ctEPC << 30 << 39 << 0;
    QTest::newRow("E") << CT::ctEPC << 39 << 55 << 21;
    QTest::newRow("B") << CT::ctEPC << 85 << 92 << 69;
    QTest::newRow("A") << CT::ctEPC << 100 << 110 << 81;
    QTest::newRow("eic C") << CT::ctEIC << 70 << 81 << 55;
    // Better means lower here, so Page Up reduces the score: from 35 it gives 29, and Page Down
    // gives 42.
    QTest::newRow("eei A+++") << CT::ctEPC2010EEI << 5 << 0 << 10;
    QTest::newRow("eei C") << CT::ctEPC2010EEI << 35 << 29 << 42;
    QTest::newRow("eei E") << CT::ctEPC2010EEI << 70 << 59 << 100;
    QTest::newRow("eei outside stays") << CT::ctEPC2010EEI << 105 << 105 << 105;
}

void TstVQKEPC::pageKeys()
{
    QFETCH(CT, type);
    QFETCH(int, score);
    QFETCH(int, up);
    QFETCH(int, down);
    QCOMPARE(PageUp(type, score), up);
    QCOMPARE(PageDown(type, score), down);
}

void TstVQKEPC::certificateLetter_data()
{
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("letter");
    // A score of 0 gives a single space, not an empty string, although BandForScore puts 0 in band
    // 7.
    QTest::newRow("0") << 0 << " ";
    QTest::newRow("1") << 1 << "G";
    QTest::newRow("20") << 20 << "G";
    QTest::newRow("21") << 21 << "F";
    QTest::newRow("54") << 54 << "E";
    QTest::newRow("68") << 68 << "D";
    QTest::newRow("80") << 80 << "C";
    QTest::newRow("91") << 91 << "B";
    QTest::newRow("92") << 92 << "A";
    QTest::newRow("110") << 110 << "A";
}

void TstVQKEPC::certificateLetter()
{
    QFETCH(int, score);
    QFETCH(QString, letter);
    QCOMPARE(CertificateLetter(score), letter);
}

// SetCurrent must be silent both for a score outside 0 to 110 and for the value already held, so
// the initial 0 signals nothing and setting 50 twice signals once.
void TstVQKEPC::scoresOutsideTheLimitsAreIgnored()
{
    TVQKEPC chart;
    QSignalSpy spy(&chart, &TVQKEPC::CurrentChange);
    chart.SetCurrent(111);
    chart.SetCurrent(-1);
    chart.SetCurrent(0);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(chart.Current(), 0);
    chart.SetCurrent(50);
    chart.SetCurrent(50);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(chart.CurrentColor(), QColor(247, 172, 100));
}

void TstVQKEPC::keyboardSetsTheSelectedColumn()
{
    TVQKEPC chart;
    chart.show();
    chart.setFocus();
    // A widget gets keyboard focus only in an active window, so the test waits for activation
    // before the first key.
    QApplication::setActiveWindow(&chart);
    QVERIFY(QTest::qWaitForWindowActive(&chart));
    QCOMPARE(chart.SelectedCol(), 2);
    QTest::keyClick(&chart, Qt::Key_PageUp);
    QCOMPARE(chart.Current(), 21);
    QTest::keyClick(&chart, Qt::Key_Up);
    QCOMPARE(chart.Current(), 22);
    QTest::keyClick(&chart, Qt::Key_PageDown);
    QCOMPARE(chart.Current(), 0);
    QTest::keyClick(&chart, Qt::Key_Down);
    QCOMPARE(chart.Current(), 0);
    QTest::keyClick(&chart, Qt::Key_End);
    QCOMPARE(chart.Current(), 110);
    QTest::keyClick(&chart, Qt::Key_Right);
    QCOMPARE(chart.SelectedCol(), 3);
    QTest::keyClick(&chart, Qt::Key_PageUp);
    QCOMPARE(chart.Potential(), 21);
    QCOMPARE(chart.Current(), 110);
    QTest::keyClick(&chart, Qt::Key_Left);
    QTest::keyClick(&chart, Qt::Key_Home);
    QCOMPARE(chart.Current(), 0);
}

// 91 is the upper limit of band 2, whose top is one StairSize below ATop. With a StairSize of 41
// the arrow belongs at ATop + 41 - 20, that is ATop + 21; the halving is done in integers, so
// ArrowTop must round an odd height the same way.
void TstVQKEPC::arrowTopFollowsTheScore()
{
    TVQKEPC chart;
    const auto& loc = chart.LocationDetails();
    QVERIFY(loc.StairSize > 10);
    // Higher scores sit higher; a band's upper limit sits half a band above the band's top.
    QCOMPARE(ArrowTop(CT::ctEPC, 91, loc.ATop, loc.StairSize, 1), loc.ATop + loc.StairSize - loc.StairSize / 2);
    QVERIFY(ArrowTop(CT::ctEPC, 50, loc.ATop, loc.StairSize, 1) < ArrowTop(CT::ctEPC, 30, loc.ATop, loc.StairSize, 1));
    QCOMPARE(ArrowTop(CT::ctEPC, 111, loc.ATop, loc.StairSize, 1), 0);
    QVERIFY(ArrowTop(CT::ctEPC2010EEI, 5, loc.ATop, loc.StairSize, 1)
            < ArrowTop(CT::ctEPC2010EEI, 50, loc.ATop, loc.StairSize, 1));
}

void TstVQKEPC::onlyCurrentTakesThePotentialPlace()
{
    TVQKEPC chart;
    const int potentialLeft = chart.LocationDetails().Potentialleft;
    const QRgb bandEdgeBoth = chart.Picture().pixel(150, chart.LocationDetails().ATop + 2);
    chart.SetPotentialVisible(false);
    QCOMPARE(chart.LocationDetails().CurrentLeft, potentialLeft);
    // Band 1 reaches further to the right once one column is gone.
    QCOMPARE(QColor(bandEdgeBoth), QColor(Qt::white));
    const int y = chart.LocationDetails().ATop + 2;
    // The bands share the width left by the 48 pixel columns, and band 1 takes 34 percent of it:
    // 224 * 0.34 gives 76 with two columns, 272 * 0.34 gives 92 with one.
    const int rightEdgeBoth = int(std::trunc((320 - 96) * 0.34));
    const int rightEdgeOne = int(std::trunc((320 - 48) * 0.34));
    QVERIFY(rightEdgeOne > rightEdgeBoth);
    QCOMPARE(QColor(chart.Picture().pixel(rightEdgeOne - 2, y)), QColor(0, 132, 90));
    QCOMPARE(chart.HitTest(QPoint(potentialLeft + 5, 100)), 2);
}

// The pointer positions are taken once, from the arrow at score 50; they lie far enough away that
// two steps do not bring the arrow under the pointer.
void TstVQKEPC::clickAboveTheArrowStepsOnce()
{
    TVQKEPC chart;
    chart.show();
    chart.SetCurrent(50);
    const QRect box = chart.ArrowBox(2);
    const QPoint above(box.center().x(), box.top() - 20);
    // Created after SetCurrent(50), so the spy counts just the three clicks.
    QSignalSpy spy(&chart, &TVQKEPC::CurrentChange);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, above);
    QCOMPARE(chart.Current(), 51);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, above);
    QCOMPARE(chart.Current(), 52);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(box.center().x(), box.bottom() + 30));
    QCOMPARE(chart.Current(), 51);
    QCOMPARE(spy.count(), 3);
    // Holding the button repeats the step until the arrow reaches the pointer.
    QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(box.center().x(), chart.LocationDetails().ATop));
    // The retry loop keeps processing events, which the repeat needs while the button stays down.
    QTRY_VERIFY_WITH_TIMEOUT(chart.Current() > 60, 3000);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(box.center().x(), chart.LocationDetails().ATop));
}

void TstVQKEPC::dragSetsTheScoreUnderThePointer()
{
    TVQKEPC chart;
    chart.show();
    chart.SetPotential(40);
    const QRect box = chart.ArrowBox(3);
    const QPoint grip(box.right() - 3, box.center().y());
    QTest::mousePress(&chart, Qt::LeftButton, {}, grip);
    QCOMPARE(chart.SelectedCol(), 3);
    const int targetTop = ArrowTop(CT::ctEPC, 85, chart.LocationDetails().ATop, chart.LocationDetails().StairSize, 1);
    QTest::mouseMove(&chart, QPoint(grip.x(), targetTop + chart.LocationDetails().StairSize / 2));
    QCOMPARE(chart.Potential(), chart.ValueAtY(targetTop + chart.LocationDetails().StairSize / 2));
    QVERIFY(std::abs(chart.Potential() - 85) <= 1);
    QTest::mouseMove(&chart, QPoint(grip.x(), 0));
    QCOMPARE(chart.Potential(), 110);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(grip.x(), 0));
}

// Read-only blocks the user, not the program: SetCurrent still works. From 50 a click above the
// arrow would give 51 and Page Up 55, so a score still at 50 shows that both were refused.
void TstVQKEPC::readOnlyRefusesInput()
{
    TVQKEPC chart;
    chart.show();
    chart.SetReadOnly(true);
    chart.SetCurrent(50);
    const QRect box = chart.ArrowBox(2);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(box.center().x(), box.top() - 20));
    chart.setFocus();
    QTest::keyClick(&chart, Qt::Key_PageUp);
    QCOMPARE(chart.Current(), 50);
}

void TstVQKEPC::pictureShowsBandsAndArrows()
{
    TVQKEPC chart;
    chart.resize(640, 500);
    chart.SetCurrent(60);
    chart.SetPotential(85);
    const auto& loc = chart.LocationDetails();
    const QImage& pic = chart.Picture();
    QCOMPARE(pic.size(), QSize(640, 500));
    QCOMPARE(QColor(pic.pixel(5, 2)), QColor(0, 116, 188));
    // At this size each column takes 96 pixels, which leaves 448 for the bands. Band 1 ends at x
    // 152, so x 122 lies inside every band.
    for (int k = 1; k <= 7; ++k)
        QCOMPARE(QColor(pic.pixel(int(std::trunc(448 * 0.34)) - 30, loc.ATop + (k - 1) * loc.StairSize + 2)),
                 BandColour(CT::ctEPC, k));
    const QRect cur = chart.ArrowBox(2), pot = chart.ArrowBox(3);
    QCOMPARE(QColor(pic.pixel(cur.right() - 1, cur.top() + 2)), QColor(255, 204, 0));
    QCOMPARE(QColor(pic.pixel(pot.right() - 1, pot.top() + 2)), QColor(25, 176, 89));
    QVERIFY(hlm::test::SaveShot(pic, QStringLiteral("epc_chart")));
}

void TstVQKEPC::hidingRangesKeepsLettersAndColours()
{
    TVQKEPC chart;
    const auto& loc = chart.LocationDetails();
    const QRect label(2, loc.ATop, 40, loc.StairSize - 2);
    // Counts light pixels in the label area of band 1. The band's green has a lightness of (132 +
    // 0) / 2 = 66, far below 200, so what counts is the light range text.
    auto whiteIn = [&](const QImage& img) {
        int n = 0;
        for (int y = label.top(); y < label.bottom(); ++y)
            for (int x = label.left(); x < label.right(); ++x)
                n += QColor(img.pixel(x, y)).lightness() > 200;
        return n;
    };
    const QImage with = chart.Picture();
    chart.SetRangeVisible(false);
    const QImage without = chart.Picture();
    QVERIFY(whiteIn(with) > 0);
    QCOMPARE(whiteIn(without), 0);
    const int letterX = int(std::trunc(224 * 0.34)) - 8;
    QCOMPARE(with.pixel(letterX - 30, loc.ATop + 3), without.pixel(letterX - 30, loc.ATop + 3));
}

// The type is set to EIC first, so a cleared title has to bring back the title of that type. The
// picture must differ in between, or the final equality would prove nothing.
void TstVQKEPC::clearingTitleBringsBackTheDefault()
{
    TVQKEPC chart;
    chart.SetChartType(CT::ctEIC);
    const QImage def = chart.Picture();
    chart.SetTitle(QStringLiteral("Something else"));
    QVERIFY(chart.Picture() != def);
    chart.SetTitle(QString());
    QCOMPARE(chart.Picture(), def);
    QCOMPARE(TVQKEPC::GetVersionNr(), 0x01010000u);
    QCOMPARE(DefaultTitle(CT::ctEIC), QStringLiteral("Environmental Impact CO2 Rating"));
}

QTEST_MAIN(TstVQKEPC)
#include "tst_vqkepc.moc"
