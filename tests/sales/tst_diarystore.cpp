/*
 * Checks storing, loading, moving and deleting diary entries, together with the bookings they
 * stand for in Viewings, Houses and Surveys. init() rebuilds one house, one viewing and one
 * survey, all booked for 2 March 2026 at 10:00 with the first user, so any change a move makes to
 * them stands out. Tests usually insert an entry, load it again to get the stored copy, and hand
 * that copy to MoveEntry() or DeleteEntry() inside a unit of work. What the user would see is
 * checked through shownIn(), which loads a period and expands series into occurrences. The last
 * test needs no stored entry and only asks whether editing is allowed.
 */
#include "sales/diary/DiaryRules.h"
#include "sales/diary/DiaryStore.h"

#include "ShellFixture.h"
#include "platform/db/Dataset.h"
#include "platform/db/Sql.h"
#include "platform/text/UKFormat.h"

#include <QtTest>

using namespace hlm;
using namespace hlm::diary;

class TstDiaryStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void loading_data();
    void loading();
    void oldNoEndOnSqlite();
    void seriesEditsRoundTrip();
    void writeBack_data();
    void writeBack();
    void faultAfterDiaryWriteMovesNothing();
    void changedMeanwhileIsRefused();
    void guard_data();
    void guard();

private:
    // The session exists only from initTestCase() to cleanupTestCase().
    QSqlDatabase& db() { return m_session->db(); }
    QString add(TDiaryEntry e);
    QString shownIn(const QDate& first, int days);
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
};

namespace {
const QDateTime kNow(QDate(2026, 3, 1), QTime(8, 0));
const QString kUser1 = "{00000000-0000-0000-0000-000000000001}";
const QString kUser2 = "{00000000-0000-0000-0000-000000000002}";
const QString kHouse = "{00000000-0000-0000-0000-0000000000A1}";
const QString kViewing = "{00000000-0000-0000-0000-0000000000B1}";
const QString kSurvey = "{00000000-0000-0000-0000-0000000000C1}";

QDateTime at(const QString& text)
{
    // Text in any other form gives an invalid QDateTime and no error, so the test data must keep
    // to this pattern exactly.
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm"));
}

TDiaryEntry entry(const QString& subject, const QString& start, const QString& end, const QByteArray& rule = {})
{
    TDiaryEntry e;
    e.Subject = subject;
    e.Start = at(start);
    e.End = at(end);
    e.Resources = {kUser1};
    // As a Pattern, start and end describe the first occurrence and the rule gives the rest.
    if (!rule.isEmpty()) {
        e.EventType = int(TEventType::Pattern);
        e.RecurrenceInfo = rule;
    }
    return e;
}
} // namespace

void TstDiaryStore::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

void TstDiaryStore::cleanupTestCase()
{
    // The hook is global, and a failed check returns from its test before the line that clears it.
    // Clearing it here as well makes sure it does not outlive the run.
    SetAfterDiaryWriteHook({});
    m_session.reset();
    m_tdb.reset();
}

void TstDiaryStore::init()
{
    // A table name cannot be bound as a parameter, so it is put into the text; the names are the
    // fixed ones in this list.
    for (const char* table : {"Diary", "Viewings", "Houses", "Surveys"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // The completion date, 1 June, differs from the valuation date so that the two cannot be
    // mistaken for each other in writeBack().
    sql::exec(db(), "INSERT INTO Houses (\"GUID\", HouseRef, ValuationDate, ValuationTime, ValuersResourceID, "
                    "EstCompletionDate) VALUES (?, 'ABC0000001', ?, ?, ?, ?)",
              {kHouse, QDate(2026, 3, 2), QTime(10, 0), kUser1, QDate(2026, 6, 1)});
    sql::exec(db(), "INSERT INTO Viewings (\"GUID\", HouseGUID, \"Date\", \"Time\", ResourceID) VALUES (?, ?, ?, ?, ?)",
              {kViewing, kHouse, QDate(2026, 3, 2), QTime(10, 0), kUser1});
    sql::exec(db(), "INSERT INTO Surveys (\"GUID\", HouseGUID, FinalDate, FinalTime, AccompaniedBy) VALUES (?, ?, ?, ?, ?)",
              {kSurvey, kHouse, QDate(2026, 3, 2), QTime(10, 0), kUser1});
}

QString TstDiaryStore::add(TDiaryEntry e)
{
    db::Unit unit(db());
    InsertEntry(unit, e, kNow);
    unit.commit();
    // The entry was passed by value, so the caller's copy has no GUID. Tests that go on to edit
    // the entry load it by the one returned here.
    return e.GUID;
}

// What the diary shows from first on for days: subject and times, by start.
QString TstDiaryStore::shownIn(const QDate& first, int days)
{
    // The period runs from midnight to midnight with the end left out: 3 March for 1 day stops at
    // 00:00 on 4 March.
    const QDateTime from(first, QTime(0, 0)), to(first.addDays(days), QTime(0, 0));
    const QList<TDiaryEntry> entries = LoadPeriod(db(), from, to);
    QStringList out;
    // Row is used as an index into entries, so CalendarRows() must keep their order and leave none
    // out. An entry can appear several times, once for each occurrence.
    for (const TOccurrence& o : ExpandPeriod(CalendarRows(entries), from, to))
        out << entries.at(o.Row).Subject + " " + o.Start.toString("dd/MM hh:mm") + "-" + o.End.toString("dd/MM hh:mm");
    return out.join(", ");
}

void TstDiaryStore::loading_data()
{
    QTest::addColumn<QList<TDiaryEntry>>("entries");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("expected");

    // Seen from 3 March, the last two only touch the day: one ends as it begins, the other begins
    // as it ends. Neither counts as overlapping.
    const QList<TDiaryEntry> singles{entry("three days", "2026-03-02 09:00", "2026-03-04 17:00"),
                                     entry("before", "2026-03-02 09:00", "2026-03-02 10:00"),
                                     entry("ends at midnight", "2026-03-02 22:00", "2026-03-03 00:00"),
                                     entry("after", "2026-03-04 00:00", "2026-03-04 01:00")};
    QTest::newRow("singles: what overlaps the day")
        << singles << QDate(2026, 3, 3) << 1 << "three days 02/03 09:00-04/03 17:00";
    // The week is 2 to 8 March. "no end" falls on 2 March, eight weeks after its first date;
    // "ended" stopped on 19 January; "runs on" has its last occurrence on 3 March, the UNTIL day;
    // "later" has not begun.
    QTest::newRow("series with and without end")
        << QList<TDiaryEntry>{entry("no end", "2026-01-05 08:00", "2026-01-05 08:30", "FREQ=WEEKLY"),
                              entry("ended", "2026-01-05 09:00", "2026-01-05 09:30", "FREQ=WEEKLY;COUNT=3"),
                              entry("runs on", "2026-02-23 10:00", "2026-02-23 10:30", "FREQ=DAILY;UNTIL=20260303T235959"),
                              entry("later", "2026-03-10 11:00", "2026-03-10 11:30", "FREQ=DAILY")}
        << QDate(2026, 3, 2) << 7
        << "no end 02/03 08:00-02/03 08:30, runs on 02/03 10:00-02/03 10:30, runs on 03/03 10:00-03/03 10:30";
    // UK clocks went forward on 30 March 2025. Occurrences keep their local time, so 09:00 stays
    // 09:00 and does not become 10:00.
    QTest::newRow("across the spring clock change")
        << QList<TDiaryEntry>{entry("daily", "2025-03-28 09:00", "2025-03-28 10:00", "FREQ=DAILY;COUNT=4")}
        << QDate(2025, 3, 29) << 3
        << "daily 29/03 09:00-29/03 10:00, daily 30/03 09:00-30/03 10:00, daily 31/03 09:00-31/03 10:00";
    // UK clocks went back on 26 October 2025. The occurrence that began the evening before still
    // belongs to this day, as it runs until 00:30.
    QTest::newRow("across the autumn clock change")
        << QList<TDiaryEntry>{entry("late", "2025-10-24 23:30", "2025-10-25 00:30", "FREQ=DAILY")}
        << QDate(2025, 10, 26) << 1 << "late 25/10 23:30-26/10 00:30, late 26/10 23:30-27/10 00:30";
}

void TstDiaryStore::loading()
{
    QFETCH(QList<TDiaryEntry>, entries);
    QFETCH(QDate, first);
    QFETCH(int, days);
    QFETCH(QString, expected);
    // Every entry is stored before anything is read, so rows that must not show are there to be
    // left out.
    for (const TDiaryEntry& e : entries)
        add(e);
    QCOMPARE(shownIn(first, days), expected);
}

void TstDiaryStore::oldNoEndOnSqlite()
{
    // An older database kept -1 for a series without end: a number where the
    // engine takes one, the earliest date otherwise.
    const QString guid = add(entry("old", "2026-01-05 08:00", "2026-01-05 08:30", "FREQ=WEEKLY"));
    const QVariant oldNoEnd = m_tdb->engine() == Engine::PostgreSQL ? QVariant(QDate(1899, 12, 30)) : QVariant(-1);
    sql::exec(db(), "UPDATE Diary SET LastOccurrenceDate = ? WHERE \"GUID\" = ?", {oldNoEnd, guid});
    // Taken as a real end date, either old value would lie before the series began and hide it.
    // The occurrence eight weeks after the start shows that it counts as no end.
    QCOMPARE(shownIn(QDate(2026, 3, 2), 1), QString("old 02/03 08:00-02/03 08:30"));
    QVERIFY(!LoadEntry(db(), guid)->LastOccurrenceDate);
}

void TstDiaryStore::seriesEditsRoundTrip()
{
    TDiaryEntry series = entry("weekly", "2026-03-02 09:00", "2026-03-02 10:00", "FREQ=WEEKLY;COUNT=4");
    series = *LoadEntry(db(), add(series));
    // Four weekly occurrences from 2 March are 2, 9, 16 and 23 March. The test never sets this
    // date; it comes with the stored entry.
    QCOMPARE(*series.LastOccurrenceDate, QDate(2026, 3, 23));
    {
        db::Unit unit(db());
        // Index 1 is 9 March, which goes. Index 2 below is 16 March, which moves to the 17th and
        // to the other user.
        DeleteOccurrence(unit, series, 1, kNow);
        // MoveEntry() turns the entry it is given into the changed occurrence, so it gets a copy
        // and series stays the pattern.
        TDiaryEntry moved = series;
        MoveEntry(unit, moved, 2, {at("2026-03-17 15:00"), at("2026-03-17 16:00"), {kUser2}}, kNow);
        QCOMPARE(moved.EventType, int(TEventType::Changed));
        unit.commit();
    }
    QCOMPARE(shownIn(QDate(2026, 3, 1), 31),
             QString("weekly 02/03 09:00-02/03 10:00, weekly 17/03 15:00-17/03 16:00, weekly 23/03 09:00-23/03 10:00"));
    // Deleting the moved occurrence keeps its original away; deleting the
    // series takes every row of it.
    QList<TDiaryEntry> rows = LoadPeriod(db(), at("2026-03-17 00:00"), at("2026-03-18 00:00"));
    // LoadPeriod() returns stored rows rather than occurrences, so the series itself may be among
    // them. The changed row is picked by its type, not by its position.
    const auto changed = std::find_if(rows.begin(), rows.end(), [](const TDiaryEntry& e) { return e.EventType == 2; });
    QVERIFY(changed != rows.end());
    db::InOwnUnit([&](db::Unit& u) { DeleteEntry(u, *changed, kNow); });
    // Only the first and last occurrences are left: neither the 17th nor the original 16th comes
    // back.
    QCOMPARE(shownIn(QDate(2026, 3, 1), 31),
             QString("weekly 02/03 09:00-02/03 10:00, weekly 23/03 09:00-23/03 10:00"));
    // The copy in hand dates from before the edits above, so the series is read again before it is
    // deleted.
    series = *LoadEntry(db(), series.GUID);
    db::InOwnUnit([&](db::Unit& u) { DeleteEntry(u, series, kNow); });
    // Counts the whole table, so a row left behind for the 9th or the 16th would show here even
    // though the diary no longer displays it.
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM Diary").toInt(), 0);
}

void TstDiaryStore::writeBack_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<QString>("check"); // date, time, user of the record
    QTest::addColumn<QString>("expected");
    const QString viewing = "SELECT \"Date\", \"Time\", ResourceID FROM Viewings";
    const QString valuation = "SELECT ValuationDate, ValuationTime, ValuersResourceID FROM Houses";
    const QString survey = "SELECT FinalDate, FinalTime, AccompaniedBy FROM Surveys";
    // Time and user are read from the valuation columns, which a moved completion must leave at
    // 10:00 and the first user.
    const QString completion = "SELECT EstCompletionDate, ValuationTime, ValuersResourceID FROM Houses";
    // The second user is named first on purpose: the record holds one user and takes the first in
    // the list.
    const QStringList two{kUser2, kUser1};
    QTest::newRow("viewing to another user") << "V" << kViewing << two << viewing << "05/03/2026 14:15 " + kUser2;
    // An entry without users gives the record nobody to take, so the new date and time are written
    // and the old user stays.
    QTest::newRow("viewing without user") << "V" << kViewing << QStringList() << viewing << "05/03/2026 14:15 " + kUser1;
    QTest::newRow("valuation") << "L" << kHouse << two << valuation << "05/03/2026 14:15 " + kUser2;
    QTest::newRow("valuation without user") << "L" << kHouse << QStringList() << valuation << "05/03/2026 14:15 " + kUser1;
    QTest::newRow("survey") << "S" << kSurvey << two << survey << "05/03/2026 14:15 " + kUser2;
    QTest::newRow("survey without user") << "S" << kSurvey << QStringList() << survey << "05/03/2026 14:15 " + kUser1;
    QTest::newRow("completion: the date only") << "C" << kHouse << two << completion << "05/03/2026 10:00 " + kUser1;
    // The parent is a real viewing, but without a kind the entry is not tied to it, so the viewing
    // keeps its old booking.
    QTest::newRow("plain: nothing") << "" << kViewing << two << viewing << "02/03/2026 10:00 " + kUser1;
    // No viewing has this GUID. The move must still succeed for the diary entry, and the one
    // viewing there is must not be touched in its place.
    QTest::newRow("record gone: the diary alone")
        << "V" << "{00000000-0000-0000-0000-0000000000FF}" << two << viewing << "02/03/2026 10:00 " + kUser1;
}

void TstDiaryStore::writeBack()
{
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QStringList, users);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    TDiaryEntry e = entry("booked", "2026-03-02 10:00", "2026-03-02 11:00");
    e.AppointType = kind;
    e.ParentGUID = parent;
    e.HouseGUID = kHouse;
    // Moves work on the entry as stored, so it is read back after the insert.
    e = *LoadEntry(db(), add(e));
    test::HeardChanges heard;
    heard.take(); // the entry's own insert
    // The index -1 stands for the entry itself; occurrences of a series count from 0.
    db::InOwnUnit([&](db::Unit& u) { MoveEntry(u, e, -1, {at("2026-03-05 14:15"), at("2026-03-05 15:15"), users}, kNow); });
    const QSqlRecord r = sql::firstRow(db(), check, {});
    QCOMPARE(DateToStrUK(VariantToDate(r.value(0))) + " " + VariantToTime(r.value(1)).toString("hh:mm") + " "
                 + r.value(2).toString(),
             expected);
    // Holds for every row of the data, also where no record was written: the entry moves and keeps
    // the full list of users, even an empty one.
    const TDiaryEntry stored = *LoadEntry(db(), e.GUID);
    QCOMPARE(stored.Start, at("2026-03-05 14:15"));
    QCOMPARE(stored.Resources, users);
    const QList<db::ChangeSet> notices = heard.take();
    // The entry and its record are written in one unit, so listeners hear of both in a single
    // notice.
    QCOMPARE(notices.size(), 1);
    QVERIFY(notices.first().touches("Diary", e.GUID));
}

void TstDiaryStore::faultAfterDiaryWriteMovesNothing()
{
    TDiaryEntry e = entry("viewing", "2026-03-02 10:00", "2026-03-02 11:00");
    e.AppointType = "V";
    e.ParentGUID = kViewing;
    e = *LoadEntry(db(), add(e));
    // The error strikes once the diary row has been written, the point at which a half-finished
    // move would leave diary and viewing disagreeing.
    SetAfterDiaryWriteHook([] { throw DbError(QStringLiteral("injected")); });
    // The move may alter the entry it is given before it fails, so e is kept unchanged for the
    // comparisons below.
    TDiaryEntry moving = e;
    // The exception leaves InOwnUnit() before its commit, which takes back the diary write too.
    QVERIFY_THROWS_EXCEPTION(DbError, db::InOwnUnit([&](db::Unit& u) {
        MoveEntry(u, moving, -1, {at("2026-03-05 14:15"), at("2026-03-05 15:15"), {kUser2}}, kNow);
    }));
    // Taken out before the checks, because a failing check returns at once and would leave the
    // hook to break later tests.
    SetAfterDiaryWriteHook({});
    const TDiaryEntry stored = *LoadEntry(db(), e.GUID);
    QCOMPARE(stored.Start, e.Start);
    QCOMPARE(stored.Resources, e.Resources);
    const QSqlRecord v = sql::firstRow(db(), "SELECT \"Date\", ResourceID FROM Viewings", {});
    QCOMPARE(VariantToDate(v.value(0)), QDate(2026, 3, 2));
    QCOMPARE(v.value(1).toString(), kUser1);
}

void TstDiaryStore::changedMeanwhileIsRefused()
{
    TDiaryEntry e = entry("viewing", "2026-03-02 10:00", "2026-03-02 11:00");
    e.AppointType = "V";
    e.ParentGUID = kViewing;
    e = *LoadEntry(db(), add(e));
    // Another program edits the entry after this one read it.
    sql::exec(db(), "UPDATE Diary SET Subject = 'theirs' WHERE \"GUID\" = ?", {e.GUID});
    TDiaryEntry moving = e;
    // The stored row no longer matches the copy read earlier, so the move is refused and their
    // change is not overwritten.
    QVERIFY_THROWS_EXCEPTION(ERecordChanged, db::InOwnUnit([&](db::Unit& u) {
        MoveEntry(u, moving, -1, {at("2026-03-05 14:15"), at("2026-03-05 15:15"), {kUser2}}, kNow);
    }));
    // The refusal covers the whole move: the viewing keeps its old date as well.
    QCOMPARE(VariantToDate(sql::scalar(db(), "SELECT \"Date\" FROM Viewings")), QDate(2026, 3, 2));
    sql::exec(db(), "DELETE FROM Diary");
    // A row that is gone is reported as deleted, not as changed, so a caller can tell the two
    // apart.
    QVERIFY_THROWS_EXCEPTION(ERecordDeleted, db::InOwnUnit([&](db::Unit& u) { DeleteEntry(u, e, kNow); }));
}

void TstDiaryStore::guard_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("viewingsOpen");
    QTest::addColumn<bool>("propertyOpen");
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain, everything open") << "" << true << true << false;
    // A viewing is held back by an open viewings window, but in the next row not by an open
    // property window.
    QTest::newRow("viewing, viewings open") << "V" << true << false << true;
    QTest::newRow("viewing, property open") << "V" << false << true << false;
    // The valuation and the completion are both columns of the house, so the open property window
    // is what blocks them.
    QTest::newRow("valuation, property open") << "L" << false << true << true;
    QTest::newRow("survey, viewings open") << "S" << true << false << false;
    QTest::newRow("completion, property open") << "C" << false << true << true;
}

void TstDiaryStore::guard()
{
    QFETCH(QString, kind);
    QFETCH(bool, viewingsOpen);
    QFETCH(bool, propertyOpen);
    QFETCH(bool, refused);
    // Never stored: the kind and the two flags are enough for the decision.
    TDiaryEntry e;
    e.AppointType = kind;
    e.HouseGUID = kHouse;
    // An empty text means the edit is allowed. Only whether there is a reason is compared, so its
    // wording may change freely.
    QCOMPARE(!EditRefusal(e, viewingsOpen, propertyOpen).isEmpty(), refused);
}

QTEST_MAIN(TstDiaryStore)
#include "tst_diarystore.moc"
