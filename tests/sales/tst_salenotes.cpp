/*
 * Tests, without a database or a window, the rule functions behind the notes: when a note's
 * appointment starts and whether it reminds, when a central note may be posted, who may change an
 * old note, which colour a contact has and how a time is shown. The current time is an argument of
 * the functions that need it, so the cases do not depend on the clock. Three tests take their
 * cases from the matching _data functions; the other two check a few values directly.
 */
#include "shell/record/DatedNoteRules.h"

#include <QtTest>

using namespace hlm;

// The rules the sale's two notes grids keep: the dated sales-chasing notes and
// the central notes.
class TstSaleNotes : public QObject {
    Q_OBJECT
private slots:
    void diarised_data();
    void diarised();
    void centralNotePost_data();
    void centralNotePost();
    void oldNotesFollowTheRight_data();
    void oldNotesFollowTheRight();
    void whomColour();
    void timeText();
};

void TstSaleNotes::diarised_data()
{
    QTest::addColumn<QDate>("noteDate");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<bool>("reminder");
    const QDate today(2026, 6, 15);
    // The start is the next full hour after now, here 13:25 to 14:00.
    QTest::newRow("today at 13:25 starts at 14:00 with reminder")
        << today << QDateTime(today, QTime(13, 25)) << QDateTime(today, QTime(14, 0)) << true;
    // The day comes from the note and the hour from the clock: 08:59 today gives 09:00 three days
    // on.
    QTest::newRow("a later day at the next hour with reminder")
        << today.addDays(3) << QDateTime(today, QTime(8, 59)) << QDateTime(today.addDays(3), QTime(9, 0)) << true;
    // A past day takes 09:00 whatever the clock says, and has no reminder because its start
    // already lies behind now.
    QTest::newRow("a past day at 09:00 without")
        << today.addDays(-2) << QDateTime(today, QTime(13, 25)) << QDateTime(today.addDays(-2), QTime(9, 0)) << false;
    // The next full hour after 23:30 is midnight, so the date has to move on along with the time.
    QTest::newRow("today at 23:30 the next day at 00:00")
        << today << QDateTime(today, QTime(23, 30)) << QDateTime(today.addDays(1), QTime(0, 0)) << true;
}

void TstSaleNotes::diarised()
{
    QFETCH(QDate, noteDate);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, start);
    QFETCH(bool, reminder);
    // The true is the user's default for reminders; the row with the past day shows that it can be
    // overruled.
    const TNoteAppointment a = NoteAppointment(noteDate, now, true);
    QCOMPARE(a.start, start);
    QCOMPARE(a.reminder, reminder);
    QCOMPARE(a.durationMinutes, 30);
    // Without the user's default reminder there is none either way.
    QVERIFY(!NoteAppointment(noteDate, now, false).reminder);
}

void TstSaleNotes::centralNotePost_data()
{
    QTest::addColumn<bool>("mandatory");
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("refused");
    // A 0 means not given. With the check on, one missing value is enough to refuse; with it off,
    // neither matters.
    QTest::newRow("mandatory, both given") << true << 2 << 1 << false;
    QTest::newRow("mandatory, no reason") << true << 0 << 1 << true;
    QTest::newRow("mandatory, no method") << true << 2 << 0 << true;
    QTest::newRow("mandatory, neither") << true << 0 << 0 << true;
    QTest::newRow("not mandatory, neither") << false << 0 << 0 << false;
}

void TstSaleNotes::centralNotePost()
{
    QFETCH(bool, mandatory);
    QFETCH(int, reason);
    QFETCH(int, method);
    QFETCH(bool, refused);
    const QDateTime now(QDate(2026, 6, 15), QTime(10, 5));
    const TCentralNotePost p = CentralNotePost(mandatory, reason, method, now);
    // An empty problem means the note may be posted. The same text covers all three incomplete
    // cases.
    QCOMPARE(p.problem,
             refused ? QStringLiteral("Contact Reason and Method are mandatory!") : QString());
    // A refused note stays as it was; a posted one is stamped as amended now.
    QCOMPARE(p.amended, refused ? QDateTime() : now);
}

void TstSaleNotes::oldNotesFollowTheRight_data()
{
    QTest::addColumn<bool>("hasText");
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("editable");
    // The one locked combination in this table: the note has text, is not being inserted, and the
    // right is missing.
    QTest::newRow("old note without the right") << true << false << false << false;
    QTest::newRow("old note with the right") << true << false << true << true;
    QTest::newRow("new note without the right") << false << true << false << true;
    QTest::newRow("new note being typed without the right") << true << true << false << true;
    // What counts is whether there is text, not whether the note was saved before.
    QTest::newRow("saved empty note without the right") << false << false << false << true;
}

void TstSaleNotes::oldNotesFollowTheRight()
{
    QFETCH(bool, hasText);
    QFETCH(bool, inserting);
    QFETCH(bool, right);
    QFETCH(bool, editable);
    QCOMPARE(CanChangeDatedNote(hasText, inserting, right), editable);
}

void TstSaleNotes::whomColour()
{
    TClassifications c;
    // 0x00BBGGRR: 255 is red, 0xFF0000 blue; Map 0 holds no colour.
    c.memTblSubClasses = {{-31, 1, "Vendor", false, 255}, {-31, 2, "Buyer", false, 0xFF0000},
                          {-31, 3, "Solicitor", false, 0}, {-3, 4, "Searches", false, 255}};
    QCOMPARE(ContactWhomColour(c, 1), QColor(Qt::red));
    QCOMPARE(ContactWhomColour(c, 2), QColor(Qt::blue));
    QVERIFY(!ContactWhomColour(c, 3).isValid());
    // ID 4 has a colour, but in list -3, so the lookup has to compare the list as well as the ID.
    // The 0 checked next is in no list at all.
    QVERIFY(!ContactWhomColour(c, 4).isValid());
    QVERIFY(!ContactWhomColour(c, 0).isValid());
}

void TstSaleNotes::timeText()
{
    // Day, month, hour and minute are each padded to two digits.
    QCOMPARE(DatedNoteTimeText(QDateTime(QDate(2026, 6, 5), QTime(9, 7))), QStringLiteral("05/06/2026 09:07"));
    QCOMPARE(DatedNoteTimeText(QDateTime()), QString());
}

QTEST_MAIN(TstSaleNotes)
#include "tst_salenotes.moc"
