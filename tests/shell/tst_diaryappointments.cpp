/*
 * Builds diary appointments from a request and an optional earlier appointment, then stores,
 * finds, deletes and picks them by day. The table-driven cases call PrepareAppointment alone and
 * compare the fields it returns. The round trip hands that result to DiaryRows inside a db::Unit,
 * commits the unit itself and reads the row back. One test database and session serve the whole
 * run, so the Diary table is emptied ahead of each test.
 */
#include "shell/main/DiaryAppointments.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"

#include <QtTest>

using namespace hlm;

class TstDiaryAppointments : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void prepare_data();
    void prepare();
    void postFindDeleteRoundTrip();
    void dayAgendaPicksTheDay();

private:
    QSqlDatabase& db() { return m_session->db(); }
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
};

void TstDiaryAppointments::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

void TstDiaryAppointments::cleanupTestCase()
{
    // The session goes first, while the database object it works with still exists.
    m_session.reset();
    m_tdb.reset();
}

void TstDiaryAppointments::init()
{
    // QtTest calls init before every test function and every data row, so the row counts below can
    // be exact.
    sql::exec(db(), "DELETE FROM Diary");
}

namespace {
// A fixed "now" keeps the reminder cases independent of the day the tests run on.
const QDateTime kNow(QDate(2026, 6, 15), QTime(11, 0));

// The request's values differ from those of the existing appointment in prepare_data: 45 minutes
// against 150, U2 against U1, another caption. The result therefore shows which side a field came
// from.
TAppointmentRequest request(const QDateTime& start)
{
    TAppointmentRequest r;
    r.ParentGUID = "{00000000-0000-0000-0000-0000000000AA}";
    r.AppointType = "S";
    r.HouseGUID = "{00000000-0000-0000-0000-0000000000BB}";
    r.User = "U2";
    r.Start = start;
    r.DefaultMinutes = 45;
    r.AlarmActive = true;
    r.AlarmBefore = 20;
    r.Now = kNow;
    r.Subject = "Survey: 1 Mill Lane";
    r.Notes = "Meet at property";
    return r;
}
} // namespace

// QFETCH and addColumn carry values in a QVariant, which needs the type registered. The macro has
// to stand outside any namespace and before its first use.
Q_DECLARE_METATYPE(std::optional<hlm::TDiaryAppointment>)

void TstDiaryAppointments::prepare_data()
{
    QTest::addColumn<std::optional<TDiaryAppointment>>("existing");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<bool>("reminder");
    QTest::addColumn<QString>("subject");

    TDiaryAppointment old;
    old.GUID = "G";
    old.Resources = {"U1"};
    old.Start = QDateTime(QDate(2026, 6, 20), QTime(9, 0));
    // 09:00 to 11:30 is 150 minutes, the length the rows for a moved appointment expect.
    old.End = QDateTime(QDate(2026, 6, 20), QTime(11, 30));
    old.Subject = "Kept caption";
    TDiaryAppointment noCaption = old;
    noCaption.Subject.clear();
    TDiaryAppointment broken = old;
    // With a null end no length can be worked out, so DefaultMinutes applies again: 14:00 plus 45
    // minutes.
    broken.End = QDateTime();
    const QDateTime later(QDate(2026, 6, 22), QTime(14, 0));

    QTest::newRow("new, default length") << std::optional<TDiaryAppointment>() << later << false
                                         << later.addSecs(45 * 60) << QStringList{"U2"} << true
                                         << "Survey: 1 Mill Lane";
    // The start is 10:59, one minute before kNow. Adding 45 minutes gives 11:44, which is kNow
    // plus 44 minutes. AlarmActive is set in the request, yet a start already past gets no
    // reminder.
    QTest::newRow("new in the past: no reminder")
        << std::optional<TDiaryAppointment>() << kNow.addSecs(-60) << false << kNow.addSecs(44 * 60)
        << QStringList{"U2"} << false << "Survey: 1 Mill Lane";
    // An existing length wins over DefaultMinutes, and without ReplaceUsers the new user is put
    // after the old one.
    QTest::newRow("moved keeps its length, user added")
        << std::optional<TDiaryAppointment>(old) << later << false << later.addSecs(150 * 60)
        << QStringList{"U1", "U2"} << true << "Kept caption";
    QTest::newRow("user replaced") << std::optional<TDiaryAppointment>(old) << later << true << later.addSecs(150 * 60)
                                   << QStringList{"U2"} << true << "Kept caption";
    QTest::newRow("no caption gets one") << std::optional<TDiaryAppointment>(noCaption) << later << false
                                         << later.addSecs(150 * 60) << QStringList{"U1", "U2"} << true
                                         << "Survey: 1 Mill Lane";
    QTest::newRow("unreadable length: default") << std::optional<TDiaryAppointment>(broken) << later << false
                                                << later.addSecs(45 * 60) << QStringList{"U1", "U2"} << true
                                                << "Kept caption";
}

void TstDiaryAppointments::prepare()
{
    QFETCH(std::optional<TDiaryAppointment>, existing);
    QFETCH(QDateTime, start);
    QFETCH(bool, replace);
    TAppointmentRequest r = request(start);
    r.ReplaceUsers = replace;
    const TDiaryAppointment a = PrepareAppointment(existing, r);
    QTEST(a.End, "end");
    QTEST(a.Resources, "users");
    QTEST(a.Reminder, "reminder");
    QTEST(a.Subject, "subject");
    QCOMPARE(a.Start, start);
    // A new appointment has no GUID at this stage; Post fills it in, as the round trip checks.
    QCOMPARE(a.GUID, existing ? existing->GUID : QString());
}

void TstDiaryAppointments::postFindDeleteRoundTrip()
{
    const QDateTime start(QDate(2026, 6, 22), QTime(14, 0));
    // Not const, because Post writes the new GUID back into the appointment it is given.
    TDiaryAppointment a = PrepareAppointment(std::nullopt, request(start));
    {
        // Post leaves the commit to the unit's owner. The block ends the unit before the row is
        // read back.
        db::Unit unit(db());
        DiaryRows::Post(unit, a, kNow);
        unit.commit();
    }
    QVERIFY(!a.GUID.isEmpty());
    auto found = DiaryRows::Find(db(), a.ParentGUID, "S");
    QVERIFY(found);
    QCOMPARE(found->Start, start);
    QCOMPARE(found->End, start.addSecs(45 * 60));
    QCOMPARE(found->Resources, QStringList{"U2"});
    QCOMPARE(found->Options(), 6);
    QCOMPARE(found->ReminderMinutesBefore, 20);
    QCOMPARE(found->Notes, QString("Meet at property"));
    // Find matches the type as well as the parent, so another type for the same parent finds
    // nothing.
    QVERIFY(!DiaryRows::Find(db(), a.ParentGUID, "L"));
    // Moved and shared: still one row.
    TAppointmentRequest r = request(start.addDays(1));
    r.User = "U3";
    // The appointment comes from the found row and so carries its GUID, which makes Post update
    // that row instead of adding a second.
    TDiaryAppointment moved = PrepareAppointment(found, r);
    {
        db::Unit unit(db());
        DiaryRows::Post(unit, moved, kNow);
        unit.commit();
    }
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM Diary").toInt(), 1);
    QCOMPARE(DiaryRows::Find(db(), a.ParentGUID, "S")->Resources, (QStringList{"U2", "U3"}));
    {
        db::Unit unit(db());
        DiaryRows::Delete(unit, a.ParentGUID, "S");
        unit.commit();
    }
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM Diary").toInt(), 0);
}

void TstDiaryAppointments::dayAgendaPicksTheDay()
{
    const QDate day(2026, 6, 22);
    // Rows are inserted directly, without PrepareAppointment or Post. Leaving out the last
    // argument stores a null LastOccurrenceDate, meaning the repetition has no end.
    auto add = [&](const QString& subject, const QDateTime& start, const QDateTime& end, int type,
                   const QVariant& last = {}) {
        test::InsertRow(db(), "Diary", {{"Subject", subject}, {"StartTime", start}, {"EndTime", end},
                                         {"EventType", type}, {"LastOccurrenceDate", last}});
    };
    add("that day", QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(10, 0)), 0);
    // From 22:00 on the 21st to 01:00 on the 22nd: touching the day is enough, the start need not
    // fall on it.
    add("ends that day", QDateTime(day.addDays(-1), QTime(22, 0)), QDateTime(day, QTime(1, 0)), 0);
    add("day before", QDateTime(day.addDays(-1), QTime(9, 0)), QDateTime(day.addDays(-1), QTime(10, 0)), 0);
    // Starts at midnight, exactly where the wanted day ends, so that boundary belongs to the next
    // day.
    add("day after", QDateTime(day.addDays(1), QTime(0, 0)), QDateTime(day.addDays(1), QTime(1, 0)), 0);
    // Rows of type 1 are picked although their own start and end lie weeks back. What counts is
    // that the series began by the day and has not ended before it; 8 June falls on the same
    // weekday as the 22nd.
    add("weekly, no end", QDateTime(day.addDays(-14), QTime(8, 0)), QDateTime(day.addDays(-14), QTime(9, 0)), 1);
    add("weekly, ended", QDateTime(day.addDays(-14), QTime(8, 0)), QDateTime(day.addDays(-14), QTime(9, 0)), 1,
        day.addDays(-7));
    add("weekly, runs on", QDateTime(day.addDays(-7), QTime(8, 0)), QDateTime(day.addDays(-7), QTime(9, 0)), 1,
        day.addDays(7));
    add("weekly, starts later", QDateTime(day.addDays(1), QTime(8, 0)), QDateTime(day.addDays(1), QTime(9, 0)), 1);
    const SqlFragment q = DiaryRows::DaySql(day);
    QStringList subjects;
    QSqlQuery rows = sql::exec(db(), q.text, q.params);
    while (rows.next())
        subjects << rows.value("Subject").toString();
    // Sorted here so that the comparison does not depend on the order the query returns.
    subjects.sort();
    QCOMPARE(subjects, (QStringList{"ends that day", "that day", "weekly, no end", "weekly, runs on"}));
}

QTEST_MAIN(TstDiaryAppointments)
#include "tst_diaryappointments.moc"
