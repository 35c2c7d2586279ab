/*
 * Checks how far a recurring entry reaches and on which dates it starts. Each row of reach_data()
 * gives a rule with the start and end of the first entry, and reach() compares the last finish and
 * the last date that come back. starts() lists the single starts within a range. The dates hang on
 * real weekdays: 5 January 2026 is a Monday.
 */
#include "platform/calendar/Recurrence.h"

#include <QtTest>

using namespace hlm;

class TstRecurrence : public QObject {
    Q_OBJECT

private slots:
    void reach_data();
    void reach();
    void starts();
};

namespace {
// The texts carry no offset, so Qt reads them as local time.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}
} // namespace

void TstRecurrence::reach_data()
{
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QDateTime>("lastFinish");   // invalid: no end
    QTest::addColumn<QDate>("lastOccurrence");    // invalid: no end
    const QDateTime mon = at("2026-01-05T10:00:00"), monEnd = at("2026-01-05T11:00:00");
    QTest::newRow("daily, three times") << QByteArray("FREQ=DAILY;COUNT=3") << mon << monEnd << at("2026-01-07T11:00:00")
                                        << QDate(2026, 1, 7);
    // The four starts are the 5th, 8th, 12th and 15th.
    QTest::newRow("Mondays and Thursdays, four times") << QByteArray("FREQ=WEEKLY;BYDAY=MO,TH;COUNT=4") << mon << monEnd
                                                       << at("2026-01-15T11:00:00") << QDate(2026, 1, 15);
    QTest::newRow("every other week") << QByteArray("FREQ=WEEKLY;INTERVAL=2;COUNT=3") << mon << monEnd
                                      << at("2026-02-02T11:00:00") << QDate(2026, 2, 2);
    // The last Fridays are 30 January and 27 February.
    QTest::newRow("last Friday of the month") << QByteArray("FREQ=MONTHLY;BYDAY=-1FR;COUNT=2") << at("2026-01-30T09:00:00")
                                              << at("2026-01-30T09:30:00") << at("2026-02-27T09:30:00") << QDate(2026, 2, 27);
    QTest::newRow("yearly") << QByteArray("RRULE:FREQ=YEARLY;COUNT=2") << mon << monEnd << at("2027-01-05T11:00:00")
                            << QDate(2027, 1, 5);
    // The last start is on the 6th at 23:00, but the expected date is the 7th, the day on which
    // that entry finishes.
    QTest::newRow("overnight: the last finish is the next day") << QByteArray("FREQ=DAILY;COUNT=2") << at("2026-01-05T23:00:00")
                                                                << at("2026-01-06T01:00:00") << at("2026-01-07T01:00:00")
                                                                << QDate(2026, 1, 7);
    // Ending by date: the end date, as the day look-ups use it.
    QTest::newRow("until a date") << QByteArray("FREQ=WEEKLY;UNTIL=20260201T235959") << mon << monEnd
                                  << at("2026-01-26T11:00:00") << QDate(2026, 2, 1);
    QTest::newRow("never ends") << QByteArray("FREQ=WEEKLY;BYDAY=FR") << mon << monEnd << QDateTime() << QDate();
    // What cannot be read is the entry alone, never every day for ever.
    QTest::newRow("damaged") << QByteArray("FREQ=SOMETIMES;COUNT=x") << mon << monEnd << monEnd << QDate(2026, 1, 5);
    QTest::newRow("empty") << QByteArray() << mon << monEnd << monEnd << QDate(2026, 1, 5);
    // The length is given because the bytes include a zero, at which a plain C string would end.
    QTest::newRow("not text") << QByteArray("\x01\x02\xff\x00", 4) << mon << monEnd << monEnd << QDate(2026, 1, 5);
    // The expected finish shows the cut at 100,000 occurrences: the last start is 99,999 seconds
    // (27:46:39) after 10:00 on the 5th, so 13:46:39 on the 6th, and the entry lasts an hour.
    QTest::newRow("huge count is cut, not walked for ever") << QByteArray("FREQ=SECONDLY;COUNT=2000000000") << mon << monEnd
                                                            << at("2026-01-06T14:46:39") << QDate(2026, 1, 6);
}

void TstRecurrence::reach()
{
    QFETCH(QByteArray, info);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QDateTime, lastFinish);
    QFETCH(QDate, lastOccurrence);
    const TRecurrenceReach r = RecurrenceReach(info, start, end);
    // An unset value becomes an invalid date here, which is how the rows write "no end".
    QCOMPARE(r.lastFinish.value_or(QDateTime()), lastFinish);
    QCOMPARE(r.lastOccurrenceDate.value_or(QDate()), lastOccurrence);
}

void TstRecurrence::starts()
{
    const QByteArray info = RecurrenceInfoFromRule(" FREQ=WEEKLY;BYDAY=TU,FR ");
    QVERIFY(IsValidRecurrence(info));
    QVERIFY(!IsValidRecurrence("BYDAY=TU"));
    // The range takes in its end: the 16th at 09:00 is itself the last start.
    const QList<QDateTime> s = RecurrenceStarts(info, at("2026-01-06T09:00:00"), at("2026-01-16T09:00:00"));
    QCOMPARE(s, QList<QDateTime>({at("2026-01-06T09:00:00"), at("2026-01-09T09:00:00"), at("2026-01-13T09:00:00"),
                                  at("2026-01-16T09:00:00")}));
    // The last argument caps the list, though the range holds many more starts.
    QCOMPARE(RecurrenceStarts(info, at("2026-01-06T09:00:00"), at("2027-01-01T00:00:00"), 3).size(), 3);
}

QTEST_GUILESS_MAIN(TstRecurrence)
#include "tst_recurrence.moc"
