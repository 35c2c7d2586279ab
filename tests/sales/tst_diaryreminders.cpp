/*
 * Checks which reminders fall due for a user at a given moment, and what dismissing or snoozing
 * one leaves in the Diary row. Time is passed in with each call, so the tests step through March
 * 2026 minute by minute without waiting on a clock. The usual path is add(), then
 * CheckReminders(), then DismissReminder() or SnoozeReminder() on an entry taken from that check,
 * then another check at a later time. An entry must come from a check made after the row's last
 * change, because an outdated copy is refused.
 */
#include "sales/diary/DiaryStore.h"
#include "sales/diary/Reminders.h"

#include "ShellFixture.h"
#include "platform/db/Dataset.h"
#include "platform/db/Sql.h"

#include <QtTest>

using namespace hlm;
using namespace hlm::diary;

// Which reminders are due for whom, and what snoozing and dismissing leave.
class TstDiaryReminders : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void onlyTheUsersOwnDueReminders();
    void singleEntryDismissedAndSnoozed();
    void eachOccurrenceOfASeries();
    void occurrenceWithARowOfItsOwnMovesOn();

private:
    QSqlDatabase& db() { return m_session->db(); }
    TDiaryEntry add(const QString& subject, const QDateTime& start, const QStringList& users, bool reminder = true,
                    const QByteArray& rule = {});
    QStringList due(const QDateTime& now);
    void write(const std::function<void(db::Unit&)>& work);
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
};

namespace {
const QString kJane = "{00000000-0000-0000-0000-00000000000A}";
const QString kBob = "{00000000-0000-0000-0000-00000000000B}";
// Monday 2 March 2026.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
}
} // namespace

void TstDiaryReminders::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

void TstDiaryReminders::cleanupTestCase()
{
    m_session.reset();
    m_tdb.reset();
}

void TstDiaryReminders::init()
{
    sql::exec(db(), "DELETE FROM Diary");
}

TDiaryEntry TstDiaryReminders::add(const QString& subject, const QDateTime& start, const QStringList& users,
                                   bool reminder, const QByteArray& rule)
{
    TDiaryEntry e;
    e.Subject = subject;
    e.Start = start;
    e.End = start.addSecs(3600);
    e.Resources = users;
    // Set even when the reminder is off, so such an entry differs from the others only in its
    // option bit. A 10:00 start is due from 09:45.
    e.ReminderMinutesBefore = 15;
    if (reminder)
        e.Options |= OptionReminder;
    if (!rule.isEmpty()) {
        e.EventType = int(TEventType::Pattern);
        e.RecurrenceInfo = rule;
    }
    write([&](db::Unit& u) { InsertEntry(u, e, at(1, 8)); });
    // InsertEntry worked on e itself through the captured reference, so the caller gets the entry
    // as the insert left it.
    return e;
}

void TstDiaryReminders::write(const std::function<void(db::Unit&)>& work)
{
    db::Unit unit(db());
    // If the work throws, the commit is skipped and nothing it wrote stays.
    work(unit);
    unit.commit();
}

QStringList TstDiaryReminders::due(const QDateTime& now)
{
    QStringList out;
    // Always asks as Jane. Each line is the subject, the day of the month and the start of the
    // entry, not the time of the reminder.
    for (const TDueReminder& r : CheckReminders(db(), kJane, now).Due)
        out << r.Entry.Subject + r.Start.toString(" dd hh:mm");
    return out;
}

void TstDiaryReminders::onlyTheUsersOwnDueReminders()
{
    add("mine", at(2, 10), {kJane});
    add("shared", at(2, 10, 30), {kBob, kJane});
    add("bob's", at(2, 10), {kBob});
    add("no reminder", at(2, 10), {kJane}, false);
    add("later", at(2, 11), {kJane});
    // Kept to show at the end that none of the checks, Jane's or Bob's, wrote to this row.
    const QStringList before = sql::firstColumn(db(), "SELECT RecRv FROM Diary WHERE Subject = ?", {"bob's"});
    // One minute early gives nothing; the due minute itself counts.
    QCOMPARE(due(at(2, 9, 44)), QStringList{});
    QCOMPARE(due(at(2, 9, 45)), QStringList{"mine 02 10:00"});
    // "shared" is due from 10:15 and "later" only from 10:45. "mine" is still due 20 minutes after
    // its start, since nobody dismissed it.
    QCOMPARE(due(at(2, 10, 20)), (QStringList{"mine 02 10:00", "shared 02 10:30"}));
    // Bob's row is left for Bob.
    QCOMPARE(CheckReminders(db(), kBob, at(2, 10, 20)).Due.size(), 2);
    QCOMPARE(sql::firstColumn(db(), "SELECT RecRv FROM Diary WHERE Subject = ?", {"bob's"}), before);
}

void TstDiaryReminders::singleEntryDismissedAndSnoozed()
{
    add("call", at(2, 10), {kJane});
    add("visit", at(2, 10), {kJane});
    TReminderCheck check = CheckReminders(db(), kJane, at(2, 9, 50));
    QCOMPARE(check.Due.size(), 2);
    write([&](db::Unit& u) {
        DismissReminder(u, check.Due.at(0).Entry, at(2, 9, 50));
        SnoozeReminder(u, check.Due.at(1).Entry, at(2, 10, 0));
    });
    // Both entries start at 10:00, so the test does not assume which comes first but takes the
    // names from the check.
    const QString dismissed = check.Due.at(0).Entry.Subject;
    QCOMPARE(sql::scalar(db(), "SELECT Options FROM Diary WHERE Subject = ?", {dismissed}).toInt() & OptionReminder, 0);
    QVERIFY(sql::scalar(db(), "SELECT ReminderDate FROM Diary WHERE Subject = ?", {dismissed}).isNull());
    // The snoozed reminder is silent until its new time, 10:00, and then shows the entry's own
    // start.
    QCOMPARE(due(at(2, 9, 59)), QStringList{});
    QCOMPARE(due(at(2, 10, 0)), QStringList{check.Due.at(1).Entry.Subject + " 02 10:00"});
    // A row changed by someone else since it was read is refused, untouched.
    db::Unit unit(db());
    // This copy was read before the snooze above was committed, so it no longer matches the row.
    QVERIFY_THROWS_EXCEPTION(ERecordChanged, DismissReminder(unit, check.Due.at(1).Entry, at(2, 10, 0)));
}

// Each occurrence reminds in turn; dismissing one moves to the next.
void TstDiaryReminders::eachOccurrenceOfASeries()
{
    add("team meeting", at(2, 9), {kJane}, true, "FREQ=DAILY;COUNT=3");
    QCOMPARE(due(at(2, 8, 44)), QStringList{});
    // Missed the first: the latest one due shows, not every one missed.
    TReminderCheck check = CheckReminders(db(), kJane, at(3, 8, 50));
    QCOMPARE(check.Due.size(), 1);
    // Occurrences count from 0: index 0 is 2 March and index 1 is 3 March.
    QCOMPARE(check.Due.at(0).RecurrenceIndex, 1);
    QCOMPARE(check.Due.at(0).Start, at(3, 9));
    write([&](db::Unit& u) { DismissReminder(u, check.Due.at(0).Entry, at(3, 8, 50)); });
    // The next reminder is 08:45 on 4 March, so the rest of 3 March is quiet.
    QCOMPARE(due(at(3, 12)), QStringList{});
    QCOMPARE(due(at(4, 8, 45)), QStringList{"team meeting 04 09:00"});
    // Read again because the first dismissal changed the row and made the earlier copy outdated.
    check = CheckReminders(db(), kJane, at(4, 8, 45));
    write([&](db::Unit& u) { DismissReminder(u, check.Due.at(0).Entry, at(4, 8, 45)); });
    // The series is over: nothing more, the reminder left with no date.
    QVERIFY(sql::scalar(db(), "SELECT ReminderDate FROM Diary").isNull());
    QCOMPARE(due(at(20, 9)), QStringList{});
}

void TstDiaryReminders::occurrenceWithARowOfItsOwnMovesOn()
{
    TDiaryEntry series = add("stand-up", at(2, 9), {kJane}, true, "FREQ=DAILY;COUNT=5");
    // Occurrence 0, on 2 March, is deleted while the reminder of the series still points at it.
    write([&](db::Unit& u) { DeleteOccurrence(u, series, 0, at(1, 8)); });
    TReminderCheck check = CheckReminders(db(), kJane, at(2, 8, 50));
    QVERIFY(check.Due.isEmpty());
    // The series is handed back in MoveOn instead of Due: there is nothing to show, but its
    // reminder has to advance.
    QCOMPARE(check.MoveOn.size(), 1);
    // Dismissing does the advancing, from 2 March to 08:45 on 3 March. Without this step the
    // series would stay on the deleted day.
    write([&](db::Unit& u) { DismissReminder(u, check.MoveOn.at(0), at(2, 8, 50)); });
    QCOMPARE(due(at(3, 8, 45)), QStringList{"stand-up 03 09:00"});
}

QTEST_GUILESS_MAIN(TstDiaryReminders)
#include "tst_diaryreminders.moc"
