/*
 * Covers the dated notes of a property: the appointment rule on its own, then adding, saving,
 * deleting, diarising and copying notes in an open property window. The base class supplies the
 * window fixture, and recorded dialogs capture each request the panel sends and fill in the user's
 * answers. Most tests set rights and settings, open the window, trigger an action and then read
 * the tables directly. Expected dates rest on a fixed clock, 15 June 2026 at 11:00 unless a test
 * sets another.
 */
#include "sales/api/DiaryWindow.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "property/record/HouseCommands.h"
#include "property/record/HouseNotes.h"
#include "shell/record/DatedNoteRules.h"
#include "HouseWindowFixture.h"
#include "platform/widgets/HWMisc.h"
#include "shell/data/ReviewDates.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "Shots.h"

#include <QAction>
#include <QLabel>
#include <QtTest>

using namespace hlm;
using hlm::test::AnswerDialog;
using hlm::test::InsertRow;
using hlm::test::ModuleRecorder;

namespace {

// The hidden diary, as far as the notes use it.
class DiaryStub : public QWidget, public IDiaryWindow {
public:
    // Counts the calls, so a test can tell that the to-do list was filtered again and how often.
    int filtered = 0;
    void ReLoadDiary() override {}
    void FilterToDoTable() override { ++filtered; }
};

// A grid cell of the focused note.
QModelIndex cell(TGrid* grid, const QString& column)
{
    // The dataset counts records from 1 and the model's source rows from 0, hence the subtraction.
    // indexOfSourceRow() then gives the row as shown, which need not be the same one. Columns are
    // named with the grid view's prefix, so callers pass just the last part.
    return grid->Model()->indexOfSourceRow(grid->DataSet()->RecNo() - 1,
                                           grid->Model()->columnIndex(QStringLiteral("gDatedNotesDBTableView1") + column));
}

QString noteProsp(QSqlDatabase& db, const QString& note)
{
    // A note without an applicant gives an empty text, which the copy test uses to show that
    // nothing was linked.
    return sql::scalar(db, QStringLiteral("SELECT ProspGUID FROM CSVNotes WHERE \"GUID\" = ?"), {note}).toString();
}

} // namespace

class TstHouseNotes : public test::HouseWindowTest {
    Q_OBJECT

private slots:
    void noteAppointment_data();
    void noteAppointment();
    void addedNoteKeepsItsWordsWithoutTheRight_data();
    void addedNoteKeepsItsWordsWithoutTheRight();
    void mandatoryReasonAndMethod_data();
    void mandatoryReasonAndMethod();
    void followUpsEnabledWhen_data();
    void followUpsEnabledWhen();
    void diariseAndToDo();
    void copyToChain_data();
    void copyToChain();
    void copyToApplicantWritesBothOrNeither_data();
    void copyToApplicantWritesBothOrNeither();
    void screenshot();

private:
    QString addNote(const QString& house, const QVariantMap& extra = {});
};

QString TstHouseNotes::addNote(const QString& house, const QVariantMap& extra)
{
    // Branch OTH and initials AB differ from the signed-in user's HOL and JQP, so a test can see
    // whether a copy keeps the author or takes the user.
    QVariantMap row{{"HouseGUID", house},
                    {"DateTime", QDateTime(QDate(2026, 6, 10), QTime(9, 30))},
                    {"Comments", "Vendor rang about the survey"},
                    {"BranchRef", "OTH"},
                    {"Initials", "AB"},
                    {"ContactReason", 1},
                    {"ContactMethod", 1}};
    // insert() replaces an existing key, so extra fields override the defaults above as well as
    // adding new ones.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return InsertRow(f.db(), QStringLiteral("CSVNotes"), row);
}

void TstHouseNotes::noteAppointment_data()
{
    QTest::addColumn<QDate>("noteDate");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("defaultReminder");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<bool>("reminder");
    const QDate today(2026, 6, 15);
    // The date comes from the note and the time from the clock: 14:20 is taken up to the next full
    // hour, giving 15:00 on the note's day.
    QTest::newRow("tomorrow at 14:20") << today.addDays(1) << QDateTime(today, QTime(14, 20)) << true
                                       << QDateTime(today.addDays(1), QTime(15, 0)) << true;
    // Exactly on the hour still moves on by an hour: 14:00 gives 15:00, so the appointment does
    // not start at the current moment.
    QTest::newRow("today on the hour") << today << QDateTime(today, QTime(14, 0)) << true
                                       << QDateTime(today, QTime(15, 0)) << true;
    QTest::newRow("no default reminder") << today << QDateTime(today, QTime(8, 5)) << false
                                         << QDateTime(today, QTime(9, 0)) << false;
    // A note dated before today ignores the clock and starts at 09:00. It gets no reminder even
    // though the default asks for one.
    QTest::newRow("last week") << today.addDays(-7) << QDateTime(today, QTime(14, 20)) << true
                               << QDateTime(today.addDays(-7), QTime(9, 0)) << false;
    // 23:40 rounds up to 24:00, so the date moves on as well. Setting the hour alone would have no
    // valid hour for this.
    QTest::newRow("after 23:00 runs into the next day") << today << QDateTime(today, QTime(23, 40)) << true
                                                        << QDateTime(today.addDays(1), QTime(0, 0)) << true;
    // The clocks go forward at 01:00 on 29 March 2026: the next full hour is still an hour on.
    QTest::newRow("summer time begins") << QDate(2026, 3, 29) << QDateTime(QDate(2026, 3, 29), QTime(0, 30)) << true
                                        << QDateTime(QDate(2026, 3, 29), QTime(0, 0)).addSecs(3600) << true;
}

// For the row with the clock change, the expected start is midnight plus 3600 seconds. Where
// clocks jump at 01:00 that local time does not exist, so it could not be written as a plain time.
void TstHouseNotes::noteAppointment()
{
    QFETCH(QDate, noteDate);
    QFETCH(QDateTime, now);
    QFETCH(bool, defaultReminder);
    QFETCH(QDateTime, start);
    QFETCH(bool, reminder);
    const TNoteAppointment a = NoteAppointment(noteDate, now, defaultReminder);
    QCOMPARE(a.start, start);
    // The length is 30 minutes in every row, whatever the date, the hour or the reminder.
    QCOMPARE(a.durationMinutes, 30);
    QCOMPARE(a.reminder, reminder);
}

void TstHouseNotes::addedNoteKeepsItsWordsWithoutTheRight_data()
{
    QTest::addColumn<bool>("canEditDatedNotes");
    QTest::newRow("without the right") << false;
    QTest::newRow("with the right") << true;
}

// Follows one note from Add to after its save, with and without the right to edit notes. The right
// must not matter while the note is new, and must decide everything once it is stored with text.
void TstHouseNotes::addedNoteKeepsItsWordsWithoutTheRight()
{
    QFETCH(bool, canEditDatedNotes);
    // Rights and settings are set before the window is opened, so the panel starts with them.
    f.dm().Session.CanEditDatedNotes = canEditDatedNotes;
    f.dm().AdminSettings.AutoReviewClients = true;
    f.dm().AdminSettings.AutomaticReviews = {rvwVendDatedNote};
    const QString house = f.addProperty(QStringLiteral("4 Note Row"));
    // The clients' review is due on 20 June and repeats after 30 days. Saving the note on 15 June
    // moves it to 15 July, counted from the day of the note and not from the old due date.
    sql::exec(f.db(), QStringLiteral("UPDATE Clients SET NextReviewDate = ?, ReviewFreq = ?"), {QDate(2026, 6, 20), 30});
    auto w = f.openWindow(house);
    TDatedNotesPanel* notes = w->DatedNotes;
    TGrid* grid = notes->gDatedNotes;
    QVERIFY(notes->aDNAdd->isEnabled());
    QVERIFY(!notes->aDNSave->isEnabled());
    notes->aDNAdd->trigger();
    QVERIFY(notes->IsEditing());
    QVERIFY(w->IsEditing()); // the property may not be left with the note unsaved
    TQuery& q = notes->qCSVNotes();
    // Add fills in the user's own branch and initials and leaves the contact reason at 0, meaning
    // not chosen.
    QCOMPARE(q.FieldByName("BranchRef").AsString(), QStringLiteral("HOL"));
    QCOMPARE(q.FieldByName("Initials").AsString(), QStringLiteral("JQP"));
    QCOMPARE(q.FieldByName("ContactReason").AsInteger(), 0);
    // The user types the note in its cell, and may go on changing it until it is saved.
    const QString text = QStringLiteral("Mrs O'Brien \"happy\"; asked for £5,000 off");
    QVERIFY(grid->Model()->setData(cell(grid, "Comments"), QStringLiteral("first try")));
    // The second change is the point: text already typed can be replaced without the right, as
    // long as the note is unsaved.
    QVERIFY(grid->Model()->setData(cell(grid, "Comments"), text));
    QVERIFY(notes->aDNSave->isEnabled());
    notes->aDNSave->trigger();
    QVERIFY(!notes->IsEditing());
    // Read from the table, not from the panel's dataset, so this proves that the note was stored
    // with its quotes, semicolon and pound sign intact.
    const QSqlRecord r = sql::firstRow(f.db(), QStringLiteral("SELECT Comments, BranchRef, Initials, AmendDateTime "
                                                              "FROM CSVNotes WHERE HouseGUID = ?"),
                                       {house});
    QCOMPARE(r.value(0).toString(), text);
    QCOMPARE(r.value(1).toString(), QStringLiteral("HOL"));
    QCOMPARE(r.value(3).toDateTime(), QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
    // The vendor's review moved with the note.
    QCOMPARE(sql::scalar(f.db(), QStringLiteral("SELECT NextReviewDate FROM Clients WHERE \"GUID\" = ?"),
                         {vendorClientOf(house)})
                 .toDate(),
             QDate(2026, 7, 15));
    QCOMPARE(notes->lblNextReview->text(), QStringLiteral("Next Review: 15/07/2026"));
    // Saved with text: changed and deleted only with the right.
    QCOMPARE(grid->Column("gDatedNotesDBTableView1Comments")->ReadOnly, !canEditDatedNotes);
    // The date column changes its editor with the right, while the text column is switched through
    // ReadOnly.
    QCOMPARE(grid->Column("gDatedNotesDBTableView1Date")->Editor,
             canEditDatedNotes ? QStringLiteral("DatedNotesDate") : QStringLiteral("DatedNotesDateRO"));
    // setData() returns whether the change was taken, so the same call tests the refusal and, with
    // the right, leaves an edit pending.
    QCOMPARE(grid->Model()->setData(cell(grid, "Comments"), QStringLiteral("rewritten")), canEditDatedNotes);
    QCOMPARE(notes->aDNDelete->isEnabled(), canEditDatedNotes);
    if (canEditDatedNotes) {
        // Saves the "rewritten" text left pending above, so that Delete acts on a stored note and
        // not on one being edited.
        notes->aDNSave->trigger();
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("Delete"));
        notes->aDNDelete->trigger();
        QCOMPARE(runner.faults(), 0);
        QVERIFY(runner.seen().at(0).text.contains(QStringLiteral("Do you wish to delete this entry?")));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM CSVNotes")), 0);
    } else {
        // Finding the original text shows that the refused change did not reach the table either.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM CSVNotes WHERE Comments = ?"), {text}), 1);
    }
}

void TstHouseNotes::mandatoryReasonAndMethod_data()
{
    QTest::addColumn<bool>("mandatory");
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("saved");
    // 0 stands for not given. When the setting is on, either one missing is enough to refuse the
    // note; when it is off, both may be missing.
    QTest::newRow("not mandatory, neither given") << false << 0 << 0 << true;
    QTest::newRow("mandatory, no reason") << true << 0 << 2 << false;
    QTest::newRow("mandatory, no method") << true << 3 << 0 << false;
    QTest::newRow("mandatory, both given") << true << 3 << 2 << true;
}

void TstHouseNotes::mandatoryReasonAndMethod()
{
    QFETCH(bool, mandatory);
    QFETCH(int, reason);
    QFETCH(int, method);
    QFETCH(bool, saved);
    f.dm().AdminSettings.MandatoryContactReasons = mandatory;
    const QString house = f.addProperty(QStringLiteral("5 Reason Road"));
    auto w = f.openWindow(house);
    TDatedNotesPanel* notes = w->DatedNotes;
    notes->aDNAdd->trigger();
    TQuery& q = notes->qCSVNotes();
    // The fields are set on the dataset directly, since this test is about the check on saving and
    // not about typing in the grid.
    q.FieldByName("Comments").SetValue(QStringLiteral("Called in"));
    q.FieldByName("ContactReason").SetValue(reason);
    q.FieldByName("ContactMethod").SetValue(method);
    ScriptedDialogRunner runner;
    // A message is expected only when the save is refused, so the click is scripted just for those
    // rows.
    if (!saved)
        runner.click(QStringLiteral("OK"));
    // The property's own Save posts the note too.
    QCOMPARE(w->SaveRecord(), saved);
    QCOMPARE(runner.faults(), 0);
    // A refused note stays in editing with nothing written, so the user can complete it and save
    // again.
    QCOMPARE(notes->IsEditing(), !saved);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM CSVNotes WHERE HouseGUID = ?"), {house}), saved ? 1 : 0);
    if (!saved) {
        QCOMPARE(runner.seen().size(), 1);
        QVERIFY(runner.seen().at(0).text.contains(QStringLiteral("Contact Reason and Method are mandatory!")));
        // Discarding on the window must reach the notes panel too, or the unsaved note would keep
        // it in editing.
        w->DiscardRecord();
        QVERIFY(!notes->IsEditing());
    }
}

void TstHouseNotes::followUpsEnabledWhen_data()
{
    QTest::addColumn<bool>("registered");
    QTest::addColumn<bool>("diary");
    QTest::addColumn<bool>("note");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("diaryActions"); // Diarise, ToDo
    QTest::addColumn<bool>("copyActions");  // both Copy commands
    QTest::newRow("nothing registered") << false << true << true << false << false << false;
    QTest::newRow("registered, no diary window") << true << false << true << false << false << true;
    QTest::newRow("registered with the diary") << true << true << true << false << true << true;
    QTest::newRow("no note") << true << true << false << false << false << false;
    QTest::newRow("a note being edited") << true << true << true << true << false << false;
}

void TstHouseNotes::followUpsEnabledWhen()
{
    QFETCH(bool, registered);
    QFETCH(bool, diary);
    QFETCH(bool, note);
    QFETCH(bool, editing);
    QFETCH(bool, diaryActions);
    QFETCH(bool, copyActions);
    ModuleRecorder modules;
    // The three dialogs are registered together, so these rows do not tell which command depends
    // on which one.
    if (registered) {
        modules.addDialog<TDiaryEventRequest>(QStringLiteral("DiaryEvent"));
        modules.addDialog<TAddTaskRequest>(QStringLiteral("AddTask"));
        modules.addDialog<TDatedNoteCopyRequest>(QStringLiteral("DatedNoteCopy"));
    }
    const QString house = f.addProperty(QStringLiteral("6 Enable Street"));
    if (note)
        addNote(house);
    auto w = f.openWindow(house);
    DiaryStub stub;
    THouseDetailsForm* form = w.get();
    // Keeps the window's real context and changes the diary alone, so that every other condition
    // is the one the program would see.
    w->DatedNotes->Context = [form, &stub, diary] {
        TDatedNotesContext c = DatedNotesContextOf(*form);
        c.diary = diary ? &stub : nullptr;
        return c;
    };
    // The started note exists in editing state only, and it is enough to turn off commands that
    // were available for the stored note.
    if (editing)
        w->DatedNotes->aDNAdd->trigger();
    // Called by hand because the context was replaced after the window opened, so the actions may
    // still reflect the earlier one.
    w->DatedNotes->updateActions();
    QCOMPARE(w->DatedNotes->aDNDiarise->isEnabled(), diaryActions);
    QCOMPARE(w->DatedNotes->aDNToDo->isEnabled(), diaryActions);
    QCOMPARE(w->DatedNotes->aDNChain->isEnabled(), copyActions);
    QCOMPARE(w->DatedNotes->aDNProspect->isEnabled(), copyActions);
    // Ends the edit started in the last row; for the others there is nothing to discard.
    w->DiscardRecord();
}

void TstHouseNotes::diariseAndToDo()
{
    // Replaces the usual 11:00 with 14:20, so the next full hour, 15:00, can be told from both the
    // current time and the note's own 10:00.
    FixedClock clock(QDateTime(QDate(2026, 6, 15), QTime(14, 20)));
    f.dm().AdminSettings.DefAlarmActive = true;
    ModuleRecorder modules;
    modules.addDialog<TDiaryEventRequest>(QStringLiteral("DiaryEvent"));
    // Plays the user changing the task before closing the dialog. All three values can be told
    // from what the panel proposes, except the user, which stays the same.
    modules.addDialog<TAddTaskRequest>(QStringLiteral("AddTask"), [this](AnswerDialog& d) {
        d.taskDate = QDate(2026, 6, 20);
        d.taskUser = user();
        d.taskText = QStringLiteral("Ring the vendor's agent");
    });
    const QString house = f.addProperty(QStringLiteral("7 Diary Close"));
    addNote(house, {{"DateTime", QDateTime(QDate(2026, 6, 16), QTime(10, 0))}, {"Comments", "Second viewing wanted"}});
    auto w = f.openWindow(house);
    DiaryStub stub;
    THouseDetailsForm* form = w.get();
    w->DatedNotes->Context = [form, &stub] {
        TDatedNotesContext c = DatedNotesContextOf(*form);
        c.diary = &stub;
        return c;
    };
    w->DatedNotes->updateActions();
    {
        ScriptedDialogRunner runner;
        runner.answer(mrOk);
        w->DatedNotes->aDNDiarise->trigger();
        QCOMPARE(runner.faults(), 0);
    }
    QCOMPARE(modules.requests<TDiaryEventRequest>().size(), 1);
    const TDiaryEventRequest e = modules.requests<TDiaryEventRequest>().at(0);
    // The date is the note's, 16 June, and the hour follows from the clock. The 10:00 stored with
    // the note is not used.
    QCOMPARE(e.start, QDateTime(QDate(2026, 6, 16), QTime(15, 0)));
    QCOMPARE(e.durationMinutes, 30);
    QVERIFY(e.reminder);
    QCOMPARE(e.caption, QStringLiteral("Owner"));
    QCOMPARE(e.message, QStringLiteral("Second viewing wanted"));
    QCOMPARE(e.resourceGUID, user());
    QCOMPARE(e.houseGUID, house);

    // A cancelled task writes nothing; an accepted one goes in the to-do list, which is filtered again.
    for (const int answer : {int(mrCancel), int(mrOk)}) {
        // Cancel comes first, so a row written by mistake would show in the counts below. Each
        // pass has its own runner.
        ScriptedDialogRunner runner;
        runner.answer(answer);
        w->DatedNotes->aDNToDo->trigger();
        QCOMPARE(runner.faults(), 0);
    }
    QCOMPARE(modules.requests<TAddTaskRequest>().size(), 2);
    // The request is recorded when the dialog opens, so the cancelled attempt counts too and is
    // the one examined here.
    const TAddTaskRequest t = modules.requests<TAddTaskRequest>().at(0);
    // A task is proposed for today, 15 June, unlike the diary event, which takes the note's date
    // of 16 June.
    QCOMPARE(t.date, QDate(2026, 6, 15));
    QCOMPARE(t.userGUID, user());
    // The proposed text joins the note's words with the vendor's name and the address, so the task
    // makes sense away from the property.
    QCOMPARE(t.text, QStringLiteral("Second viewing wanted Vendor: Owner, 7 Diary Close"));
    QVERIFY(t.hasChanged);
    // Two attempts but one refresh: cancelling must not filter the list again.
    QCOMPARE(stub.filtered, 1);
    const QSqlRecord todo = sql::firstRow(f.db(), QStringLiteral("SELECT Complete, CreateDate, ResourceID, ToDo FROM ToDo"), {});
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM ToDo")), 1);
    QCOMPARE(todo.value(0).toBool(), false);
    // The stored date, like the text below, is what the dialog returned and not what was proposed
    // to it: 20 June against 15 June.
    QCOMPARE(todo.value(1).toDate(), QDate(2026, 6, 20));
    QCOMPARE(todo.value(2).toString(), user());
    QCOMPARE(todo.value(3).toString(), QStringLiteral("Ring the vendor's agent"));
}

void TstHouseNotes::copyToChain_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("copied") << int(mrOk);
    QTest::newRow("cancelled") << int(mrCancel);
}

void TstHouseNotes::copyToChain()
{
    QFETCH(int, answer);
    const QString house = f.addProperty(QStringLiteral("8 Chain Road"));
    const QString other = f.addProperty(QStringLiteral("9 Chain Road"), {{"HouseRef", "HOL0000901"}});
    addNote(house);
    ModuleRecorder modules;
    // The chosen property and the edited text come from the dialog. The identifier is captured by
    // value, so the handler does not depend on the local variable.
    modules.addDialog<TDatedNoteCopyRequest>(QStringLiteral("DatedNoteCopy"), [other](AnswerDialog& d) {
        d.chosenGUID = other;
        d.chosenText = QStringLiteral("9 Chain Road");
        d.noteText = QStringLiteral("Buyer's buyer has a mortgage offer; 'all' good");
    });
    auto w = f.openWindow(house);
    ScriptedDialogRunner runner;
    runner.answer(answer);
    // The second step answers the message that confirms the copy, which appears only after the
    // dialog was accepted.
    if (answer == mrOk)
        runner.click(QStringLiteral("OK"));
    w->DatedNotes->aDNChain->trigger();
    QCOMPARE(runner.faults(), 0);
    const TDatedNoteCopyRequest h = modules.requests<TDatedNoteCopyRequest>().at(0);
    // Both copy commands share one request type; these two flags tell the dialog which kind of
    // target to offer.
    QVERIFY(h.forChain);
    QVERIFY(!h.forApplicants);
    QCOMPARE(h.fromGUID, house);
    QCOMPARE(h.note, QStringLiteral("Vendor rang about the survey"));
    if (answer != mrOk) {
        // After a cancel the copy dialog is the only one seen: no confirmation, and no note on the
        // other property.
        QCOMPARE(runner.seen().size(), 1);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM CSVNotes WHERE HouseGUID = ?"), {other}), 0);
        return;
    }
    QVERIFY(runner.seen().at(1).text.contains(QStringLiteral("Dated note copied to: 9 Chain Road")));
    const QSqlRecord r = sql::firstRow(
        f.db(), QStringLiteral("SELECT Comments, BranchRef, Initials, \"DateTime\" FROM CSVNotes WHERE HouseGUID = ?"),
        {other});
    QCOMPARE(r.value(0).toString(), QStringLiteral("Buyer's buyer has a mortgage offer; 'all' good"));
    // Branch and initials are carried over from the source note, OTH and AB, and not taken from
    // the user who copies.
    QCOMPARE(r.value(1).toString(), QStringLiteral("OTH"));
    QCOMPARE(r.value(2).toString(), QStringLiteral("AB"));
    // The time is that of copying, 15 June at 11:00, not the source note's 10 June at 09:30.
    QCOMPARE(r.value(3).toDateTime(), QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
}

void TstHouseNotes::copyToApplicantWritesBothOrNeither_data()
{
    QTest::addColumn<QString>("fault");
    // An empty fault is the good case. Each named one stops the work at a different point, and all
    // must end with neither the copy nor the link written.
    QTest::newRow("copied") << QString();
    QTest::newRow("note changed by another user") << QStringLiteral("changed");
    QTest::newRow("the copy cannot be written") << QStringLiteral("copy fails");
    QTest::newRow("note refused as it stands") << QStringLiteral("mandatory");
}

void TstHouseNotes::copyToApplicantWritesBothOrNeither()
{
    QFETCH(QString, fault);
    // Two applicants, so that the one proposed from the property can be told from the one picked
    // in the dialog.
    const QString buyer = InsertRow(f.db(), QStringLiteral("Prospects"), {{"Archived", false}});
    const QString other = InsertRow(f.db(), QStringLiteral("Prospects"), {{"Archived", false}});
    const QString house = f.addProperty(QStringLiteral("10 Applicant Way"), {{"ProspGUID", buyer}});
    // Written straight to the table, so a note without a reason can exist although the setting
    // below forbids saving one.
    const QString note = addNote(house, {{"ContactReason", fault == QLatin1String("mandatory") ? 0 : 1}});
    f.dm().AdminSettings.MandatoryContactReasons = true;
    ModuleRecorder modules;
    modules.addWindow<TApplicantsRequest>(QStringLiteral("Applicants"));
    modules.addDialog<TDatedNoteCopyRequest>(QStringLiteral("DatedNoteCopy"), [other](AnswerDialog& d) {
        d.chosenGUID = other;
        d.chosenText = QStringLiteral("Mr B O'Neil");
        d.noteText = QStringLiteral("Copied: \"'; DROP TABLE CSPNotes; --");
    });
    auto w = f.openWindow(house);
    TDatedNotesPanel* notes = w->DatedNotes;
    // Done after the window has read the note, so the panel holds outdated values and meets the
    // conflict when it writes the link.
    if (fault == QLatin1String("changed"))
        sql::exec(f.db(), QStringLiteral("UPDATE CSVNotes SET Comments = ? WHERE \"GUID\" = ?"),
                  {QStringLiteral("changed elsewhere"), note});
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    runner.click(QStringLiteral("OK")); // copied, the conflict or the refusal
    if (fault == QLatin1String("copy fails")) {
        // With the table renamed the copy has nowhere to go, which makes its insert fail while the
        // note itself could still be written.
        sql::exec(f.db(), QStringLiteral("ALTER TABLE CSPNotes RENAME TO CSPNotesAway"));
        // The method is called directly and not through its action, because Qt does not support
        // exceptions passing through signal and slot calls.
        QVERIFY_THROWS_EXCEPTION(std::exception, notes->aDNProspectExecute());
        // Put back before the checks, since the count below and the rows after this one need the
        // table under its own name.
        sql::exec(f.db(), QStringLiteral("ALTER TABLE CSPNotesAway RENAME TO CSPNotes"));
        runner.answer(mrOk); // the step left for the message that never came
    } else {
        notes->aDNProspectExecute();
    }
    const TDatedNoteCopyRequest r = modules.requests<TDatedNoteCopyRequest>().at(0);
    QVERIFY(r.forApplicants);
    // The dialog starts on the property's own buyer, although the handler then picks the other
    // applicant.
    QCOMPARE(r.preselectGUID, buyer);
    QCOMPARE(r.fromGUID, house);
    const int copies = f.count(QStringLiteral("SELECT COUNT(*) FROM CSPNotes WHERE ProspGUID = ?"), {other});
    if (!fault.isEmpty()) {
        QCOMPARE(copies, 0);
        // The link on the note and the copy with the applicant belong together. A link without a
        // copy would point to an applicant who has no such note.
        QVERIFY(noteProsp(f.db(), note).isEmpty());
        // The failed attempt must not leave the note in editing, or the property could not be
        // left.
        QVERIFY(!notes->IsEditing());
        if (fault == QLatin1String("mandatory"))
            QVERIFY(runner.seen().at(1).text.contains(QStringLiteral("Contact Reason and Method are mandatory!")));
        return;
    }
    QCOMPARE(runner.faults(), 0);
    QVERIFY(runner.seen().at(1).text.contains(QStringLiteral("Dated note copied to: Mr B O'Neil")));
    QCOMPARE(copies, 1);
    const QSqlRecord c = sql::firstRow(
        f.db(), QStringLiteral("SELECT Comments, BranchRef, Initials, HouseGUID FROM CSPNotes WHERE ProspGUID = ?"),
        {other});
    QCOMPARE(c.value(0).toString(), QStringLiteral("Copied: \"'; DROP TABLE CSPNotes; --"));
    QCOMPARE(c.value(1).toString(), QStringLiteral("OTH"));
    QCOMPARE(c.value(2).toString(), QStringLiteral("AB"));
    QCOMPARE(c.value(3).toString(), house);
    // The link names the applicant who was picked, not the buyer who was preselected.
    QCOMPARE(noteProsp(f.db(), note), other);
    // The note shows the applicant icon; a click on it opens that applicant.
    QVERIFY(notes->qCSVNotes().FieldByName("HasPRef").AsBoolean());
    TGrid* grid = notes->gDatedNotes;
    const QModelIndex icon = cell(grid, "HasProspRef");
    const QRect at = grid->View()->visualRect(icon);
    // Item views receive mouse events on their viewport, and visualRect() is given in its
    // coordinates, so the click is sent there and not to the view.
    QTest::mouseClick(grid->View()->viewport(), Qt::LeftButton, {}, at.center());
    QCOMPARE(modules.requests<TApplicantsRequest>().size(), 1);
    QCOMPARE(modules.requests<TApplicantsRequest>().at(0).applicantGUID, other);
    // The request carries the applicant's own state; this one was inserted as not archived.
    QVERIFY(!modules.requests<TApplicantsRequest>().at(0).archived);
}

void TstHouseNotes::screenshot()
{
    f.dm().Session.ShowNotesAmendDT = true;
    // SubID 1 under each class matches the reason and method that addNote() stores, so the picture
    // shows words in those columns.
    for (const auto& [cls, name, value] : {std::tuple{-29, "Contact Reasons", "Price review"},
                                           std::tuple{-30, "Contact Methods", "Telephone"}}) {
        InsertRow(f.db(), QStringLiteral("NewClasses"), {{"ClassID", cls}, {"ClassName", name}});
        InsertRow(f.db(), QStringLiteral("SubClasses"), {{"ClassID", cls}, {"SubID", 1}, {"SubName", value}});
    }
    // Must follow the inserts and come before the window opens, so that the new names are known
    // when the grid is filled.
    f.dm().LoadClassifications();
    const QString buyer = InsertRow(f.db(), QStringLiteral("Prospects"), {{"Archived", false}});
    const QString house = f.addProperty(QStringLiteral("The Old Rectory\r\nChurch Lane\r\nHollowmere"),
                                        {{"SaleStatusInt", 1}, {"NumBeds", 4}});
    addNote(house, {{"Comments", "Vendor happy with the asking price"},
                    {"AmendDateTime", QDateTime(QDate(2026, 6, 10), QTime(9, 45))}});
    addNote(house, {{"DateTime", QDateTime(QDate(2026, 6, 12), QTime(16, 0))},
                    {"Comments", "Copied to the buyer after the second viewing"},
                    {"ProspGUID", buyer},
                    {"AmendDateTime", QDateTime(QDate(2026, 6, 12), QTime(16, 5))}});
    // Registering the dialog makes the copy commands available, so they do not appear greyed out
    // for want of it.
    ModuleRecorder modules;
    modules.addDialog<TDatedNoteCopyRequest>(QStringLiteral("DatedNoteCopy"));
    auto w = f.openWindow(house);
    w->resize(1280, 1000);
    // Lets the resize and the pending layout take effect before the visibility check and the
    // pictures.
    QCoreApplication::processEvents();
    QVERIFY(w->DatedNotes->isVisible());
    // Confirms that both notes are loaded, so an empty grid fails here and does not end up as a
    // picture.
    QCOMPARE(w->DatedNotes->gDatedNotes->DataSet()->RecordCount(), 2);
    QVERIFY(test::SaveShot(*w, QStringLiteral("housenotes")));
    QVERIFY(test::SaveShot(*w->DatedNotes, QStringLiteral("housenotes-grid")));
}

QTEST_MAIN(TstHouseNotes)
#include "tst_housenotes.moc"
