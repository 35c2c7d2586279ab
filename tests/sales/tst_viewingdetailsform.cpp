/*
 * Drives the viewing details window against a test database and checks both what its widgets show
 * and what ends up in the tables. A test puts viewings in, opens the window from a hand-over that
 * says which viewings to show, then ticks, edits, saves or triggers actions as a user would.
 * Dialogs are answered by a scripted runner, so the answer or handler has to be queued before the
 * call that brings the dialog up. Two things are shared by the whole process, the module registry
 * and the diary, so a window is opened after whatever it is meant to find there.
 */
#include "OfferFixture.h"
#include "RowDiary.h"
#include "Shots.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/db/Unit.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "sales/api/SalesWindows.h"
#include "sales/viewings/ViewingDetailsFrm.h"
#include "sales/viewings/HLMDummyFrm.h"
#include "applicants/api/ApplicantLookup.h"
#include "platform/db/Guid.h"
#include "platform/widgets/SchedulerView.h"
#include "platform/widgets/NoneFilters.h"
#include <QDateEdit>
#include <QPushButton>
#include <QToolButton>
#include <QDateEdit>
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ChangeHub.h"
#include "shell/main/DiaryAppointments.h"
#include <QComboBox>

#include <QAction>
#include <QCheckBox>
#include <QTimeEdit>
#include <QtTest>

using namespace hlm;
using namespace hlm::viewings;

namespace {
// Viewing dates are offsets from this fixed day, and the diaries are set to noon of it, so
// expected dates do not move with the day the tests run.
const QDate Today(2026, 6, 15);
} // namespace

// Qt Test runs the private slots in order, with init before and cleanup after each test. The
// fixture is started once and bracketed by begin and end for each test, so no test may count on
// rows left by an earlier one.
class TstViewingDetailsForm : public QObject {
    Q_OBJECT

private slots:
    // A failure here keeps Qt Test from running any of the tests, so none of them has to check
    // that the fixture started.
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init();
    void cleanup() { f.end(); }

    void propertyViewingsConfirmAndRefresh();
    void clashAskedAndDeclined();
    void otherUsersChangeIsNotLost();
    void deleteAsksFirst();
    void reviewShowsOpenViewingsOfTheUsersKind();
    void accompaniedGoesToTheDiaryAndForceButtons();
    void bookThroughTheDateSelector();
    void noneFilterKeepsTheEmptyOnes();
    void registeredForItsRequests();

private:
    std::unique_ptr<TViewingDetailsForm> open(TViewingsChoice choice, const QString& guid);
    // The viewing is for the property in house; only the day, time and applicant vary.
    QString addViewing(const QDate& d, const QTime& t, const QString& prosp);
    test::OfferFixture f;
    // GUIDs of the property and applicant that init adds anew for each test.
    QString house, prosp;
};

// Runs before each test. The tables are emptied because later checks count whole tables: "SELECT
// COUNT(*) FROM Diary" must start from 0 to prove that an entry was added or removed.
void TstViewingDetailsForm::init()
{
    f.begin();
    // A table name cannot be bound as a parameter, so the statement text is built from this fixed
    // list.
    for (const char* t : {"CSVNotes", "Diary", "AutomatedViewings"})
        sql::exec(f.db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    house = f.addProperty(QStringLiteral("5 Window Way"));
    prosp = f.addApplicant(QStringLiteral("Able"));
    // The user accompanies viewings: "Accomp By" offers only such users.
    sql::exec(f.db(), QStringLiteral("UPDATE Users SET Accompanee = TRUE"));
    // The UPDATE goes straight to the table, so the user list is loaded after it to pick up the
    // changed flag.
    f.dm().LoadUserList();
}

// Goes through NewViewing and SaveViewing instead of a plain INSERT, so the viewing gets what the
// program itself writes with it. The notices are delivered after the commit and before returning,
// so a window already open has heard of the viewing when the caller looks at it.
QString TstViewingDetailsForm::addViewing(const QDate& d, const QTime& t, const QString& who)
{
    TViewing v = NewViewing(f.dm(), house, who);
    v.Date = d;
    v.Time = t;
    db::Unit unit;
    SaveViewing(unit, f.dm(), v, std::nullopt);
    unit.commit();
    TChangeHub::deliverPending();
    return v.GUID;
}

// Opens the window the way the program does, from a hand-over. The choice says how guid is read: a
// property's GUID with Property, a viewing's with One.
std::unique_ptr<TViewingDetailsForm> TstViewingDetailsForm::open(TViewingsChoice choice, const QString& guid)
{
    ViewingsHandOver h;
    h.choice = choice;
    h.guid = guid;
    h.caption = QStringLiteral("Viewings - 5 Window Way");
    auto w = std::make_unique<TViewingDetailsForm>(nullptr, f.dm(), h);
    // The unique_ptr owns the window; deleting itself on close as well would free it twice.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->resize(1024, 740);
    w->show();
    // Lets the show and layout events run, so the caller finds a window that has settled.
    QCoreApplication::processEvents();
    return w;
}

// Follows one viewing from provisional to confirmed, then adds a second one while the window is
// open.
void TstViewingDetailsForm::propertyViewingsConfirmAndRefresh()
{
    const QString other = f.addProperty(QStringLiteral("7 Elsewhere"));
    addViewing(Today.addDays(2), QTime(10, 0), prosp);
    // A viewing of the same applicant at another property. It must stay out of the list, so the
    // count below is 1 and not 2.
    TViewing elsewhere = NewViewing(f.dm(), other, prosp);
    {
        db::Unit unit;
        SaveViewing(unit, f.dm(), elsewhere, std::nullopt);
        unit.commit();
    }
    auto w = open(TViewingsChoice::Property, house);
    QCOMPARE(w->ViewingsCount(), 1);
    QCOMPARE(w->windowTitle(), QStringLiteral("Viewings - 5 Window Way (1)"));
    // Nothing has been changed yet, so there is nothing to save; the ticks below are what enable
    // the action.
    QVERIFY(!w->aSave->isEnabled());
    // Not yet taken place: the vendor cannot have been told of feedback.
    QVERIFY(!w->chkVInf->isEnabled());
    QVERIFY(!w->aOffer->isEnabled());

    w->chkVConf->setChecked(true);
    w->chkAConf->setChecked(true);
    QVERIFY(w->aSave->isEnabled());
    // No answer is queued: the save has to go through without a question, which the empty seen
    // list proves.
    ScriptedDialogRunner runner;
    QVERIFY(w->Save());
    QCOMPARE(runner.seen().size(), 0);
    // Both sides have confirmed, and the status of the row follows from those two ticks.
    QCOMPARE(w->qViewings->FieldByName("ViewingStatus").AsInteger(), int(vsConfirmed));
    QCOMPARE(f.value("SELECT AutoEmailSent FROM Viewings WHERE HouseGUID = ?", {house}).toBool(), false);

    // A viewing added elsewhere for this property joins the list by its notice.
    addViewing(Today.addDays(5), QTime(15, 0), f.addApplicant(QStringLiteral("Baker")));
    // The test does not refresh the window itself; addViewing delivers the notice, and the count
    // goes from 1 to 2.
    QCOMPARE(w->ViewingsCount(), 2);
    // The picture is taken only when a folder for shots is set; otherwise the step is passed over.
    if (const QString dir = test::ShotFolder(QStringLiteral("viewings")); !dir.isEmpty())
        QVERIFY(w->grab().save(QDir(dir).filePath(QStringLiteral("viewings.png"))));
}

// Moves a viewing too near another one and answers No to the question, which must leave the stored
// row as it was.
void TstViewingDetailsForm::clashAskedAndDeclined()
{
    addViewing(Today.addDays(2), QTime(10, 0), prosp);
    addViewing(Today.addDays(2), QTime(14, 0), f.addApplicant(QStringLiteral("Baker")));
    auto w = open(TViewingsChoice::Property, house);
    // The later one is first (date, then time, descending).
    QCOMPARE(w->edTime->time(), QTime(14, 0));
    // 10:45 is 45 minutes after the viewing at 10:00 and so within the hour; the old time, 14:00,
    // was four hours away.
    w->edTime->setTime(QTime(10, 45));
    ScriptedDialogRunner runner;
    runner.answer(mrNo);
    QVERIFY(!w->Save());
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains(QStringLiteral("There is another viewing within one hour")));
    // Declining keeps the edit open, so the user can choose another time, while the table still
    // holds 14:00.
    QVERIFY(w->Editing());
    QCOMPARE(f.count("SELECT COUNT(*) FROM Viewings WHERE \"Time\" = ?", {QTime(14, 0)}), 1);
}

// Two sessions change the same viewing. The later save must be refused and the window must take
// over the stored values, or the time set by the other session would be overwritten.
void TstViewingDetailsForm::otherUsersChangeIsNotLost()
{
    const QString g = addViewing(Today.addDays(2), QTime(10, 0), prosp);
    auto w = open(TViewingsChoice::One, g);
    w->chkVConf->setChecked(true);
    // Moved meanwhile by another program (the diary on another PC).
    TDBWithSession other;
    // Written after the edit has begun, so the values the window read at opening are out of date
    // when it saves.
    sql::exec(other.db(), "UPDATE Viewings SET \"Time\" = ? WHERE \"GUID\" = ?", {QTime(16, 0), g});
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    QVERIFY(!w->Save());
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains(QStringLiteral("Another user has updated the record")));
    // The refused save has reloaded the row: the other session's 16:00 is shown and the unsaved
    // tick is gone.
    QCOMPARE(w->edTime->time(), QTime(16, 0));
    QVERIFY(!w->chkVConf->isChecked());
    // No WHERE is needed, as this test has put in a single viewing.
    QVERIFY(!f.value("SELECT AppointMade FROM Viewings").toBool());
}

// The same action is triggered twice: No must leave the row, Yes must remove the viewing together
// with its event and empty the list in the window.
void TstViewingDetailsForm::deleteAsksFirst()
{
    addViewing(Today.addDays(2), QTime(10, 0), prosp);
    auto w = open(TViewingsChoice::Property, house);
    {
        // Each step has a runner of its own, so the answers and the list of dialogs seen start
        // afresh.
        ScriptedDialogRunner runner;
        runner.answer(mrNo);
        w->aDelete->trigger();
        QVERIFY(runner.seen().first().text.contains(QStringLiteral("Do you wish to delete this viewing?")));
    }
    QCOMPARE(f.count("SELECT COUNT(*) FROM Viewings"), 1);
    {
        ScriptedDialogRunner runner;
        runner.answer(mrYes);
        w->aDelete->trigger();
    }
    QCOMPARE(f.count("SELECT COUNT(*) FROM Viewings"), 0);
    QCOMPARE(f.count("SELECT COUNT(*) FROM Events WHERE EventType = 1"), 0);
    QCOMPARE(w->ViewingsCount(), 0);
}

// Puts in six viewings that differ in property and flags. The review opens with two of them, and
// lifting the grid's filter brings the count to four, so two stay out even then: the query leaves
// them out, not the filter.
void TstViewingDetailsForm::reviewShowsOpenViewingsOfTheUsersKind()
{
    const QString let = f.addProperty(QStringLiteral("8 Let Lane"), {{"SaleTypeInt", 3}});
    const QString archived = f.addProperty(QStringLiteral("9 Old Row"), {{"Archived", true}});
    // Rows are inserted directly because the flags have to be set at will. Property and flags are
    // the only differences; applicant, day and time are the same for all, so neither can be the
    // reason a row is missing.
    const auto add = [&](const QString& h, bool made, bool conf, bool inf, bool canc) {
        test::InsertRow(f.db(), "Viewings", {{"HouseGUID", h}, {"ProspGUID", prosp}, {"Date", Today.addDays(1)},
                                             {"Time", QTime(10, 0)}, {"AppointMade", made}, {"AppointConfirmed", conf},
                                             {"VendorInformed", inf}, {"Cancelled", canc}});
    };
    add(house, false, false, false, false); // shown
    add(house, true, true, false, false);   // shown
    add(house, true, true, true, false);    // completed
    add(house, false, false, false, true);  // cancelled
    add(let, false, false, false, false);   // a letting
    add(archived, false, false, false, false);
    ViewingsHandOver h;
    h.reviewFilter = true;
    h.defSaleType = 1;
    h.order = TViewingsOrder::DateAscendingTimeDescending;
    TViewingDetailsForm w(nullptr, f.dm(), h);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    // The window has not been shown: the list is already filled once it is constructed.
    QCOMPARE(w.ViewingsCount(), 2);
    QCOMPARE(w.windowTitle(), QStringLiteral("Viewings (2)"));
    // The user may lift the filter: the cancelled and the let one come back.
    w.Grid->ClearFilter();
    QCOMPARE(w.qViewings->RecordCount(), 4);
}

// Follows the diary entry of an accompanied viewing through saving, loss, forced repair and
// cancelling. The text of the force button is checked along the way, as it changes with the state
// of the viewing.
void TstViewingDetailsForm::accompaniedGoesToTheDiaryAndForceButtons()
{
    const QString g = addViewing(Today.addDays(2), QTime(10, 0), prosp);
    {
        // Opened while there is no diary: the action is disabled and its tool tip names what it
        // waits for. This window is gone before the diary is made.
        auto w = open(TViewingsChoice::One, g);
        QVERIFY(!w->aForceDiary->isEnabled());
        QVERIFY(w->aForceDiary->toolTip().contains(QStringLiteral("diary")));
    }
    // Made before the second window is opened, so that window finds a diary to write to.
    test::RowDiary diary(QDateTime(Today, QTime(12, 0)));
    auto w = open(TViewingsChoice::One, g);
    QCOMPARE(w->aForceDiary->text(), QStringLiteral("Force Delete"));
    w->chkAccomp->setChecked(true);
    w->chkVConf->setChecked(true);
    w->chkAConf->setChecked(true);
    w->cbAccompBy->setCurrentIndex(1);
    ScriptedDialogRunner runner;
    QVERIFY(w->Save());
    // The entry is tied to its viewing by ParentGUID, with AppointType 'V'; exactly one must exist
    // after the save.
    QCOMPARE(f.count("SELECT COUNT(*) FROM Diary WHERE ParentGUID = ? AND AppointType = 'V'", {g}), 1);
    QCOMPARE(w->aForceDiary->text(), QStringLiteral("Force Update"));
    QVERIFY(w->aForceDiary->isEnabled());
    // Gone from the diary by other means: Force Update puts it back.
    sql::exec(f.db(), "DELETE FROM Diary");
    // Queued only now, after the save, so that it goes to the message Force Update shows.
    runner.answer(mrOk);
    w->aForceDiary->trigger();
    // The runner has been in place since before the save, so the latest dialog is looked at, not
    // the first.
    QVERIFY(runner.seen().last().text.contains(QStringLiteral("Diary entry added!")));
    QCOMPARE(f.count("SELECT COUNT(*) FROM Diary WHERE ParentGUID = ?", {g}), 1);
    // Cancelled: entry and viewing event go.
    w->chkCanc->setChecked(true);
    QVERIFY(w->Save());
    QCOMPARE(f.count("SELECT COUNT(*) FROM Diary"), 0);
    QCOMPARE(f.count("SELECT COUNT(*) FROM Events WHERE EventType = 1"), 0);
    QCOMPARE(w->aForceDiary->text(), QStringLiteral("Force Delete"));
}

// Walks a booking from end to end: look-up, date selector, new row, confirmation, diary entry,
// appointments panel, cancelling, and a selector closed without a choice. The steps build on each
// other, so their order matters.
void TstViewingDetailsForm::bookThroughTheDateSelector()
{
    ViewingsHandOver h;
    h.choice = TViewingsChoice::Property;
    h.guid = house;
    h.showProperty = false;
    h.caption = QStringLiteral("Viewings - 5 Window Way");
    {
        // No diary, no look-up: Add waits and says for what.
        TViewingDetailsForm w(nullptr, f.dm(), h);
        QVERIFY(!w.aAdd->isEnabled());
        QVERIFY(w.aAdd->toolTip().contains(QStringLiteral("the diary")));
        QVERIFY(w.aAdd->toolTip().contains(QStringLiteral("the applicant look-up")));
    }
    // The same GUID names JANE in the diary and later finds her slot in the scheduler.
    const QString user = f.value("SELECT \"GUID\" FROM Users WHERE UserName = 'JANE'").toString();
    test::RowDiary diary(QDateTime(Today, QTime(12, 0)));
    diary.Users = {{user, QStringLiteral("JANE")}};
    int lookups = 0;
    // Answers the look-up at once with the applicant from init and counts the calls. It is
    // registered before the window is made, so that Add is enabled.
    ModuleRegistry::instance().add<TApplicantLookupRequest>([&](const TApplicantLookupRequest&) {
        ++lookups;
        return std::optional<QStringList>(QStringList{prosp});
    });
    auto w = std::make_unique<TViewingDetailsForm>(nullptr, f.dm(), h);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->resize(1024, 740);
    w->show();
    QVERIFY(w->aAdd->isEnabled());

    const QDateTime slot(Today.addDays(1), QTime(14, 0));
    ScriptedDialogRunner runner;
    // Only queued here; it runs inside Add below, when the selector opens.
    runner.expect([&](QDialog& d) {
        // A cast to a reference throws if some other dialog opens, so the wrong dialog cannot pass
        // unnoticed.
        auto& selector = dynamic_cast<THLMDummyForm&>(d);
        QCOMPARE(selector.windowTitle(), QStringLiteral("Viewing Date Selector"));
        // There is nothing to select until a slot has been clicked.
        QVERIFY(!selector.btnSelect->isEnabled());
        selector.resize(1024, 740);
        selector.edDay->setFocus();
        selector.edDay->setDate(slot.date());
        // The scheduler gets to take in the new day before it is asked where the slot lies.
        QCoreApplication::processEvents();
        const QPoint at = selector.Scheduler->pointOf(slot, user);
        QVERIFY(!at.isNull());
        QTest::mouseClick(selector.Scheduler, Qt::LeftButton, {}, at);
        // The click has to reach both the chosen moment and the time editor, here 16 June 2026 at
        // 14:00.
        QCOMPARE(selector.NewViewingDateTime, slot);
        QCOMPARE(selector.edTime->time(), QTime(14, 0));
        test::SaveShot(selector, QStringLiteral("viewings/date-selector"));
        selector.btnSelect->click();
    });
    QVERIFY(w->Add());
    // One call of Add asks for the applicant once.
    QCOMPARE(lookups, 1);
    QCOMPARE(f.count("SELECT COUNT(*) FROM Viewings WHERE HouseGUID = ? AND ProspGUID = ?", {house, prosp}), 1);
    QCOMPARE(w->edDate->date(), slot.date());
    QCOMPARE(w->edTime->time(), QTime(14, 0));

    // Confirmed by both sides and accompanied: the diary has it.
    w->chkAccomp->setChecked(true);
    w->chkVConf->setChecked(true);
    w->chkAConf->setChecked(true);
    // The box is searched by the value of its data, so the GUID from the Users table is first
    // brought into the normalised form. With no match findData gives -1, which would select
    // nobody.
    w->cbAccompBy->setCurrentIndex(w->cbAccompBy->findData(NormaliseGuid(user)));
    QVERIFY(w->Save());
    QCOMPARE(runner.pending(), 0);
    // Add made this row, so its GUID has to be read back from the window.
    const QString g = w->qViewings->FieldByName("GUID").AsString();
    QCOMPARE(f.count("SELECT COUNT(*) FROM Diary WHERE ParentGUID = ? AND AppointType = 'V'", {g}), 1);
    QCOMPARE(f.count("SELECT COUNT(*) FROM Events WHERE EventType = 1"), 1);
    // The appointments panel shows the accompanying user's day with the viewing.
    QCOMPARE(w->Appointments->anchorDate(), slot.date());
    QCOMPARE(w->Appointments->items().size(), 1);
    QCOMPARE(w->Appointments->items().first().Start, slot);
    test::SaveShot(*w, QStringLiteral("viewings/booked"));
    // The day and the numbers shown enlarged, then back in their place.
    auto* enlarge = w->findChild<QToolButton*>(QStringLiteral("btnEnlargegrpAppointments"));
    // findChild gives null when no button has that name; the check comes before the click.
    QVERIFY(enlarge);
    runner.expect([&](QDialog& d) {
        // While enlarged, the panel belongs to the dialog; once that closes it must be back inside
        // the window.
        QVERIFY(d.isAncestorOf(w->Appointments));
        QCOMPARE(d.width(), 900);
        d.accept();
    });
    enlarge->click();
    QVERIFY(w->isAncestorOf(w->Appointments));
    // Moving the date shows the new day and keeps the old day's entries.
    w->edDate->setDate(slot.date().addDays(2));
    // Two days on from 16 June is 18 June.
    QCOMPARE(w->Appointments->anchorDate(), slot.date().addDays(2));
    QCOMPARE(w->Appointments->items().size(), 1);
    // Drops the changed date, so the save below carries the cancelling alone.
    w->CancelEdit();

    // Cancelled: entry and event go.
    w->chkCanc->setChecked(true);
    QVERIFY(w->Save());
    QCOMPARE(f.count("SELECT COUNT(*) FROM Diary"), 0);
    QCOMPARE(f.count("SELECT COUNT(*) FROM Events WHERE EventType = 1"), 0);

    // Cancelling the selector adds nothing.
    runner.expect([](QDialog& d) { d.reject(); });
    QVERIFY(!w->Add());
    // The one left is the cancelled viewing: cancelling keeps the row, unlike deleting.
    QCOMPARE(f.count("SELECT COUNT(*) FROM Viewings"), 1);
    // The handler refers to the local counter, so it must leave the registry before the counter
    // goes out of scope.
    ModuleRegistry::instance().remove<TApplicantLookupRequest>();
}

// Of two viewings one has a ResourceID; the filter for none must keep the other, and clearing it
// must bring both back.
void TstViewingDetailsForm::noneFilterKeepsTheEmptyOnes()
{
    const QString user = f.value("SELECT \"GUID\" FROM Users WHERE UserName = 'JANE'").toString();
    const QString taken = addViewing(Today.addDays(1), QTime(10, 0), prosp);
    const QString open = addViewing(Today.addDays(2), QTime(10, 0), f.addApplicant(QStringLiteral("Baker")));
    sql::exec(f.db(), QStringLiteral("UPDATE Viewings SET ResourceID = ? WHERE \"GUID\" = ?"), {user, taken});
    // The local string open hides the method of that name, hence the explicit this.
    auto w = this->open(TViewingsChoice::Property, house);
    QCOMPARE(w->ShownViewingGUIDs().size(), 2);
    ScriptedDialogRunner none; // a filter refused would say so
    QVERIFY(FilterToNone(*w->Grid, QStringLiteral("ResourceID")));
    // The grid gives GUIDs in normalised form, so the expected one is normalised too.
    QCOMPARE(w->ShownViewingGUIDs(), QStringList{NormaliseGuid(open)});
    w->Grid->ClearFilter();
    QCOMPARE(w->ShownViewingGUIDs().size(), 2);
}

// Registers the windows and then opens one through the registry, as another module would. The
// viewing is booked without a click in the window itself.
void TstViewingDetailsForm::registeredForItsRequests()
{
    auto& registry = ModuleRegistry::instance();
    RegisterViewingWindows();
    QVERIFY(registry.has<TPropertyViewingsRequest>());
    QVERIFY(registry.has<TViewingsReviewRequest>());
    QVERIFY(registry.has<TApplicantViewingRequest>());

    // The matching windows' "Add Viewing": the pair booked once the window shows.
    test::RowDiary diary(QDateTime(Today, QTime(12, 0)));
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& d) {
        auto& selector = dynamic_cast<THLMDummyForm&>(d);
        // Sets the slot directly; the way by mouse is covered by bookThroughTheDateSelector.
        selector.Choose(QDateTime(Today.addDays(3), QTime(11, 0)));
        selector.btnSelect->click();
    });
    // The registry hands back a plain pointer, which the test takes into its own keeping.
    std::unique_ptr<QWidget> w(registry.open(TApplicantViewingRequest{.prospGUID = prosp, .houseGUID = house}));
    QVERIFY(w);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // Booking begins after open has returned, so the count is polled while events run, until the
    // row is there or the time is up.
    QTRY_COMPARE(f.count("SELECT COUNT(*) FROM Viewings WHERE HouseGUID = ? AND ProspGUID = ? AND \"Date\" = ?",
                         {house, prosp, Today.addDays(3)}),
                 1);
    QCOMPARE(runner.pending(), 0);
    // The registry outlives this test, so its entries are taken out again. The three instances of
    // remove share one member function type, which lets a single loop call them.
    for (auto remove : {&ModuleRegistry::remove<TPropertyViewingsRequest>, &ModuleRegistry::remove<TViewingsReviewRequest>,
                        &ModuleRegistry::remove<TApplicantViewingRequest>})
        (registry.*remove)();
}

// The class is declared in this source file, so its moc output has to be included at the end.
QTEST_MAIN(TstViewingDetailsForm)
#include "tst_viewingdetailsform.moc"
