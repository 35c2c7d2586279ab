// Applicants archived, restored and deleted for good: the delete over every
// table of the catalogue that names an applicant, whole or not at all; the
// archive commands of the window with their questions, rights and events.
#include "ApplicantFixture.h"

#include "applicants/record/ProspectArchive.h"
#include "applicants/record/ProspectDet.h"
#include "contacts/api/ClientWindow.h"
#include "platform/db/CaptureFlag.h"
#include "platform/db/DbError.h"
#include "platform/db/FilterCriteria.h"
#include "platform/db/MemTable.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "property/api/PropertyWindows.h"
#include "schema/Catalogue.h"
#include "schema/Triggers.h"
#include "schema/UpdateProgress.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/DataModule.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QProgressBar>
#include <QSqlQuery>
#include <QtTest>

using namespace hlm;
using namespace hlm::test;

namespace {

// The database as one of several branch databases, every exchanged table
// captured, while the scope lasts; then one database for all branches again, as
// the fixture made it.
struct BranchCapture {
    explicit BranchCapture(QSqlDatabase& db) : db(db)
    {
        // Rebuilding the triggers does not switch capturing on; the test sets the flag itself once
        // this object exists.
        NullUpdateProgress progress;
        CreateRoutinesAndTriggers(db, false, 2, true, progress);
    }
    ~BranchCapture()
    {
        // Done in the destructor so that a failed check, which returns early from the test, or an
        // exception cannot leave capturing on for the tests that follow.
        SetCaptureFlag(db, false);
        NullUpdateProgress progress;
        CreateRoutinesAndTriggers(db, true, 1, false, progress);
    }
    QSqlDatabase& db;
};

// "Table:GUID" of every row of an exchanged table whose GUID is one of those given.
QStringList exchangedRows(QSqlDatabase& db, const QStringList& guids)
{
    QStringList rows;
    for (const QString& table : ExchangeTables()) {
        const TableDef* def = Catalogue::builtIn().find(table);
        // An exchanged table that the catalogue does not know, or that has no GUID column, cannot
        // hold one of the given rows under its GUID and is passed over.
        if (!def || !def->column(QStringLiteral("GUID")))
            continue;
        // The whole column is read and compared here without regard to case, which avoids building
        // an IN list of any length. Names and GUIDs are then put in upper case, as the caller
        // compares the result with strings built the same way.
        for (const QString& g : sql::firstColumn(db, QStringLiteral("SELECT \"GUID\" FROM %1").arg(def->sqlName())))
            if (guids.contains(g, Qt::CaseInsensitive))
                rows << (def->name + QLatin1Char(':') + g).toUpper();
    }
    rows.sort();
    return rows;
}

} // namespace

class TestProspectArchive : public QObject {
    Q_OBJECT
private slots:
    // When this check fails, QtTest runs none of the test functions.
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init();
    void cleanup()
    {
        // Handlers registered by the tests hold references to local variables of those tests. They
        // must be gone before the next test can trigger one.
        ModuleRegistry::instance().clear();
        f.end();
    }

    void permanentDeleteLeavesNothing();
    void permanentDeleteFailingHalfWayKeepsEverything();
    void archiveRestoreArchiveAgainThroughTheWindows();
    void restoreQueuesAnApplicantDueARefresh_data();
    void restoreQueuesAnApplicantDueARefresh();
    void archiveAllTakesTheFilteredRows();
    void permanentDeleteThroughTheWindow_data();
    void permanentDeleteThroughTheWindow();
    void deleteRights_data();
    void deleteRights();
    void registerAsVendor();

private:
    std::unique_ptr<TProspPurchaserForm> open(const QString& guid = {}, bool archive = false);
    // Rows in every table that names an applicant, for the applicant given:
    // one of its own and, where the table names a property too, one of the property's.
    void fillDependants(const QString& prosp, const QString& house);
    // Taken before and after an operation, this list shows whether anything naming the given GUIDs
    // has changed.
    QStringList references(const QStringList& guids) { return GuidReferences(f.db(), guids); }
    QStringList referringRows(const QString& guid) { return RowsReferringTo(f.db(), guid); }
    QString addArchived(const QString& surname, const QString& ref);
    int events(const QString& prosp, int type)
    {
        return f.count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE ProspGUID = ? AND EventType = ?"), {prosp, type});
    }
    bool archived(const QString& prosp)
    {
        return sql::scalar(f.db(), QStringLiteral("SELECT Archived FROM Prospects WHERE \"GUID\" = ?"), {prosp}).toBool();
    }
    WindowFixture f;
};

void TestProspectArchive::init()
{
    // These are named by hand because several of them are tied to an applicant by other columns,
    // such as CustGUID or ParentGUID, and the search for ProspGUID below would not find them.
    QStringList all{QStringLiteral("Prospects"), QStringLiteral("Clients"), QStringLiteral("Telephones"),
                    QStringLiteral("ClientsIDs"), QStringLiteral("Houses"), QStringLiteral("Vendors"),
                    QStringLiteral("CustomerLetters"), QStringLiteral("CustomerLettersAtt"), QStringLiteral("EmailQueue"),
                    QStringLiteral("AMLRisk"), QStringLiteral("Diary"), QStringLiteral("AutomatedViewings"),
                    QStringLiteral("SyncLocal"), QStringLiteral("MaxRefs")};
    // Found by column, so a table that gains a ProspGUID in the catalogue joins the tests without
    // a change here. A table already named above may be listed twice.
    for (const TableDef& t : Catalogue::builtIn().tables())
        if (t.column(QStringLiteral("ProspGUID")))
            all << t.name;
    QVERIFY(f.begin(all));
    AddApplicantClasses(f.db(), f.dm());
}

// The caller owns the window, and leaving the scope closes it. Without a guid no particular
// applicant is asked for; archive selects the archive view.
std::unique_ptr<TProspPurchaserForm> TestProspectArchive::open(const QString& guid, bool archive)
{
    return OpenApplicantWindow(f.mainWindow(), guid, archive);
}

QString TestProspectArchive::addArchived(const QString& surname, const QString& ref)
{
    // Each archived applicant gets a client of its own, so no other applicant made here keeps that
    // client in use.
    return AddApplicant(f.db(), AddApplicantClient(f.db(), surname), {{"Archived", true}, {"ProspRef", ref}});
}

void TestProspectArchive::fillDependants(const QString& prosp, const QString& house)
{
    for (const TableDef& t : Catalogue::builtIn().tables()) {
        // Houses is left out because its row is the property itself; the last statement of this
        // method links it to the applicant.
        if (t.name == QLatin1String("Houses") || !t.column(QStringLiteral("ProspGUID")))
            continue;
        QVariantMap row{{"ProspGUID", prosp}};
        // Where a table also has the original applicant's column, it gets the same GUID, so the
        // delete has to deal with both columns.
        if (t.column(QStringLiteral("OrigProspGUID")))
            row.insert(QStringLiteral("OrigProspGUID"), prosp);
        // Without a HouseGUID the row belongs to the applicant alone and is expected to go with
        // it.
        InsertRow(f.db(), t.name, row);
        if (t.column(QStringLiteral("HouseGUID"))) {
            // The second row is the property's as well. In most of these tables it is expected to
            // stay and lose only its applicant.
            row.insert(QStringLiteral("HouseGUID"), house);
            InsertRow(f.db(), t.name, row);
        }
    }
    // From here on come rows that reach the applicant by other columns, or only through another
    // row: the letter names it, while the attachment and the queued e-mail name the letter.
    const QString letter = InsertRow(f.db(), QStringLiteral("CustomerLetters"), {{"CustGUID", prosp}});
    InsertRow(f.db(), QStringLiteral("CustomerLettersAtt"), {{"LetterGUID", letter}});
    // An attachment can also carry the applicant's own GUID where a letter's would stand, so
    // deleting by letter alone would leave it behind.
    InsertRow(f.db(), QStringLiteral("CustomerLettersAtt"), {{"LetterGUID", prosp}, {"Filename", "id.pdf"}});
    InsertRow(f.db(), QStringLiteral("EmailQueue"), {{"DocGUID", letter}});
    InsertRow(f.db(), QStringLiteral("AMLRisk"), {{"ParentGUID", prosp}});
    // A two-step chain: the first entry names the applicant, the second only the first entry.
    const QString diarised = InsertRow(f.db(), QStringLiteral("Diary"), {{"ParentGUID", prosp}});
    InsertRow(f.db(), QStringLiteral("Diary"), {{"ParentID", diarised}});
    // The loop above made two viewings; the one without a house is the applicant's own and will be
    // deleted, so the automated viewing hanging off it has to go too.
    const QString viewing = sql::scalar(f.db(), QStringLiteral("SELECT \"GUID\" FROM Viewings WHERE ProspGUID = ? AND "
                                                                "HouseGUID IS NULL"), {prosp}).toString();
    InsertRow(f.db(), QStringLiteral("AutomatedViewings"), {{"ViewingGUID", viewing}});
    sql::exec(f.db(), QStringLiteral("UPDATE Houses SET ProspGUID = ? WHERE \"GUID\" = ?"), {prosp, house});
}

void TestProspectArchive::permanentDeleteLeavesNothing()
{
    const QString gone = addArchived(QStringLiteral("Gone"), QStringLiteral("HOL0000001"));
    const QString other = addArchived(QStringLiteral("Stays"), QStringLiteral("HOL0000002"));
    const QString house = InsertRow(f.db(), QStringLiteral("Houses"), {{"Address_Street", "Shared Street"}});
    const QString otherHouse = InsertRow(f.db(), QStringLiteral("Houses"), {{"Address_Street", "Other Street"}});
    fillDependants(gone, house);
    // The second applicant gets the same set of rows on another property, so a delete that reaches
    // too far shows up as a change there.
    fillDependants(other, otherHouse);
    // A client who is also another applicant's additional applicant stays.
    const QString client = sql::scalar(f.db(), QStringLiteral("SELECT ClientGUID FROM Prospects WHERE \"GUID\" = ?"), {gone}).toString();

    // The applicant's rows and the rows hanging off them; the rows that are also
    // the property's keep their row and lose the applicant.
    const QStringList first = referringRows(gone);
    // One level further down: rows that name the applicant's rows, such as attachments of its
    // letters.
    QStringList second;
    for (const QString& g : first)
        second << referringRows(g);
    // Guards the test itself: if the search for references found little or nothing, the later
    // comparisons would hold without proving anything.
    QVERIFY2(first.size() > 20, qPrintable(QString::number(first.size())));
    QVERIFY(!second.isEmpty());
    QStringList kept{house};
    for (const TableDef& t : Catalogue::builtIn().tables()) {
        // The four tables listed lose their rows even where a property is named, so those rows
        // must count as deleted and not as kept.
        if (!t.column(QStringLiteral("HouseGUID")) || !t.column(QStringLiteral("ProspGUID")) ||
            QStringList{"CSPNotes", "Tenants", "TenantsExpenditure", "TenantsMeters"}.contains(t.name))
            continue;
        kept << sql::firstColumn(f.db(), QStringLiteral("SELECT \"GUID\" FROM %1 WHERE HouseGUID = ?").arg(t.sqlName()),
                                 {house});
    }
    // A queued e-mail keeps its row, without the letter that goes.
    kept << sql::firstColumn(f.db(), QStringLiteral("SELECT \"GUID\" FROM \"EmailQueue\" WHERE DocGUID IN (SELECT \"GUID\" "
                                                    "FROM CustomerLetters WHERE CustGUID = ?)"), {gone});
    // Recorded before the delete and compared again at the very end.
    const QStringList otherBefore = references(QStringList{other, otherHouse} + referringRows(other));
    QStringList deleted{gone, client};
    for (const QString& g : first + second)
        if (!kept.contains(g, Qt::CaseInsensitive))
            deleted << g;
    // Has to be read now: after the delete these rows are no longer in their tables to be listed.
    const QStringList captured = exchangedRows(f.db(), deleted);
    QVERIFY(captured.contains((QStringLiteral("Prospects:") + gone).toUpper()));
    QVERIFY(captured.contains((QStringLiteral("Clients:") + client).toUpper()));
    QVERIFY2(captured.size() > 10, qPrintable(captured.join(QStringLiteral(", "))));

    int steps = 0;
    {
        BranchCapture branch(f.db());
        // Switched on only after all the rows have been inserted, so that SyncLocal records the
        // delete and not the preparation.
        SetCaptureFlag(f.db(), true);
        // Declared after branch and so destroyed before it: the transaction is over by the time
        // the triggers are rebuilt.
        db::Unit unit(f.db());
        PermanentlyDeleteApplicants(unit, {gone}, [&](int step) { steps = step; });
        unit.commit();
    }
    // steps keeps the last number reported, so this shows that the progress ran through to the
    // final step.
    QCOMPARE(steps, int(ApplicantDeleteSteps().size()));
    // Every deleted row of an exchanged table waits for the other branches as a
    // deletion; rows that stay are no deletion, and the other applicant's are untouched.
    QStringList deletions;
    QSqlQuery q = sql::exec(f.db(), QStringLiteral("SELECT TableName, \"GUID\" FROM SyncLocal WHERE ActionType = 'D'"));
    while (q.next())
        deletions << (q.value(0).toString() + QLatin1Char(':') + q.value(1).toString()).toUpper();
    // All missing rows are gathered before comparing, so one failure names every one of them.
    QStringList missing;
    for (const QString& row : captured)
        if (!deletions.contains(row))
            missing << row;
    QCOMPARE(missing.join(QStringLiteral(", ")), QString());
    // Only the GUID at the end is compared, so a deletion recorded for a kept row is caught under
    // whatever table name it appears.
    for (const QString& g : kept + QStringList{other, otherHouse} + referringRows(other))
        for (const QString& row : std::as_const(deletions))
            QVERIFY2(!row.endsWith(QLatin1Char(':') + g.toUpper()), qPrintable(row));
    // A property's viewing that stays loses the applicant as a change.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM SyncLocal WHERE ActionType = 'U' AND TableName = 'Viewings' "
                                    "AND FieldName = 'ProspGUID' AND \"GUID\" IN (SELECT \"GUID\" FROM Viewings WHERE "
                                    "HouseGUID = ?)"),
                     {house}),
             1);

    // Nothing names the applicant, nor any row that went with it.
    QCOMPARE(references({gone}).join(QStringLiteral(", ")), QString());
    // Goes beyond the applicant: a row still pointing at a deleted letter, diary entry or client
    // would show here.
    QCOMPARE(references(deleted).join(QStringLiteral(", ")), QString());
    // The property's viewing, offer, match and event stay, without the applicant.
    for (const char* t : {"Viewings", "Offers", "OffersDet", "Matches", "Events", "Chain"})
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE HouseGUID = ? AND ProspGUID IS NULL")
                             .arg(QString::fromLatin1(t)), {house}), 1);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Houses WHERE \"GUID\" = ? AND ProspGUID IS NULL"), {house}), 1);
    // Its client went with it, as nothing else needs it; the other applicant is untouched.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Clients WHERE \"GUID\" = ?"), {client}), 0);
    // The rows of the other applicant are looked up afresh, so one that had vanished or changed
    // its links would make the lists differ.
    QCOMPARE(references(QStringList{other, otherHouse} + referringRows(other)), otherBefore);
}

void TestProspectArchive::permanentDeleteFailingHalfWayKeepsEverything()
{
    const QString prosp = addArchived(QStringLiteral("Kept"), QStringLiteral("HOL0000003"));
    const QString house = InsertRow(f.db(), QStringLiteral("Houses"), {{"Address_Street", "Kept Street"}});
    fillDependants(prosp, house);
    const QStringList before = references(QStringList{prosp} + referringRows(prosp));
    const int clients = f.count(QStringLiteral("SELECT COUNT(*) FROM Clients"));
    // Stopping in the middle means that some steps have already changed the database while others
    // have not run.
    const int half = int(ApplicantDeleteSteps().size()) / 2;
    bool failed = false;
    try {
        // The unit lives inside the try block, so the exception destroys it uncommitted before the
        // handler runs. That is what has to undo the steps already done.
        db::Unit unit(f.db());
        PermanentlyDeleteApplicants(unit, {prosp}, [half](int step) {
            if (step == half)
                throw DbError(QStringLiteral("connection lost"));
        });
        unit.commit();
    } catch (const DbError&) {
        failed = true;
    }
    // Without this the test could pass untested: had no step reported the number half, the delete
    // would have been committed with no exception.
    QVERIFY(failed);
    QCOMPARE(references(QStringList{prosp} + referringRows(prosp)), before);
    // Counted separately because the applicant's client is removed by the same delete, and must be
    // back as well.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Clients")), clients);
}

void TestProspectArchive::archiveRestoreArchiveAgainThroughTheWindows()
{
    const QString client = AddApplicantClient(f.db(), QStringLiteral("Roundtrip"));
    const QString prosp = AddApplicant(f.db(), client);
    QList<TClientRequest> clientWindows;
    ModuleRegistry::instance().add<TClientRequest>([&](const TClientRequest& r) {
        // Stands in for the client window: it notes the request and returns a default outcome, so
        // the test can count how often editing was asked for.
        clientWindows << r;
        return TClientOutcome{};
    });
    // Round 1 archives and restores; round 2 archives the same applicant again and ends there.
    // Anything the restore left behind would disturb the second archiving.
    for (int round = 1; round <= 2; ++round) {
        {
            auto w = open(prosp);
            QCOMPARE(w->currentGUID(), prosp);
            // Must exist before the command runs, as the command waits for its dialog to be
            // answered.
            ScriptedDialogRunner runner;
            // The second time the client is edited after archiving.
            runner.expect([round](QDialog& d) {
                // If the box were not found the click would be left out silently; the count of
                // client windows below would then fail in round 2.
                if (round == 2)
                    if (auto* box = d.findChild<QAbstractButton*>(QStringLiteral("cbEditClient")))
                        box->click();
                d.done(mrYes);
            });
            w->aTBDeleteExecute();
            QCOMPARE(runner.faults(), 0);
            QCOMPARE(w->memTblProspects().RecordCount(), 0);
        }
        QVERIFY(archived(prosp));
        // One event for each archiving: 1 after the first round, 2 after the second.
        QCOMPARE(events(prosp, etArchived), round);
        // No client window in round 1, exactly one in round 2, when the box was ticked.
        QCOMPARE(clientWindows.size(), round - 1);
        if (round == 2)
            QCOMPARE(clientWindows.last().clientGUID, client);
        if (round == 2)
            break;
        auto a = open(prosp, true);
        QCOMPARE(a->currentGUID(), prosp);
        // The archive view offers Restore and hides the command that archives all.
        QVERIFY(a->aRestore->isVisible() && a->aRestore->isEnabled());
        QVERIFY(!a->aArchiveAll->isVisible());
        ScriptedDialogRunner runner;
        runner.answer(mrOk);
        a->aRestore->trigger();
        QCOMPARE(runner.seen().size(), 1);
        QVERIFY(runner.seen()[0].text.contains(
            QStringLiteral("Applicant (Roundtrip, 1 High Street, Hollowmere, HM1 1AA) Restored")));
        QVERIFY(!archived(prosp));
        QCOMPARE(events(prosp, etUnArchived), 1);
        // The restored applicant leaves the list of the archive window that is still open, without
        // reopening it.
        QVERIFY(!a->memTblProspects().Locate(QStringLiteral("GUID"), prosp));
        // The client stays the applicant's throughout.
        QCOMPARE(sql::scalar(f.db(), QStringLiteral("SELECT ClientGUID FROM Prospects WHERE \"GUID\" = ?"), {prosp}).toString(),
                 client);
        auto n = open(prosp);
        QCOMPARE(n->currentGUID(), prosp);
    }
    QCOMPARE(events(prosp, etUnArchived), 1);
    // Neither archiving nor editing may remove the client or add a second one under its GUID.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Clients WHERE \"GUID\" = ?"), {client}), 1);
}

void TestProspectArchive::restoreQueuesAnApplicantDueARefresh_data()
{
    QTest::addColumn<bool>("due");
    QTest::newRow("due a refresh") << true;
    QTest::newRow("not due") << false;
}

void TestProspectArchive::restoreQueuesAnApplicantDueARefresh()
{
    QFETCH(bool, due);
    const QString prosp = addArchived(QStringLiteral("Queued"), QStringLiteral("HOL0000004"));
    // Set directly in the table, so the restore finds the flag as it would on an applicant that
    // became due while archived.
    sql::exec(f.db(), QStringLiteral("UPDATE Prospects SET NeedsRefreshing = ? WHERE \"GUID\" = ?"), {due, prosp});
    bool queued = false;
    {
        db::Unit unit(f.db());
        queued = RestoreApplicant(unit, f.dm(), prosp);
        unit.commit();
    }
    QCOMPARE(queued, due);
    // No BranchCapture is in force here, so an entry for the applicant in SyncLocal comes from the
    // restore queueing it, and there must be none when it was not due.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM SyncLocal WHERE \"GUID\" = ?"), {prosp}) > 0, due);
    // The flag is down in both cases: once queued, the applicant must not count as due again.
    QVERIFY(!sql::scalar(f.db(), QStringLiteral("SELECT NeedsRefreshing FROM Prospects WHERE \"GUID\" = ?"), {prosp}).toBool());
}

void TestProspectArchive::archiveAllTakesTheFilteredRows()
{
    const QString north1 = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Ash"), QStringLiteral("Northby")));
    const QString north2 = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Birch"), QStringLiteral("Northby")));
    const QString south = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Cedar"), QStringLiteral("Southby")));
    f.dm().Session.CanDelAllApps = false;
    auto w = open();
    QVERIFY(w->aArchiveAll->isVisible());
    QVERIFY(!w->aArchiveAll->isEnabled()); // without the right
    f.dm().Session.CanDelAllApps = true;
    // Two of the three applicants have Northby in their address. The third shows that the command
    // keeps to the filter and does not take the whole table.
    w->ListGrid()->SetFilter(FilterCriteria(FilterNode::group(
        FilterNode::And, {FilterNode::condition(QStringLiteral("NameAndAddressString"), FilterOp::Contains, {"Northby"})})));
    // The right and the filter have changed since the window opened, so the state of the actions
    // is worked out again before it is checked.
    w->updateActions();
    QCOMPARE(w->memTblProspects().RecordCount(), 2);
    QVERIFY(w->aArchiveAll->isEnabled());
    {
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("No"));
        w->aArchiveAll->trigger();
        QVERIFY(runner.seen()[0].text.contains(
            QStringLiteral("All filtered applicants will archived. Do you wish to continue?")));
    }
    // Answering No must leave the applicants as they were, so the same window can be used again
    // for the Yes case.
    QVERIFY(!archived(north1));
    {
        ScriptedDialogRunner runner;
        runner.answer(mrYes);
        w->aArchiveAll->trigger();
    }
    QVERIFY(archived(north1) && archived(north2) && !archived(south));
    // Archiving all writes no events, unlike archiving a single applicant through its own command.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Events")), 0);
    QCOMPARE(w->memTblProspects().RecordCount(), 0);
    QVERIFY(!w->aArchiveAll->isEnabled()); // nothing left that passes the filter
}

void TestProspectArchive::permanentDeleteThroughTheWindow_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("left");
    // Three applicants exist, two archived and one current: declining leaves 3, deleting one
    // leaves 2, and deleting all archived ones leaves the current one.
    QTest::newRow("one, declined") << false << "Don't Delete" << 3;
    QTest::newRow("one") << false << "Delete" << 2;
    QTest::newRow("all archived ones") << true << "Delete" << 1;
}

void TestProspectArchive::permanentDeleteThroughTheWindow()
{
    QFETCH(bool, all);
    QFETCH(QString, answer);
    QFETCH(int, left);
    const QString first = addArchived(QStringLiteral("Aaron"), QStringLiteral("HOL0000005"));
    addArchived(QStringLiteral("Baker"), QStringLiteral("HOL0000006"));
    const QString current = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Current")));
    // Both rights are granted, so whatever the commands refuse further down is due to the
    // applicant and not to the user.
    f.dm().Session.AdminAccessRights = 2;
    f.dm().Session.CanDelAllApps = true;
    auto w = open(first, true);
    QCOMPARE(w->memTblProspects().RecordCount(), 3); // the archive view lists every applicant
    int barMax = 0;
    // The highest value is kept because the bar is hidden again by the time it can be checked.
    connect(w->ArchivePB, &QProgressBar::valueChanged, this, [&](int v) { barMax = std::max(barMax, v); });
    ScriptedDialogRunner runner;
    runner.click(answer);
    (all ? w->aPermDeleteAll : w->aPermanentlyDelete)->trigger();
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen()[0].text.contains(all ? QStringLiteral("All filtered applicants will be permanently deleted")
                                               : QStringLiteral("Applicant (Aaron, 1 High Street, Hollowmere, HM1 1AA) will "
                                                                "be permanently deleted from the archive.")));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Prospects")), left);
    QCOMPARE(w->memTblProspects().RecordCount(), left);
    // Declining never moves the bar. Otherwise it reaches the number of delete steps, and that
    // number is the same for one applicant as for two, so progress counts steps and not
    // applicants.
    QCOMPARE(barMax, left == 3 ? 0 : int(ApplicantDeleteSteps().size()));
    QVERIFY(w->ArchivePB->isHidden());
    // A current applicant listed in the archive view is neither restored nor deleted.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Prospects WHERE \"GUID\" = ?"), {current}), 1);
    QVERIFY(w->memTblProspects().Locate(QStringLiteral("GUID"), current));
    // Called directly so that the actions are set for the applicant just located.
    w->tblProspectsAfterScroll();
    QVERIFY(!w->aPermanentlyDelete->isEnabled());
    QVERIFY(!w->aRestore->isEnabled());
}

void TestProspectArchive::deleteRights_data()
{
    QTest::addColumn<bool>("restricted");
    QTest::addColumn<int>("rights");
    QTest::addColumn<bool>("canDelAll");
    QTest::addColumn<bool>("deleteOne");
    QTest::addColumn<bool>("deleteAll");
    // Columns are restriction, rights, the right to delete all, then the two expected states.
    // Without the restriction a single delete needs no rights, while deleting all follows
    // canDelAll in every row.
    QTest::newRow("unrestricted, no rights") << false << 0 << false << true << false;
    // Under the restriction rights 1 is too low for a single delete, though deleting all is still
    // offered; the next row shows that rights 2 is enough.
    QTest::newRow("restricted, rights 1") << true << 1 << true << false << true;
    QTest::newRow("restricted, rights 2") << true << 2 << true << true << true;
    QTest::newRow("rights 1 without the right") << false << 1 << false << true << false;
}

void TestProspectArchive::deleteRights()
{
    QFETCH(bool, restricted);
    QFETCH(int, rights);
    QFETCH(bool, canDelAll);
    QFETCH(bool, deleteOne);
    QFETCH(bool, deleteAll);
    const QString prosp = addArchived(QStringLiteral("Rights"), QStringLiteral("HOL0000007"));
    // These settings are in place before the window opens, so its actions start out with them.
    f.dm().AdminSettings.RestrictPropAppDeletion = restricted;
    f.dm().Session.AdminAccessRights = rights;
    f.dm().Session.CanDelAllApps = canDelAll;
    auto w = open(prosp, true);
    QCOMPARE(w->aPermanentlyDelete->isEnabled(), deleteOne);
    QCOMPARE(w->aPermDeleteAll->isEnabled(), deleteAll);
    // The normal view offers none of them.
    auto n = open();
    // Checked with whatever rights the row gives, so even a user who may delete everything sees
    // none of these commands outside the archive.
    QVERIFY(!n->aPermanentlyDelete->isVisible() && !n->aPermDeleteAll->isVisible() && !n->aRestore->isVisible());
    QVERIFY(n->ArchivePB->parentWidget()->isHidden()); // the "Archive" group
}

void TestProspectArchive::registerAsVendor()
{
    const QString client = AddApplicantClient(f.db(), QStringLiteral("Seller"));
    const QString prosp = AddApplicant(f.db(), client);
    auto w = open(prosp);
    // cleanup() empties the registry after each test, so no property window is registered at this
    // point.
    QVERIFY(!w->aRegisterAsVendor->isEnabled()); // waits for the property window
    QList<TPropertyWindowRequest> asked;
    ModuleRegistry::instance().add<TPropertyWindowRequest>([&](const TPropertyWindowRequest& r) -> QWidget* {
        asked << r;
        // No window is handed back; the command has to cope with that, and the request itself is
        // all the test needs.
        return nullptr;
    });
    // Registering the handler is enough: the action is enabled without reopening the window.
    QVERIFY(w->aRegisterAsVendor->isEnabled());
    w->aRegisterAsVendor->trigger();
    QCOMPARE(asked.size(), 1);
    // The request carries the applicant's client, so the new property starts with that client and
    // not with a copy.
    QCOMPARE(asked[0].clientGUIDToInsert, client);
    QVERIFY(!w->aRegisterAsVendor->isEnabled()); // used once
    // A client selling through the agency is no new vendor.
    const QString house = InsertRow(f.db(), QStringLiteral("Houses"), {{"Archived", false}});
    InsertRow(f.db(), QStringLiteral("Vendors"), {{"HouseGUID", house}, {"ClientGUID", client}});
    // A fresh window is needed: the first has its command disabled after use, so only a new one
    // shows that the vendor entry is the reason.
    auto again = open(prosp);
    QVERIFY(!again->aRegisterAsVendor->isEnabled());
}

QTEST_MAIN(TestProspectArchive)
#include "tst_prospectarchive.moc"
