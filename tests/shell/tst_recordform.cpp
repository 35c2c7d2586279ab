/*
 * Tests what record windows have in common, from editors bound to fields up to leaving, closing
 * and reacting to other users' changes. TFieldLinks is driven over a small memory table: the
 * current row fills the editors, and typing puts the table into edit state. TestRecordForm counts
 * its checks and saves to show which way a leave or close went, while a ScriptedDialogRunner
 * answers the dialogs. TestListForm pairs a memory list with a stored row for the cases that need
 * the full database, which is opened once and has its Houses table refilled for each case.
 */
#include "platform/widgets/DialogRunner.h"
#include "shell/record/FieldLinks.h"
#include "platform/widgets/HWMisc.h"
#include "platform/db/MemTable.h"
#include "shell/record/RecordForm.h"
#include "platform/widgets/Grid.h"
#include "platform/db/ChangeSet.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "ShellFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QtTest>

using namespace hlm;

namespace {

// A record window over a memory table whose check and save the test sets.
class TestRecordForm : public TRecordForm {
public:
    // The form only refers to the table, so the test must create the table first and keep it until
    // the form is gone.
    explicit TestRecordForm(TMemTable& t) : TRecordForm(false, QStringLiteral("Records")), table(t) { Starting = false; }
    bool IsEditing() const override { return table.State() == dsEdit || table.State() == dsInsert; }
    bool ValidateBeforeSave() override
    {
        // Counted before the answer is given, so a test can tell a check that failed from one that
        // was not asked.
        ++checks;
        return checkPasses;
    }
    bool SaveRecord() override
    {
        ++saves;
        // Post brings the table back to browse state, which the close test expects after Save.
        table.Post();
        return true;
    }
    void DiscardRecord() override { table.Cancel(); }
    TMemTable& table;
    bool checkPasses = true;
    int checks = 0;
    int saves = 0;
};

// Two rows with the cursor on the first. Beds, Signed and Notes are never set and so start as
// null, which the check box test relies on.
std::unique_ptr<TMemTable> records()
{
    auto t = std::make_unique<TMemTable>();
    // The width of 30 is what the text limit test expects to find on the linked editors.
    t->AddField(QStringLiteral("Name"), ftString, 30);
    t->AddField(QStringLiteral("Price"), ftMoney);
    t->AddField(QStringLiteral("Beds"), ftInteger);
    t->AddField(QStringLiteral("Status"), ftInteger);
    t->AddField(QStringLiteral("Signed"), ftBoolean);
    t->AddField(QStringLiteral("Notes"), ftString);
    t->CreateDataSet();
    // The second price is zero rather than null, so its editor has to show £0 and not an empty
    // text.
    for (const auto& [name, price] : {std::pair{"O'Brien's Cottage", 250000}, std::pair{"Mill House", 0}}) {
        t->Append();
        t->FieldByName(QStringLiteral("Name")).SetValue(QString::fromUtf8(name));
        t->FieldByName(QStringLiteral("Price")).SetAsMoney(Money::fromPounds(price));
        t->FieldByName(QStringLiteral("Status")).SetValue(1);
        t->Post();
    }
    // Appending leaves the cursor on the last row, while the tests expect to start on O'Brien's
    // Cottage.
    t->First();
    return t;
}

// A record window over stored rows, as the record windows keep them: a memory
// list keyed by GUID and the focused record's row read from its table.
class TestListForm : public TRecordForm {
public:
    TestListForm(QSqlDatabase& db, bool archive) : TRecordForm(archive, QStringLiteral("Records")), row(db, QStringLiteral("Houses"))
    {
        row.SetWholeResult(true);
        list.AddField(QStringLiteral("GUID"), ftString, 38);
        list.AddField(QStringLiteral("Archived"), ftBoolean);
        list.AddField(QStringLiteral("AddressStringLower"), ftString, 60);
        list.CreateDataSet();
        Starting = false;
    }
    bool IsEditing() const override { return row.State() == dsEdit || row.State() == dsInsert; }
    bool ValidateBeforeSave() override { return true; }
    // Nothing is saved through this form; the test of the window's own post calls Post on the row
    // itself.
    bool SaveRecord() override { return false; }
    void DiscardRecord() override { row.Cancel(); }
    TDataSet* RecordList() const override { return &list; }
    TTable* RecordRow() const override { return &row; }
    // Closes the row before changing its condition, so that Open reads the record afresh from the
    // database. The counter lets a test see whether such a read took place.
    void OpenRecord(const QString& guid) override
    {
        ++opened;
        row.Close();
        row.SetWhere(QStringLiteral("\"GUID\" = ?"), {guid});
        row.Open();
    }
    void RecordAfterScroll() override
    {
        // Reads only when the focus has moved to another GUID. To read the same record again,
        // OpenRecord has to be called directly, as the archive test does.
        if (currentGUID() != LastGUID) {
            LastGUID = currentGUID();
            OpenRecord(LastGUID);
        }
    }
    QString ArchivedElsewhereMessage() const override { return QStringLiteral("Archived by another user."); }

    void add(const QString& guid, const QString& address)
    {
        list.Append();
        list.FieldByName(QStringLiteral("GUID")).SetValue(guid);
        // The list entry takes its archived flag from the window's mode, matching the stored rows
        // that listWindow inserts.
        list.FieldByName(QStringLiteral("Archived")).SetValue(ArchiveMode());
        list.FieldByName(QStringLiteral("AddressStringLower")).SetValue(address);
        list.Post();
    }
    // Mutable, like the row below, because RecordList and RecordRow are const and still hand out
    // pointers through which the data can be changed.
    mutable TMemTable list;
    mutable TTable row;
    int opened = 0;
};

} // namespace

// The shape every record window shares: editors bound to fields, the rule
// before leaving a record and the close question.
class TstRecordForm : public QObject {
    Q_OBJECT

private slots:
    void editorsFollowTheRow();
    void typingEditsTheField_data();
    void typingEditsTheField();
    void refusedEditPutsTheEditorBack();
    void readOnly();
    void leavingTheRecord_data();
    void leavingTheRecord();
    void closeQuestion_data();
    void closeQuestion();
    void hidingAnItemHidesItsCaption();
    void textEditorsHoldWhatTheColumnHolds();
    void wheelChangesOnlyAFocusedEditor_data();
    void wheelChangesOnlyAFocusedEditor();
    void unlinkedPageEditorsIgnoreTheWheelToo();
    void closingAsksTheWindowsItOpened_data();
    void closingAsksTheWindowsItOpened();
    void rowPostedElsewhere_data();
    void rowPostedElsewhere();
    void rowArchivedElsewhere_data();
    void rowArchivedElsewhere();

private:
    // The full database, made once for the tests that read stored rows.
    void openDatabase();
    // Two stored properties, listed in a window of the mode, the first focused.
    std::unique_ptr<TestListForm> listWindow(bool archive);
    QSqlDatabase& db() { return m_session->db(); }
    // Declared before m_session and therefore destroyed after it, so the session ends while its
    // database still exists.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    // GUIDs of the two stored rows, replaced each time listWindow refills the table.
    QString m_first, m_second;
};

void TstRecordForm::editorsFollowTheRow()
{
    auto t = records();
    TFieldLinks links(*t);
    QLineEdit name, price;
    QComboBox status;
    status.addItem(QString());
    // The number is the item's data, matched against the field, while the user sees the caption:
    // Status 1 shows Available, and after 2 is posted the box shows Sold.
    status.addItem(QStringLiteral("Available"), 1);
    status.addItem(QStringLiteral("Sold"), 2);
    links.Link(&name, QStringLiteral("Name"));
    links.Link(&price, QStringLiteral("Price"));
    links.Link(&status, QStringLiteral("Status"));
    QCOMPARE(name.text(), QStringLiteral("O'Brien's Cottage"));
    QCOMPARE(price.text(), QStringLiteral("£250,000"));
    QCOMPARE(status.currentText(), QStringLiteral("Available"));
    t->Next();
    QCOMPARE(name.text(), QStringLiteral("Mill House"));
    QCOMPARE(price.text(), QStringLiteral("£0"));
    t->Edit();
    t->FieldByName(QStringLiteral("Status")).SetValue(2);
    t->Post();
    QCOMPARE(status.currentText(), QStringLiteral("Sold"));
    // Choosing what is there already starts no edit.
    emit status.activated(status.currentIndex());
    QCOMPARE(t->State(), dsBrowse);
    // With no row left, a linked editor has to go blank instead of keeping the text of the last
    // row.
    t->EmptyTable();
    t->Refresh();
    QCOMPARE(name.text(), QString());
}

void TstRecordForm::typingEditsTheField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("text with £ and quotes") << "Name" << "2 \"Rose\" Lane; £5" << QVariant("2 \"Rose\" Lane; £5");
    QTest::newRow("money with pound sign") << "Price" << "£240,000" << QVariant::fromValue(Money::fromPounds(240000));
    // 240000.50 pounds are 24000050 pence, so this row fails if the part after the point is lost.
    QTest::newRow("money plain") << "Price" << "240000.50" << QVariant::fromValue(Money::fromPence(24000050));
    // An empty QVariant stands for null here: clearing a text stores null, not a text of length
    // zero.
    QTest::newRow("empty is null") << "Name" << "" << QVariant();
    QTest::newRow("integer") << "Beds" << "4" << QVariant(qint64(4));
}

void TstRecordForm::typingEditsTheField()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    auto t = records();
    TFieldLinks links(*t);
    QLineEdit edit;
    links.Link(&edit, field);
    QStringList changed;
    // Collects the name of each field reported as changed, so the test can look for the one it
    // typed into.
    links.OnFieldChanged = [&](const QString& f) { changed << f; };
    // For the row with nothing to type, this deletion alone has to start the edit. Beds is null
    // and its editor already blank, so there the typed digit starts it.
    edit.selectAll();
    edit.del();
    QTest::keyClicks(&edit, typed);
    QCOMPARE(t->State(), dsEdit);
    const TField& f = t->FieldByName(field);
    QCOMPARE(f.IsNull(), stored.isNull());
    // Compared by the field's data type, since the expected value may be held in another form than
    // the stored one, as with money.
    if (!stored.isNull())
        QVERIFY2(fieldValuesEqual(f.DataType(), f.AsVariant(), stored), qPrintable(f.AsString()));
    QVERIFY(changed.contains(field));
    QCOMPARE(edit.text(), typed); // the editor keeps the text as typed
    // Cancelling has to bring back the stored name even where the typing had replaced or cleared
    // it.
    t->Cancel();
    QCOMPARE(t->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("O'Brien's Cottage"));
}

void TstRecordForm::refusedEditPutsTheEditorBack()
{
    auto t = records();
    // Abort stops the table from entering edit state. The links then have to put the stored text
    // back, or the editor would show an x that no field holds.
    t->BeforeEdit = [](TDataSet&) { Abort(); };
    TFieldLinks links(*t);
    QLineEdit name;
    QCheckBox signedBox;
    // Without the third state the box could not show null apart from false.
    signedBox.setTristate(true);
    links.Link(&name, QStringLiteral("Name"));
    links.Link(&signedBox, QStringLiteral("Signed"));
    QCOMPARE(signedBox.checkState(), Qt::PartiallyChecked); // null
    QTest::keyClicks(&name, QStringLiteral("x"));
    QCOMPARE(t->State(), dsBrowse);
    QCOMPARE(name.text(), QStringLiteral("O'Brien's Cottage"));
    t->BeforeEdit = nullptr;
    // A click moves the box on from partially checked, so the field receives a value in place of
    // null. It also shows that the earlier refusal left the links working.
    signedBox.click();
    QCOMPARE(t->State(), dsEdit);
    QVERIFY(!t->FieldByName(QStringLiteral("Signed")).IsNull());
}

void TstRecordForm::readOnly()
{
    auto t = records();
    TFieldLinks links(*t);
    QLineEdit name;
    QPlainTextEdit notes;
    QSpinBox beds;
    links.Link(&name, QStringLiteral("Name"));
    links.Link(&notes, QStringLiteral("Notes"));
    links.Link(&beds, QStringLiteral("Beds"));
    links.SetReadOnly(true);
    QVERIFY(name.isReadOnly() && notes.isReadOnly() && beds.isReadOnly());
    // A read-only editor still accepts text set by the program, so the links themselves must
    // ignore the change and leave the table in browse state.
    notes.setPlainText(QStringLiteral("typed anyway"));
    QCOMPARE(t->State(), dsBrowse);
    links.SetReadOnly(false);
    // No Edit call comes first: once the links are writable again, changing the spin box starts
    // the edit by itself.
    beds.setValue(3);
    QCOMPARE(t->FieldByName(QStringLiteral("Beds")).AsInteger(), 3);
}

void TstRecordForm::leavingTheRecord_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("checkPasses");
    QTest::addColumn<bool>("mayLeave");
    QTest::addColumn<int>("saves");
    // The check is set to fail here on purpose: leaving is still allowed, because without an edit
    // the check is not asked.
    QTest::newRow("not editing") << false << false << true << 0;
    QTest::newRow("check fails: stay") << true << false << false << 0;
    QTest::newRow("check passes: saved") << true << true << true << 1;
}

void TstRecordForm::leavingTheRecord()
{
    QFETCH(bool, editing);
    QFETCH(bool, checkPasses);
    QFETCH(bool, mayLeave);
    QFETCH(int, saves);
    auto t = records();
    TestRecordForm form(*t);
    form.checkPasses = checkPasses;
    if (editing)
        t->Edit();
    QCOMPARE(form.CanLeaveRecord(), mayLeave);
    QCOMPARE(form.saves, saves);
    // One check for an edit and none without, so a leave never asks twice.
    QCOMPARE(form.checks, editing ? 1 : 0);
}

void TstRecordForm::closeQuestion_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("saves");
    QTest::addColumn<TDataSetState>("after");
    QTest::newRow("Save") << "Save" << true << 1 << dsBrowse;
    QTest::newRow("Don't Save") << "Don't Save" << true << 0 << dsBrowse;
    // Cancel leaves the table in edit state, so the unsaved change is still there to go on with.
    QTest::newRow("Cancel") << "Cancel" << false << 0 << dsEdit;
}

void TstRecordForm::closeQuestion()
{
    QFETCH(QString, button);
    QFETCH(bool, closes);
    QFETCH(int, saves);
    QFETCH(TDataSetState, after);
    auto t = records();
    auto* form = new TestRecordForm(*t);
    // Closing must not delete the form, since its counters are read afterwards. The test deletes
    // it at the end.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->show();
    t->Edit();
    t->FieldByName(QStringLiteral("Beds")).SetValue(5);
    ScriptedDialogRunner runner;
    // The answer is lined up beforehand because close() asks its question before it returns.
    runner.click(button);
    QCOMPARE(form->close(), closes);
    QCOMPARE(runner.faults(), 0);
    QVERIFY(runner.seen().at(0).text.contains(QStringLiteral("Save changes?")));
    QCOMPARE(form->saves, saves);
    QCOMPARE(t->State(), after);
    delete form;
}

void TstRecordForm::hidingAnItemHidesItsCaption()
{
    QWidget page;
    auto* form = new QFormLayout(&page);
    auto* edit = new QLineEdit(&page);
    form->addRow(QStringLiteral("Letting Status"), edit);
    // Not part of the form layout, so it has no caption. Hiding it has to work without a label to
    // hide along with it.
    auto* loose = new QLineEdit(&page);
    page.show();
    SetLayoutItemVisible(edit, false);
    QVERIFY(edit->isHidden());
    QVERIFY(qobject_cast<QLabel*>(form->labelForField(edit))->isHidden());
    SetLayoutItemVisible(edit, true);
    QVERIFY(!qobject_cast<QLabel*>(form->labelForField(edit))->isHidden());
    SetLayoutItemVisible(loose, false);
    QVERIFY(loose->isHidden());
}

void TstRecordForm::textEditorsHoldWhatTheColumnHolds()
{
    auto t = records();
    TFieldLinks links(*t);
    QWidget page;
    auto* form = new QFormLayout(&page);
    auto* name = new QLineEdit(&page);
    // Wider than the column on purpose: linking has to bring the limit down from 100 to 30.
    name->setMaxLength(100);
    auto* typed = new QComboBox(&page);
    // Only an editable combo box has a line edit, and that is where the limit is set.
    typed->setEditable(true);
    auto* price = new QLineEdit(&page);
    form->addRow(QStringLiteral("Property &Name:"), name);
    form->addRow(QStringLiteral("Price"), price);
    links.Link(name, QStringLiteral("Name"));
    links.Link(typed, QStringLiteral("Name"));
    links.Link(price, QStringLiteral("Price"));
    QCOMPARE(name->maxLength(), 30);
    QCOMPARE(typed->lineEdit()->maxLength(), 30);
    QCOMPARE(price->maxLength(), QLineEdit().maxLength()); // money: no text limit
    QCOMPARE(links.TextLimit(QStringLiteral("Notes")), 0);  // a text without a width
    // A message about the field calls it what the form does.
    links.Reload();
    // The caption "Property &Name:" loses its shortcut mark and its colon on the way to the label.
    QCOMPARE(t->FieldByName(QStringLiteral("Name")).DisplayLabel(), QStringLiteral("Property Name"));
}

void TstRecordForm::wheelChangesOnlyAFocusedEditor_data()
{
    QTest::addColumn<QString>("editor");
    QTest::newRow("combo box") << "combo";
    QTest::newRow("spin box") << "spin";
    QTest::newRow("date editor") << "date";
}

void TstRecordForm::wheelChangesOnlyAFocusedEditor()
{
    QFETCH(QString, editor);
    auto t = records();
    // The shared table has no date column, so the date editor's case gets one here.
    t->AddField(QStringLiteral("Listed"), ftDate);
    TFieldLinks links(*t);
    QWidget page;
    auto* layout = new QFormLayout(&page);
    auto* other = new QLineEdit(&page);
    layout->addRow(QStringLiteral("Other"), other);
    QWidget* w = nullptr;
    if (editor == QLatin1String("combo")) {
        auto* combo = new QComboBox(&page);
        // Status is 1 in the first row, which selects the first item, so a step down the list
        // leads to 2 and is a real change.
        for (int i = 1; i <= 3; ++i)
            combo->addItem(QString::number(i), i);
        links.Link(combo, QStringLiteral("Status"));
        w = combo;
    } else if (editor == QLatin1String("spin")) {
        auto* spin = new QSpinBox(&page);
        links.Link(spin, QStringLiteral("Beds"));
        w = spin;
    } else {
        auto* date = new QDateEdit(&page);
        date->setDate(QDate(2024, 5, 1));
        links.LinkUser(date, QStringLiteral("Listed"));
        w = date;
    }
    layout->addRow(QStringLiteral("Editor"), w);
    page.show();
    // Focus takes effect only in an active window. Without this wait the focus checks below could
    // fail for reasons that have nothing to do with the wheel.
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    // Puts the focus on another field, so the first turn meets an editor that is not in use.
    other->setFocus();
    // Down the list of a combo box, up the value of the others: a step that changes it.
    const int delta = editor == QLatin1String("combo") ? -120 : 120;
    // Sends one wheel notch straight to the editor, as if the pointer were over its centre.
    // sendEvent returns only after the event has been handled, so the state can be checked at
    // once.
    auto turn = [w, delta] {
        const QPoint at = w->rect().center();
        QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &wheel);
    };
    turn();
    QCOMPARE(t->State(), dsBrowse); // passed over: nothing changed, nothing to save
    // The turn must not move the focus to the editor either, or the next notch would change the
    // value.
    QVERIFY(!w->hasFocus());
    w->setFocus();
    QVERIFY(w->hasFocus());
    turn();
    QCOMPARE(t->State(), dsEdit); // the editor in use takes the wheel
}

void TstRecordForm::unlinkedPageEditorsIgnoreTheWheelToo()
{
    auto t = records();
    TestRecordForm form(*t);
    // This box is linked to no field, so the form itself has to keep the wheel away from editors
    // on its page.
    auto* combo = new QComboBox(form.PageArea());
    combo->addItems({QStringLiteral("One"), QStringLiteral("Two")});
    form.PageLayout()->addWidget(combo);
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The list takes the focus, leaving the combo box unfocused when the wheel turns over it.
    form.ListGrid()->setFocus();
    const QPoint at = combo->rect().center();
    QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &wheel);
    // The first item is selected when the items are added; a wheel step that got through would
    // have made this 1.
    QCOMPARE(combo->currentIndex(), 0);
}

void TstRecordForm::closingAsksTheWindowsItOpened_data()
{
    QTest::addColumn<QString>("button");  // the answer in the opened window
    QTest::addColumn<bool>("closes");
    QTest::newRow("cancel there keeps both open") << "Cancel" << false;
    QTest::newRow("don't save there closes both") << "Don't Save" << true;
}

// A window opened by a record window, with unsaved work of its own.
class OpenedWindow : public QWidget {
public:
    using QWidget::QWidget;
    // Counts the close events received, to show that one close of the form puts the question once.
    int asked = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++asked;
        // The two captions replace those of Yes and No, in that order, and Cancel keeps its own. A
        // close event starts out accepted, so only Cancel has to act.
        if (ShowMessageDlg(this, QStringLiteral("Save the pictures?"), mtConfirmation, {mbYes, mbNo, mbCancel}, 0,
                           {QStringLiteral("Save"), QStringLiteral("Don't Save")})
            == mrCancel)
            e->ignore();
    }
};

void TstRecordForm::closingAsksTheWindowsItOpened()
{
    QFETCH(QString, button);
    QFETCH(bool, closes);
    auto t = records();
    // The table is not being edited, so the form has no question of its own and the scripted
    // answer goes to the opened window.
    TestRecordForm form(*t);
    form.show();
    auto* opened = new OpenedWindow(&form);
    // A widget with a parent would otherwise be drawn inside it. The flag makes it a separate
    // window that still belongs to the form.
    opened->setWindowFlag(Qt::Window);
    opened->show();
    ScriptedDialogRunner runner;
    runner.click(button);
    QCOMPARE(form.close(), closes);
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(opened->asked, 1);
    // Both windows share one fate: Cancel in the opened window also keeps the form on screen.
    QCOMPARE(form.isVisible(), !closes);
    QCOMPARE(opened->isVisible(), !closes);
}

// Does its work only while there is no session, so later cases reuse the database. Callers still
// check m_session, because leaving this function early does not end the test that called it.
void TstRecordForm::openDatabase()
{
    if (!m_session) {
        HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    }
}

std::unique_ptr<TestListForm> TstRecordForm::listWindow(bool archive)
{
    // Clears what the previous case left, so each case starts with exactly the two rows inserted
    // below.
    sql::exec(db(), QStringLiteral("DELETE FROM Houses"));
    m_first = test::InsertRow(db(), QStringLiteral("Houses"),
                              {{"AddressStringLower", "1 Mill Lane"}, {"Archived", archive}});
    m_second = test::InsertRow(db(), QStringLiteral("Houses"),
                               {{"AddressStringLower", "2 Mill Lane"}, {"Archived", archive}});
    auto w = std::make_unique<TestListForm>(db(), archive);
    w->add(m_first, QStringLiteral("1 Mill Lane"));
    w->add(m_second, QStringLiteral("2 Mill Lane"));
    w->list.First();
    // Opens the stored row of the first record and sets LastGUID to match.
    w->RecordAfterScroll();
    // The read just made is part of the preparation; from here on the counter shows only what the
    // test causes.
    w->opened = 0;
    return w;
}

void TstRecordForm::rowPostedElsewhere_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("readAgain");
    QTest::newRow("another user's post") << "elsewhere" << true;
    // The window posted this change itself and already holds it, so the notice about it must not
    // cause another read.
    QTest::newRow("this window's own post") << "own" << false;
    QTest::newRow("while it is being edited") << "editing" << false;
    QTest::newRow("another row's post") << "other row" << false;
}

void TstRecordForm::rowPostedElsewhere()
{
    QFETCH(QString, how);
    QFETCH(bool, readAgain);
    openDatabase();
    QVERIFY(m_session);
    auto w = listWindow(false);
    const QString stored = QStringLiteral("1 Mill Lane (posted)");
    // The row named in the change notice. It is the focused one unless the case is about another
    // row.
    QString named = m_first;
    // The window's own post goes through its row object; the other cases write with plain SQL,
    // which that object does not see, as another user would.
    if (how == QLatin1String("own")) {
        w->row.Edit();
        w->row.FieldByName(QStringLiteral("AddressStringLower")).SetValue(stored);
        w->row.Post();
    } else {
        // The edit begins before the stored row changes. Reading the row again at this point would
        // throw away what the user is typing.
        if (how == QLatin1String("editing"))
            w->row.Edit();
        if (how == QLatin1String("other row"))
            named = m_second;
        sql::exec(db(), QStringLiteral("UPDATE Houses SET AddressStringLower = ? WHERE \"GUID\" = ?"), {stored, named});
    }
    // The notice names a table and a row but not who changed it, so the window has to work out by
    // itself whether the news concerns it.
    db::ChangeSet changes;
    changes.addRow(QStringLiteral("Houses"), named);
    QCOMPARE(w->ReloadIfRowChangedElsewhere(changes), readAgain);
    QCOMPARE(w->opened > 0, readAgain);
    QCOMPARE(w->currentGUID(), m_first);
    // Read again, the list row follows the stored row.
    QCOMPARE(w->list.FieldByName(QStringLiteral("AddressStringLower")).AsString(),
             readAgain ? stored : QStringLiteral("1 Mill Lane"));
}

void TstRecordForm::rowArchivedElsewhere_data()
{
    QTest::addColumn<bool>("archiveMode");
    QTest::addColumn<bool>("archiving");
    QTest::addColumn<bool>("archivedElsewhere");
    QTest::addColumn<bool>("removed");
    QTest::newRow("archived by another user") << false << false << true << true;
    QTest::newRow("not archived") << false << false << false << false;
    // The stored row is archived here too, but Archiving marks it as this window's doing, so no
    // message appears and the row stays.
    QTest::newRow("archived by this window") << false << true << true << false;
    // A list of archived records expects the flag to be set, so it is no reason to remove the row.
    QTest::newRow("the archive's own list") << true << false << true << false;
}

void TstRecordForm::rowArchivedElsewhere()
{
    QFETCH(bool, archiveMode);
    QFETCH(bool, archiving);
    QFETCH(bool, archivedElsewhere);
    QFETCH(bool, removed);
    openDatabase();
    QVERIFY(m_session);
    auto w = listWindow(archiveMode);
    // Has to happen before the row is opened below, because the window judges by the row it has
    // read.
    if (archivedElsewhere)
        sql::exec(db(), QStringLiteral("UPDATE Houses SET Archived = ? WHERE \"GUID\" = ?"), {true, m_first});
    // Called directly because the focus has not moved: RecordAfterScroll would find the same GUID
    // and read nothing.
    w->OpenRecord(m_first);
    w->Archiving = archiving;
    ScriptedDialogRunner runner;
    // Lined up in every case, though only a removal may use it; the number of dialogs seen below
    // shows whether one appeared.
    runner.answer(mrOk);
    QCOMPARE(w->RemoveIfArchivedElsewhere(), removed);
    QCOMPARE(runner.seen().size(), removed ? 1 : 0);
    if (removed)
        QVERIFY(runner.seen()[0].text.contains(QStringLiteral("Archived by another user.")));
    // One of the two list entries goes on removal, while the stored rows stay in the table.
    QCOMPARE(w->list.RecordCount(), removed ? 1 : 2);
    // The row focused now is the one shown.
    QCOMPARE(w->currentGUID(), removed ? m_second : m_first);
    // Removing the first entry moves the focus to the second, and the stored row has to be read to
    // match. Otherwise the page would still show the archived record.
    QCOMPARE(w->row.FieldByName(QStringLiteral("GUID")).AsString(), w->currentGUID());
}

QTEST_MAIN(TstRecordForm)
#include "tst_recordform.moc"
