/*
 * Takes viewings through saving, moving, cancelling and deleting, and checks what that leaves in
 * Viewings, Events, CSVNotes and Diary. A test builds a viewing with viewing() and stores it
 * through save(), which commits one Unit. An edit then starts from the row read back with
 * ReadViewing(): that copy goes in as old beside the changed one, and a save whose old no longer
 * matches the row is refused. The diary follows in a second step, syncDiary(), which has a Unit of
 * its own and comes after the save. Status and the clash check's timing are tested on viewings
 * held in memory.
 */
#include "OfferFixture.h"
#include "RowDiary.h"
#include "platform/db/Dataset.h"
#include "platform/db/Sql.h"
#include "platform/db/Unit.h"
#include "sales/diary/DiaryStore.h"
#include "sales/viewings/ViewingRules.h"
#include "shell/data/HLMTypes.h"
#include "shell/main/DiaryAppointments.h"

#include <QtTest>

using namespace hlm;
using namespace hlm::viewings;

namespace {

// The fixed day from which the tests count. Where a time of day matters too, they pass 12:00 on
// this day as the present moment.
const QDate Today(2026, 6, 15);

} // namespace

class TstViewingRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init();
    void cleanup() { f.end(); }

    void status_data();
    void status();
    void clash_data();
    void clash();
    void clashCheckDue_data();
    void clashCheckDue();
    void emailFlags_data();
    void emailFlags();
    void vendorNoteOnceEventEachSave();
    void eventsKeptPerDayAndCancelRemoves();
    void movedInDiaryMeanwhile();
    void faultBeforeRowLeavesNothing();
    void diaryFollowsTheViewing();
    void deleteTakesEverything();

private:
    TViewing save(TViewing v, const std::optional<TViewing>& old, TViewingSaveOutcome* out = nullptr,
                  QSqlDatabase* on = nullptr);
    TViewing viewing(const QDate& date, const QTime& time);
    int events(int type);
    void syncDiary(const TViewing& v);
    test::OfferFixture f;
    QString house, prosp;
};

void TstViewingRules::init()
{
    f.begin();
    // Emptied so that a test can read the one note with no WHERE, or count a whole table, and meet
    // just its own rows.
    for (const char* t : {"CSVNotes", "Diary", "AutomatedViewings"})
        sql::exec(f.db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    house = f.addProperty(QStringLiteral("4 View Street"));
    prosp = f.addApplicant(QStringLiteral("Able"));
}

// Takes v by value and returns it as SaveViewing() left it. The caller's own copy does not change,
// so a test that needs the GUID of a new viewing has to use the result.
TViewing TstViewingRules::save(TViewing v, const std::optional<TViewing>& old, TViewingSaveOutcome* out,
                               QSqlDatabase* on)
{
    // An optional, because which constructor to call is known only at run time: the given
    // connection if there is one, else the default.
    std::optional<db::Unit> unit;
    if (on)
        unit.emplace(*on);
    else
        unit.emplace();
    const TViewingSaveOutcome o = SaveViewing(*unit, f.dm(), v, old);
    // Not reached when SaveViewing() throws. The Unit then ends without a commit, and the tests
    // for refused and failed saves expect the stored rows unchanged.
    unit->commit();
    if (out)
        *out = o;
    return v;
}

// Starts from what NewViewing() fills in for the shared house and applicant and sets just the date
// and time. Nothing is stored yet.
TViewing TstViewingRules::viewing(const QDate& date, const QTime& time)
{
    TViewing v = NewViewing(f.dm(), house, prosp);
    v.Date = date;
    v.Time = time;
    return v;
}

// Brings the diary into line with a viewing already saved. The diary's clock stands at 12:00 on
// Today, so the result does not depend on when the test runs.
void TstViewingRules::syncDiary(const TViewing& v)
{
    test::RowDiary diary(QDateTime(Today, QTime(12, 0)));
    db::Unit unit;
    SyncViewingDiary(unit, &diary, f.dm(), v);
    unit.commit();
}

// Counts the events of one type in the whole table, not those of one viewing, so expected numbers
// include the events of other viewings saved in the test.
int TstViewingRules::events(int type)
{
    return f.count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE EventType = ?"), {type});
}

void TstViewingRules::status_data()
{
    QTest::addColumn<bool>("made");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("informed");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("caption");
    QTest::newRow("none") << false << false << false << false << "Provisional";
    // Informing the vendor does not lift the status while neither appointment flag is set.
    QTest::newRow("informed alone") << false << false << true << false << "Provisional";
    QTest::newRow("vendor") << true << false << false << false << "Tentative";
    // One of the two appointment flags gives "Tentative", whichever it is, and the informed flag
    // adds nothing to it.
    QTest::newRow("applicant") << false << true << true << false << "Tentative";
    QTest::newRow("both") << true << true << false << false << "Confirmed";
    // The informed flag makes a difference once both appointment flags are set: "Confirmed"
    // becomes "Completed".
    QTest::newRow("all three") << true << true << true << false << "Completed";
    // Cancelled is decided ahead of the other three flags, all of which are set here.
    QTest::newRow("cancelled wins") << true << true << true << true << "Cancelled";
}

void TstViewingRules::status()
{
    QFETCH(bool, made);
    QFETCH(bool, confirmed);
    QFETCH(bool, informed);
    QFETCH(bool, cancelled);
    QFETCH(QString, caption);
    TViewing v;
    v.AppointMade = made;
    v.AppointConfirmed = confirmed;
    v.VendorInformed = informed;
    v.Cancelled = cancelled;
    QCOMPARE(ViewingStatusCaption(ViewingStatusOf(v)), caption);
}

void TstViewingRules::clash_data()
{
    QTest::addColumn<QTime>("at");
    QTest::addColumn<int>("dayOffset");
    QTest::addColumn<QTime>("other");
    QTest::addColumn<QString>("party"); // whose viewing the other is: same applicant, same property, neither
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("clash");
    // The limit is 59 minutes, itself included: 10:59:00 clashes with 10:00, and 10:59:01 in the
    // next row does not.
    QTest::newRow("59 min later") << QTime(10, 0) << 0 << QTime(10, 59, 0) << "applicant" << false << true;
    QTest::newRow("a second more") << QTime(10, 0) << 0 << QTime(10, 59, 1) << "applicant" << false << false;
    // The same limit backwards: 9:01:00 is 59 minutes before and clashes, 9:00:59 is one second
    // too far.
    QTest::newRow("59 min earlier") << QTime(10, 0) << 0 << QTime(9, 1, 0) << "property" << false << true;
    QTest::newRow("a second earlier") << QTime(10, 0) << 0 << QTime(9, 0, 59) << "property" << false << false;
    // A cancelled viewing still raises the warning.
    QTest::newRow("cancelled counts") << QTime(10, 0) << 0 << QTime(10, 30) << "applicant" << true << true;
    QTest::newRow("other parties") << QTime(10, 0) << 0 << QTime(10, 0) << "neither" << false << false;
    QTest::newRow("other day") << QTime(10, 0) << 1 << QTime(10, 0) << "applicant" << false << false;
    // 59 minutes after 23:30 would be 00:29, so the span has to stop at the end of the day. A
    // plain time sum that wrapped round would miss 23:59:59.
    QTest::newRow("last second of the day") << QTime(23, 30) << 0 << QTime(23, 59, 59) << "property" << false << true;
    // The two viewings are 40 minutes apart but on different days, and that is not taken as a
    // clash.
    QTest::newRow("no wrap past midnight") << QTime(23, 30) << 1 << QTime(0, 10) << "property" << false << false;
    QTest::newRow("no wrap before midnight") << QTime(0, 10) << -1 << QTime(23, 50) << "property" << false << false;
}

void TstViewingRules::clash()
{
    QFETCH(QTime, at);
    QFETCH(int, dayOffset);
    QFETCH(QTime, other);
    QFETCH(QString, party);
    QFETCH(bool, cancelled);
    QFETCH(bool, clash);
    const QDate day = Today.addDays(3);
    // Both are made for every row, so the other viewing shares either the applicant or the
    // property with the tested one, or neither, as party says.
    const QString otherHouse = f.addProperty(QStringLiteral("9 Other Road"));
    const QString otherProsp = f.addApplicant(QStringLiteral("Other"));
    TViewing o = NewViewing(f.dm(), party == QLatin1String("property") ? house : otherHouse,
                            party == QLatin1String("applicant") ? prosp : otherProsp);
    o.Date = day.addDays(dayOffset);
    o.Time = other;
    o.Cancelled = cancelled;
    // The other viewing alone is stored. The tested one stays in memory, as it would in a window
    // before its first save.
    save(o, std::nullopt);
    const QString warning = ClashWarning(f.db(), viewing(day, at));
    QCOMPARE(!warning.isEmpty(), clash);
    // The expected text stops after the first name because the surname depends on the row: Able
    // when the applicant is shared, else Other.
    if (clash)
        QVERIFY(warning.startsWith(QStringLiteral("There is another viewing within one hour of this viewing. Mrs Jane ")));
    // A viewing does not clash with itself.
    QVERIFY(ClashWarning(f.db(), o).isEmpty());
}

void TstViewingRules::clashCheckDue_data()
{
    QTest::addColumn<QDateTime>("at");
    // An invalid date and time stands for a viewing that has no earlier version.
    QTest::addColumn<QDateTime>("before"); // invalid: a new viewing
    QTest::addColumn<bool>("due");
    const QDateTime later(Today, QTime(15, 0));
    QTest::newRow("new, later today") << later << QDateTime() << true;
    // One minute before the present moment of 12:00, so no longer checked. The next row shows that
    // 12:00 itself still is.
    QTest::newRow("new, in the past") << QDateTime(Today, QTime(11, 59)) << QDateTime() << false;
    QTest::newRow("now exactly") << QDateTime(Today, QTime(12, 0)) << QDateTime() << true;
    // With neither date nor time changed the check is not due again, although the viewing is still
    // ahead.
    QTest::newRow("unchanged") << later << later << false;
    QTest::newRow("time moved") << later << later.addSecs(60) << true;
    QTest::newRow("date moved") << later << later.addDays(1) << true;
}

void TstViewingRules::clashCheckDue()
{
    QFETCH(QDateTime, at);
    QFETCH(QDateTime, before);
    QFETCH(bool, due);
    const TViewing v = viewing(at.date(), at.time());
    // Stays empty for a new viewing, which is how ClashCheckDue() tells it from a changed one.
    std::optional<TViewing> old;
    if (before.isValid())
        old = viewing(before.date(), before.time());
    const QDateTime now(Today, QTime(12, 0));
    QCOMPARE(ClashCheckDue(v, old, true, now), due);
    // With the third argument false the check is not due for any of the rows, whatever their
    // times.
    QVERIFY(!ClashCheckDue(v, old, false, now));
}

void TstViewingRules::emailFlags_data()
{
    QTest::addColumn<int>("dayOffset");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("confirmedBefore"); // -: a new viewing
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<bool>("flagsBefore");
    QTest::addColumn<bool>("flagsAfter");
    QTest::addColumn<bool>("ask");
    // For a new viewing there is no stored row to prepare, so the value for the flags before is
    // not used in this row and the next.
    QTest::newRow("new, confirmed, future") << 1 << false << false << true << false << true << false << true;
    QTest::newRow("new, confirmed, today") << 0 << false << false << true << false << true << false << true;
    // The change to confirmed lowers flags that were up and asks for the letter.
    QTest::newRow("just confirmed") << 2 << false << false << false << false << true << false << true;
    // Nothing has changed since the last save, so the flags stay as they were, down here and up in
    // the next row, and there is no asking.
    QTest::newRow("confirmed, unchanged, lowered") << 2 << false << true << false << false << false << false << false;
    QTest::newRow("confirmed, unchanged, raised") << 2 << false << true << false << false << true << true << false;
    // A new time makes an e-mail already sent out of date: the flags go down again and the letter
    // is asked for.
    QTest::newRow("confirmed, moved") << 2 << false << true << false << true << true << false << true;
    // For a viewing in the past the flags go up, though they were down before, and no letter is
    // asked for. The cancelled viewing in the next row ends the same way.
    QTest::newRow("confirmed, past") << -1 << false << false << false << false << false << true << false;
    QTest::newRow("confirmed, cancelled") << 2 << true << true << false << false << false << true << false;
}

void TstViewingRules::emailFlags()
{
    QFETCH(int, dayOffset);
    QFETCH(bool, cancelled);
    QFETCH(bool, confirmedBefore);
    QFETCH(bool, isNew);
    QFETCH(bool, moved);
    QFETCH(bool, flagsBefore);
    QFETCH(bool, flagsAfter);
    QFETCH(bool, ask);
    TViewing v = viewing(Today.addDays(dayOffset), QTime(14, 0));
    std::optional<TViewing> old;
    if (!isNew) {
        // The earlier state goes through a save of its own, with both appointment flags as the row
        // says, so that the save under test is a real change of a stored viewing.
        TViewing before = v;
        before.AppointMade = before.AppointConfirmed = confirmedBefore;
        const QString guid = save(before, std::nullopt).GUID;
        // As the e-mail sender left them.
        sql::exec(f.db(), "UPDATE Viewings SET AutoEmailSent = ?, ConfEmailSent = ? WHERE \"GUID\" = ?",
                  {flagsBefore, flagsBefore, guid});
        // Read again because the statement above changed the row behind the saved copy. A copy
        // from before it would no longer match the row it is compared with.
        old = ReadViewing(f.db(), guid);
        v = *old;
    }
    v.AppointMade = v.AppointConfirmed = true;
    v.Cancelled = cancelled;
    // Half an hour, from 14:00 to 14:30, so the viewing moves within the same day.
    if (moved)
        v.Time = v.Time.addSecs(1800);
    TViewingSaveOutcome out;
    const TViewing saved = save(v, old, &out);
    QCOMPARE(out.sendAutoLetter, ask);
    // The flags are checked in the stored row, not in the object that save() returned.
    const std::optional<TViewing> stored = ReadViewing(f.db(), saved.GUID);
    QVERIFY(stored);
    QCOMPARE(stored->AutoEmailSent, flagsAfter);
    QCOMPARE(stored->ConfEmailSent, flagsAfter);
}

// The feedback note is written when the flag is ticked, not again; the
// vendor-informed event is written anew on every save, one at a time.
void TstViewingRules::vendorNoteOnceEventEachSave()
{
    TViewing v = viewing(Today.addDays(1), QTime(11, 0));
    v.VendorInformed = true;
    TViewingSaveOutcome out;
    v = save(v, std::nullopt, &out);
    QVERIFY(out.vendorNoteWritten);
    QCOMPARE(f.value("SELECT Comments FROM CSVNotes").toString(),
             QStringLiteral("Viewing Feedback: Mrs Jane Able - Vendor updated"));
    QCOMPARE(f.value("SELECT Initials FROM CSVNotes").toString(), QStringLiteral("jqp"));
    QCOMPARE(f.value("SELECT ProspName FROM Viewings").toString(), QStringLiteral("Mrs Jane Able"));
    // Two more saves with the informed flag still set and just the comment changed. After three
    // saves in all there is still one note and one event.
    for (int i = 0; i < 2; ++i) {
        const TViewing old = *ReadViewing(f.db(), v.GUID);
        v = old;
        v.Comments = QStringLiteral("again %1").arg(i);
        save(v, old, &out);
        QVERIFY(!out.vendorNoteWritten);
    }
    QCOMPARE(f.count("SELECT COUNT(*) FROM CSVNotes"), 1);
    QCOMPARE(events(etViewingVendInf), 1);
    // The event type is turned into an int, since an enum value does not go into the parameter
    // list as a plain number.
    QVERIFY(f.value("SELECT Comments FROM Events WHERE EventType = ?", {int(etViewingVendInf)})
                .toString()
                .startsWith(QStringLiteral("Vendor Informed of viewing on ")));
}

// An earlier viewing of the same pair keeps its event; moving a viewing moves
// its event; cancelling takes it away.
void TstViewingRules::eventsKeptPerDayAndCancelRemoves()
{
    // Same house and applicant on 8 June. Its event differs from the next one's by the day alone,
    // so a save that cleared events by pair would take it away.
    save(viewing(Today.addDays(-7), QTime(10, 0)), std::nullopt);
    TViewing v = save(viewing(Today.addDays(2), QTime(10, 0)), std::nullopt);
    QCOMPARE(events(etViewing), 2);
    TViewing old = *ReadViewing(f.db(), v.GUID);
    v = old;
    v.Date = Today.addDays(3);
    v = save(v, old);
    // Still two: the event of 17 June was replaced by the one of 18 June and not left beside it.
    QCOMPARE(events(etViewing), 2);
    QCOMPARE(f.count("SELECT COUNT(*) FROM Events WHERE EventType = 1 AND \"Date\" = ?", {Today.addDays(3)}), 1);
    // Read back before the next edit, since the save has just changed the row and old has to match
    // it.
    old = *ReadViewing(f.db(), v.GUID);
    v = old;
    v.Cancelled = true;
    save(v, old);
    QCOMPARE(events(etViewing), 1);
    // The event left after the cancellation is that of the earlier viewing on 8 June.
    QCOMPARE(f.count("SELECT COUNT(*) FROM Events WHERE EventType = 1 AND \"Date\" = ?", {Today.addDays(-7)}), 1);
}

// The diary moved the viewing while it was open in the window: the window's
// save is refused and the diary's move stands.
void TstViewingRules::movedInDiaryMeanwhile()
{
    TViewing v = viewing(Today.addDays(1), QTime(10, 0));
    v.Accompanied = true;
    v.ResourceID = f.dm().Session.LoginGUID;
    v = save(v, std::nullopt);
    syncDiary(v);
    // The copy the window would hold: read after the diary entry was made and before the move
    // below.
    const TViewing open = *ReadViewing(f.db(), v.GUID);

    // A second session with its own connection, through which the diary's move is made and
    // committed.
    TDBWithSession other;
    std::optional<diary::TDiaryEntry> entry;
    {
        const QString id = sql::scalar(other.db(), "SELECT \"GUID\" FROM Diary WHERE ParentGUID = ?", {v.GUID}).toString();
        entry = diary::LoadEntry(other.db(), id);
        QVERIFY(entry);
        db::Unit unit(other.db());
        // Moves the entry from 10:00 to 15:00 with an end at 16:00 and keeps its users. The
        // viewing's own time moves with it, as the check on the stored row shows.
        diary::MoveEntry(unit, *entry, -1,
                         {QDateTime(Today.addDays(1), QTime(15, 0)), QDateTime(Today.addDays(1), QTime(16, 0)),
                          entry->Resources},
                         QDateTime(Today, QTime(12, 0)));
        unit.commit();
    }
    TViewing edit = open;
    edit.AppointMade = true;
    // The copy passed as old still says 10:00 while the row says 15:00, so the save is refused.
    // The tick was the one change made in the window, yet it is not merged in.
    QVERIFY_THROWS_EXCEPTION(ERecordChanged, save(edit, open));
    const TViewing stored = *ReadViewing(f.db(), v.GUID);
    QCOMPARE(stored.Time, QTime(15, 0));
    QVERIFY(!stored.AppointMade);

    // Read again, the tick saves.
    edit = stored;
    edit.AppointMade = true;
    // The same edit, now made on the row as it stands, goes through and keeps the diary's 15:00.
    save(edit, stored);
    QVERIFY(ReadViewing(f.db(), v.GUID)->AppointMade);
    QCOMPARE(ReadViewing(f.db(), v.GUID)->Time, QTime(15, 0));

    // Deleted meanwhile: told apart.
    sql::exec(other.db(), "DELETE FROM Viewings WHERE \"GUID\" = ?", {v.GUID});
    // A missing row raises a different exception from a changed one, so a caller can tell the two
    // cases apart.
    QVERIFY_THROWS_EXCEPTION(ERecordDeleted, save(edit, stored));
}

// The row's write fails: the note, the events and the deleted event are all
// as they were.
void TstViewingRules::faultBeforeRowLeavesNothing()
{
    TViewing v = save(viewing(Today.addDays(1), QTime(10, 0)), std::nullopt);
    const TViewing old = *ReadViewing(f.db(), v.GUID);
    v = old;
    // Changing the day and ticking the informed flag gives the save an event to move and a note to
    // write besides the row itself.
    v.Date = Today.addDays(2);
    v.VendorInformed = true;
    // Takes dates as well as counts: an event deleted and written anew for 17 June would leave the
    // count as it was and show up just in its date.
    const auto snapshot = [&] {
        return QStringList{f.value("SELECT COUNT(*) FROM CSVNotes").toString(),
                           f.value("SELECT COUNT(*) FROM Events").toString(),
                           f.value("SELECT \"Date\" FROM Events WHERE EventType = 1").toString(),
                           f.value("SELECT \"Date\" FROM Viewings").toString()};
    };
    const QStringList before = snapshot();
    // The fault hits the UPDATE of Viewings during the save. The comparison below then shows that
    // the note and events did not stay without the row.
    QVERIFY(f.failsUnderFault(QStringLiteral("UPDATE"), QStringLiteral("Viewings"), [&] { save(v, old); }));
    QCOMPARE(snapshot(), before);
}

void TstViewingRules::diaryFollowsTheViewing()
{
    TViewing v = viewing(Today.addDays(1), QTime(10, 0));
    v.Accompanied = true;
    v.WhereToMeet = QStringLiteral("At Office");
    v.ResourceID = f.dm().Session.LoginGUID;
    v = save(v, std::nullopt);
    syncDiary(v);
    std::optional<TDiaryAppointment> a = DiaryRows::Find(f.db(), v.GUID, QStringLiteral("V"));
    QVERIFY(a);
    QCOMPARE(a->Start, QDateTime(Today.addDays(1), QTime(10, 0)));
    // The setting is in minutes and secsTo() gives seconds, hence the 60. The LL keeps the product
    // in 64 bits to match that result.
    QCOMPARE(a->Start.secsTo(a->End), 60LL * f.dm().AdminSettings.DefViewingTime);
    // Built from the meeting place, the applicant's name and the address. "At Office" appears in
    // lower case and the street in capitals.
    QCOMPARE(a->Notes, QStringLiteral("Meet at office, then\r\nMrs Jane Able\r\n4 VIEW STREET"));

    // Moved, with another user: the entry keeps its length and both users.
    const QString other = test::AddUser(f.db(), QStringLiteral("BOB"), QStringLiteral("HOL"), {});
    // Shortens the entry to 30 minutes behind the rules' back. The end at 14:30 expected below
    // then comes from the entry's own length.
    sql::exec(f.db(), "UPDATE Diary SET EndTime = ? WHERE ParentGUID = ?",
              {QDateTime(Today.addDays(1), QTime(10, 30)), v.GUID});
    TViewing old = *ReadViewing(f.db(), v.GUID);
    v = old;
    v.Time = QTime(14, 0);
    v.ResourceID = other;
    v = save(v, old);
    syncDiary(v);
    // The second sync changes the entry already there and does not add another.
    QCOMPARE(f.count("SELECT COUNT(*) FROM Diary WHERE ParentGUID = ?", {v.GUID}), 1);
    a = DiaryRows::Find(f.db(), v.GUID, QStringLiteral("V"));
    QCOMPARE(a->Start, QDateTime(Today.addDays(1), QTime(14, 0)));
    QCOMPARE(a->End, QDateTime(Today.addDays(1), QTime(14, 30)));
    // The logged-in user from the first sync and BOB from the second.
    QCOMPARE(a->Resources.size(), 2);

    old = *ReadViewing(f.db(), v.GUID);
    v = old;
    v.Cancelled = true;
    // Cancelling takes the entry away at the sync that follows the save.
    syncDiary(save(v, old));
    QCOMPARE(f.count("SELECT COUNT(*) FROM Diary WHERE ParentGUID = ?", {v.GUID}), 0);
}

void TstViewingRules::deleteTakesEverything()
{
    TViewing v = viewing(Today.addDays(1), QTime(10, 0));
    v.Accompanied = true;
    v.ResourceID = f.dm().Session.LoginGUID;
    v = save(v, std::nullopt);
    syncDiary(v);
    sql::exec(f.db(), "INSERT INTO AutomatedViewings (\"GUID\", ViewingGUID) VALUES (?, ?)",
              {QStringLiteral("{11111111-1111-1111-1111-111111111111}"), v.GUID});
    // Same house and applicant, but on 12 June: a delete that went by the pair and not by the
    // viewing would take this one or its event too.
    const TViewing keep = save(viewing(Today.addDays(-3), QTime(9, 0)), std::nullopt);
    {
        db::Unit unit;
        // Given the viewing as saved, it also removes the AutomatedViewings row, the diary entry
        // and the event, all within the one Unit committed below.
        DeleteViewing(unit, f.dm(), v);
        unit.commit();
    }
    QCOMPARE(f.count("SELECT COUNT(*) FROM Viewings"), 1);
    QCOMPARE(f.count("SELECT COUNT(*) FROM AutomatedViewings"), 0);
    QCOMPARE(f.count("SELECT COUNT(*) FROM Diary"), 0);
    // The event left belongs to the viewing that was kept.
    QCOMPARE(events(etViewing), 1);
    QVERIFY(ReadViewing(f.db(), keep.GUID));
}

QTEST_MAIN(TstViewingRules)
#include "tst_viewingrules.moc"
