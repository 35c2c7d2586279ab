/*
 * Checks two housekeeping jobs against a test database: saving and loading an agency's own bank
 * holiday changes, and deleting diary entries that lie before a given date. One connection serves
 * the whole run, while init() clears the diary and the stored holidays before each test, so a test
 * sees just the rows it adds. Entries go in through add() in committed units, and subjects() reads
 * back what is left as one sorted string.
 */
#include "sales/diary/BankHolidays.h"
#include "sales/diary/DiaryModules.h"
#include "sales/diary/DiaryStore.h"
#include "sales/api/DiaryWindow.h"
#include "shell/common/ModuleRegistry.h"
#include "sales/diary/HistoricDeletion.h"

#include "ShellFixture.h"
#include "platform/db/Sql.h"

#include <QtTest>

using namespace hlm;
using namespace hlm::diary;

// The agency's bank holidays as stored, and the deletion of old entries.
class TstDiaryHousekeeping : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void holidaysStoredAndReadBack();
    void unreadableStoredValueIsIgnoredAndKept();
    void historicDeletion();
    void historicDeletionRolledBackLeavesAll();
    void historicDeletionThroughTheRegistry();

private:
    // Usable only between initTestCase() and cleanupTestCase(); outside that span m_session is
    // null.
    QSqlDatabase& db() { return m_session->db(); }
    void add(const QString& subject, const QDateTime& start, const QByteArray& rule = {});
    QString subjects();
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
};

namespace {
const QDateTime kNow(QDate(2026, 3, 1), QTime(8, 0));
const QString kUser = "{00000000-0000-0000-0000-000000000001}";
} // namespace

void TstDiaryHousekeeping::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

void TstDiaryHousekeeping::cleanupTestCase()
{
    m_session.reset();
    m_tdb.reset();
}

void TstDiaryHousekeeping::init()
{
    sql::exec(db(), "DELETE FROM Diary");
    sql::exec(db(), "UPDATE Admin SET Holidays = NULL");
}

void TstDiaryHousekeeping::add(const QString& subject, const QDateTime& start, const QByteArray& rule)
{
    TDiaryEntry e;
    e.Subject = subject;
    e.Start = start;
    e.End = start.addSecs(3600);
    e.Resources = {kUser};
    // The rule and the Pattern type are set together, so an entry without a rule stays a single
    // one.
    if (!rule.isEmpty()) {
        e.EventType = int(TEventType::Pattern);
        e.RecurrenceInfo = rule;
    }
    db::Unit unit(db());
    InsertEntry(unit, e, kNow);
    unit.commit();
}

QString TstDiaryHousekeeping::subjects()
{
    // Sorted, so the expected strings list subjects alphabetically whatever order they were added
    // in.
    return sql::firstColumn(db(), "SELECT Subject FROM Diary ORDER BY Subject").join(", ");
}

void TstDiaryHousekeeping::holidaysStoredAndReadBack()
{
    // init() left the column NULL, which must read as no changes at all.
    QCOMPARE(LoadHolidayOverrides(db()), THolidayOverrides{});

    THolidayOverrides own;
    own.Locations << "Scotland";
    own.Added << THoliday{"Scotland", QDate(2026, 8, 3), "Summer Bank Holiday – Scotland"};
    own.Removed << THoliday{kHolidayLocation, QDate(2026, 8, 31), {}};
    {
        db::Unit unit(db());
        SaveHolidayOverrides(unit, own);
        unit.commit();
    }
    QCOMPARE(LoadHolidayOverrides(db()), own);
    // August 2026 has one holiday by default; taking away the 31st and adding the 3rd gives 1 - 1
    // + 1 = 1.
    QCOMPARE(HolidaysBetween(QDate(2026, 8, 1), QDate(2026, 8, 31), LoadHolidayOverrides(db())).size(), 1);
}

void TstDiaryHousekeeping::unreadableStoredValueIsIgnoredAndKept()
{
    // The length is given because the bytes contain a zero; read as a C string the value would end
    // after five bytes.
    const QByteArray foreign("\x07TPF0\x00\x01\xff", 8);
    sql::exec(db(), "UPDATE Admin SET Holidays = ?", {foreign});
    QCOMPARE(LoadHolidayOverrides(db()), THolidayOverrides{});
    QCOMPARE(HolidaysBetween(QDate(2026, 8, 1), QDate(2026, 8, 31), LoadHolidayOverrides(db())).size(), 1);
    // Loading must not write the column back, or a value this code cannot read would be lost.
    QCOMPARE(sql::scalar(db(), "SELECT Holidays FROM Admin").toByteArray(), foreign);
}

void TstDiaryHousekeeping::historicDeletion()
{
    const QDate before(2026, 2, 1);
    add("old", QDateTime(QDate(2025, 6, 1), QTime(9, 0)));
    // add() makes entries an hour long, so this one runs to 00:30 on the cut-off day. It is still
    // deleted: starting before that day is enough.
    add("last evening", QDateTime(QDate(2026, 1, 31), QTime(23, 30)));
    add("on the day", QDateTime(before, QTime(0, 0)));
    add("after", QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
    // Its three occurrences, 6, 13 and 20 January 2025, are all past, yet the series is kept.
    add("old series", QDateTime(QDate(2025, 1, 6), QTime(9, 0)), "FREQ=WEEKLY;COUNT=3");

    int deleted = 0;
    {
        db::Unit unit(db());
        deleted = DeleteHistoricEntries(unit, before);
        unit.commit();
    }
    QCOMPARE(deleted, 2);
    QCOMPARE(subjects(), "after, old series, on the day");

    // Run again: nothing more to do.
    db::Unit unit(db());
    QCOMPARE(DeleteHistoricEntries(unit, before), 0);
    unit.commit();
}

void TstDiaryHousekeeping::historicDeletionRolledBackLeavesAll()
{
    add("old", QDateTime(QDate(2025, 6, 1), QTime(9, 0)));
    {
        db::Unit unit(db());
        // The count comes back inside the unit, which then goes out of scope without a commit and
        // so undoes the deletion.
        QCOMPARE(DeleteHistoricEntries(unit, QDate(2026, 1, 1)), 1);
    }
    QCOMPARE(subjects(), "old");
}

// What the options window asks for: its own transaction, the count back.
void TstDiaryHousekeeping::historicDeletionThroughTheRegistry()
{
    add("old", QDateTime(QDate(2025, 6, 1), QTime(9, 0)));
    add("older", QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
    add("new", QDateTime(QDate(2026, 6, 1), QTime(9, 0)));
    // With nothing registered the request finds no handler: open() returns 0 and all three rows
    // stay.
    ModuleRegistry::instance().clear();
    QCOMPARE(ModuleRegistry::instance().open(THistoricDiaryDeletionRequest{QDate(2026, 1, 1)}), 0);
    QCOMPARE(subjects(), "new, old, older");
    RegisterDiaryModules();
    QCOMPARE(ModuleRegistry::instance().open(THistoricDiaryDeletionRequest{QDate(2026, 1, 1)}), 2);
    QCOMPARE(subjects(), "new");
    // The registry is shared by the whole process, so the handlers are taken out again.
    ModuleRegistry::instance().clear();
}

QTEST_GUILESS_MAIN(TstDiaryHousekeeping)
#include "tst_diaryhousekeeping.moc"
