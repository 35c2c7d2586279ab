/*
 * Drives the diary window, its dialogs, its to-do panel and its prints with Qt Test against a real
 * test database. The connection is made once for the run, while the rows, the fixed clock and the
 * logged-in data module are rebuilt before each test, so tests do not depend on each other's data.
 * A typical test seeds entries or tasks through the store, opens a form on a given day, queues
 * dialog answers and then acts on the widgets. It then compares what the scheduler or list shows
 * with what the tables hold.
 */
#include "sales/api/DiaryWindow.h"
#include "sales/api/SalesModules.h"
#include "sales/api/SalesWindows.h"
#include "sales/diary/AddTaskFrm.h"
#include "shell/main/HLMGenericFrm.h"
#include "sales/diary/DiaryEventDlg.h"
#include "sales/diary/DiaryFrm.h"
#include "sales/diary/DiaryStore.h"
#include "sales/diary/HolidayEditorDlg.h"
#include "sales/diary/ReminderFrm.h"

#include "OffscreenScreen.h"
#include "ShellFixture.h"
#include "Shots.h"
#include "TestHelpers.h"
#include "platform/report/ReportOutput.h"
#include "platform/db/Sql.h"
#include "platform/system/Clock.h"
#include "platform/text/UKFormat.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ChangeHub.h"
#include "shell/data/DataModule.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDateEdit>
#include <QSpinBox>
#include <QListWidget>
#include <QCalendarWidget>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;
using namespace hlm::diary;

// Qt Test calls the private slots in the order declared, with init and cleanup around each test,
// so a new test must be a private slot to run. Because the Q_OBJECT class lives in a .cpp file,
// the moc output has to be included at the end.
class TstDiaryForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void registersTheDiary();
    void weekWithSeriesAllDayAndKinds();
    void samePeriodIsNotReadAgain();
    void dragViewingToAnotherUser();
    void refusedMoveLeavesEverything();
    void newEntryFromTheDialog();
    void agendaAndYear();
    void visibleUsers();
    void toDoListOfTheSelectedDay();
    void toDoAddEditDelete();
    void holidaysInTheNavigator();
    void holidayEditorStoresOnSave();
    void reminderWindow();
    void calendarFileActions();
    void printsReadBack();
    void shotWithTasksAndAHoliday();

private:
    // Usable from initTestCase to cleanupTestCase; outside that span m_session is null.
    QSqlDatabase& db() { return m_session->db(); }
    QString add(TDiaryEntry e);
    std::unique_ptr<TDiaryForm> open(TSchedulerViewKind kind, const QDate& anchor);
    // Members are destroyed in reverse order of declaration, so the clock and data module go
    // before the session, and the session before the database. Keep this order when adding
    // members.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
    // GUIDs of the rows that init inserts. They are replaced before each test, so none may be kept
    // from one test to the next.
    QString m_jane, m_bob, m_house, m_viewing;
};

namespace {
// The text must match the pattern with its leading zeros. Anything else gives an invalid QDateTime
// and no error, which then shows up as a puzzling comparison further on.
QDateTime at(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm"));
}

// Sets just the subject, times and users. Type, options, reminder, recurrence and links keep the
// defaults of TDiaryEntry until the test sets them.
TDiaryEntry entry(const QString& subject, const QString& start, const QString& end, const QStringList& users)
{
    TDiaryEntry e;
    e.Subject = subject;
    e.Start = at(start);
    e.End = at(end);
    e.Resources = users;
    return e;
}

// Gives one text per item in the scheduler's own order, such as "Walk-in Mon 12:00", so an index
// into this list is also an index into items(). The text holds the weekday but neither date nor
// user; entries a week apart with the same caption and time look alike.
QStringList shownItems(const TDiaryForm& form)
{
    QStringList out;
    for (const TSchedulerItem& item : form.Scheduler()->items())
        out << item.Caption + " " + item.Start.toString("ddd hh:mm");
    return out;
}
} // namespace

void TstDiaryForm::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
}

void TstDiaryForm::cleanupTestCase()
{
    // The session is closed before the database it is connected to.
    m_session.reset();
    m_tdb.reset();
}

void TstDiaryForm::init()
{
    // Rows that point at houses and users go first, so nothing is left referring to a deleted row.
    // The table name is put into the text because SQL cannot bind a name as a parameter.
    for (const char* t : {"Diary", "ToDo", "Viewings", "Houses", "Users", "Branches"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    test::ResetSettingsTables(db());
    test::AddBranch(db(), "Hollowmere Central", "HOL", true);
    // The two users differ in colour and in that Jane alone is given ShowAllDiaryUsers. Jane is
    // the one logged in, which is why tests expect two columns.
    m_jane = test::AddUser(db(), "JANE", "HOL", {}, {{"ShowAllDiaryUsers", true}, {"DiaryColor", 0xE6D8AD}});
    m_bob = test::AddUser(db(), "BOB", "HOL", {}, {{"DiaryColor", 0xADE6D8}});
    m_house = test::InsertRow(db(), "Houses", {{"HouseRef", "HOL0000001"}});
    // The viewing is Jane's at 10:00 on Monday 2 March 2026. Tests that move its diary entry check
    // this row to see whether the move reached it.
    m_viewing = test::InsertRow(db(), "Viewings", {{"HouseGUID", m_house}, {"Date", QDate(2026, 3, 2)},
                                                   {"Time", QTime(10, 0)}, {"ResourceID", m_jane}});
    // The clock stands at 08:00 on the day most entries use, and is set before the login. Times
    // relative to now, such as a reminder's "In 10 minutes", are worked out from here.
    m_clock = std::make_unique<FixedClock>(at("2026-03-02 08:00"));
    m_dm = test::LoggedInDataModule(*m_tdb, m_jane);
    QVERIFY(m_dm);
    // As the login leaves them for Jane.
    m_dm->Session.UserGUID = m_jane;
    m_dm->Session.ShowAllDiaryUsers = true;
}

void TstDiaryForm::cleanup()
{
    // Undoes init in reverse, so the data module never outlives the clock set before it.
    m_dm.reset();
    m_clock.reset();
}

// Takes the entry by value, so the caller's object does not receive the GUID; use the returned
// one, or reload with LoadEntry when the stored entry is needed.
QString TstDiaryForm::add(TDiaryEntry e)
{
    db::InOwnUnit([&](db::Unit& u) { InsertEntry(u, e, ServerNow()); });
    // Hands out the change notice now instead of waiting for the event loop. A form already open
    // has therefore taken in the new entry by the time add returns.
    TChangeHub::deliverPending();
    return e.GUID;
}

// The view kind and anchor are set before ReLoadDiary, so that the load covers the period the test
// asks for. The form is then shown and given time to lay out, since item rectangles and mouse
// positions depend on its size. The result of the wait is not checked.
std::unique_ptr<TDiaryForm> TstDiaryForm::open(TSchedulerViewKind kind, const QDate& anchor)
{
    auto form = std::make_unique<TDiaryForm>();
    form->resize(1024, 700);
    form->Scheduler()->setView(kind);
    form->Scheduler()->setAnchorDate(anchor);
    form->ReLoadDiary();
    form->show();
    [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(form.get());
    return form;
}

void TstDiaryForm::registersTheDiary()
{
    RegisterSalesModules();
    ModuleRegistry& registry = ModuleRegistry::instance();
    QVERIFY(registry.has<TDiaryRequest>());
    QVERIFY(registry.has<TDiaryEventRequest>());
    std::unique_ptr<QWidget> diary(registry.open(TDiaryRequest{}));
    // The registry hands back a plain QWidget, so the interfaces are reached by a dynamic_cast
    // across the object, which gives null if the window does not implement them.
    QVERIFY(dynamic_cast<IDiaryWindow*>(diary.get()));
    auto* appointments = dynamic_cast<IDiaryAppointments*>(diary.get());
    QVERIFY(appointments);
    QCOMPARE(appointments->DiaryUsers().size(), 2);
    QCOMPARE(appointments->EventImages().size(), 5);
    // A note's "Diarise": the prepared entry, saved on OK into the diary.
    SetGlobalDiaryWindow(diary.get());
    // The request gives a start and a length, not an end: 11:00 plus 45 minutes has to be stored
    // as 11:45.
    std::unique_ptr<QWidget> dlg(registry.open(TDiaryEventRequest{.caption = "Call the vendor back",
                                                                  .resourceGUID = m_bob,
                                                                  .houseGUID = m_house,
                                                                  .start = at("2026-03-03 11:00"),
                                                                  .durationMinutes = 45}));
    auto* event = qobject_cast<TDiaryEventDlg*>(dlg.get());
    QVERIFY(event);
    QCOMPARE(event->edSubject->text(), QString("Call the vendor back"));
    event->accept();
    // Cleared while the diary still exists; the unique_ptr deletes the window at the end of the
    // test and the global pointer must not outlast it.
    SetGlobalDiaryWindow(nullptr);
    const QSqlRecord row = sql::firstRow(db(), "SELECT Subject, StartTime, EndTime, HouseGUID, Resources FROM Diary", {});
    QCOMPARE(row.value(0).toString(), QString("Call the vendor back"));
    QCOMPARE(VariantToDateTime(row.value(2)), at("2026-03-03 11:45"));
    QCOMPARE(row.value(3).toString(), m_house);
    QCOMPARE(DiaryResourcesFrom(row.value(4)), QStringList{m_bob});
}

// Lays out one work week, 2 to 6 March, with a series that has one deleted and one moved
// occurrence, an all-day entry and one entry of each kind, then checks items, images and columns.
void TstDiaryForm::weekWithSeriesAllDayAndKinds()
{
    TDiaryEntry series = entry("Team call", "2026-03-02 09:00", "2026-03-02 09:30", {m_jane});
    series.EventType = int(TEventType::Pattern);
    series.RecurrenceInfo = "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR;COUNT=5";
    // Reloaded because the occurrence calls need the entry as stored, and add worked on a copy.
    series = *LoadEntry(db(), add(series));
    db::InOwnUnit([&](db::Unit& u) {
        // Occurrences count from 0. The series runs Monday to Friday: index 1 is Tuesday, which is
        // deleted, and index 2 is Wednesday, which moves to Thursday 14:00 and to Bob. That leaves
        // Monday, Thursday twice and Friday.
        DeleteOccurrence(u, series, 1, ServerNow());
        ChangeOccurrence(u, series, 2, at("2026-03-05 14:00"), at("2026-03-05 14:30"), {m_bob}, ServerNow());
    });
    // The end is the midnight that closes the last day, so this covers Tuesday and Wednesday and
    // stops as Thursday begins.
    TDiaryEntry away = entry("Conference", "2026-03-03 00:00", "2026-03-05 00:00", {m_bob});
    away.Options |= OptionAllDay;
    add(away);
    const QStringList kinds{"V", "L", "S", "C", ""};
    for (int k = 0; k < kinds.size(); ++k) {
        // The index k sets both hour and user: the entries start at 10:00 to 14:00 on Friday, with
        // Jane for even k and Bob for odd k, so none overlap.
        TDiaryEntry e = entry(kinds[k].isEmpty() ? "Dentist" : "Kind " + kinds[k],
                              QStringLiteral("2026-03-06 %1:00").arg(10 + k), QStringLiteral("2026-03-06 %1:45").arg(10 + k),
                              {k % 2 ? m_bob : m_jane});
        e.AppointType = kinds[k];
        add(e);
    }
    auto form = open(TSchedulerViewKind::WorkWeek, QDate(2026, 3, 4));
    // Grouping by user gives each user a column. Without it a time would not lead to different
    // points for Jane and Bob, which the checks on the moved occurrence rely on.
    form->aGroupUser->trigger();
    QCOMPARE(form->Users().size(), 2);
    const QStringList shown = shownItems(*form);
    QCOMPARE(shown.filter("Team call"),
             (QStringList{"Team call Mon 09:00", "Team call Thu 09:00", "Team call Thu 14:00", "Team call Fri 09:00"}));
    QVERIFY(shown.contains("Conference Tue 00:00"));
    QList<int> images;
    for (const TSchedulerItem& item : form->Scheduler()->items())
        images << item.Image;
    // Each image from 0 to 4 has to occur at least once among the items; the message names the
    // number that is absent.
    for (int image = 0; image <= 4; ++image)
        QVERIFY2(images.contains(image), qPrintable(QString::number(image)));
    // The moved occurrence is Bob's and shows in his column.
    const int moved = int(shown.indexOf("Team call Thu 14:00"));
    // The position found in the texts serves as the item index, which holds because shownItems
    // keeps the order of items(). The comparison above has already made sure the text is there, so
    // the index is not -1.
    QVERIFY(form->Scheduler()->itemRect(moved).contains(form->Scheduler()->pointOf(at("2026-03-05 14:00"), m_bob)));
    QVERIFY(!form->Scheduler()->itemRect(moved).contains(form->Scheduler()->pointOf(at("2026-03-05 14:00"), m_jane)));
    QVERIFY(test::SaveShot(form->grab().toImage(), "sales/diary-week-by-user"));
}

void TstDiaryForm::samePeriodIsNotReadAgain()
{
    auto form = open(TSchedulerViewKind::Day, QDate(2026, 3, 2));
    // Opening the form has loaded at least once already, so the test counts from here and not from
    // zero.
    const int loads = form->LoadCount();
    // Reports the very day that is already loaded, which must not cause a read. ReLoadDiary below
    // reads regardless and raises the count by one.
    form->cxDateNavigator1PeriodChanged(QDate(2026, 3, 2), QDate(2026, 3, 2));
    QCOMPARE(form->LoadCount(), loads);
    form->ReLoadDiary();
    QCOMPARE(form->LoadCount(), loads + 1);
    // A change saved elsewhere shows without being asked for.
    add(entry("Walk-in", "2026-03-02 12:00", "2026-03-02 12:30", {m_jane}));
    QCOMPARE(shownItems(*form), QStringList{"Walk-in Mon 12:00"});
}

// Drags with real mouse events from Jane's 10:00 to Bob's 14:00, answers the question with Yes,
// and checks that the diary entry and the linked viewing both follow.
void TstDiaryForm::dragViewingToAnotherUser()
{
    TDiaryEntry viewing = entry("Viewing: 1 Mill Lane", "2026-03-02 10:00", "2026-03-02 10:30", {m_jane});
    viewing.AppointType = "V";
    // This link to the viewing row is what lets a move of the diary entry carry over to the
    // Viewings table.
    viewing.ParentGUID = m_viewing;
    viewing.HouseGUID = m_house;
    add(viewing);
    auto form = open(TSchedulerViewKind::Day, QDate(2026, 3, 2));
    TSchedulerView* view = form->Scheduler();
    QCOMPARE(view->items().size(), 1);
    // Grabs the item just inside its top edge, near its start time, so that the place of the drop
    // stands for the new start.
    const QPoint from = view->itemRect(0).topLeft() + QPoint(10, 2);
    const QPoint to = view->pointOf(at("2026-03-02 14:00"), m_bob);
    // A null point would send the drop to the corner of the view instead of Bob's 14:00.
    QVERIFY(!to.isNull());
    ScriptedDialogRunner runner;
    // The answer is queued before the drag because the question comes up while the mouse release
    // is being handled, when the test itself cannot act.
    runner.click("Yes");
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    // A first move of 20 pixels goes past Qt's default drag distance of 10, so the press turns
    // into a drag before the pointer reaches its target.
    QTest::mouseMove(view, from + QPoint(0, 20));
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains("Are you sure that you want to move this appointment?"));
    const QSqlRecord v = sql::firstRow(db(), "SELECT \"Date\", \"Time\", ResourceID FROM Viewings", {});
    QCOMPARE(VariantToDate(v.value(0)), QDate(2026, 3, 2));
    QCOMPARE(VariantToTime(v.value(1)), QTime(14, 0));
    QCOMPARE(v.value(2).toString(), m_bob);
    QCOMPARE(shownItems(*form), QStringList{"Viewing: 1 Mill Lane Mon 14:00"});
    QCOMPARE(view->items().first().Resources, QStringList{m_bob});
}

void TstDiaryForm::refusedMoveLeavesEverything()
{
    TDiaryEntry viewing = entry("Viewing", "2026-03-02 10:00", "2026-03-02 10:30", {m_jane});
    viewing.AppointType = "V";
    viewing.ParentGUID = m_viewing;
    add(viewing);
    auto form = open(TSchedulerViewKind::Day, QDate(2026, 3, 2));
    ScriptedDialogRunner runner;
    runner.click("No");
    // Calls the move directly, without the mouse; index 0 is the single entry on that day. After
    // "No" neither the viewing's time nor the shown item may have changed.
    form->MoveItem(0, at("2026-03-02 15:00"), at("2026-03-02 15:30"), m_bob);
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(VariantToTime(sql::scalar(db(), "SELECT \"Time\" FROM Viewings")), QTime(10, 0));
    QCOMPARE(shownItems(*form), QStringList{"Viewing Mon 10:00"});
}

void TstDiaryForm::newEntryFromTheDialog()
{
    auto form = open(TSchedulerViewKind::Week, QDate(2026, 3, 2));
    ScriptedDialogRunner runner;
    // The function runs when the dialog opens inside EditNewEntry, so it has to be queued first
    // and has to close the dialog itself.
    runner.expect([](QDialog& dlg) {
        auto& event = static_cast<TDiaryEventDlg&>(dlg);
        event.edSubject->setText("Office meeting");
        event.accept();
    });
    // The subject is left out on purpose, as the dialog fills it in. The series repeats every
    // Wednesday from 4 March with no COUNT or UNTIL, so it has no last day to store, and the week
    // shown holds one occurrence.
    TDiaryEntry prepared = entry({}, "2026-03-04 16:00", "2026-03-04 17:00", {m_jane});
    prepared.EventType = int(TEventType::Pattern);
    prepared.RecurrenceInfo = "FREQ=WEEKLY;BYDAY=WE";
    QCOMPARE(form->EditNewEntry(prepared), int(QDialog::Accepted));
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(shownItems(*form), QStringList{"Office meeting Wed 16:00"});
    // A series without end: its last day stays empty.
    QVERIFY(sql::scalar(db(), "SELECT LastOccurrenceDate FROM Diary").isNull());

    // A new entry takes the agency's default reminder.
    m_dm->AdminSettings.DefAlarmActive = true;
    m_dm->AdminSettings.DefAlarmBefore = 30;
    ScriptedDialogRunner reminded;
    reminded.expect([](QDialog& dlg) {
        auto& event = static_cast<TDiaryEventDlg&>(dlg);
        // A failed check inside a lambda returns from the lambda and not from the test. Whatever
        // follows it there, including the reject, is then skipped, although the failure is still
        // recorded.
        QVERIFY(event.cbReminder->isChecked());
        QCOMPARE(event.spReminder->value(), 30);
        event.reject();
    });
    form->aNewEntry->trigger();
    QCOMPARE(reminded.faults(), 0);
}

void TstDiaryForm::agendaAndYear()
{
    add(entry("Jane's", "2026-03-03 10:00", "2026-03-03 11:00", {m_jane}));
    add(entry("Bob's", "2026-03-04 10:00", "2026-03-04 11:00", {m_bob}));
    // Lies outside both the agenda and the year 2026, so it must not appear in either.
    add(entry("Next year", "2027-01-04 10:00", "2027-01-04 11:00", {m_bob}));
    auto form = open(TSchedulerViewKind::Agenda, QDate(2026, 3, 4));
    TSchedulerView* view = form->Scheduler();
    QVERIFY(form->aAgenda->isChecked());
    // With one user to a page, two users make two pages, which lets the Right key be tested as a
    // page turn.
    view->setAgendaUsersPerPage(1);
    QCOMPARE(view->agendaPages(), 2);
    // Collects the captions of items that have an area on screen. The view keeps the items of
    // other pages too, but with an empty rectangle.
    auto painted = [view] {
        QStringList out;
        for (int i = 0; i < view->items().size(); ++i)
            if (!view->itemRect(i).isEmpty())
                out << view->items()[i].Caption;
        return out;
    };
    QCOMPARE(painted(), QStringList{"Bob's"}); // users by name: Bob first
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(painted(), QStringList{"Jane's"});
    QVERIFY(test::SaveShot(form->grab().toImage(), "sales/diary-agenda"));
    // The year marks its days; a day double-clicked opens that day.
    form->aYear->trigger();
    // The year starts on 1 January although the anchor was 4 March. The order also changes, from
    // users by name to entries by date, so Jane's 3 March now comes before Bob's 4 March.
    QCOMPARE(view->firstDate(), QDate(2026, 1, 1));
    QCOMPARE(painted(), (QStringList{"Jane's", "Bob's"}));
    // Item 1 is Bob's entry, so the double-click should land on 4 March and open that day.
    QTest::mouseDClick(view, Qt::LeftButton, {}, view->itemRect(1).center());
    QCOMPARE(view->view(), TSchedulerViewKind::Day);
    QCOMPARE(view->anchorDate(), QDate(2026, 3, 4));
    QCOMPARE(shownItems(*form), QStringList{"Bob's Wed 10:00"});
}

void TstDiaryForm::visibleUsers()
{
    auto form = open(TSchedulerViewKind::Day, QDate(2026, 3, 2));
    QCOMPARE(form->Scheduler()->resources().size(), 2);
    ScriptedDialogRunner runner;
    runner.expect([&](QDialog& dlg) {
        // The list is looked up by its object name, so renaming the widget breaks this test.
        auto* list = dlg.findChild<QListWidget*>("lstVisibleUsers");
        QVERIFY(list);
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            // Her own column cannot be put away; Bob's can.
            QCOMPARE(bool(item->flags() & Qt::ItemIsUserCheckable), item->data(Qt::UserRole).toString() != m_jane);
            if (item->data(Qt::UserRole).toString() == m_bob)
                item->setCheckState(Qt::Unchecked);
        }
        dlg.accept();
    });
    QVERIFY(form->ChooseVisibleUsers());
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(form->Scheduler()->resources().size(), 1);
    QCOMPARE(form->Scheduler()->resources().first().Id, m_jane);
}

// The list follows the day clicked in the navigator; a tick posts at once and
// strikes the task through.
void TstDiaryForm::toDoListOfTheSelectedDay()
{
    sql::exec(db(), "UPDATE Houses SET AddressStringLower = ? WHERE \"GUID\" = ?", {"1 high street", m_house});
    // Stores one task, without a property unless one is given. The initialisers must keep the
    // order in which TToDoTask declares its fields, as C++ demands for designated initialisers.
    auto task = [&](const QString& text, const QDate& date, const QString& user, const QString& house = {}) {
        TToDoTask t{.CreateDate = date, .ToDo = text, .ResourceID = user, .HouseGUID = house};
        db::InOwnUnit([&](db::Unit& u) { InsertTask(u, t); });
    };
    // For Jane on 2 March the first two tasks should show: the one of that day, and the unfinished
    // older one that belongs to nobody. Bob's is left out by its user and the last one by its
    // date, a week ahead.
    task("call the vendor", QDate(2026, 3, 2), m_jane, m_house);
    task("order stationery", QDate(2026, 2, 20), QString());
    task("bob's task", QDate(2026, 3, 1), m_bob);
    task("next week", QDate(2026, 3, 9), m_jane);
    TChangeHub::deliverPending();

    auto form = open(TSchedulerViewKind::Day, QDate(2026, 3, 2));
    QAbstractItemModel* list = form->ToDoList()->Grid()->Model();
    // Group captions and the tasks under them, as the grid shows them.
    auto taskAt = [&](int group, int row) { return list->index(row, 1, list->index(group, 0)); };
    // Joins each group caption with its tasks and sorts the result, so the check does not depend
    // on the order of the groups. Column 1 holds the task text; column 0 holds the tick box.
    auto shown = [&] {
        QStringList out;
        for (int g = 0; g < list->rowCount(); ++g)
            for (int r = 0; r < list->rowCount(list->index(g, 0)); ++r)
                out << list->index(g, 0).data().toString() + ": " + taskAt(g, r).data().toString();
        out.sort();
        return out.join(", ");
    };
    form->FilterToDoTable();
    QCOMPARE(shown(), "Property: 1 high street: call the vendor, Property: Unassigned: order stationery");

    // Emits the navigator's own signal in place of a mouse click. On 25 February the task of 2
    // March lies ahead and drops out, while the unfinished one of 20 February stays.
    emit form->Navigator()->clicked(QDate(2026, 2, 25));
    QCOMPARE(shown(), "Property: Unassigned: order stationery");

    // Ticks the first task of the first group, the one task left in the list, through the model as
    // the grid's check box would.
    QVERIFY(list->setData(list->index(0, 0, list->index(0, 0)), Qt::Checked, Qt::CheckStateRole));
    // Polled, since the change need not have reached the table when setData returns.
    QTRY_VERIFY(sql::scalar(db(), "SELECT Complete FROM ToDo WHERE ToDo = ?", {"order stationery"}).toBool());
    // Completed, dated the 20th: not on the 25th any more.
    QTRY_COMPARE(shown(), "");
    emit form->Navigator()->clicked(QDate(2026, 2, 20));
    // A finished task still shows on its own day, 20 February, but is no longer carried forward to
    // later days.
    QCOMPARE(shown(), "Property: Unassigned: order stationery");
    QVERIFY(taskAt(0, 0).data(Qt::FontRole).value<QFont>().strikeOut());
}

// Tasks are added by "Add" and by typing into the new-item row (which keeps no
// property), edited (a cleared property stays) and deleted after asking.
void TstDiaryForm::toDoAddEditDelete()
{
    sql::exec(db(), "UPDATE Houses SET AddressStringLower = ?, Archived = ? WHERE \"GUID\" = ?",
              {"1 high street", false, m_house});
    auto form = open(TSchedulerViewKind::Day, QDate(2026, 3, 2));
    form->FilterToDoTable();
    TToDoPanel* panel = form->ToDoList();
    QVERIFY(panel->aAdd->isEnabled());
    QVERIFY(!panel->aEdit->isEnabled());
    QCOMPARE(panel->NewItemRow()->placeholderText(), "Type a new task");
    QCOMPARE(panel->Grid()->NoRowsText(), "There are no items to show in this view");

    // Builds the function that fills in one Add Task dialog. It captures by copy because it runs
    // after fill has returned, when references to the parameters would no longer be valid. With
    // blankFirst it also checks that a text of spaces does not enable Save.
    auto fill = [&](const QString& text, bool withHouse, bool blankFirst = false) {
        return [=, this](QDialog& d) {
            auto& dlg = dynamic_cast<TAddTaskForm&>(d);
            QCOMPARE(dlg.windowTitle(), "Add Task");
            QCOMPARE(dlg.TaskDate(), QDate(2026, 3, 2));
            QCOMPARE(dlg.TaskUserGUID(), m_jane);
            QVERIFY(!dlg.btnSave->isEnabled()); // nothing changed yet
            QVERIFY(!dlg.layTaskItemComplete->isVisible());
            if (blankFirst) {
                dlg.edTask->setPlainText("   ");
                QVERIFY(!dlg.btnSave->isEnabled());
            }
            dlg.edTask->setPlainText(text);
            if (withHouse)
                dlg.cbHouse->setCurrentIndex(dlg.cbHouse->findData(m_house));
            QVERIFY(dlg.btnSave->isEnabled());
            if (blankFirst)
                test::Shoot(dlg, "diary/add-task");
            dlg.btnSave->click();
        };
    };
    auto houseOf = [&](const char* text) {
        return sql::scalar(db(), "SELECT HouseGUID FROM ToDo WHERE ToDo = ?", {text}).toString();
    };
    {
        ScriptedDialogRunner runner;
        runner.expect(fill("measure up", true, true));
        panel->aAdd->trigger();
        QCOMPARE(runner.faults(), 0);
    }
    QCOMPARE(houseOf("measure up"), m_house);
    {
        ScriptedDialogRunner runner;
        // Chooses a property here as well, on purpose: a task begun in the new-item row has to be
        // stored without it, which the check below confirms.
        runner.expect(fill("book photographer", true));
        panel->NewItemRow()->setFocus();
        // One typed letter is enough to open the dialog. It may open after the key event returns,
        // so the next line waits for it.
        QTest::keyClick(panel->NewItemRow(), Qt::Key_B);
        QTRY_COMPARE(runner.seen().size(), 1);
        QCOMPARE(runner.faults(), 0);
        QVERIFY(panel->NewItemRow()->text().isEmpty()); // refused in place
    }
    QVERIFY(houseOf("book photographer").isEmpty());
    QCOMPARE(panel->Tasks().size(), 2);

    // Edit the task of the property: clearing the property keeps it.
    auto focus = [&](const QString& text) {
        // FocusRow is given the position in Tasks(), not a position within the group captions. If
        // no task has the text, the focus stays where it was.
        const QList<TToDoTask>& tasks = panel->Tasks();
        for (int i = 0; i < tasks.size(); ++i)
            if (tasks.at(i).ToDo == text)
                panel->Grid()->FocusRow(i);
    };
    focus("measure up");
    QVERIFY(panel->aEdit->isEnabled());
    {
        ScriptedDialogRunner runner;
        runner.expect([](QDialog& d) {
            auto& dlg = dynamic_cast<TAddTaskForm&>(d);
            QVERIFY(dlg.layTaskItemComplete->isVisible());
            QCOMPARE(dlg.TaskText(), "measure up");
            // Index 0 clears the property. The tick set along with it must be saved, while the
            // stored HouseGUID must stay as it was.
            dlg.cbHouse->setCurrentIndex(0);
            dlg.cbComplete->setChecked(true);
            dlg.btnSave->click();
        });
        panel->aEdit->trigger();
        QCOMPARE(runner.faults(), 0);
    }
    QCOMPARE(houseOf("measure up"), m_house);
    QVERIFY(sql::scalar(db(), "SELECT Complete FROM ToDo WHERE ToDo = ?", {"measure up"}).toBool());

    // Delete asks; only "Delete" deletes.
    focus("book photographer");
    {
        ScriptedDialogRunner runner;
        // Answers are used in the order queued: the first trigger is refused and leaves two tasks,
        // the second one deletes and leaves one.
        runner.click("Don't Delete");
        runner.click("Delete");
        panel->aDelete->trigger();
        QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM ToDo").toInt(), 2);
        panel->aDelete->trigger();
        QCOMPARE(runner.faults(), 0);
        QVERIFY(runner.seen().at(0).text.contains("Do you wish to delete this entry?"));
    }
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM ToDo").toInt(), 1);

    // "Zoom" shows the list enlarged, its button disabled meanwhile; the list
    // comes back afterwards.
    {
        ScriptedDialogRunner runner;
        runner.expect([&](QDialog& d) {
            QVERIFY(dynamic_cast<THLMGenericForm*>(&d));
            QCOMPARE(d.size(), QSize(500, 700));
            // The dialog holds the panel's own grid and not a copy, so the grid must be back under
            // the panel once the dialog closes.
            QVERIFY(d.isAncestorOf(panel->Grid()));
            QVERIFY(!panel->aZoom->isEnabled());
            d.reject();
        });
        panel->aZoom->trigger();
        QCOMPARE(runner.faults(), 0);
    }
    QVERIFY(panel->isAncestorOf(panel->Grid()));
    QVERIFY(panel->aZoom->isEnabled());

    // Other windows (the property's "To Do") open the same dialog through the
    // registry with their text filled in, and read it back as an ITaskDialog.
    ModuleRegistry::instance().clear();
    // Registered afresh after the clear, so the outcome does not depend on what an earlier test
    // left in the shared registry.
    RegisterSalesModules();
    QVERIFY(ModuleRegistry::instance().has<TAddTaskRequest>());
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& d) {
        auto& dlg = dynamic_cast<TAddTaskForm&>(d);
        QVERIFY(dlg.btnSave->isEnabled()); // the caller's text counts as a change
        dlg.btnSave->click();
    });
    QString text, user;
    QDate date;
    // The values are copied into locals inside the callback, the one place where the test is given
    // the dialog's widget.
    const int result = OpenModal(form.get(),
                                 TAddTaskRequest{.owner = form.get(), .date = QDate(2026, 3, 5), .userGUID = m_bob,
                                                 .text = "Second viewing wanted Vendor: Owner", .hasChanged = true},
                                 [&](QWidget& w) {
                                     auto* task = dynamic_cast<ITaskDialog*>(&w);
                                     QVERIFY(task);
                                     text = task->TaskText();
                                     user = task->TaskUserGUID();
                                     date = task->TaskDate();
                                 });
    QCOMPARE(result, mrOk);
    QCOMPARE(text, "Second viewing wanted Vendor: Owner");
    QCOMPARE(user, m_bob);
    QCOMPARE(date, QDate(2026, 3, 5));
    // The registry is shared by the whole process, so it is emptied again for the tests that
    // follow.
    ModuleRegistry::instance().clear();
}

// The navigator marks the bank holidays of the months it shows, the agency's
// own days taken out and added.
void TstDiaryForm::holidaysInTheNavigator()
{
    THolidayOverrides own;
    // A day is taken out by location and date, with no name needed. In 2026 Boxing Day falls on a
    // Saturday, so the 28th is its substitute bank holiday; with it removed and the 24th added,
    // the 24th, 25th and 26th remain.
    own.Removed << THoliday{kHolidayLocation, QDate(2026, 12, 28), {}};
    own.Added << THoliday{kHolidayLocation, QDate(2026, 12, 24), "Office closed"};
    db::InOwnUnit([&](db::Unit& u) { SaveHolidayOverrides(u, own); });
    TChangeHub::deliverPending();
    auto form = open(TSchedulerViewKind::Day, QDate(2026, 12, 1));
    // Turns the navigator to December, since the marks belong to the months on show. The loop
    // below filters by month because neighbouring months may be marked too.
    form->Navigator()->setCurrentPage(2026, 12);
    QStringList marked;
    for (const THoliday& h : form->MarkedHolidays())
        if (h.Date.month() == 12)
            marked << h.Date.toString("dd ") + h.Name;
    QCOMPARE(marked.join(", "), "24 Office closed, 25 Christmas Day, 26 Boxing Day");
    QCOMPARE(form->Navigator()->dateTextFormat(QDate(2026, 12, 25)).toolTip(), "Christmas Day");
    QVERIFY(form->Navigator()->dateTextFormat(QDate(2026, 12, 28)).toolTip().isEmpty());
}

// The editor changes a year's days in memory; Save stores them at once and
// the diary's navigator follows, Cancel writes nothing.
void TstDiaryForm::holidayEditorStoresOnSave()
{
    auto form = open(TSchedulerViewKind::Day, QDate(2026, 12, 1));
    form->Navigator()->setCurrentPage(2026, 12);
    ModuleRegistry::instance().clear();
    RegisterSalesModules();
    // Opens the editor through the registry, applies the change and closes it with Save or Cancel.
    // Capturing by reference is enough, as OpenModal does not return until the dialog has closed,
    // and so the captured values are still alive.
    auto edit = [&](const std::function<void(THolidayEditorDlg&)>& change, const QString& button) {
        ScriptedDialogRunner runner;
        runner.expect([&](QDialog& d) {
            auto& dlg = dynamic_cast<THolidayEditorDlg&>(d);
            QCOMPARE(dlg.spYear->value(), 2026); // the clock's year
            change(dlg);
            if (button == "Save")
                dlg.btnSave->click();
            else
                dlg.reject();
        });
        OpenModal(form.get(), THolidayEditorRequest{.owner = form.get()});
        QCOMPARE(runner.faults(), 0);
        // Passes the stored change on to the open form, whose navigator is checked after the last
        // edit.
        TChangeHub::deliverPending();
    };
    auto takeOutBoxingDay = [](THolidayEditorDlg& dlg) {
        // Looks the day up in the lines built from the dialog's current overrides and uses its
        // position as the grid row, so both must list the days in the same order.
        const QList<THolidayLine> lines = HolidayLines(2026, dlg.Overrides());
        for (int i = 0; i < lines.size(); ++i)
            if (lines.at(i).Day.Date == QDate(2026, 12, 26))
                dlg.gDays->FocusRow(i);
        dlg.btnRemove->click();
        dlg.edDate->setDate(QDate(2026, 12, 24));
        dlg.edName->setText("Office closed");
        dlg.btnAdd->click();
        test::Shoot(dlg, "diary/holiday-editor");
    };
    // The same change is made twice. After Cancel the Admin column must still be null, which shows
    // that the later result comes from Save alone.
    edit(takeOutBoxingDay, "Cancel");
    QVERIFY(sql::scalar(db(), "SELECT Holidays FROM Admin").isNull());
    edit(takeOutBoxingDay, "Save");
    THolidayOverrides want;
    want.Added << THoliday{kHolidayLocation, QDate(2026, 12, 24), "Office closed"};
    want.Removed << THoliday{kHolidayLocation, QDate(2026, 12, 26), {}};
    QCOMPARE(LoadHolidayOverrides(db()), want);
    QStringList marked;
    for (const THoliday& h : form->MarkedHolidays())
        if (h.Date.month() == 12)
            marked << h.Date.toString("dd ") + h.Name;
    // Taking out the 26th does not touch its substitute day, so the 28th stays marked next to the
    // added 24th.
    QCOMPARE(marked.join(", "), "24 Office closed, 25 Christmas Day, 28 Boxing Day Bank Holiday");
    ModuleRegistry::instance().clear();
}

// A due reminder of Jane's opens the reminder window: opened, snoozed and
// dismissed from it; Bob's reminder never shows here.
void TstDiaryForm::reminderWindow()
{
    // Both reminders fall due exactly at the clock's 08:00: 08:10 less 10 minutes and 08:05 less
    // 5. What keeps Bob's out of the window is thus the user and not the time.
    TDiaryEntry mine = entry("valuation prep", "2026-03-02 08:10", "2026-03-02 09:00", {m_jane});
    mine.Options |= OptionReminder;
    mine.ReminderMinutesBefore = 10;
    add(mine);
    TDiaryEntry bobs = entry("bob's call", "2026-03-02 08:05", "2026-03-02 08:30", {m_bob});
    bobs.Options |= OptionReminder;
    bobs.ReminderMinutesBefore = 5;
    add(bobs);
    auto form = open(TSchedulerViewKind::Day, QDate(2026, 3, 2));
    // Asks for the due reminders directly, so the test need not wait for a timer.
    form->ShowDueReminders();
    TReminderForm* w = form->ReminderWindow();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->lstReminders->topLevelItemCount(), 1);
    QCOMPARE(w->lstReminders->topLevelItem(0)->text(0), "valuation prep");
    QCOMPARE(w->lstReminders->topLevelItem(0)->text(2), "In 10 minutes");
    test::Shoot(*w, "diary/reminder");
    {
        ScriptedDialogRunner runner;
        runner.expect([](QDialog& d) {
            QCOMPARE(dynamic_cast<TDiaryEventDlg&>(d).edSubject->text(), "valuation prep");
            // Closing the entry without saving leaves its reminder in the window, ready to be
            // snoozed.
            d.reject();
        });
        w->btnOpen->click();
        QCOMPARE(runner.faults(), 0);
    }
    w->cbSnooze->setCurrentIndex(w->cbSnooze->findData(5));
    w->btnSnooze->click();
    QVERIFY(!w->isVisible());
    // The clock counts in seconds, so this goes to 08:05, the moment the five-minute snooze runs
    // out.
    m_clock->advance(5 * 60);
    form->ShowDueReminders();
    QVERIFY(w->isVisible());
    w->btnDismiss->click();
    QVERIFY(!w->isVisible());
    // An hour later, at 09:05, a dismissed reminder must still stay away.
    m_clock->advance(60 * 60);
    form->ShowDueReminders();
    QVERIFY(!w->isVisible());
    // Neither snoozing nor dismissing Jane's reminder may clear the reminder option of Bob's
    // entry.
    QCOMPARE(sql::scalar(db(), "SELECT Options FROM Diary WHERE Subject = ?", {"bob's call"}).toInt() & OptionReminder,
             int(OptionReminder));
}

// "Export to Calendar File" writes the user's entries where the user says;
// "Import from Calendar File" reads another program's file into the diary.
void TstDiaryForm::calendarFileActions()
{
    add(entry("Jane's valuation", "2026-03-02 10:00", "2026-03-02 11:00", {m_jane}));
    auto form = open(TSchedulerViewKind::Day, QDate(2026, 3, 2));
    QCOMPARE(form->aExportCalendar->text(), "Export to Calendar File");
    QCOMPARE(form->aImportCalendar->text(), "Import from Calendar File");
    QTemporaryDir dir;
    const QString path = dir.filePath("jane.ics");
    ScriptedFileChooser files;
    // The chooser gives its answers in order: first the file to write, then the file to read.
    // QFINDTESTDATA looks the fixture up, so the test does not depend on the working directory.
    files.answers << path << QFINDTESTDATA("../fixtures/ics/other-programs.ics");
    ScriptedDialogRunner runner;
    // One answer for the message after the export and one for the message after the import. Both
    // are queued before either action starts.
    runner.answer(mrOk);
    runner.answer(mrOk);
    form->aExportCalendar->trigger();
    QVERIFY(QFile::exists(path));
    // value(0) gives an empty record when no dialog was seen, so the check fails instead of
    // reading past the end of the list.
    QVERIFY(runner.seen().value(0).text.contains("1 appointments exported"));
    form->aImportCalendar->trigger();
    QCOMPARE(runner.faults(), 0);
    QVERIFY2(runner.seen().value(1).text.contains("6 appointments added, 0 updated"), qPrintable(runner.seen().value(1).text));
    // Imported entries are Jane's and show in her diary.
    emit form->Navigator()->clicked(QDate(2026, 3, 9));
    form->Scheduler()->setAnchorDate(QDate(2026, 3, 9));
    QTRY_VERIFY(shownItems(*form).join(",").contains("Team meeting"));
}

// The day print groups by user, the month print by day with its bank
// holidays; the to-do list prints under "TO DO". Read back from the PDF.
void TstDiaryForm::printsReadBack()
{
    add(entry("Valuation at 1 High Street", "2026-03-02 09:00", "2026-03-02 10:00", {m_jane}));
    add(entry("Viewing at Mill Lane", "2026-03-02 11:30", "2026-03-02 12:00", {m_bob}));
    add(entry("Early call", "2026-03-02 07:15", "2026-03-02 07:30", {m_jane}));
    TDiaryEntry weekly = entry("Branch meeting", "2026-12-02 09:00", "2026-12-02 10:00", {m_jane});
    // Three weekly occurrences from Wednesday 2 December fall on the 2nd, 9th and 16th. The month
    // print must therefore name the meeting three times and leave out Wednesday the 23rd.
    weekly.EventType = int(TEventType::Pattern);
    weekly.RecurrenceInfo = "FREQ=WEEKLY;COUNT=3";
    add(weekly);
    TToDoTask task{.CreateDate = QDate(2026, 3, 2), .ToDo = "Chase the survey", .ResourceID = m_jane};
    db::InOwnUnit([&](db::Unit& u) { InsertTask(u, task); });
    auto form = open(TSchedulerViewKind::Day, QDate(2026, 3, 2));
    form->FilterToDoTable();
    QTemporaryDir dir;
    // Writes a printout to a PDF and returns the text read back from it. If the file cannot be
    // written the result is empty, and the text checks that follow then fail.
    auto pdfOf = [&](report::TGridPrintout printout, const QString& name) {
        report::TGridReport printed(std::move(printout));
        const QString file = dir.filePath(name + ".pdf");
        return report::WritePdf(printed.Report(), file) ? test::PdfText(file) : QString();
    };
    const QString day = pdfOf(form->DiaryPrintoutOf(TDiaryPrintStyle::Day), "day");
    QVERIFY2(day.contains("Diary: Monday 2 March 2026"), qPrintable(day));
    for (const char* shown : {"BOB", "JANE", "09:00 - 10:00", "Valuation at 1 High Street", "11:30 - 12:00",
                              "Viewing at Mill Lane", "07:15 - 07:30"})
        QVERIFY2(day.contains(shown), shown);
    QVERIFY(day.indexOf("BOB") < day.indexOf("Viewing at Mill Lane"));
    QVERIFY(!day.contains("Branch meeting"));

    // The printouts take their period from the form, so the navigator is moved to December before
    // the month is printed and back to 2 March for the details.
    emit form->Navigator()->clicked(QDate(2026, 12, 10));
    const QString month = pdfOf(form->DiaryPrintoutOf(TDiaryPrintStyle::Month), "month");
    QVERIFY2(month.contains("Diary: December 2026"), qPrintable(month));
    for (const char* shown : {"Wednesday 2 December 2026", "Wednesday 9 December 2026", "Wednesday 16 December 2026",
                              "Friday 25 December 2026 - Christmas Day", "Monday 28 December 2026 - Boxing Day Bank Holiday"})
        QVERIFY2(month.contains(shown), shown);
    QVERIFY(!month.contains("Wednesday 23 December 2026"));
    QCOMPARE(month.count("Branch meeting"), 3);

    const QString year = pdfOf(form->DiaryPrintoutOf(TDiaryPrintStyle::Year), "year");
    for (const char* shown : {"Diary: 2026", "March 2026", "Mon 02/03 09:00 - 10:00", "Christmas Day (bank holiday)"})
        QVERIFY2(year.contains(shown), shown);

    emit form->Navigator()->clicked(QDate(2026, 3, 2));
    sql::exec(db(), "UPDATE Diary SET Notes = ?, Location = ? WHERE Subject = ?",
              {"Bring the tape measure", "1 High Street", "Valuation at 1 High Street"});
    // The plain SQL update sends no change notice, so the form has to be told to read the new
    // notes and location.
    form->ReLoadDiary();
    const QString details = pdfOf(form->DiaryPrintoutOf(TDiaryPrintStyle::Details), "details");
    for (const char* shown : {"Monday 2 March 2026 09:00 - 10:00: Valuation at 1 High Street", "Bring the tape measure", "JANE"})
        QVERIFY2(details.contains(shown), shown);
    QVERIFY(pdfOf(form->DiaryPrintoutOf(TDiaryPrintStyle::List), "list").contains("Bring the tape measure"));
    const QString toDo = pdfOf(form->ToDoPrintout(), "todo");
    // The print actions go to the preview.
    QStringList previewed;
    // Stands in for the preview window and records each report as text. It holds a reference to
    // the local list, so it is unregistered before the checks, any of which could leave the
    // function early.
    report::RegisterPreviewer([&](report::TReport& r, QWidget*) { previewed << report::ReportText(r); });
    form->aPrintWorkWeek->trigger();
    form->aPrintToDo->trigger();
    report::UnregisterPreviewer();
    QCOMPARE(previewed.size(), 2);
    QVERIFY(previewed.at(0).contains("Diary: 2 March to 6 March 2026") && previewed.at(0).contains("Monday 2 March 2026"));
    QVERIFY(previewed.at(1).contains("Chase the survey"));
    QVERIFY2(toDo.contains("TO DO") && toDo.contains("Chase the survey") && toDo.contains("Unassigned"), qPrintable(toDo));
}

// The diary as a user sees it at 1024 x 768 in the week of Christmas: the
// appointments, the navigator's bank holidays and the day's tasks.
void TstDiaryForm::shotWithTasksAndAHoliday()
{
    sql::exec(db(), "UPDATE Houses SET AddressStringLower = ? WHERE \"GUID\" = ?", {"1 high street, hollowmere", m_house});
    // Set before the form opens, so that the diary starts with Christmas Eve as today.
    m_clock->set(at("2026-12-24 08:00"));
    add(entry("Valuation at 1 High Street", "2026-12-24 09:00", "2026-12-24 10:00", {m_jane}));
    add(entry("Viewing at Mill Lane", "2026-12-24 11:30", "2026-12-24 12:00", {m_bob}));
    // Ends at midnight as the 27th begins, so it covers the 25th and 26th.
    TDiaryEntry off = entry("Office closed", "2026-12-25 00:00", "2026-12-27 00:00", {m_jane});
    off.Options |= OptionAllDay;
    add(off);
    // The three tuples must have exactly the same type for the list to be deduced, which is why
    // the missing property is written as QString().
    for (const auto& [text, house, done] : {std::tuple{"Send the memorandum of sale", m_house, false},
                                           std::tuple{"Order the for-sale board", m_house, true},
                                           std::tuple{"Renew the key safe code", QString(), false}}) {
        TToDoTask t{.Complete = done, .CreateDate = QDate(2026, 12, 24), .ToDo = text, .ResourceID = m_jane, .HouseGUID = house};
        db::InOwnUnit([&](db::Unit& u) { InsertTask(u, t); });
    }
    auto form = open(TSchedulerViewKind::WorkWeek, QDate(2026, 12, 24));
    form->resize(1024, 768);
    emit form->Navigator()->clicked(QDate(2026, 12, 24));
    form->Navigator()->setCurrentPage(2026, 12);
    // The finished task counts as well, because it is dated on the selected day.
    QCOMPARE(form->ToDoTasks().size(), 3);
    QCOMPARE(form->Navigator()->dateTextFormat(QDate(2026, 12, 25)).toolTip(), "Christmas Day");
    QVERIFY(shownItems(*form).join(",").contains("Office closed"));
    test::Shoot(*form, "diary/tasks-and-holiday");
}

int main(int argc, char** argv)
{
    // Has to come before the QApplication, which sets up its screen when it is constructed.
    test::UseLargeOffscreenScreen();
    QApplication app(argc, argv);
    TstDiaryForm t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_diaryform.moc"
