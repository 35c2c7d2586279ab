/*
 * Checks the start-up timing log: the names of the steps, the text of one line, and the rule that
 * decides whether a checkpoint writes a line at all. The first tests take these pieces one at a
 * time; the last runs a whole start-up through one TStartupTimings, where a checkpoint measures
 * from the one before it and the lines gather in StartTimingsString. No clock is read, as the
 * times are T0 plus a number of milliseconds.
 */
#include "shell/data/StartupTimings.h"

#include <QTest>

using namespace hlm;

namespace {

const QDateTime T0(QDate(2024, 3, 31), QTime(10, 5, 7, 45));

} // namespace

class tst_StartupTimings : public QObject {
    Q_OBJECT

private slots:
    void stepNames_data();
    void stepNames();
    void line();
    void checkpoint_data();
    void checkpoint();
    void wholeStartUp();
};

void tst_StartupTimings::stepNames_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("name");
    // Steps run from 0 to 20. The numbers just outside, -1 and 21, give an empty name and not a
    // failure.
    QTest::newRow("first") << 0 << "Started";
    QTest::newRow("word") << 15 << "Checked if Word is installed";
    QTest::newRow("map") << 16 << "Checked if WebView2 is installed";
    QTest::newRow("last") << 20 << "Finished";
    QTest::newRow("below") << -1 << "";
    QTest::newRow("above") << 21 << "";
}

void tst_StartupTimings::stepNames()
{
    QFETCH(int, step);
    QFETCH(QString, name);
    QCOMPARE(StartupStepName(step), name);
}

void tst_StartupTimings::line()
{
    // The line opens with the minutes, seconds and milliseconds of the moment, so 10:05:07.045
    // shows as 05:07:045 without its hour. The elapsed part is in seconds and may outgrow its two
    // digits: 1234 ms is 01.234, 125007 ms is 125.007.
    QCOMPARE(StartupTimingLine(T0, 1234, 3), QStringLiteral("05:07:045 01.234's Loaded user skin\r\n"));
    QCOMPARE(StartupTimingLine(T0, 0, 0), QStringLiteral("05:07:045 00.000's Started\r\n"));
    QCOMPARE(StartupTimingLine(T0, 125007, 20), QStringLiteral("05:07:045 125.007's Finished\r\n"));
    // A clock that was put back gives a negative time, shown as zero.
    QCOMPARE(StartupTimingLine(T0, -50, 20), QStringLiteral("05:07:045 00.000's Finished\r\n"));
}

void tst_StartupTimings::checkpoint_data()
{
    QTest::addColumn<bool>("show");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<bool>("written");
    QTest::newRow("quick step") << true << 5 << 50 << false;
    // The limit itself stays out: 100 ms writes nothing, 101 ms writes a line.
    QTest::newRow("exactly 100 ms") << true << 5 << 100 << false;
    QTest::newRow("slow step") << true << 5 << 101 << true;
    QTest::newRow("first step always") << true << 0 << 0 << true;
    QTest::newRow("last step always") << true << 20 << 10 << true;
    QTest::newRow("timings off") << false << 0 << 500 << false;
}

void tst_StartupTimings::checkpoint()
{
    QFETCH(bool, show);
    QFETCH(int, step);
    QFETCH(int, elapsedMs);
    QFETCH(bool, written);
    TStartupTimings t;
    t.ShowStartTimings = show;
    t.StartTimingsBegin = T0;
    const QDateTime now = T0.addMSecs(elapsedMs);
    QCOMPARE(t.Checkpoint(step, now), written);
    QCOMPARE(t.StartTimingsString, written ? StartupTimingLine(now, elapsedMs, step) : QString());
    // The start moves on even when no line is written; otherwise several quick steps would add up
    // and be reported as one slow one.
    QCOMPARE(t.StartTimingsBegin, show ? now : T0);
}

void tst_StartupTimings::wholeStartUp()
{
    TStartupTimings t;
    t.ShowStartTimings = true;
    QDateTime now = T0;
    QVERIFY(t.Checkpoint(0, now)); // no earlier checkpoint
    for (int step = 1; step < 20; ++step) {
        now = now.addMSecs(step == 12 ? 400 : 30); // only the diary is slow
        t.Checkpoint(step, now);
    }
    now = now.addMSecs(30);
    QVERIFY(t.Checkpoint(20, now));
    const QStringList lines = t.StartTimingsString.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].endsWith(QStringLiteral(" 00.000's Started")));
    QVERIFY(lines[1].endsWith(QStringLiteral(" 00.400's Loaded Diary")));
    QVERIFY(lines[2].endsWith(QStringLiteral(" 00.030's Finished")));
}

QTEST_APPLESS_MAIN(tst_StartupTimings)
#include "tst_startuptimings.moc"
