/*
 * Runs the admin list forms against a full test database and compares what they show with what the
 * tables then hold. One database and session serve the whole run, while init clears the shared
 * tables and builds a new data module before every case. A case opens its form, works it through
 * the bar, the grid's model or the actions, and reads the result back with SQL. Messages and
 * dialogs go to a ScriptedDialogRunner, so an answer has to be queued before the call that raises
 * the question. Tables and settings that init leaves alone are reset by the cases that use them.
 */
#include "AdminListBar.h"
#include "AdminTestText.h"
#include "AdminPMFrm.h"
#include "AdminTargetsFrm.h"
#include "ColumnWidths.h"
#include "ContactClassesFrm.h"
#include "EdBranchRules.h"
#include "EdPipelineBranchFrm.h"
#include "Clock.h"
#include "DataModule.h"
#include "DialogRunner.h"
#include "Grid.h"
#include "GridRowDrag.h"
#include "GridView.h"
#include "GridModel.h"
#include "HWMisc.h"
#include "NewsPaperListFrm.h"
#include "OffscreenScreen.h"
#include "RefreshFrm.h"
#include "SearchDefFrm.h"
#include "StdPhrasesFrm.h"
#include "ShellFixture.h"
#include "Sql.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QDialog>
#include <QLineEdit>
#include <QTextEdit>
#include <QMimeData>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;
using hlm::test::count;
using hlm::test::shown;

namespace {

// Reads the order from the table and not from a form's data set, so a move that was made on screen
// but not stored would show up as the old order.
QList<int> targetOrder(QSqlDatabase& db)
{
    QList<int> ids;
    QSqlQuery q = sql::exec(db, "SELECT ID FROM \"AdminTargets\" ORDER BY SortOrder");
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

} // namespace

class TstAdminLists : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void targetDropMovesTheRow_data();
    void targetDropMovesTheRow();
    void targetTextSavedAtOnce();
    void pmActionNeedsItsEntries();
    void pmSwitchShowsTheButtonAtOnce();
    void phraseEditedAndWrittenBack();
    void pipelineBranchChecked_data();
    void pipelineBranchChecked();
    void pipelineOptionsSavedWithTheBar();
    void listCellsHoldTheColumnsWidth_data();
    void listCellsHoldTheColumnsWidth();
    void refreshListsThisBranchOnly();
    void refreshOvernightOnlyFlags();
    void refreshQueuesAndCounts();
    void refreshAllTakesWhatTheFindShows();
    void refreshSourceOpensInMonths();
    void refreshRowsDragBetweenLists();

private:
    // Dereferences m_session, so it can be used only after initTestCase has opened the session.
    QSqlDatabase& db() { return m_session->db(); }
    // Members are destroyed in reverse order of declaration, so the data module goes before the
    // session and the session before the test database. Keep this order when adding members.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
};

void TstAdminLists::initTestCase()
{
    // Fills m_tdb and m_session, which the next two lines already use.
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
    // The branch is stored once for the run, as init does not delete from Branches. Its mnemonic
    // HOL is the prefix of the references that the refresh cases count as their own branch's.
    test::AddBranch(db(), "Hollowmere Central", "HOL", true, {{"SyncID", 1}});
}

void TstAdminLists::init()
{
    // Cases compare exact row counts, so rows left by an earlier case would break them. SyncLocal
    // is in the list because the refresh cases count its F entries.
    for (const char* t : {"Houses", "Prospects", "Clients", "PMActions", "SyncLocal"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(sql::ident(QLatin1String(t))));
    // The delivered order: ID n at place n + 1.
    sql::exec(db(), "UPDATE \"AdminTargets\" SET SortOrder = ID + 1");
    // Off at the start, so that the first click in pmSwitchShowsTheButtonAtOnce switches it on. It
    // is written before the data module is created, so the module starts from the reset value.
    sql::exec(db(), "UPDATE Admin SET PMActive = ?", {false});
    // A new module for every case keeps session values such as AllBranchesInOneDatabase or
    // LoginUserName from carrying over into the next one.
    m_dm = std::make_unique<THWDataModule>();
    m_dm->DataModuleCreate({"HLM", "--data", m_tdb->folder()});
    QVERIFY(!m_dm->ProblemOpeningDatabase);
    // The refresh forms compare references with this value, so it is set before a case builds one.
    m_dm->Branch.ThisBranchRef = "HOL";
}

// Forms are locals of the cases and are gone by now, so the module is released after them. The
// session stays open for the next case.
void TstAdminLists::cleanup()
{
    m_dm.reset();
}

// With init's order ID 0 stands first, ID 1 second and so on, so the numbers serve both as places
// and as IDs. firstFive lists the IDs expected at the first five places.
void TstAdminLists::targetDropMovesTheRow_data()
{
    QTest::addColumn<int>("dragged");
    QTest::addColumn<int>("target");
    QTest::addColumn<QList<int>>("firstFive");
    // Moving down, the row lands behind its target: 1, 2 and 3 close up and 0 takes the fourth
    // place.
    QTest::newRow("down") << 0 << 3 << QList<int>{1, 2, 3, 0, 4};
    // Moving up, the row takes the target's own place: 4 goes second and 1, 2 and 3 each shift
    // down by one.
    QTest::newRow("up") << 4 << 1 << QList<int>{0, 4, 1, 2, 3};
    QTest::newRow("on itself") << 2 << 2 << QList<int>{0, 1, 2, 3, 4};
}

void TstAdminLists::targetDropMovesTheRow()
{
    QFETCH(int, dragged);
    QFETCH(int, target);
    QFETCH(QList<int>, firstFive);
    TAdminTargetsForm form(nullptr);
    // The result tells whether anything moved, so a row dropped on itself must return false.
    QCOMPARE(form.DropTarget(dragged, target), dragged != target);
    QCOMPARE(targetOrder(db()).mid(0, 5), firstFive);
    // The first five places would not reveal a row lost or doubled further down, so the total is
    // checked too.
    QCOMPARE(targetOrder(db()).size(), 14);
    // The cursor follows the row that moved. Without a move it stays on the first row, so dropping
    // 2 on 2 leaves it at ID 0.
    QCOMPARE(form.tblTargets().FieldByName("ID").AsInteger(), dragged == target ? 0 : dragged);
}

// Shows that a cell edit is stored without pressing Save, and that the column's width is enforced
// twice: by the editor's maximum length and again by the model for values that bypass the editor.
void TstAdminLists::targetTextSavedAtOnce()
{
    TAdminTargetsForm form(nullptr);
    // Row 0 is ID 0 because init has just restored the order, so the SQL below can look for that
    // ID.
    const QModelIndex cell = form.grid->Model()->index(0, 0);
    QVERIFY(form.grid->Model()->setData(cell, "Applicants Signed Up", Qt::EditRole));
    QCOMPARE(sql::scalar(db(), "SELECT Target FROM \"AdminTargets\" WHERE ID = 0").toString(),
             QStringLiteral("Applicants Signed Up"));
    // Back in browse state, so the edit was posted and no change is left pending.
    QCOMPARE(form.tblTargets().State(), dsBrowse);
    // The cell holds what the column holds; a longer text is refused with the program's words.
    const int width = CatalogueTextWidth(QStringLiteral("AdminTargets"), QStringLiteral("Target"));
    form.show();
    form.grid->View()->edit(cell);
    // Qt item views make a cell's editor a child of the viewport, so it is looked up there.
    auto* editor = form.grid->View()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->maxLength(), width);
    // Escape closes the editor without committing, so the text stored above stays in place.
    QTest::keyClick(editor, Qt::Key_Escape);
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    // One character more than the column holds is the smallest value that must fail. The answer
    // for the message was queued just before, since setData raises it before returning.
    QVERIFY(!form.grid->Model()->setData(cell, QString(width + 1, QLatin1Char('w')), Qt::EditRole));
    QCOMPARE(runner.faults(), 0);
    QVERIFY(shown(runner.seen().value(0)).endsWith(QStringLiteral("at most %1 characters.").arg(width)));
    QCOMPARE(sql::scalar(db(), "SELECT Target FROM \"AdminTargets\" WHERE ID = 0").toString(),
             QStringLiteral("Applicants Signed Up"));
    // init resets the sort order but not the texts, so the row's wording is set again here.
    sql::exec(db(), "UPDATE \"AdminTargets\" SET Target = 'Applicants Registered' WHERE ID = 0");
}

// Fills in all the entries but the narrative, so the first save can be refused for that one gap.
// The same row is then completed and saved, which shows that a refused save keeps the entries made
// so far.
void TstAdminLists::pmActionNeedsItsEntries()
{
    ScriptedDialogRunner runner;
    TAdminPMForm form(nullptr);
    form.bar->AddExecute();
    TDataSet& ds = *form.DataSet();
    // Nothing has set this field yet, so a new row has to start out as active.
    QVERIFY(ds.FieldByName("Active").AsBoolean());
    ds.FieldByName("ActionID").SetAsInteger(3);
    ds.FieldByName("SaleOrRentInt").SetAsInteger(1);
    ds.FieldByName("AppOrVendInt").SetAsInteger(2);
    ds.FieldByName("UserTypeInt").SetAsInteger(5);
    runner.answer(mrOk);
    QVERIFY(!form.bar->SaveExecute());
    QCOMPARE(shown(runner.seen().last()), MsgPMMandatory);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM \"PMActions\""), 0);
    ds.FieldByName("Narrative").SetAsString("Chase the solicitor");
    QVERIFY(form.bar->SaveExecute());
    // AfterDaysInt was never filled in. In SQL a null does not match = 0, so finding the row
    // proves that a real 0 was stored.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM \"PMActions\" WHERE AfterDaysInt = 0 AND ActionID = 3"), 1);
}

// The switch needs no Save: one click has to reach the main window's action, the settings in the
// data module and the Admin table.
void TstAdminLists::pmSwitchShowsTheButtonAtOnce()
{
    QWidget mainWindow;
    auto* aPM = new QAction("PM", &mainWindow);
    // The form is given no pointer to this action, so the object name must stay exactly aPM for it
    // to be found.
    aPM->setObjectName("aPM");
    aPM->setVisible(false);
    TAdminPMForm form(nullptr);
    form.cbPMActive->click();
    QVERIFY(aPM->isVisible());
    QVERIFY(m_dm->AdminSettings.PMActive);
    QVERIFY(sql::scalar(db(), "SELECT PMActive FROM Admin").toBool());
    form.cbPMActive->click();
    QVERIFY(!aPM->isVisible());
}

void TstAdminLists::phraseEditedAndWrittenBack()
{
    // init does not clear Phrases. With one row left, the queries below can read the phrase
    // without a WHERE clause.
    sql::exec(db(), "DELETE FROM Phrases");
    InsertRow(db(), "Phrases", {{"PhraseName", "sign"}, {"Phrase", "<p>Regards</p>"}});
    ScriptedDialogRunner runner;
    TStdPhrasesForm form(nullptr);
    // The stored text is HTML, while the grid shows it without its tags: <p>Regards</p> reads as
    // Regards.
    QCOMPARE(form.grid->Model()->index(0, 1).data().toString(), QStringLiteral("Regards"));
    // This handler works the editing dialog while EditPhraseText is waiting on it. It is queued
    // ahead of mrYes because the dialog comes before the question that mrYes answers.
    runner.expect([](QDialog& d) {
        QTextEdit* editor = d.findChild<QTextEdit*>();
        // With everything selected, the inserted text replaces the old phrase instead of being
        // added to it.
        editor->selectAll();
        editor->textCursor().insertText("Kind regards");
        d.accept();
    });
    runner.answer(mrYes);
    form.EditPhraseText();
    QVERIFY(sql::scalar(db(), "SELECT Phrase FROM Phrases").toString().contains("Kind regards"));
    QCOMPARE(form.DataSet()->State(), dsBrowse);
    // Closed without changes, the text is written back as it was.
    runner.expect([](QDialog& d) { d.reject(); });
    // The dialog is rejected this time, and no answer is queued because no question is expected
    // after it.
    form.EditPhraseText();
    QVERIFY(sql::scalar(db(), "SELECT Phrase FROM Phrases").toString().contains("Kind regards"));
    QCOMPARE(runner.faults(), 0);
}

// A mnemonic needs three letters and a name more than two characters. Each refused row breaks just
// one of these rules, so the other entry cannot be the cause.
void TstAdminLists::pipelineBranchChecked_data()
{
    QTest::addColumn<QString>("mnem");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("saved");
    // The case looks the row up as NTH, so the typed nth has to be stored in capitals.
    QTest::newRow("fine, typed in lower case") << "nth" << "North" << true;
    QTest::newRow("two-character name") << "NTH" << "No" << false;
    QTest::newRow("digit in mnemonic") << "N1H" << "North" << false;
    QTest::newRow("four-letter mnemonic") << "NTHX" << "North" << false;
}

void TstAdminLists::pipelineBranchChecked()
{
    QFETCH(QString, mnem);
    QFETCH(QString, name);
    QFETCH(bool, saved);
    sql::exec(db(), "DELETE FROM PLBranches");
    ScriptedDialogRunner runner;
    TEdPipelineBranchForm form(nullptr);
    form.bar->AddExecute();
    form.DataSet()->FieldByName("Mnem").SetAsString(mnem);
    form.DataSet()->FieldByName("BranchName").SetAsString(name);
    // An answer is queued only where a message is expected, so a good row leaves none unused.
    if (!saved)
        runner.answer(mrOk);
    QCOMPARE(form.bar->SaveExecute(), saved);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM PLBranches WHERE Mnem = 'NTH'"), saved ? 1 : 0);
    if (!saved)
        QCOMPARE(shown(runner.seen().last()), MsgBranchInvalid);
    QCOMPARE(runner.faults(), 0);
}

// Unlike the PM switch, this box only marks the bar as changed; the table, the settings and the
// main window's action follow when the bar saves.
void TstAdminLists::pipelineOptionsSavedWithTheBar()
{
    QWidget mainWindow;
    auto* aPL = new QAction("Pipeline", &mainWindow);
    aPL->setObjectName("aPL");
    aPL->setVisible(false);
    // init does not reset PLActive, and the form has to open with it off for the click to switch
    // it on.
    sql::exec(db(), "UPDATE Admin SET PLActive = ?", {false});
    TEdPipelineBranchForm form(nullptr);
    QVERIFY(!form.bar->aSave->isEnabled());
    form.cbActive->click();
    QVERIFY(form.bar->aSave->isEnabled());
    QVERIFY(form.bar->SaveExecute());
    QVERIFY(sql::scalar(db(), "SELECT PLActive FROM Admin").toBool());
    QVERIFY(m_dm->AdminSettings.PLActive);
    QVERIFY(aPL->isVisible());
    // Put back by hand for the same reason, so later cases find the pipeline switched off.
    sql::exec(db(), "UPDATE Admin SET PLActive = ?", {false});
}

void TstAdminLists::listCellsHoldTheColumnsWidth_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("field");      // given one character too many
    QTest::addColumn<QVariantMap>("others"); // what the row needs besides
    QTest::newRow("phrases") << "phrases" << "PhraseName" << QVariantMap{};
    // The valid mnemonic matters: without it the save could be refused for the mnemonic and not
    // for the long name.
    QTest::newRow("pipeline branches") << "pipeline" << "BranchName" << QVariantMap{{"Mnem", "NTH"}};
    QTest::newRow("contact classes") << "contact classes" << "ClassName" << QVariantMap{};
    QTest::newRow("newspapers") << "newspapers" << "NewsPaper" << QVariantMap{};
    QTest::newRow("search definitions") << "search definitions" << "Desc" << QVariantMap{};
}

// A text cell's editor holds what its column holds, from the catalogue; a
// longer value is refused by the bar's Save with the program's message,
// and nothing is written.
void TstAdminLists::listCellsHoldTheColumnsWidth()
{
    QFETCH(QString, list);
    QFETCH(QString, field);
    QFETCH(QVariantMap, others);
    // The forms share this base with its bar, grid and data set, so the steps after the choice are
    // the same for whichever list is built.
    std::unique_ptr<TAdminListForm> form;
    if (list == QLatin1String("phrases"))
        form = std::make_unique<TStdPhrasesForm>(nullptr);
    else if (list == QLatin1String("pipeline"))
        form = std::make_unique<TEdPipelineBranchForm>(nullptr);
    else if (list == QLatin1String("contact classes"))
        form = std::make_unique<TContactClassesForm>(nullptr);
    else if (list == QLatin1String("newspapers"))
        form = std::make_unique<TNewsPaperListForm>(nullptr);
    else
        form = std::make_unique<TSearchDefForm>(nullptr);
    form->resize(900, 600);
    form->show();
    TSqlDataSet* ds = form->DataSet();
    const QString table = ds->UpdateTable();
    // Earlier cases may have left rows in these tables, so the count is taken before adding and
    // compared afterwards, not expected to be zero.
    const int rows = count(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(sql::ident(table)));
    ScriptedDialogRunner runner;
    form->bar->AddExecute();
    TGridModel* model = form->grid->Model();
    int checked = 0;
    for (int c = 0; c < model->columns().size(); ++c) {
        const TGridColumn& column = model->columns().at(c);
        const int width = CatalogueTextWidth(table, column.FieldName);
        // Left out are columns that are not plain fields, those with a fixed set of values, and
        // those for which the catalogue gives no text width.
        if (column.Kind != TGridColumnKind::Field || column.Values || width <= 0)
            continue;
        // RecNo counts from 1 and source rows from 0, so record 3 is source row 2. The model then
        // turns that into the place where the grid shows the row.
        const QModelIndex cell = model->indexOfSourceRow(ds->RecNo() - 1, c);
        form->grid->View()->setCurrentIndex(cell);
        form->grid->View()->edit(cell);
        auto* editor = form->grid->View()->viewport()->findChild<QLineEdit*>();
        QVERIFY2(editor, qPrintable(column.FieldName));
        QCOMPARE(editor->maxLength(), width);
        QTest::keyClick(editor, Qt::Key_Escape);
        // Qt views delete a closed editor later, from the event loop, which does not run between
        // these steps. Without this call findChild could return the previous column's editor and
        // compare the wrong length.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the editor is gone
        ++checked;
    }
    // Guards against a loop that skipped every column and so tested nothing.
    QVERIFY(checked > 0);
    for (auto it = others.cbegin(); it != others.cend(); ++it)
        ds->FieldByName(it.key()).SetValue(it.value());
    const int width = CatalogueTextWidth(table, field);
    // Set through the data set, past the editor's limit, so the bar's Save is what has to refuse
    // it.
    ds->FieldByName(field).SetAsString(QString(width + 1, QLatin1Char('w')));
    runner.answer(mrOk);
    QVERIFY(!form->bar->SaveExecute());
    QCOMPARE(runner.faults(), 0);
    // value(0) yields an empty entry when no message came, so the check fails with a readable text
    // instead of reading past the end.
    QVERIFY2(shown(runner.seen().value(0)).endsWith(
                 QStringLiteral("is too long: it holds at most %1 characters.").arg(width)),
             qPrintable(shown(runner.seen().value(0))));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(sql::ident(table))), rows);
    // The refused row is still being added, so it is dropped before the form is destroyed.
    form->bar->CancelExecute();
}

void TstAdminLists::refreshListsThisBranchOnly()
{
    InsertRow(db(), "Houses", {{"HouseRef", "HOL0000001"}, {"AddressString", "1 High St"}});
    InsertRow(db(), "Houses", {{"HouseRef", "HOL0000002"}, {"AddressString", "2 Old St"}, {"Archived", true}});
    InsertRow(db(), "Houses", {{"HouseRef", "KIN0000001"}, {"AddressString", "3 Far St"}});
    {
        // The form lists properties when the second argument is true and applicants when it is
        // false. By default it leaves out the archived HOL row and the KIN row, so one of three
        // remains.
        TRefreshForm form(nullptr, true);
        QCOMPARE(form.memSource().RecordCount(), 1);
        form.cbSource->setCurrentIndex(int(TRefreshSource::Both));
        // Both adds the archived row of this branch; the KIN row stays out.
        QCOMPARE(form.memSource().RecordCount(), 2);
        QVERIFY(form.gSource->ColumnVisible("Archived"));
    }
    m_dm->Session.AllBranchesInOneDatabase = true;
    TRefreshForm all(nullptr, true);
    // With all branches in one database the KIN row joins in, while the archived one is still left
    // out: two rows again, but not the same two.
    QCOMPARE(all.memSource().RecordCount(), 2);
    const QString client = InsertRow(db(), "Clients", {{"NameAndAddressString", "Brown, 4 Low Rd"}});
    InsertRow(db(), "Prospects", {{"ProspRef", "KIN0000009"}, {"ClientGUID", client}});
    TRefreshForm applicants(nullptr, false);
    QCOMPARE(applicants.memSource().RecordCount(), 1);
    // A prospect row holds no name of its own here; the text comes from the client it points to.
    QCOMPARE(applicants.memSource().FieldByName("NameAddress").AsString(), QStringLiteral("Brown, 4 Low Rd"));
    // isVisibleTo asks whether the box would show if the form did, which works for a form that was
    // never shown.
    QVERIFY(!applicants.cbOvernight->isVisibleTo(&applicants));
}

void TstAdminLists::refreshOvernightOnlyFlags()
{
    const QString house = InsertRow(db(), "Houses", {{"HouseRef", "HOL0000001"}, {"AddressString", "1 High St"}});
    ScriptedDialogRunner runner;
    TRefreshForm form(nullptr, true);
    // Save depends on the list of rows to refresh, which is still empty at this point.
    QVERIFY(!form.aSave->isEnabled());
    form.gSource->FocusRow(0);
    form.aIncludeExecute();
    QCOMPARE(form.memRefresh().RecordCount(), 1);
    QCOMPARE(form.memSource().RecordCount(), 0);
    QVERIFY(form.aSave->isEnabled());
    form.cbOvernight->setChecked(true);
    runner.answer(mrOk);
    // A disabled QAction ignores trigger(), so this also proves that Save was enabled, which
    // calling aSaveExecute directly would not.
    form.aSave->trigger();
    QCOMPARE(shown(runner.seen().last()), QStringLiteral("1 Properties Refreshed"));
    QVERIFY(sql::scalar(db(), "SELECT NeedsRefreshing FROM Houses WHERE \"GUID\" = ?", {house}).toBool());
    // With the overnight box ticked the house is just flagged; nothing may be queued in SyncLocal.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM SyncLocal WHERE ActionType = 'F'"), 0);
    QCOMPARE(form.memRefresh().RecordCount(), 0);
    QCOMPARE(form.memSource().RecordCount(), 1);
}

void TstAdminLists::refreshQueuesAndCounts()
{
    InsertRow(db(), "Houses", {{"HouseRef", "HOL0000001"}, {"AddressString", "1 High St"}, {"NeedsRefreshing", true}});
    InsertRow(db(), "Houses", {{"HouseRef", "HOL0000002"}, {"AddressString", "2 High St"}});
    ScriptedDialogRunner runner;
    TRefreshForm form(nullptr, true);
    form.gSource->FocusRow(0);
    form.aIncludeExecute();
    // Including a row takes it out of the source list, so the second house has moved up to row 0.
    form.gSource->FocusRow(0);
    form.aIncludeExecute();
    // Exclude puts one back; switching the source empties the list without a question.
    form.gRefresh->FocusRow(0);
    form.aExcludeExecute();
    QCOMPARE(form.memRefresh().RecordCount(), 1);
    runner.answer(mrOk);
    form.aSaveExecute();
    QCOMPARE(shown(runner.seen().last()), QStringLiteral("1 Properties Refreshed"));
    // Without the overnight box the save does write F entries. Their number is left open, as one
    // property may need several.
    QVERIFY(count(db(), "SELECT COUNT(*) FROM SyncLocal WHERE ActionType = 'F'") > 0);
    form.gSource->FocusRow(0);
    form.aIncludeExecute();
    form.cbSource->setCurrentIndex(int(TRefreshSource::Both));
    QCOMPARE(form.memRefresh().RecordCount(), 0);
    // Still the one message from the save, so switching the source asked nothing.
    QCOMPARE(runner.seen().size(), 1);
}

void TstAdminLists::refreshAllTakesWhatTheFindShows()
{
    InsertRow(db(), "Houses", {{"HouseRef", "HOL0000001"}, {"AddressString", "1 High St"}});
    InsertRow(db(), "Houses", {{"HouseRef", "HOL0000002"}, {"AddressString", "2 Mill Lane"}});
    InsertRow(db(), "Houses", {{"HouseRef", "HOL0000003"}, {"AddressString", "3 High St"}});
    // Set before the form is built, since btnAll is expected to be visible as soon as it opens.
    m_dm->Session.LoginUserName = "ADMIN";
    TRefreshForm form(nullptr, true);
    QVERIFY(form.btnAll->isVisibleTo(&form));
    // The find ignores case: high matches 1 High St and 3 High St but not 2 Mill Lane.
    form.gSource->SetFindText("high");
    form.btnAllClick();
    QCOMPARE(form.memRefresh().RecordCount(), 2);
    // Clearing the find shows what is really left in the source, so a row that was merely hidden
    // would be counted now.
    form.gSource->SetFindText(QString());
    QCOMPARE(form.memSource().RecordCount(), 1);
    QCOMPARE(form.memSource().FieldByName("NameAddress").AsString(), QStringLiteral("2 Mill Lane"));
}

void TstAdminLists::refreshRowsDragBetweenLists()
{
    InsertRow(db(), "Houses", {{"HouseRef", "HOL0000001"}, {"AddressString", "1 High St"}});
    InsertRow(db(), "Houses", {{"HouseRef", "HOL0000002"}, {"AddressString", "2 Mill Lane"}});
    TRefreshForm form(nullptr, true);
    auto* sourceDrag = form.gSource->findChild<TGridRowDrag*>();
    auto* refreshDrag = form.gRefresh->findChild<TGridRowDrag*>();
    QVERIFY(sourceDrag && refreshDrag);
    TMemTable& source = form.memSource();
    // The row is searched by its reference, so the case does not depend on the order of the source
    // list.
    int mill = -1;
    for (int row = 0; row < source.RecordCount(); ++row)
        if (source.VariantAt(row, source.FieldIndex("Ref")).toString() == "HOL0000002")
            mill = row;
    QVERIFY(mill >= 0);
    QMimeData dragged;
    dragged.setData(RefreshRowMime, sourceDrag->Payload(mill));
    // A list takes no row from itself; the other takes it at its end.
    QVERIFY(!sourceDrag->Accepts(&dragged, 0));
    // A row of -1 stands for a drop on no particular row, which puts the dragged one at the end.
    QVERIFY(refreshDrag->Accepts(&dragged, -1));
    QVERIFY(refreshDrag->DropData(&dragged, -1));
    QCOMPARE(form.memRefresh().RecordCount(), 1);
    QCOMPARE(form.memRefresh().VariantAt(0, form.memRefresh().FieldIndex("Ref")).toString(), QStringLiteral("HOL0000002"));
    // The drop moves the row and does not copy it, so the source goes from two to one.
    QCOMPARE(source.RecordCount(), 1);
    QVERIFY(form.aSave->isEnabled());
    // And back again.
    QMimeData back;
    back.setData(RefreshRowMime, refreshDrag->Payload(0));
    QVERIFY(!refreshDrag->Accepts(&back, 0));
    QVERIFY(sourceDrag->DropData(&back, -1));
    QCOMPARE(form.memRefresh().RecordCount(), 0);
    QCOMPARE(source.RecordCount(), 2);
}

// Three houses amended in two different months have to open as two group rows, with the houses
// themselves inside the groups.
void TstAdminLists::refreshSourceOpensInMonths()
{
    InsertRow(db(), "Houses", {{"HouseRef", "HOL0000001"}, {"AmendDateTime", QDateTime(QDate(2026, 11, 3), QTime(9, 0))}});
    InsertRow(db(), "Houses", {{"HouseRef", "HOL0000002"}, {"AmendDateTime", QDateTime(QDate(2026, 12, 1), QTime(9, 0))}});
    InsertRow(db(), "Houses", {{"HouseRef", "HOL0000003"}, {"AmendDateTime", QDateTime(QDate(2026, 12, 9), QTime(9, 0))}});
    m_dm->Session.LoginUserName = "ADMIN";
    TRefreshForm form(nullptr, true);
    QCOMPARE(form.gSource->GroupColumn(), QStringLiteral("AmendDateTime"));
    TGridModel* model = form.gSource->Model();
    QCOMPARE(model->rowCount(), 2);
    QStringList months;
    for (int i = 0; i < model->rowCount(); ++i) {
        QVERIFY(model->isGroupRow(model->index(i, 0)));
        months << model->index(i, 0).data().toString();
    }
    // Looks for the month names within the joined text, so neither the order of the groups nor
    // extra wording in a heading matters.
    QVERIFY2(months.join('|').contains("November 2026") && months.join('|').contains("December 2026"),
             qPrintable(months.join('|')));
    // "All" takes the rows of every month.
    form.btnAllClick();
    QCOMPARE(form.memRefresh().RecordCount(), 3);
    QCOMPARE(form.memSource().RecordCount(), 0);
}

HLM_TEST_MAIN_LARGE_SCREEN(TstAdminLists)
#include "tst_adminlists.moc"
