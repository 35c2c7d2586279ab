/*
 * Checks that a recurrence pattern turns into the expected iCalendar rule text and that reading
 * the text gives an equal pattern back, and that a rule with parts from elsewhere still yields its
 * frequency and count.
 */
#include "sales/diary/RecurrencePattern.h"

#include "platform/calendar/Recurrence.h"

#include <QtTest>

using namespace hlm;
using namespace hlm::diary;

// Lets the pattern travel in a QVariant, which the data table's columns are built on.
Q_DECLARE_METATYPE(TRecurrencePattern)

class TstRecurrencePattern : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void foreignRuleKeepsWhatItCan();
};

void TstRecurrencePattern::roundTrip_data()
{
    QTest::addColumn<TRecurrencePattern>("pattern");
    QTest::addColumn<QByteArray>("rule");
    using P = TRecurrencePattern;
    QTest::newRow("none") << P{} << QByteArray();
    QTest::newRow("daily, no end") << P{P::Daily} << QByteArray("FREQ=DAILY");
    // The day mask counts from Monday in its lowest bit: 0b0001001 has bits 0 and 3 set, giving MO
    // and TH.
    QTest::newRow("every other week on two days, ten times")
        << P{P::Weekly, 2, 0b0001001, P::AfterCount, 10} << QByteArray("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;COUNT=10");
    QTest::newRow("monthly until a date") << P{P::Monthly, 1, 0, P::ByDate, 10, QDate(2026, 12, 31)}
                                          << QByteArray("FREQ=MONTHLY;UNTIL=20261231T235959");
    QTest::newRow("yearly") << P{P::Yearly, 1, 0} << QByteArray("FREQ=YEARLY");
}

void TstRecurrencePattern::roundTrip()
{
    QFETCH(TRecurrencePattern, pattern);
    QFETCH(QByteArray, rule);
    QCOMPARE(pattern.ToRule(), rule);
    // No recurrence is written as an empty rule, so there is nothing to validate or read back.
    if (!rule.isEmpty()) {
        QVERIFY(IsValidRecurrence(rule));
        QVERIFY(TRecurrencePattern::FromRule(rule) == pattern);
    }
}

void TstRecurrencePattern::foreignRuleKeepsWhatItCan()
{
    const TRecurrencePattern p = TRecurrencePattern::FromRule("RRULE:FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=3");
    QCOMPARE(int(p.Freq), int(TRecurrencePattern::Monthly));
    QCOMPARE(int(p.End), int(TRecurrencePattern::AfterCount));
    QCOMPARE(p.Count, 3);
}

QTEST_APPLESS_MAIN(TstRecurrencePattern)
#include "tst_recurrencepattern.moc"
