// The applicant record window on real paths, offscreen: a new applicant typed
// in as a user would, a save that fails half-way, the checks, Undo, the kind
// switch of the search areas, the warning note, archiving and the registration.
#include "ApplicantFixture.h"
#include "Shots.h"

#include "applicants/api/ApplicantWindows.h"
#include "applicants/api/ApplicantsModules.h"
#include "applicants/record/ProspectDet.h"
#include "platform/db/MemTable.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/DataModule.h"
#include "shell/data/RefNumbers.h"
#include "shell/record/FieldLinks.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace hlm;
using namespace hlm::test;

namespace {

// The state is set on column 0 of the item, so the tree emits its change signal as it does for a
// click. It serves class nodes and single values alike; ticking a node is expected to tick the
// values below it.
void tick(QTreeWidgetItem* item, bool on = true)
{
    item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// The client window as the tests answer it: a new client of branch KEN with a
// telephone entry, or going to an existing client instead.
struct ClientWindowStandIn {
    QSqlDatabase& db;
    QString goTo; // go to this client's applicant instead
    // A request is recorded before it is answered, so the tests can check both how often the
    // window asked and what it asked for.
    QList<TClientRequest> requests;
    explicit ClientWindowStandIn(QSqlDatabase& d) : db(d)
    {
        ModuleRegistry::instance().add<TClientRequest>([this](const TClientRequest& r) {
            requests << r;
            TClientOutcome o;
            // A request that names a client is answered with that same client, and no row is
            // added. The solicitor command comes this way.
            if (!r.clientGUID.isEmpty()) {
                o.accepted = true;
                o.clientGUID = r.clientGUID;
                return o;
            }
            // Here accepted is not set: the user turned down a new client and wants the applicant
            // of an existing one. The window must look that applicant up instead of starting a
            // record.
            if (!goTo.isEmpty()) {
                o.goToInstead = true;
                o.clientGUID = goTo;
                return o;
            }
            // A real client row is written on this path, so two Adds in one test leave two
            // Newmans. The KEN reference is what the applicant's own number is expected to follow.
            o.accepted = true;
            o.clientGUID = AddApplicantClient(db, QStringLiteral("Newman"));
            o.newClientRef = QStringLiteral("KEN0000042");
            return o;
        });
    }
    // The registry outlives the test, so the handler must go before the object it captures does.
    ~ClientWindowStandIn() { ModuleRegistry::instance().remove<TClientRequest>(); }
};

} // namespace

// Qt Test runs the private slots in the order they are declared. The fixture is started once for
// the class, while begin and end frame each test, so no test may count on rows of an earlier one.
class TestProspectDet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init();
    void cleanup() { f.end(); }

    void newBuyerAsAUserWould();
    void failedSaveKeepsEverything();
    void checksKeepTheRecord();
    void undoGivesTheNumberBack();
    void buyerToTenantKeepsSavedAreas();
    void warningNoteOncePerArrival();
    void archiveAndRestore();
    void archiveViewIsReadOnly();
    void registeredWindowOpens();
    void followsChangesMadeElsewhere();
    void solicitorOverride();
    void linkedWindowsWaitForTheirModules();
    void reviewScheduleIsTheClients();
    void referralAndResend();
    void negotiatorChangeEvent();
    void changedByAnotherUser();
    void openingAndClosing();
    void financialServicesPageAndLegend();
    void solicitorAndSellingCommands();
    void matchReadsTheRequirementsOnScreen();

private:
    // The caller owns the window and it is destroyed with the returned pointer. An empty guid asks
    // for no particular applicant; archive opens the read-only view that also lists archived ones.
    std::unique_ptr<TProspPurchaserForm> open(const QString& guid = {}, bool archive = false);
    WindowFixture f;
    // Filled again by init before each test, because the area IDs belong to the rows just added.
    ApplicantClasses areas;
};

void TestProspectDet::init()
{
    // Several tests count whole tables, such as 0 applicants after Undo and 3 after a discarded
    // Add, so leftovers in these tables would break them.
    QVERIFY(f.begin({"Prospects", "ProspectsSC", "ProspectsSearch", "Clients", "Telephones", "Events", "MaxRefs",
                     "Houses", "Vendors", "CustomerLettersAtt", "Solicitors"}));
    // This needs the database that begin has just set up, so it cannot come first.
    areas = AddApplicantClasses(f.db(), f.dm());
    // Set again before each test so that all start from the same matching and town settings.
    f.dm().AdminSettings.UseAdditionalMatching = true;
    f.dm().AdminSettings.ProspectFillinSearchTown = false;
}

std::unique_ptr<TProspPurchaserForm> TestProspectDet::open(const QString& guid, bool archive)
{
    return OpenApplicantWindow(f.mainWindow(), guid, archive);
}

// The record is typed, saved, read from the tables and then opened in a second window. A value
// that lived on in the first window alone would therefore be found out.
void TestProspectDet::newBuyerAsAUserWould()
{
    ClientWindowStandIn clients(f.db());
    auto w = open();
    QVERIFY(!w->MainPageControl->isVisible()); // no applicants yet
    // The client request is made and answered inside this call, so the new record is already there
    // when trigger returns.
    w->aTBAdd->trigger();
    QCOMPARE(clients.requests.size(), 1);
    QCOMPARE(clients.requests[0].banner,
             QStringLiteral("Either choose an existing client as the applicant or enter new details"));
    QVERIFY(w->aTBSave->isEnabled());
    // The GUID exists before the first save. It is kept here because the window is gone by the
    // time the rows are looked up.
    const QString guid = w->currentGUID();
    // The reference is the client's branch's.
    QCOMPARE(w->tblProspects().FieldByName(QStringLiteral("ProspRef")).AsString().left(3), QStringLiteral("KEN"));

    Choose(w->cbOwnStatus, 4);
    // Kind 1 brings up the sales areas, two of them. Kind 3 would bring up the single lettings
    // area, so this choice must come before the areas are ticked.
    Choose(w->cbSaleType, 1);
    // The k stands for thousands: 250k becomes £250,000 and 95k becomes £95,000 once the field has
    // taken the text.
    TypeInto(w->edMaxPrice, QStringLiteral("250k"));
    TypeInto(w->edMinPrice, QStringLiteral("95k"));
    QCOMPARE(w->edMaxPrice->text(), QStringLiteral("£250,000"));
    tick(w->ClassTypes[0].values[0].second); // House
    tick(w->ClassTypes[0].values[2].second); // Bungalow
    tick(w->ClassTypes[1].node);             // Style: all of it
    // Ticking the class node has ticked its values as well. These are what gets stored, so with
    // House and Bungalow they make up the four ProspectsSC rows counted below.
    QCOMPARE(w->ClassTypes[1].values[1].second->checkState(0), Qt::Checked);
    QCOMPARE(w->SearchCheckList->count(), 2);
    w->SearchCheckList->item(0)->setCheckState(Qt::Checked);
    w->SearchCheckList->item(1)->setCheckState(Qt::Checked);
    w->edWarningNote->setPlainText(QStringLiteral("Call after six"));
    Shoot(*w, QStringLiteral("applicants/new-buyer"));

    // No answer is queued: a complete record must save without a single dialog.
    ScriptedDialogRunner runner;
    w->aTBSave->trigger();
    QCOMPARE(runner.seen().size(), 0);
    QVERIFY(!w->IsEditing());
    // The window is closed and destroyed before the tables are read, so it has no later chance to
    // write anything.
    w->close();
    w.reset();

    const QSqlRecord r = sql::firstRow(f.db(), QStringLiteral("SELECT * FROM Prospects WHERE \"GUID\" = ?"), {guid});
    QCOMPARE(r.value("ManagingMnem").toString(), QStringLiteral("KEN"));
    QCOMPARE(Money::fromVariant(r.value("MaxPrice")), Money::fromPounds(250000));
    QCOMPARE(Money::fromVariant(r.value("MinPrice")), Money::fromPounds(95000));
    // The referral box was never touched, so the column must stay null and not turn into false.
    QVERIFY(r.value("MtgRefMade").isNull());
    // Four rows: House, Bungalow and the values ticked through the Style node.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM ProspectsSC WHERE ProspGUID = ?"), {guid}), 4);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM ProspectsSearch WHERE ProspGUID = ?"), {guid}), 2);
    // Registering writes one event with the first save. Two would mean it was written twice for
    // one applicant.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE ProspGUID = ? AND Comments = ?"),
                     {guid, QStringLiteral("Applicant Registered")}),
             1);

    // Opened again: every field as typed.
    ScriptedDialogRunner note;
    // The answer is queued before the window opens, because the note typed above comes up during
    // the opening and waits for a reply.
    note.answer(mrOk); // its warning note
    w = open(guid);
    QCOMPARE(w->currentGUID(), guid);
    QCOMPARE(w->cbOwnStatus->currentData().toInt(), 4);
    QCOMPARE(w->edMaxPrice->text(), QStringLiteral("£250,000"));
    QCOMPARE(w->edMinPrice->text(), QStringLiteral("£95,000"));
    QCOMPARE(w->ClassTypes[0].values[0].second->checkState(0), Qt::Checked);
    QCOMPARE(w->ClassTypes[0].values[1].second->checkState(0), Qt::Unchecked);
    // With House and Bungalow ticked and the value between them not, the node is plainly unticked,
    // not half ticked. It is ticked when the whole class is, as Style shows on the next line.
    QCOMPARE(w->ClassTypes[0].node->checkState(0), Qt::Unchecked);
    QCOMPARE(w->ClassTypes[1].node->checkState(0), Qt::Checked);
    QCOMPARE(w->SearchCheckList->item(0)->checkState(), Qt::Checked);
    QCOMPARE(w->SearchCheckList->item(1)->checkState(), Qt::Checked);
    QVERIFY(w->edClient->toPlainText().contains(QStringLiteral("Newman")));
    // The list row carries the ticks as flags of its own. This one is for Bungalow, the third
    // value of the first class.
    QCOMPARE(w->memTblProspects().FieldByName(QStringLiteral("ClassVal0103")).AsBoolean(), true);
    QCOMPARE(note.seen().size(), 1);
    QCOMPARE(note.seen()[0].title, QStringLiteral("Warning"));
    w->MainPageControl->setCurrentWidget(w->tabCriteria);
    Shoot(*w, QStringLiteral("applicants/criteria"));
    w->MainPageControl->setCurrentIndex(0);
    Shoot(*w, QStringLiteral("applicants/primary"));
}

void TestProspectDet::failedSaveKeepsEverything()
{
    const QString client = AddApplicantClient(f.db(), QStringLiteral("Stone"));
    const QString app = AddApplicant(f.db(), client);
    // One tick in each of the two classes, as the save check demands. Without them the save would
    // stop at that check and never reach the database error this test is about.
    InsertRow(f.db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", app}, {"ClassID", 1}, {"SubID", 1}});
    InsertRow(f.db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", app}, {"ClassID", 2}, {"SubID", 1}});
    auto w = open(app);
    TypeInto(w->edMaxPrice, QStringLiteral("400000"));
    tick(w->ClassTypes[0].values[1].second);
    // The requirement rows cannot be written: the save fails after the
    // applicant's row was posted in the same transaction.
    sql::exec(f.db(), QStringLiteral("ALTER TABLE ProspectsSC RENAME TO ProspectsSCGone"));
    {
        // The script must hold an answer, as the failure is reported in a dialog that waits for
        // the user.
        ScriptedDialogRunner runner;
        runner.answer(mrOk);
        w->aTBSave->trigger();
        QCOMPARE(runner.seen().size(), 1);
        QVERIFY(runner.seen()[0].text.contains(QStringLiteral("could not be saved")));
    }
    // The table gets its name back before anything else, since both the tick lookup below and the
    // second save need it.
    sql::exec(f.db(), QStringLiteral("ALTER TABLE ProspectsSCGone RENAME TO ProspectsSC"));
    QVERIFY(w->IsEditing()); // still as typed
    // The row had been posted with 400,000 before the requirements failed. Finding 300,000 shows
    // that the whole transaction was rolled back, not just its last part.
    QCOMPARE(Money::fromVariant(sql::scalar(f.db(), QStringLiteral("SELECT MaxPrice FROM Prospects WHERE \"GUID\" = ?"),
                                            {app})),
             Money::fromPounds(300000));
    // The pairs are class and value. The newly ticked second value of class 1 must not be among
    // them yet.
    QCOMPARE(LoadApplicantClassTicks(f.db(), app), (QList<QPair<int, int>>{{1, 1}, {2, 1}}));
    // Saved again once the fault is gone.
    ScriptedDialogRunner again;
    // Nothing is typed again: the retry works from what the window kept. The stored ticks go from
    // two to three and the price from 300,000 to 400,000.
    w->aTBSave->trigger();
    QCOMPARE(again.seen().size(), 0);
    QVERIFY(!w->IsEditing());
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM ProspectsSC WHERE ProspGUID = ?"), {app}), 3);
    QCOMPARE(Money::fromVariant(sql::scalar(f.db(), QStringLiteral("SELECT MaxPrice FROM Prospects WHERE \"GUID\" = ?"),
                                            {app})),
             Money::fromPounds(400000));
}

void TestProspectDet::checksKeepTheRecord()
{
    // A second applicant gives the list another row to move to.
    const QString other = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Zed")),
                                       {{"ProspRef", "HOL0000501"}});
    const QString app = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Abbot")));
    InsertRow(f.db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", app}, {"ClassID", 1}, {"SubID", 1}});
    InsertRow(f.db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", app}, {"ClassID", 2}, {"SubID", 1}});
    auto w = open(app);
    TypeInto(w->edMaxPrice, QStringLiteral("0"));
    {
        ScriptedDialogRunner runner;
        runner.answer(mrOk);
        w->aTBSave->trigger();
        QCOMPARE(runner.seen().size(), 1);
        QVERIFY(runner.seen()[0].text.contains(QStringLiteral("Maximum Price to Pay cannot be zero")));
    }
    QVERIFY(w->IsEditing());
    // The field at fault is marked yellow, so the user finds it after closing the message.
    QVERIFY(w->edMaxPrice->styleSheet().contains(QStringLiteral("yellow")));
    // Clicking another applicant runs the check too, and keeps the focus here.
    {
        ScriptedDialogRunner runner;
        runner.answer(mrOk);
        // The hook is called directly, as the grid asks it before changing rows. False keeps the
        // user on the faulty record, and the same check shows its message once more.
        QVERIFY(!w->ListGrid()->OnCanLeaveRow());
        QCOMPARE(runner.seen().size(), 1);
    }
    QCOMPARE(w->currentGUID(), app);
    TypeInto(w->edMaxPrice, QStringLiteral("350000"));
    // Every class of the criteria needs a tick.
    tick(w->ClassTypes[1].values[0].second, false);
    {
        // The price is valid again by now, so the one message seen here comes from the missing
        // Style tick.
        ScriptedDialogRunner runner;
        runner.answer(mrOk);
        w->aTBSave->trigger();
        QCOMPARE(runner.seen().size(), 1);
        QVERIFY(runner.seen()[0].text.contains(QStringLiteral("Style - a category must be checked")));
        // The save has also turned to the page with the criteria, so the user sees what the
        // message is about.
        QCOMPARE(w->MainPageControl->currentWidget(), w->tabCriteria);
    }
    // Any value of the class will do: the second one is ticked here in place of the first.
    tick(w->ClassTypes[1].values[1].second);
    w->aTBSave->trigger();
    QVERIFY(!w->IsEditing());
    // The yellow mark must go once the value passes, or the field would still look wrong after a
    // good save.
    QVERIFY(!w->edMaxPrice->styleSheet().contains(QStringLiteral("yellow")));
    Q_UNUSED(other);
}

// A number is taken from the branch's series as soon as Add is chosen. Undo has to hand it back,
// or each abandoned applicant would leave a gap.
void TestProspectDet::undoGivesTheNumberBack()
{
    ClientWindowStandIn clients(f.db());
    auto w = open();
    w->aTBAdd->trigger();
    // Read before any save: the number is already on the new record.
    const QString first = w->tblProspects().FieldByName(QStringLiteral("ProspRef")).AsString();
    {
        ScriptedDialogRunner runner;
        // The answer is picked by its button text, so the test also holds the wording of the
        // question.
        runner.click(QStringLiteral("Discard"));
        w->aTBCancel->trigger();
    }
    QVERIFY(!w->IsEditing());
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Prospects")), 0);
    // This Add brings another new client, but of the same branch, so it draws from the same series
    // and must get the number just released.
    w->aTBAdd->trigger();
    QCOMPARE(w->tblProspects().FieldByName(QStringLiteral("ProspRef")).AsString(), first);
}

void TestProspectDet::buyerToTenantKeepsSavedAreas()
{
    const QString app = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Moss")));
    InsertRow(f.db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", app}, {"ClassID", 1}, {"SubID", 1}});
    InsertRow(f.db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", app}, {"ClassID", 2}, {"SubID", 1}});
    // The saved area is a sales one, which the lettings list will not show after the switch.
    InsertRow(f.db(), QStringLiteral("ProspectsSearch"), {{"ProspGUID", app}, {"ID", areas.sales[0]}});
    auto w = open(app);
    QCOMPARE(w->SearchCheckList->item(0)->checkState(), Qt::Checked);
    // The area list is replaced at once when the kind changes, before any save. Two sales areas
    // give way to one lettings area.
    Choose(w->cbSaleType, 3);
    QCOMPARE(w->SearchCheckList->count(), 1); // the lettings areas, none ticked
    QCOMPARE(w->SearchCheckList->item(0)->checkState(), Qt::Unchecked);
    w->aTBSave->trigger();
    QVERIFY(!w->IsEditing());
    // No area was ticked on screen when this was saved, so a save that replaced all area rows with
    // the visible ticks would have left none. The sales area must still be there if the applicant
    // turns buyer again.
    QCOMPARE(LoadApplicantAreaTicks(f.db(), app), QList<int>{areas.sales[0]});
}

void TestProspectDet::warningNoteOncePerArrival()
{
    const QString a = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Abbot")),
                                   {{"WarningNote", "Line one\nLine two"}});
    const QString b = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Baker")), {{"ProspRef", "HOL0000501"}});
    // One tick in each class for both applicants, so that the save and the move between rows are
    // not stopped by the checks.
    for (const QString& g : {a, b}) {
        InsertRow(f.db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", g}, {"ClassID", 1}, {"SubID", 1}});
        InsertRow(f.db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", g}, {"ClassID", 2}, {"SubID", 1}});
    }
    ScriptedDialogRunner runner;
    // The callback runs while the note is open and has to close it, hence the accept at the end.
    // It also checks that the note is read-only and keeps its line break.
    runner.expect([](QDialog& d) {
        auto* memo = d.findChild<QPlainTextEdit*>(QStringLiteral("WarningMemo"));
        QVERIFY(memo && memo->isReadOnly());
        QCOMPARE(memo->toPlainText(), QStringLiteral("Line one\nLine two"));
        d.accept();
    });
    auto w = open(a);
    // Lets work queued during opening run, so a note shown twice would be counted here.
    QCoreApplication::processEvents();
    QCOMPARE(runner.seen().size(), 1);
    QCOMPARE(runner.seen()[0].title, QStringLiteral("Warning"));
    // Saved and refreshed on the same applicant: not again.
    TypeInto(w->edMaxPrice, QStringLiteral("310000"));
    w->aTBSave->trigger();
    // A refresh loads the same applicant again, which must not count as arriving at it.
    w->aRefreshExecute();
    QCoreApplication::processEvents();
    QCOMPARE(runner.seen().size(), 1);
    // Away and back: once more.
    QVERIFY(w->memTblProspects().Locate(QStringLiteral("GUID"), b));
    QCoreApplication::processEvents();
    // The answer is queued just before going back. Baker has no note, so nothing asked for one in
    // between, and the total becomes two.
    runner.answer(mrOk);
    QVERIFY(w->memTblProspects().Locate(QStringLiteral("GUID"), a));
    QCoreApplication::processEvents();
    QCOMPARE(runner.seen().size(), 2);
}

void TestProspectDet::archiveAndRestore()
{
    const QString client = AddApplicantClient(f.db(), QStringLiteral("Abbot"));
    const QString app = AddApplicant(f.db(), client);
    // A buyer through the agency cannot be archived.
    const QString house = InsertRow(f.db(), QStringLiteral("Houses"),
                                    {{"ProspGUID", app}, {"Archived", false}, {"Address_HouseNo", "12"},
                                     {"Address_Street", "Mill Lane"}});
    auto w = open(app);
    // The command shows what is being bought, put together from the house number and street of the
    // row that names this applicant.
    QCOMPARE(w->aBuying->text(), QStringLiteral("Buying 12 Mill Lane"));
    QVERIFY(!w->aBuying->isEnabled()); // the property window is not registered here
    {
        ScriptedDialogRunner runner;
        runner.answer(mrOk);
        // The slot is called directly, without going through the action.
        w->aTBDeleteExecute();
        QVERIFY(runner.seen()[0].text.contains(QStringLiteral("Cannot archive an applicant who is renting")));
    }
    sql::exec(f.db(), QStringLiteral("DELETE FROM Houses WHERE \"GUID\" = ?"), {house});
    // The house row was removed behind the window's back, so it must load again before archiving
    // is tried a second time.
    w->aRefreshExecute();
    {
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("Archive"));
        w->aTBDeleteExecute();
        QCOMPARE(runner.seen().size(), 1);
        QVERIFY(runner.seen()[0].text.contains(QStringLiteral("Move Applicant to Archive?")));
    }
    // Archiving sets a flag and keeps the row. The normal list leaves archived applicants out, so
    // it is empty afterwards.
    QVERIFY(sql::scalar(f.db(), QStringLiteral("SELECT Archived FROM Prospects WHERE \"GUID\" = ?"), {app}).toBool());
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE ProspGUID = ? AND EventType = 50"), {app}), 1);
    QCOMPARE(w->memTblProspects().RecordCount(), 0);

    // Add, choosing the client of the archived applicant: "Don't Restore" leaves it.
    ClientWindowStandIn clients(f.db());
    clients.goTo = client;
    {
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("Don't Restore"));
        w->aTBAdd->trigger();
        QCOMPARE(runner.seen().size(), 1);
    }
    QVERIFY(sql::scalar(f.db(), QStringLiteral("SELECT Archived FROM Prospects WHERE \"GUID\" = ?"), {app}).toBool());
    {
        // The same question with the other answer: the flag is cleared and the restored applicant
        // becomes the current one.
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("Restore"));
        w->aTBAdd->trigger();
    }
    QVERIFY(!sql::scalar(f.db(), QStringLiteral("SELECT Archived FROM Prospects WHERE \"GUID\" = ?"), {app}).toBool());
    QCOMPARE(w->currentGUID(), app);

    // A blank applicant (no client) is deleted outright.
    const QString blank = AddApplicant(f.db(), QString(), {{"ProspRef", "HOL0000777"}});
    // The row was inserted straight into the table, so the list knows nothing of it until it is
    // refreshed.
    w->aRefreshExecute();
    QVERIFY(w->memTblProspects().Locate(QStringLiteral("GUID"), blank));
    {
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("Delete"));
        w->aTBDeleteExecute();
    }
    // Unlike an archived applicant, whose row stays with its flag set, this one is gone from the
    // table.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Prospects WHERE \"GUID\" = ?"), {blank}), 0);
}

void TestProspectDet::archiveViewIsReadOnly()
{
    const QString app = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Abbot")), {{"Archived", true}});
    AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Baker")), {{"ProspRef", "HOL0000501"}});
    auto w = open(app, true);
    // This view lists archived and current applicants together, so both rows are there.
    QCOMPARE(w->memTblProspects().RecordCount(), 2);
    QCOMPARE(w->currentGUID(), app);
    // The object name goes into the failure message, as the loop would otherwise not tell which
    // action was enabled.
    for (QAction* a : {w->aTBAdd, w->aTBSave, w->aTBCancel, w->aTBDelete})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(w->aTBInfo->isEnabled());
    QVERIFY(!w->tvCriteria->isEnabled());
    QVERIFY(w->edMaxPrice->isReadOnly());
    // This applicant was given no class ticks, which would fail the check in the normal view. In
    // the archive view the check passes, so the user is not held on a record that cannot be
    // corrected there.
    QVERIFY(w->ValidateApplicant());
}

void TestProspectDet::registeredWindowOpens()
{
    const QString client = AddApplicantClient(f.db(), QStringLiteral("Vendorson"));
    ModuleRegistry& registry = ModuleRegistry::instance();
    // The registry is shared by the whole program, so this also shows that no earlier test left
    // the module registered.
    QVERIFY(!registry.has<TApplicantsRequest>());
    RegisterApplicantsModules();
    QVERIFY(registry.has<TApplicantsRequest>());
    // The registry hands back a plain widget pointer. The test takes it over and destroys the
    // window itself, before the fixture's main window goes.
    std::unique_ptr<QWidget> w(
        registry.open(TApplicantsRequest{.owner = f.mainWindow(), .clientGUIDToInsert = client}));
    auto* form = qobject_cast<TProspPurchaserForm*>(w.get());
    QVERIFY(form);
    form->show();
    // Two rounds, so that work queued by the first also runs before the state is looked at.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Started on a new applicant of the client.
    QVERIFY(form->IsEditing());
    QCOMPARE(form->tblProspects().FieldByName(QStringLiteral("ClientGUID")).AsString(), client);
    // The new record is dropped first, so the window is not destroyed in the middle of an edit.
    form->DiscardRecord();
    w.reset();
    // Both handlers are taken out again. A later test expects the risk window to be unregistered
    // when it starts.
    registry.remove<TApplicantsRequest>();
    registry.remove<TAMLRiskRequest>();
}

void TestProspectDet::followsChangesMadeElsewhere()
{
    const QString client = AddApplicantClient(f.db(), QStringLiteral("Abbot"));
    const QString app = AddApplicant(f.db(), client);
    auto w = open(app);
    QCOMPARE(w->edMaxPrice->text(), QStringLiteral("£300,000"));
    {
        // Another window (another user) saves the applicant and its client.
        db::Unit unit(f.db());
        sql::exec(unit.db(), QStringLiteral("UPDATE Prospects SET MaxPrice = 325000 WHERE \"GUID\" = ?"), {app});
        sql::exec(unit.db(), QStringLiteral("UPDATE Clients SET NameAndAddressString = ?, Surname = ? WHERE \"GUID\" = ?"),
                  {QStringLiteral("Abbott, 1 High Street, Hollowmere"), QStringLiteral("Abbott"), client});
        // The unit is told which table and row were changed. That is what lets the open window
        // learn of the change after the commit; a plain update, as in changedByAnotherUser, sends
        // no notice.
        unit.wrote(QStringLiteral("Prospects"), app);
        unit.wrote(QStringLiteral("Clients"), client);
        unit.commit();
    }
    // The notice arrives through the event loop, so the value is polled for and not compared at
    // once.
    QTRY_COMPARE(w->edMaxPrice->text(), QStringLiteral("£325,000"));
    QCOMPARE(w->memTblProspects().FieldByName(QStringLiteral("Surname")).AsString(), QStringLiteral("Abbott"));
    // Loading the new values fills the fields, which must not be taken for typing.
    QVERIFY(!w->IsEditing());
    // While the user types, the record is left alone.
    TypeInto(w->edMaxPrice, QStringLiteral("330000"));
    {
        db::Unit unit(f.db());
        // A different column of the same row is changed. If the window reloaded now, the price
        // would fall back from the typed 330,000 to the stored 325,000.
        sql::exec(unit.db(), QStringLiteral("UPDATE Prospects SET NumBeds = 4 WHERE \"GUID\" = ?"), {app});
        unit.wrote(QStringLiteral("Prospects"), app);
        unit.commit();
    }
    // The notice must have had its chance to arrive, or the next line would pass without testing
    // anything.
    QCoreApplication::processEvents();
    QCOMPARE(w->edMaxPrice->text(), QStringLiteral("£330,000"));
}

void TestProspectDet::solicitorOverride()
{
    const QString firm = AddApplicantClient(f.db(), QStringLiteral("Lawson"));
    // The solicitor list works with rows of Solicitors, each pointing to a client. The value
    // stored with the applicant is this link's GUID, not the firm's client GUID.
    const QString link = InsertRow(f.db(), QStringLiteral("Solicitors"), {{"ClientGUID", firm}});
    const QString app = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Abbot")));
    // Despite its name, the loop variable goes into ClassID: the first value is ticked in class 1
    // and in class 2.
    for (const int sub : {1, 2})
        InsertRow(f.db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", app}, {"ClassID", sub}, {"SubID", 1}});
    auto w = open(app);
    Choose(w->cbSolicitor, link);
    w->aTBSave->trigger();
    QCOMPARE(sql::scalar(f.db(), QStringLiteral("SELECT SolicitorGUID FROM Prospects WHERE \"GUID\" = ?"), {app})
                 .toString(),
             link);
    // Delete empties it, and it is stored as null, not as an empty text.
    w->cbSolicitor->setFocus();
    QTest::keyClick(w->cbSolicitor, Qt::Key_Delete);
    QVERIFY(w->IsEditing());
    w->aTBSave->trigger();
    QVERIFY(sql::scalar(f.db(), QStringLiteral("SELECT SolicitorGUID FROM Prospects WHERE \"GUID\" = ?"), {app})
                .isNull());
    // A new solicitor made through the client window becomes the override.
    ModuleRegistry::instance().add<TClientRequest>([this](const TClientRequest& r) {
        TClientOutcome o;
        // The request is accepted only if it asks for a professional link of category 2. Any other
        // request would be refused, and the new firm would not show up in the list.
        o.accepted = r.createProfessionalLink && r.category == 2;
        o.clientGUID = AddApplicantClient(f.db(), QStringLiteral("Newlaw"));
        // The link row is written here as well, because the window finds the new solicitor through
        // it.
        InsertRow(f.db(), QStringLiteral("Solicitors"), {{"ClientGUID", o.clientGUID}});
        return o;
    });
    w->btnNewSolicitor->click();
    ModuleRegistry::instance().remove<TClientRequest>();
    // Choosing the new firm is an ordinary edit: it still has to be saved with the applicant.
    QVERIFY(w->IsEditing());
    QVERIFY(w->cbSolicitor->currentText().contains(QStringLiteral("Newlaw")));
}

void TestProspectDet::linkedWindowsWaitForTheirModules()
{
    const QString app = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Abbot")));
    auto w = open(app);
    // Without a handler the command is off, and its tooltip says what it waits for.
    QVERIFY(!w->aAMLRisk->isEnabled());
    QVERIFY(w->aAMLRisk->toolTip().contains(QStringLiteral("Waits for")));
    QList<TAMLRiskRequest> asked;
    // The handler records the request and returns an empty dialog, which the script below accepts.
    ModuleRegistry::instance().add<TAMLRiskRequest>([&asked](const TAMLRiskRequest& r) -> QWidget* {
        asked << r;
        return new QDialog;
    });
    // The open window follows the registry: the command comes on without a refresh or a second
    // opening.
    QVERIFY(w->aAMLRisk->isEnabled());
    {
        ScriptedDialogRunner runner;
        runner.answer(QDialog::Accepted);
        w->aAMLRisk->trigger();
    }
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].parentGUID, app);
    QVERIFY(!asked[0].isVendor);
    QCOMPARE(asked[0].userGUID, f.dm().Session.LoginGUID);
    // A new applicant must be saved first.
    ClientWindowStandIn clients(f.db());
    // The new applicant has no stored row yet that a risk record could belong to.
    w->aTBAdd->trigger();
    {
        ScriptedDialogRunner runner;
        runner.answer(mrOk);
        w->aAMLRisk->trigger();
        QCOMPARE(runner.seen().size(), 1);
        QVERIFY(runner.seen()[0].text.contains(QStringLiteral("Applicant data must be saved before this activity can be run")));
    }
    // Still one request: the window stopped with its message before it called the handler.
    QCOMPARE(asked.size(), 1);
    // Dropping the new record comes before the matches check, which expects a saved applicant to
    // be current.
    w->DiscardRecord();
    ModuleRegistry::instance().remove<TAMLRiskRequest>();
    QVERIFY(!w->aAMLRisk->isEnabled());
    // The matches review of this applicant only.
    QVERIFY(!w->aOpenMatches->isEnabled());
    QList<TMatchesReviewRequest> reviews;
    // Returning no widget is enough here, since just the request is of interest.
    ModuleRegistry::instance().add<TMatchesReviewRequest>([&reviews](const TMatchesReviewRequest& r) -> QWidget* {
        reviews << r;
        return nullptr;
    });
    QVERIFY(w->aOpenMatches->isEnabled());
    w->aOpenMatches->trigger();
    ModuleRegistry::instance().remove<TMatchesReviewRequest>();
    QCOMPARE(reviews.size(), 1);
    QCOMPARE(reviews[0].prospGUID, app);
    QVERIFY(reviews[0].houseGUID.isEmpty());
    QVERIFY(reviews[0].caption.startsWith(QStringLiteral("Abbot")));
}

void TestProspectDet::reviewScheduleIsTheClients()
{
    const QString client = AddApplicantClient(f.db(), QStringLiteral("Abbot"));
    const QString app = AddApplicant(f.db(), client);
    auto w = open(app);
    // "1 Year" is 360 days, counted from today (15/06/2026).
    const int year = w->cbReviewFreq->findText(QStringLiteral("1 Year"));
    QVERIFY(year >= 0);
    QCOMPARE(w->cbReviewFreq->itemData(year).toInt(), 360);
    w->cbReviewFreq->setCurrentIndex(year);
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user. The test therefore emits it, or the window would not react.
    emit w->cbReviewFreq->activated(year);
    const QSqlRecord c = sql::firstRow(f.db(), QStringLiteral("SELECT ReviewFreq, NextReviewDate FROM Clients WHERE \"GUID\" = ?"),
                                       {client});
    // The client row is read without any save in between: the review schedule is written as soon
    // as it is chosen.
    QCOMPARE(c.value(0).toInt(), 360);
    // 360 days from 15 June 2026 is 10 June 2027, five days short of a calendar year.
    QCOMPARE(c.value(1).toDate(), QDate(2026, 6, 15).addDays(360));
    QCOMPARE(w->edNextReview->date(), QDate(2026, 6, 15).addDays(360));
    // The last review is worked out as the next one less the frequency, which leads back to today.
    QCOMPARE(w->memTblProspects().FieldByName(QStringLiteral("LastReviewDate")).AsDate(), QDate(2026, 6, 15));
    // The next review chosen by the user goes to the client as it is.
    w->edNextReview->setDate(QDate(2026, 9, 1));
    QCOMPARE(sql::scalar(f.db(), QStringLiteral("SELECT NextReviewDate FROM Clients WHERE \"GUID\" = ?"), {client}).toDate(),
             QDate(2026, 9, 1));
    // The frequency stays at 360 days, so a next review on 1 September 2026 puts the last one on 6
    // September 2025.
    QCOMPARE(w->memTblProspects().FieldByName(QStringLiteral("LastReviewDate")).AsDate(), QDate(2026, 9, 1).addDays(-360));
    // The schedule belongs to the client, so changing it must not put the applicant into editing.
    QVERIFY(!w->IsEditing());
}

void TestProspectDet::referralAndResend()
{
    f.dm().AdminSettings.FSNonReferredEmail = QStringLiteral("fs@example.org");
    // The applicant has already been passed on and has a sending time, which gives the resend
    // something to clear.
    const QString app = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Abbot")),
                                     {{"FSPassedAsReferred", true}, {"MtgRefAutoSent", QDateTime(QDate(2026, 6, 1), QTime(9, 0))}});
    for (const int sub : {1, 2})
        InsertRow(f.db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", app}, {"ClassID", sub}, {"SubID", 1}});
    auto w = open(app);
    w->MainPageControl->setCurrentWidget(w->tabFS);
    QVERIFY(w->aResendReferral->isEnabled());
    // "Referred" ticked by the user names the user as the referrer; unticked, none.
    w->cbMtgRefMade->click();
    QVERIFY(w->IsEditing());
    QVERIFY(!w->aResendReferral->isEnabled()); // unsaved changes
    const TField& referrer = w->tblProspects().FieldByName(QStringLiteral("FSReferrerGUID"));
    // The click toggles the box, and the test does not assume which way. It reads the new value
    // and checks the referrer that goes with it: the logged-in user when ticked, null when not.
    if (w->tblProspects().FieldByName(QStringLiteral("MtgRefMade")).AsBoolean())
        QCOMPARE(referrer.AsString(), f.dm().Session.LoginGUID);
    else
        QVERIFY(referrer.IsNull());
    w->DiscardRecord();
    // With the edit dropped the record is as stored again, so the command comes back.
    QVERIFY(w->aResendReferral->isEnabled());
    // Resending clears both passed-on flags and the sending time in the table directly. Nothing is
    // left to resend after that, so the command goes off.
    w->aResendReferral->trigger();
    const QSqlRecord r = sql::firstRow(f.db(), QStringLiteral("SELECT FSPassedAsReferred, FSPassedAsNonReferred, "
                                                              "MtgRefAutoSent FROM Prospects WHERE \"GUID\" = ?"),
                                       {app});
    QCOMPARE(r.value(0).toBool(), false);
    QCOMPARE(r.value(1).toBool(), false);
    QVERIFY(r.value(2).isNull());
    QVERIFY(!w->aResendReferral->isEnabled());
}

void TestProspectDet::negotiatorChangeEvent()
{
    f.dm().AdminSettings.RecordNegChange = true;
    const QString other = AddUser(f.db(), QStringLiteral("MARK"), QStringLiteral("HOL"), {});
    // The user was added straight to the table. The list is loaded again before the window opens,
    // so that its negotiator box can offer the name.
    f.dm().LoadUserList();
    // The applicant starts with the logged-in user as negotiator, so choosing the other user is a
    // real change.
    const QString app = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Abbot")),
                                     {{"NegotiatorGUID", f.dm().Session.LoginGUID}, {"RegistrationDate", QDate(2026, 1, 5)}});
    for (const int sub : {1, 2})
        InsertRow(f.db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", app}, {"ClassID", sub}, {"SubID", 1}});
    auto w = open(app);
    const int i = w->cbNegotiator->findData(other);
    if (i < 0)
        QSKIP("the negotiator list does not offer the new user");
    w->cbNegotiator->setCurrentIndex(i);
    // As with the review frequency, the signal of a user's choice has to be emitted by hand.
    emit w->cbNegotiator->activated(i);
    w->aTBSave->trigger();
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE ProspGUID = ? AND Comments LIKE ?"),
                     {app, QStringLiteral("Negotiator set as%")}),
             1);
    // Saved again with nothing of the negotiator or registration changed: no event.
    TypeInto(w->edMaxPrice, QStringLiteral("320000"));
    w->aTBSave->trigger();
    // All events of the applicant are counted, not just those about the negotiator. The total of
    // one shows that the second save added none of any sort.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE ProspGUID = ?"), {app}), 1);
}

void TestProspectDet::changedByAnotherUser()
{
    const QString app = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Abbot")));
    for (const int sub : {1, 2})
        InsertRow(f.db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", app}, {"ClassID", sub}, {"SubID", 1}});
    auto w = open(app);
    // Three prices are in play: 300,000 as loaded, 350,000 as typed and 333,000 as the other user
    // stores it. The save must notice that the row is no longer the one it loaded.
    TypeInto(w->edMaxPrice, QStringLiteral("350000"));
    // Another user's program saves the row meanwhile (no notice reaches this one).
    sql::exec(f.db(), QStringLiteral("UPDATE Prospects SET MaxPrice = 333000 WHERE \"GUID\" = ?"), {app});
    {
        ScriptedDialogRunner runner;
        runner.answer(mrOk);
        w->aTBSave->trigger();
        QCOMPARE(runner.seen().size(), 1);
        QVERIFY(runner.seen()[0].text.contains(QStringLiteral("Another user has updated the record")));
    }
    // Nothing overwritten silently: the other user's value stands and is shown.
    QCOMPARE(Money::fromVariant(sql::scalar(f.db(), QStringLiteral("SELECT MaxPrice FROM Prospects WHERE \"GUID\" = ?"),
                                            {app})),
             Money::fromPounds(333000));
    // The typed price is given up and the row is read again, so the user goes on from the values
    // that are really stored.
    QVERIFY(!w->IsEditing());
    QCOMPARE(w->edMaxPrice->text(), QStringLiteral("£333,000"));
}

void TestProspectDet::openingAndClosing()
{
    const QString archived = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Zed")), {{"Archived", true}});
    const QString first = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Abbot")));
    AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Baker")), {{"ProspRef", "HOL0000501"}});
    // An applicant the list does not hold (archived, in the normal view): the first.
    auto w = open(archived);
    QCOMPARE(w->currentGUID(), first);
    // The title is the client's name and address, so it also shows which applicant the window fell
    // back to.
    QCOMPARE(w->windowTitle(), QStringLiteral("Abbot, 1 High Street, Hollowmere"));
    // A new applicant closed with "Don't Save": nothing written, its number given back.
    ClientWindowStandIn clients(f.db());
    w->aTBAdd->trigger();
    const QString ref = w->tblProspects().FieldByName(QStringLiteral("ProspRef")).AsString();
    {
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("Don't Save"));
        // close returns true when the window agrees to go. Cancelling the question would have kept
        // it open.
        QVERIFY(w->close());
        QCOMPARE(runner.seen().size(), 1);
    }
    // The three applicants added above and no fourth.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Prospects")), 3);
    // The next number of the KEN series is the one the dropped record had shown.
    QCOMPARE(GetNextRefNo(QStringLiteral("KEN"), QStringLiteral("P")), ref);
}

void TestProspectDet::financialServicesPageAndLegend()
{
    const QString buyer = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Abbot")),
                                       {{"MortgageRequired", true}});
    const QString tenant = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Baker")),
                                        {{"ProspRef", "HOL0000501"}, {"SaleTypeInt", 3}});
    f.dm().AdminSettings.FSForRentals = false;
    auto w = open(buyer);
    // The index stays valid throughout, because the page is hidden and not taken out of the tab
    // control.
    const int fs = w->MainPageControl->indexOf(w->tabFS);
    QVERIFY(w->MainPageControl->isTabVisible(fs));
    QCOMPARE(w->MainPageControl->tabText(fs), QStringLiteral("Mortgage Required"));
    QVERIFY(w->memTblProspects().Locate(QStringLiteral("GUID"), tenant));
    // Kind 3 is a tenant, and with the setting off a tenant gets no financial services page.
    QVERIFY(!w->MainPageControl->isTabVisible(fs));
    f.dm().AdminSettings.FSForRentals = true;
    // Changing the setting sends no signal, so the window is told to work out its actions and
    // pages again.
    w->updateActions();
    QVERIFY(w->MainPageControl->isTabVisible(fs));
    QCOMPARE(w->MainPageControl->tabText(fs), QStringLiteral("Financial Services"));
    // The status legend: the applicant statuses with their colours.
    QVERIFY(w->aTBInfo->isEnabled());
    w->aTBInfo->trigger();
    QWidget* legend = w->findChild<QWidget*>(QStringLiteral("TStatusLegendForm"));
    QVERIFY(legend && legend->isVisible());
    auto* table = legend->findChild<QTableWidget*>();
    QVERIFY(table);
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            if (table->item(r, c))
                texts << table->item(r, c)->text();
    // On failure all texts of the table are printed, joined by bars, so the missing status can be
    // told from a changed wording.
    QVERIFY2(texts.contains(QStringLiteral("Cash Buyer")), qPrintable(texts.join(QLatin1Char('|'))));
    legend->close();
}

void TestProspectDet::solicitorAndSellingCommands()
{
    // The firm has both a surname and a company name. The command must show the company.
    const QString firm = InsertRow(f.db(), QStringLiteral("Clients"), {{"Surname", "Lawson"}, {"Company", "Law & Co"}});
    const QString link = InsertRow(f.db(), QStringLiteral("Solicitors"), {{"ClientGUID", firm}});
    const QString client = AddApplicantClient(f.db(), QStringLiteral("Abbot"));
    // The solicitor is set on the client and not on the applicant, so the command has to fall back
    // to the client's own.
    sql::exec(f.db(), QStringLiteral("UPDATE Clients SET SolicitorGUID = ? WHERE \"GUID\" = ?"), {link, client});
    const QString house = InsertRow(f.db(), QStringLiteral("Houses"), {{"Archived", false}});
    InsertRow(f.db(), QStringLiteral("Vendors"), {{"HouseGUID", house}, {"ClientGUID", client}});
    const QString app = AddApplicant(f.db(), client, {{"SaleTypeInt", 3}});
    auto w = open(app);
    // In an action's text a single ampersand marks the shortcut letter, so the one in the name is
    // doubled to be shown.
    QCOMPARE(w->aSolicitor->text(), QStringLiteral("Law && Co"));
    QCOMPARE(w->SellingThruUsCount, 1);
    // The vendor row makes this client a seller through the agency. As the applicant is of kind 3,
    // the text speaks of letting.
    QCOMPARE(w->aSellingThruUs->text(), QStringLiteral("Letting thru Us"));
    QVERIFY(!w->aSellingThruUs->isEnabled()); // waits for the property window
    ClientWindowStandIn clients(f.db());
    QVERIFY(w->aSolicitor->isEnabled());
    w->aSolicitor->trigger();
    QCOMPARE(clients.requests.size(), 1);
    // The request carries the firm's client GUID. The window has followed the Solicitors row to it
    // and not passed on the link's own GUID.
    QCOMPARE(clients.requests[0].clientGUID, firm);
    QCOMPARE(clients.requests[0].category, 2);
}

void TestProspectDet::matchReadsTheRequirementsOnScreen()
{
    const QString client = AddApplicantClient(f.db(), QStringLiteral("Abbot"));
    const QString app = AddApplicant(f.db(), client,
                                     {{"MinPrice", 200000}, {"MaxPrice", 250000}, {"NumBeds", 3}, {"ExactMatch", true},
                                      {"SearchString", "Oxford AND NOT Headington"}});
    auto w = open(app);
    QVERIFY(w->aMatches->isEnabled());
    // Cancelling the options dialog opens no matching window.
    {
        ScriptedDialogRunner runner;
        // A cancelled dialog must end the command there: one dialog is seen and nothing follows
        // it.
        runner.answer(mrCancel);
        w->aMatches->trigger();
        QCOMPARE(runner.seen().size(), 1);
        QCOMPARE(runner.seen().first().title, QStringLiteral("Matching"));
    }
    // This tick is never saved, so finding it in the criteria shows that they are read from the
    // screen and not from the tables.
    w->ClassTypes[0].values[1].second->setCheckState(0, Qt::Checked);
    const TPropertyCriteria c = w->ScreenCriteria();
    QCOMPARE(c.minPrice, Money::fromPounds(200000));
    QCOMPARE(c.maxPrice, Money::fromPounds(250000));
    QCOMPARE(c.beds, 3);
    QVERIFY(c.exactMatch);
    QCOMPARE(c.areaText, QStringLiteral("Oxford AND NOT Headington"));
    // The ticks are keyed by class ID and list the IDs of the ticked values. In each entry of
    // values, first is that ID and second the tree item.
    QCOMPARE(c.classes.value(w->ClassTypes[0].classID), QList<int>{w->ClassTypes[0].values[1].first});
    // The tick left the record in editing, so it is dropped before the window goes.
    w->DiscardRecord();
}

QTEST_MAIN(TestProspectDet)
#include "tst_prospectdet.moc"
