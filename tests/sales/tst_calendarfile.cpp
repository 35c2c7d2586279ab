/*
 * Exports diary entries to iCalendar files and imports such files, checking the result from two
 * sides. A Python script lists the occurrences it reads from a file, and the diary's own expansion
 * of its rows is turned into the same listing, so the two can be compared as text. A dump of the
 * Diary table taken before and after an import shows whether anything changed. The tests share one
 * database and one temporary folder; init() empties the tables first, so each starts from no
 * entries.
 */
#include "sales/diary/CalendarFile.h"
#include "sales/diary/DiaryStore.h"

#include "LoopbackStub.h"
#include "ShellFixture.h"
#include "platform/calendar/DiaryResources.h"
#include "platform/db/Sql.h"
#include "platform/text/UKFormat.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;
using namespace hlm::diary;

// Calendar files: an export read back by another program (Python's icalendar
// and dateutil), files as other programs write them imported, and what a
// malformed file or a guarded entry leaves.
class TstCalendarFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void exportReadBackByAnotherProgram();
    void exportMergesIntoAnExistingFile();
    void importOtherProgramsTwice();
    void malformedFileChangesNothing_data();
    void malformedFileChangesNothing();
    void importMovesARecordsEntryUnderTheGuard();

private:
    // Valid only between initTestCase() and cleanupTestCase(), while the session exists.
    QSqlDatabase& db() { return m_session->db(); }
    // Takes a copy, stores it in a unit of its own and hands it back. The weekly series relies on
    // the returned entry when its occurrences are changed later.
    TDiaryEntry add(TDiaryEntry e);
    QString occurrencesByPython(const QString& file);
    QString occurrencesInTheDiary(const QString& user);
    QString dump();
    // The session is declared after the test database, so it is also destroyed first if
    // cleanupTestCase() has not run.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    QTemporaryDir m_dir;
};

namespace {
const QString kJane = "{00000000-0000-0000-0000-00000000000A}";
const QString kBob = "{00000000-0000-0000-0000-00000000000B}";
// The fixed time passed to every diary write, which keeps the tests independent of the day they
// run on.
const QDateTime kNow(QDate(2026, 2, 1), QTime(8, 0));
// Both listings are limited to this one year. The limit is needed because the monthly series has
// no COUNT or UNTIL and would never end.
const QDate kFirst(2026, 1, 1), kLast(2027, 1, 1);

QDateTime at(const QString& text)
{
    return QDateTime::fromString(text, "yyyy-MM-dd hh:mm");
}

// Builds a plain timed entry for a single user. Callers set the all-day option, the recurrence or
// the link to a record afterwards, before storing it.
TDiaryEntry entry(const QString& subject, const QString& start, const QString& end, const QString& user)
{
    TDiaryEntry e;
    e.Subject = subject;
    e.Start = at(start);
    e.End = at(end);
    e.Resources = {user};
    return e;
}

// Gives an empty array when the file cannot be opened, so a caller that needs the contents has to
// check for that first.
QByteArray fixture()
{
    QFile f(QFINDTESTDATA("../fixtures/ics/other-programs.ics"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

void TstCalendarFile::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    QVERIFY(m_dir.isValid());
}

void TstCalendarFile::cleanupTestCase()
{
    m_session.reset();
    m_tdb.reset();
}

// Runs before every test function and every data row. Several queries read "the" row without a
// WHERE clause, so a leftover entry would give them the wrong one.
void TstCalendarFile::init()
{
    sql::exec(db(), "DELETE FROM Diary");
    sql::exec(db(), "DELETE FROM Viewings");
}

TDiaryEntry TstCalendarFile::add(TDiaryEntry e)
{
    db::InOwnUnit([&](db::Unit& u) { InsertEntry(u, e, kNow); });
    return e;
}

// Returns one line per occurrence, such as "2026-04-13 14:00-15:30 Branch meeting". The output is
// trimmed because the diary's listing has no final line break.
QString TstCalendarFile::occurrencesByPython(const QString& file)
{
    QProcess p;
    p.start(test::systemPython(), {QFINDTESTDATA("../fixtures/ics/occurrences.py"), file, kFirst.toString(Qt::ISODate),
                                   kLast.toString(Qt::ISODate)});
    // Covers a script that could not start, ran over 30 seconds or ended with an error. The
    // failure comes back as text with a fixed beginning, which the export test looks for so that
    // it can show the script's message.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return "python failed: " + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The same listing from the diary's own expansion of the user's entries.
QString TstCalendarFile::occurrencesInTheDiary(const QString& user)
{
    // The user's listing is gathered in two passes over the same rows, because a changed or
    // deleted occurrence may come before the series it belongs to.
    const QList<TDiaryEntry> rows = LoadPeriod(db(), QDateTime(kFirst, QTime(0, 0)), QDateTime(kLast, QTime(0, 0)));
    QList<TDiaryEntry> mine;
    QSet<QString> series;
    // First pass: the user's ordinary entries and series. Changed and deleted occurrences are held
    // back, and the GUID of each series is noted.
    for (const TDiaryEntry& e : rows)
        if (e.Resources.contains(user) && e.EventType != int(TEventType::Changed) && e.EventType != int(TEventType::Deleted)) {
            mine << e;
            if (e.IsSeries())
                series << e.GUID;
        }
    // Second pass: the exceptions of those series, found through ParentID. Without them a removed
    // occurrence would reappear and a moved one would show at its old time.
    for (const TDiaryEntry& e : rows)
        if (series.contains(e.ParentID))
            mine << e;
    QStringList out;
    // An occurrence's Row is an index into the list that was expanded, so mine must keep its order
    // until the loop ends.
    for (const TOccurrence& o : ExpandPeriod(CalendarRows(mine), QDateTime(kFirst, QTime(0, 0)), QDateTime(kLast, QTime(0, 0)))) {
        const TDiaryEntry& e = mine.at(o.Row);
        out << (e.AllDay() ? o.Start.toString("yyyy-MM-dd") + " all day " + e.Subject
                           : o.Start.toString("yyyy-MM-dd hh:mm") + o.End.toString("-hh:mm ") + e.Subject);
    }
    // The script's listing is compared as one string, so the order matters; with the ISO date in
    // front, sorting as text is sorting by time.
    out.sort();
    return out.join('\n');
}

// Every row as the diary keeps it, without its keys and stamps.
QString TstCalendarFile::dump()
{
    // The loop below reads by position: columns 1 and 2 are the times, 10 the resources, and 12 is
    // the number of columns. A change to this list has to be carried into it.
    QSqlQuery q = sql::exec(db(), "SELECT Subject, StartTime, EndTime, Options, ReminderMinutesBefore, EventType, "
                                  "RecurrenceIndex, RecurrenceInfo, Location, Notes, Resources, SyncIDField FROM Diary");
    QStringList out;
    while (q.next()) {
        QStringList row;
        for (int c = 0; c < 12; ++c)
            row << (c == 1 || c == 2 ? VariantToDateTime(q.value(c)).toString(Qt::ISODate)
                    : c == 10        ? DiaryResourcesFrom(q.value(c)).join('+')
                                     : q.value(c).toString());
        out << row.join('|');
    }
    // The query has no ORDER BY, so the rows are sorted here; otherwise two dumps of the same data
    // could differ.
    out.sort();
    return out.join('\n');
}

void TstCalendarFile::exportReadBackByAnotherProgram()
{
    // The note contains a pound sign and a comma, so the export meets a character outside ASCII
    // and one that iCalendar escapes in text.
    TDiaryEntry call = entry("Call the vendor", "2026-03-04 10:00", "2026-03-04 10:30", kJane);
    call.Options |= OptionReminder;
    call.ReminderMinutesBefore = 15;
    call.Location = "Office";
    call.Notes = "Ask about the £ offer, the chain and the keys";
    add(call);
    // An all-day entry ends at midnight of the following day, so this one covers 11 May only.
    TDiaryEntry day = entry("Training day", "2026-05-11 00:00", "2026-05-12 00:00", kJane);
    day.Options |= OptionAllDay;
    add(day);
    // Weekly across the clock change, one occurrence taken out, one moved.
    TDiaryEntry weekly = entry("Branch meeting", "2026-03-16 09:00", "2026-03-16 10:00", kJane);
    weekly.EventType = int(TEventType::Pattern);
    weekly.RecurrenceInfo = "FREQ=WEEKLY;COUNT=10";
    weekly = add(weekly);
    db::InOwnUnit([&](db::Unit& u) {
        // Occurrences are counted from 0 at 16 March: 2 is 30 March, the first after the clocks go
        // forward on the 29th, and 4 is 13 April. Number 3, 6 April, stays untouched to show the
        // hour after the change.
        DeleteOccurrence(u, weekly, 2, kNow);
        ChangeOccurrence(u, weekly, 4, at("2026-04-13 14:00"), at("2026-04-13 15:30"), {kJane}, kNow);
    });
    // 31 January 2026 is a Saturday, so the start is not itself a last Friday and January's has
    // already passed. The script and the diary must agree on how such a start is treated.
    TDiaryEntry monthly = entry("Rent review", "2026-01-31 16:00", "2026-01-31 16:30", kJane);
    monthly.EventType = int(TEventType::Pattern);
    monthly.RecurrenceInfo = "FREQ=MONTHLY;BYDAY=-1FR";
    add(monthly);
    // Another user's entry on a day that Jane also uses, so only the choice of user can keep it
    // out of the file.
    add(entry("Bob's viewing", "2026-03-04 11:00", "2026-03-04 12:00", kBob));

    const QString file = m_dir.filePath("export.ics");
    int events = 0;
    db::InOwnUnit([&](db::Unit& u) { events = ExportCalendarFile(u, kJane, file, kNow); });
    // The call, the training day and the two series. The moved and removed occurrences belong to
    // their series and are not counted apart, and Bob's entry is left out.
    QCOMPARE(events, 4);
    const QString python = occurrencesByPython(file);
    QVERIFY2(!python.startsWith("python failed"), qPrintable(python));
    QCOMPARE(python, occurrencesInTheDiary(kJane));
    QVERIFY(python.contains("2026-04-13 14:00-15:30 Branch meeting"));
    QVERIFY(python.contains("2026-04-06 09:00-10:00 Branch meeting")); // after the clock change, same hour
    QVERIFY(!python.contains("2026-03-30")); // taken out
    QVERIFY(!python.contains("Bob"));

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.contains("BEGIN:VTIMEZONE\r\nTZID:Europe/London"));
    QVERIFY(text.contains("DTSTART;TZID=Europe/London:20260304T100000"));
    QVERIFY(text.contains("DTSTART;VALUE=DATE:20260511"));
    // Both exceptions are named by the start the rule gave them: the removed one as 30 March
    // 09:00, and the moved one below as 13 April 09:00, not its new 14:00.
    QVERIFY(text.contains("EXDATE;TZID=Europe/London:20260330T090000"));
    QVERIFY(text.contains("RECURRENCE-ID;TZID=Europe/London:20260413T090000"));
    QVERIFY(text.contains("TRIGGER:-PT15M"));
    // Each entry keeps the UID it was written with.
    const QString uid = sql::scalar(db(), "SELECT SyncIDField FROM Diary WHERE Subject = ? AND EventType = 0",
                                    {"Call the vendor"}).toString();
    QVERIFY(!uid.isEmpty());
    QVERIFY(text.contains(("UID:" + uid).toUtf8()));
    // An entry that was not exported gets no UID.
    QVERIFY(sql::scalar(db(), "SELECT SyncIDField FROM Diary WHERE Subject = ?", {"Bob's viewing"}).isNull());

    // Read back into the diary, its own file changes nothing.
    const QString before = dump();
    // The dump was taken after the export because exporting stores the UIDs in SyncIDField, which
    // the dump includes. The import must recognise its events by them instead of adding copies.
    TCalendarImport back;
    db::InOwnUnit([&](db::Unit& u) { back = ImportCalendarText(u, text, kJane, kNow); });
    QCOMPARE(back.Added, 0);
    QCOMPARE(back.Updated, 0);
    QCOMPARE(dump(), before);
}

// Written again into the same file: the linked events are replaced, another
// program's kept; a file that is no calendar is left alone.
void TstCalendarFile::exportMergesIntoAnExistingFile()
{
    add(entry("Valuation prep", "2026-03-04 10:00", "2026-03-04 10:30", kJane));
    const QString file = m_dir.filePath("merge.ics");
    // QFile::copy does not overwrite, so an earlier copy has to go first.
    QFile::remove(file);
    QVERIFY(QFile::copy(QFINDTESTDATA("../fixtures/ics/other-programs.ics"), file));
    // The copy takes over the permissions of the source, which may be read-only, and the export
    // has to write to it.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    db::InOwnUnit([&](db::Unit& u) { ExportCalendarFile(u, kJane, file, kNow); });
    // The table holds one entry, so no WHERE is needed. The second export must find the event from
    // the first and replace it under its new title.
    sql::exec(db(), "UPDATE Diary SET Subject = ?", {"Valuation prep (moved)"});
    db::InOwnUnit([&](db::Unit& u) { ExportCalendarFile(u, kJane, file, kNow); });
    const QString python = occurrencesByPython(file);
    QVERIFY(python.contains("2026-06-15 10:00-10:30 Call from the Zürich office"));
    QVERIFY(python.contains("2026-03-04 10:00-10:30 Valuation prep (moved)"));
    // The old title is also the beginning of the new one, so a plain search would always find it.
    // It is looked for only at the end of a line or of the whole listing.
    QVERIFY(!python.contains("Valuation prep\n") && !python.endsWith("Valuation prep"));

    const QString broken = m_dir.filePath("broken.ics");
    QFile b(broken);
    QVERIFY(b.open(QIODevice::WriteOnly));
    b.write("this is a shopping list, not a calendar\n");
    b.close();
    db::Unit unit(db());
    QVERIFY_THROWS_EXCEPTION(ECalendarFile, ExportCalendarFile(unit, kJane, broken, kNow));
    QFile again(broken);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), QByteArray("this is a shopping list, not a calendar\n"));
}

void TstCalendarFile::importOtherProgramsTwice()
{
    // The file is imported twice, and the second pass must find every event it added the first
    // time.
    const QByteArray text = fixture();
    QVERIFY(!text.isEmpty());
    TCalendarImport first;
    db::InOwnUnit([&](db::Unit& u) { first = ImportCalendarText(u, text, kJane, kNow); });
    QCOMPARE(first.Added, 6); // five events and the moved occurrence
    const QString once = dump();
    TCalendarImport second;
    db::InOwnUnit([&](db::Unit& u) { second = ImportCalendarText(u, text, kJane, kNow); });
    // An event that is found but unchanged is not counted as updated either.
    QCOMPARE(second.Added, 0);
    QCOMPARE(second.Updated, 0);
    QCOMPARE(dump(), once);

    // Times in London's wall-clock time, whatever zone the file gave.
    auto startOf = [&](const QString& subject) {
        return VariantToDateTime(sql::scalar(db(), "SELECT StartTime FROM Diary WHERE Subject = ?", {subject}))
            .toString("yyyy-MM-dd hh:mm");
    };
    QCOMPARE(startOf("Call from the Zürich office"), "2026-06-15 10:00");
    // London is five hours ahead of New York in July, so 14:00 here is 09:00 there.
    QCOMPARE(startOf("New York viewing call"), "2026-07-10 14:00");
    QCOMPARE(startOf("Board meeting"), "2026-11-02 08:30");
    QCOMPARE(startOf("Team meeting – café upstairs"), "2026-03-02 09:30");
    QCOMPARE(startOf("Team meeting (moved)"), "2026-04-06 14:00");
    // A UID longer than the column is kept as its digest.
    const QString syncId = sql::scalar(db(), "SELECT SyncIDField FROM Diary WHERE EventType = 1").toString();
    QVERIFY(syncId.startsWith("sha256:"));
    // 7 characters of "sha256:" and 64 hexadecimal digits.
    QCOMPARE(syncId.size(), 71);
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM Diary WHERE EventType = 3").toInt(), 1);
    QCOMPARE(sql::scalar(db(), "SELECT ReminderMinutesBefore FROM Diary WHERE EventType = 1").toInt(), 10);
    QVERIFY(sql::scalar(db(), "SELECT Notes FROM Diary WHERE EventType = 1").toString().contains("£ figures"));
    // The diary's expansion agrees with the other program's reading.
    QCOMPARE(occurrencesInTheDiary(kJane), occurrencesByPython(QFINDTESTDATA("../fixtures/ics/other-programs.ics")));
}

void TstCalendarFile::malformedFileChangesNothing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("no calendar") << QByteArray("hello\r\n");
    QTest::newRow("empty") << QByteArray();
    // The first event is good and only the second is broken, so an import that stored events while
    // reading would leave the first behind. The next row does the same with a missing start.
    QTest::newRow("bad start") << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a\r\nSUMMARY:ok\r\n"
                                             "DTSTART:20260101T090000\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:b\r\n"
                                             "DTSTART:tomorrow-ish\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    QTest::newRow("no start") << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a\r\nSUMMARY:ok\r\n"
                                            "DTSTART:20260101T090000\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:b\r\n"
                                            "SUMMARY:when?\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // Half of a real file, which therefore ends before the calendar is closed.
    QTest::newRow("cut short") << fixture().left(fixture().size() / 2);
}

void TstCalendarFile::malformedFileChangesNothing()
{
    QFETCH(QByteArray, text);
    // An entry that is already there, so the test also sees changes to existing rows and not just
    // new ones.
    add(entry("Stays", "2026-03-04 10:00", "2026-03-04 10:30", kJane));
    const QString before = dump();
    db::Unit unit(db());
    QVERIFY_THROWS_EXCEPTION(ECalendarFile, ImportCalendarText(unit, text, kJane, kNow));
    // The unit is still open on the same connection, so rows written before the failure would show
    // in this dump without having been committed.
    QCOMPARE(dump(), before);
}

// A viewing's entry moved by the file writes the move back to the viewing,
// unless the guard refuses: then it stays as it was.
void TstCalendarFile::importMovesARecordsEntryUnderTheGuard()
{
    const QString viewing = test::InsertRow(db(), "Viewings", {{"Date", QDate(2026, 3, 4)}, {"Time", QTime(10, 0)}});
    TDiaryEntry v = entry("Viewing: 1 High Street", "2026-03-04 10:00", "2026-03-04 10:30", kJane);
    // The type and the parent's key tie the entry to the Viewings row, which is how a move can
    // reach the viewing.
    v.AppointType = "V";
    v.ParentGUID = viewing;
    add(v);
    const QString file = m_dir.filePath("viewing.ics");
    QFile::remove(file);
    db::InOwnUnit([&](db::Unit& u) { ExportCalendarFile(u, kJane, file, kNow); });
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Moves the event by editing the exported text, from 4 March 10:00-10:30 to 5 March
    // 11:30-12:00. Start and end are both replaced, so the length stays half an hour.
    const QByteArray moved = f.readAll().replace("20260304T100000", "20260305T113000").replace("20260304T103000", "20260305T120000");
    TCalendarImport refused;
    db::InOwnUnit([&](db::Unit& u) {
        // The guard answers with a reason: any text refuses the change, an empty string lets it
        // through.
        refused = ImportCalendarText(u, moved, kJane, kNow, [](const TDiaryEntry&) { return QString("the viewings window is open"); });
    });
    QCOMPARE(refused.Refused.size(), 1);
    // The viewing and its diary entry are checked together, since a refusal that stopped only one
    // of the two would leave them on different days.
    QCOMPARE(VariantToDate(sql::scalar(db(), "SELECT \"Date\" FROM Viewings")), QDate(2026, 3, 4));
    QCOMPARE(VariantToDateTime(sql::scalar(db(), "SELECT StartTime FROM Diary")), at("2026-03-04 10:00"));
    TCalendarImport allowed;
    // The same text is imported again, which works because the refused attempt left the entry and
    // its UID as they were.
    db::InOwnUnit([&](db::Unit& u) { allowed = ImportCalendarText(u, moved, kJane, kNow, [](const TDiaryEntry&) { return QString(); }); });
    QCOMPARE(allowed.Updated, 1);
    QCOMPARE(VariantToDate(sql::scalar(db(), "SELECT \"Date\" FROM Viewings")), QDate(2026, 3, 5));
    QCOMPARE(VariantToDateTime(sql::scalar(db(), "SELECT StartTime FROM Diary")), at("2026-03-05 11:30"));
}

QTEST_GUILESS_MAIN(TstCalendarFile)
#include "tst_calendarfile.moc"
