/*
 * Checks how calendar rows expand into the occurrences that overlap a period, including deleted
 * and moved ones. Most cases are table rows: series() builds the calendar rows from short text,
 * ExpandPeriod runs on them, and shown() turns the result into one string to compare. A second
 * table feeds the same rules both to ExpandPeriod and to a plain walk through RecurrenceStarts,
 * which must give the same numbers and starts. Times are local, so the clock change cases only
 * bite in a time zone that changes on those dates.
 */
#include "platform/calendar/Occurrences.h"
#include "platform/calendar/Recurrence.h"

#include <QtTest>

using namespace hlm;

// QtTest runs the private slots by name and pairs each test with the slot of the same name ending
// in _data, so both must be renamed together.
class TstOccurrences : public QObject {
    Q_OBJECT

private slots:
    void expand_data();
    void expand();
    void occurrenceStart();
    void fixedStepAgreesWithTheWalk_data();
    void fixedStepAgreesWithTheWalk();
};

namespace {
// Text that doesn't fit the format yields an invalid QDateTime rather than an error, so a typo in
// a table row shows up only in the comparison.
QDateTime at(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm"));
}

// A series row, and the rows standing for its occurrences: "-n" deletes
// occurrence n, "n@yyyy-MM-dd hh:mm" moves it there (an hour long).
QList<TCalendarRow> series(const QByteArray& rule, const QString& start, const QString& end,
                           const QStringList& exceptions)
{
    QList<TCalendarRow> rows;
    // The values follow the field order of TCalendarRow. The series row has no parent and index
    // -1, as it stands for no single occurrence.
    TCalendarRow s{"{S}", int(TEventType::Pattern), {}, -1, at(start), at(end), rule};
    rows << s;
    for (const QString& e : exceptions) {
        TCalendarRow x;
        x.ParentID = "{s}"; // the key is matched without regard to case
        if (e.startsWith('-')) {
            // Start and End stay unset here; a deletion is identified by its parent and index
            // alone.
            x.EventType = int(TEventType::Deleted);
            x.RecurrenceIndex = e.mid(1).toInt();
        } else {
            x.EventType = int(TEventType::Changed);
            x.RecurrenceIndex = e.section('@', 0, 0).toInt();
            x.Start = at(e.section('@', 1));
            x.End = x.Start.addSecs(3600);
        }
        // The series is already in rows, so the first exception becomes {X1}, the next {X2}.
        x.GUID = QStringLiteral("{X%1}").arg(rows.size());
        rows << x;
    }
    return rows;
}

// The year is left out and an index below 0 prints no number, which is how moved occurrences and
// single entries appear. An empty list gives an empty string, the expected value where nothing
// falls in the period.
QString shown(const QList<TOccurrence>& list)
{
    QStringList out;
    for (const TOccurrence& o : list)
        out << o.Start.toString("MM-dd hh:mm") + "-" + o.End.toString("MM-dd hh:mm")
                   + (o.RecurrenceIndex >= 0 ? QStringLiteral("#%1").arg(o.RecurrenceIndex) : QString());
    return out.join(", ");
}
} // namespace

void TstOccurrences::expand_data()
{
    QTest::addColumn<QList<TCalendarRow>>("rows");
    QTest::addColumn<QString>("from"); // the period, from midnight to midnight
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("expected");

    QTest::newRow("daily, counted: only those in the period")
        << series("FREQ=DAILY;COUNT=5", "2026-03-02 09:00", "2026-03-02 10:00", {}) << "2026-03-04" << "2026-03-09"
        << "03-04 09:00-03-04 10:00#2, 03-05 09:00-03-05 10:00#3, 03-06 09:00-03-06 10:00#4";
    QTest::newRow("weekly on two days until a date")
        << series("FREQ=WEEKLY;BYDAY=MO,WE;UNTIL=20260311T235959", "2026-03-02 14:00", "2026-03-02 14:30", {})
        << "2026-03-01" << "2026-04-01"
        << "03-02 14:00-03-02 14:30#0, 03-04 14:00-03-04 14:30#1, 03-09 14:00-03-09 14:30#2, "
           "03-11 14:00-03-11 14:30#3";
    // 2020-01-06 to 2026-03-02 is 2247 days, or 321 weeks, so numbering counts from the start of
    // the series and not of the period.
    QTest::newRow("weekly without end, years on")
        << series("FREQ=WEEKLY", "2020-01-06 09:00", "2020-01-06 09:15", {}) << "2026-03-02" << "2026-03-09"
        << "03-02 09:00-03-02 09:15#321";
    // Skipped months use up no number: March is #1 although it is two months after January.
    QTest::newRow("monthly on the 31st skips shorter months")
        << series("FREQ=MONTHLY", "2026-01-31 10:00", "2026-01-31 11:00", {}) << "2026-01-01" << "2026-06-01"
        << "01-31 10:00-01-31 11:00#0, 03-31 10:00-03-31 11:00#1, 05-31 10:00-05-31 11:00#2";
    QTest::newRow("monthly on the last day")
        << series("FREQ=MONTHLY;BYMONTHDAY=-1", "2026-01-31 10:00", "2026-01-31 11:00", {}) << "2026-02-01"
        << "2026-05-01" << "02-28 10:00-02-28 11:00#1, 03-31 10:00-03-31 11:00#2, 04-30 10:00-04-30 11:00#3";
    QTest::newRow("yearly on a leap day: leap years only")
        << series("FREQ=YEARLY", "2024-02-29 12:00", "2024-02-29 13:00", {}) << "2025-01-01" << "2029-01-01"
        << "02-29 12:00-02-29 13:00#1";
    // The starts are 2, 9, 16 and 23 March. Number 1 is dropped, number 2 appears at its new time
    // without a number, and the last one keeps #3.
    QTest::newRow("deleted and moved occurrences")
        << series("FREQ=WEEKLY;COUNT=4", "2026-03-02 09:00", "2026-03-02 10:00", {"-1", "2@2026-03-17 15:00"})
        << "2026-03-01" << "2026-04-01"
        << "03-02 09:00-03-02 10:00#0, 03-17 15:00-03-17 16:00, 03-23 09:00-03-23 10:00#3";
    QTest::newRow("an occurrence moved out of the period leaves its day empty")
        << series("FREQ=DAILY;COUNT=3", "2026-03-02 09:00", "2026-03-02 10:00", {"1@2026-04-01 09:00"})
        << "2026-03-03" << "2026-03-04" << "";
    QTest::newRow("three-day occurrences show on their middle day")
        << series("FREQ=WEEKLY", "2026-03-02 09:00", "2026-03-04 17:00", {}) << "2026-03-10" << "2026-03-11"
        << "03-09 09:00-03-11 17:00#1";
    QTest::newRow("across the spring clock change: same hours")
        << series("FREQ=DAILY;COUNT=3", "2025-03-29 09:00", "2025-03-29 10:00", {}) << "2025-03-29" << "2025-04-01"
        << "03-29 09:00-03-29 10:00#0, 03-30 09:00-03-30 10:00#1, 03-31 09:00-03-31 10:00#2";
    // Where 26 October has 25 hours, adding 86400 seconds to its midnight would end at 23:00 the
    // same day; the end must follow the calendar date.
    QTest::newRow("all day across the autumn clock change")
        << series("FREQ=DAILY;COUNT=2", "2025-10-25 00:00", "2025-10-26 00:00", {}) << "2025-10-26" << "2025-10-27"
        << "10-26 00:00-10-27 00:00#1";
    QTest::newRow("a three-day single entry shows on its middle day")
        << QList<TCalendarRow>{{"{A}", 0, {}, -1, at("2026-03-02 09:00"), at("2026-03-04 17:00"), {}}} << "2026-03-03"
        << "2026-03-04" << "03-02 09:00-03-04 17:00";
    // The period includes its start but not its end, and an entry that merely touches the start is
    // outside. The next row is the exception: with no length, it counts by its start alone.
    QTest::newRow("an entry ending at midnight is not the next day's")
        << QList<TCalendarRow>{{"{A}", 0, {}, -1, at("2026-03-02 00:00"), at("2026-03-03 00:00"), {}}} << "2026-03-03"
        << "2026-03-04" << "";
    QTest::newRow("an entry of no length counts where it starts")
        << QList<TCalendarRow>{{"{A}", 0, {}, -1, at("2026-03-03 00:00"), at("2026-03-03 00:00"), {}}} << "2026-03-03"
        << "2026-03-04" << "03-03 00:00-03-03 00:00";
}

void TstOccurrences::expand()
{
    QFETCH(QList<TCalendarRow>, rows);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, expected);
    const QDateTime f(QDate::fromString(from, Qt::ISODate), QTime(0, 0));
    const QDateTime t(QDate::fromString(to, Qt::ISODate), QTime(0, 0));
    QCOMPARE(shown(ExpandPeriod(rows, f, t)), expected);
}

void TstOccurrences::occurrenceStart()
{
    // Numbers 0 to 3 are 2, 6, 9 and 13 March, and 9 March plus four days is the 13th.
    QCOMPARE(OccurrenceStart("FREQ=WEEKLY;BYDAY=MO,FR", at("2026-03-02 09:00"), 3), at("2026-03-09 09:00").addSecs(4 * 86400));
    // COUNT=2 leaves only numbers 0 and 1, so number 2 is the first past the end.
    QVERIFY(!OccurrenceStart("FREQ=DAILY;COUNT=2", at("2026-03-02 09:00"), 2).isValid());
    QVERIFY(!OccurrenceStart("FREQ=DAILY", at("2026-03-02 09:00"), -1).isValid());
}

void TstOccurrences::fixedStepAgreesWithTheWalk_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<bool>("fixed");
    QTest::newRow("daily") << QByteArray("FREQ=DAILY") << true;
    // Number 30 falls 90 days after 2024-01-01, on 2024-03-31. The last, number 39, falls on
    // 2024-04-27, so later periods must come out empty on both sides.
    QTest::newRow("every third day, counted") << QByteArray("FREQ=DAILY;INTERVAL=3;COUNT=40") << true;
    QTest::newRow("weekly until a date") << QByteArray("FREQ=WEEKLY;UNTIL=20250401T235959") << true;
    QTest::newRow("fortnightly on its own day") << QByteArray("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO") << true;
    QTest::newRow("until a day") << QByteArray("FREQ=DAILY;UNTIL=20250330") << true;
    QTest::newRow("weekly on two days: walked") << QByteArray("FREQ=WEEKLY;BYDAY=MO,TH") << false;
    // The start is a Monday, so this rule's day differs from it, unlike BYDAY=MO above, which
    // keeps a fixed step.
    QTest::newRow("weekly on another day: walked") << QByteArray("FREQ=WEEKLY;BYDAY=TU") << false;
    QTest::newRow("monthly: walked") << QByteArray("FREQ=MONTHLY") << false;
}

void TstOccurrences::fixedStepAgreesWithTheWalk()
{
    QFETCH(QByteArray, rule);
    QFETCH(bool, fixed);
    // Monday 01:30: a start the spring clock change skips on one Sunday.
    const QDateTime start = at("2024-01-01 01:30"), end = at("2024-01-01 02:15");
    QCOMPARE(FixedStepOf(rule, start).has_value(), fixed);
    const QList<TCalendarRow> rows{{"{S}", int(TEventType::Pattern), {}, -1, start, end, rule}};
    // The weeks cover the series start, both sides of a spring change and a date long after some
    // rules have ended.
    for (const QDate& day : {QDate(2024, 1, 1), QDate(2024, 3, 31), QDate(2025, 3, 24), QDate(2025, 3, 30), QDate(2026, 1, 1)}) {
        // Adding days to the date keeps t at midnight even when the week contains a clock change.
        const QDateTime f(day, QTime(0, 0)), t(day.addDays(7), QTime(0, 0));
        QStringList walked;
        // The walk begins at the series start, not at f, because the position in this list serves
        // as the occurrence number. The limit is one second before t, as t itself lies outside the
        // period.
        const QList<QDateTime> starts = RecurrenceStarts(rule, start, t.addSecs(-1));
        for (int n = 0; n < starts.size(); ++n)
            if (Overlaps(starts[n], OccurrenceEnd(start, end, starts[n]), f, t))
                walked << QStringLiteral("%1@%2").arg(n).arg(starts[n].toString(Qt::ISODate));
        QStringList expanded;
        for (const TOccurrence& o : ExpandPeriod(rows, f, t))
            expanded << QStringLiteral("%1@%2").arg(o.RecurrenceIndex).arg(o.Start.toString(Qt::ISODate));
        // Compared for walked rules too, so both ways of expanding are held to the same result.
        QCOMPARE(expanded, walked);
    }
}

// No application object is created, so tests added here can't rely on one.
QTEST_APPLESS_MAIN(TstOccurrences)
#include "tst_occurrences.moc"
