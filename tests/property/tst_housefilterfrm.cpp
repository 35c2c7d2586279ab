/*
 * Drives the filter form and its save and load dialog against a grid over a twelve-row memory
 * table, with saved filters kept in the test database. Widgets are set as a user would set them,
 * the filter is applied to the grid, and the outcome is read from the row count, the grid's filter
 * or the UserDefaults table. The memory table is filled once; init() gives each test a new grid
 * and no saved filters. Modal dialogs are answered by scripts that have to be in place before the
 * action that opens them.
 */
#include "platform/db/Database.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/FilterEditor.h"
#include "platform/widgets/Grid.h"
#include "shell/record/HouseFilterFrm.h"
#include "platform/db/MemTable.h"
#include "shell/record/SaveFilterFrm.h"
#include "shell/data/SavedFilters.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

using namespace hlm;

namespace {

// User is the one logged in. Other owns properties in the list and a saved filter that User's
// actions must leave alone.
const QString User = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
const QString Other = QStringLiteral("{66666666-2222-3333-4444-555555555555}");

// The user's own branch and negotiator come second in their lists, so a form that merely took the
// first entry would fail pageStartsAndTicks().
THouseFilterContext context()
{
    THouseFilterContext c;
    c.classes = {{1, "Type", {{1, "House"}, {2, "Flat"}}}, {4, "Parking", {{1, "Street"}, {2, "Drive"}}}};
    c.branches = {{"NOR", "North"}, {"SOU", "South"}};
    c.negotiators = {{Other, "OT"}, {User, "ME"}};
    c.thisBranchRef = "SOU";
    c.loginGUID = User;
    return c;
}

// Types the name into the saved-filter dialog and presses the button.
ScriptedDialogRunner::Step nameAndPress(const QString& name, const QString& button)
{
    // The step runs later, when the dialog opens, so name and button are captured by value. It
    // fits TSaveFilterForm alone, since the cast below is unchecked.
    return [name, button](QDialog& dlg) {
        auto& f = static_cast<TSaveFilterForm&>(dlg);
        // Saving allows a new name to be typed, while loading offers a fixed list. A name missing
        // from that list gives index -1, which selects nothing.
        if (f.cbFilterName->isEditable())
            f.cbFilterName->setEditText(name);
        else
            f.cbFilterName->setCurrentIndex(f.cbFilterName->findText(name));
        dlg.findChild<QPushButton*>(button)->click();
    };
}

} // namespace

class TstHouseFilterFrm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pageStartsAndTicks();
    void applyFiltersTheList();
    void advancedPageApplies();
    void saveReplaceLoadDelete();
    void namesAreChecked();
    void savedTextCrossesEngines();

private:
    QSqlDatabase& db() { return m_session->db(); }
    // Counts the rows of all users, which shows whether another user's filters were touched.
    int filterRows() { return sql::scalar(db(), "SELECT COUNT(*) FROM UserDefaults").toInt(); }
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    // Declared before the grid, which keeps a pointer to it, so that the grid is destroyed first.
    TMemTable m_list;
    std::unique_ptr<TGrid> m_grid;
};

void TstHouseFilterFrm::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    m_list.AddField("HouseRef", ftInteger);
    m_list.AddField("ManagingMnem", ftString, 10);
    m_list.AddField("AddressString", ftString, 100);
    m_list.AddField("NegotiatorGUID", ftString, 38);
    m_list.AddField("SaleStatusInt", ftInteger);
    m_list.AddField("SaleTypeInt", ftInteger);
    m_list.AddField("LeaseInt", ftInteger);
    m_list.AddField("AskPrice", ftMoney);
    for (const char* f : {"NumBeds", "NumBaths", "NumRecept", "NumGarage"})
        m_list.AddField(f, ftInteger);
    // The fields run from ClassVal01 to ClassVal10, padded to two digits. Only 01 and 04 get
    // values below, matching the two classes in context().
    for (int i = 1; i <= 10; ++i)
        m_list.AddField(QStringLiteral("ClassVal%1").arg(i, 2, 10, QLatin1Char('0')), ftInteger);
    m_list.CreateDataSet();
    // Row numbers in the tests below mean this i, from 0 to 11, not HouseRef, which is one higher.
    // Row 8, for example, belongs to SOU, costs 100000 + 8 * 50000 = 500000 and has 3 of each
    // room.
    for (int i = 0; i < 12; ++i) {
        m_list.Append();
        m_list.FieldByName("HouseRef").SetValue(i + 1);
        m_list.FieldByName("ManagingMnem").SetValue(i % 2 ? "NOR" : "SOU");
        m_list.FieldByName("AddressString").SetValue(QStringLiteral("%1 %2").arg(i).arg(i % 3 ? "Mill Lane" : "High Street"));
        m_list.FieldByName("NegotiatorGUID").SetValue(i % 3 ? Other : User);
        m_list.FieldByName("SaleStatusInt").SetValue(1 + i % 10);
        m_list.FieldByName("SaleTypeInt").SetValue(i % 4 ? 1 : 2);
        m_list.FieldByName("LeaseInt").SetValue(1 + i % 2);
        m_list.FieldByName("AskPrice").SetAsMoney(Money::fromPounds(100000 + i * 50000));
        for (const char* f : {"NumBeds", "NumBaths", "NumRecept", "NumGarage"})
            m_list.FieldByName(f).SetValue(i % 5);
        m_list.FieldByName("ClassVal01").SetValue(1 + i % 2);
        m_list.FieldByName("ClassVal04").SetValue(1 + i % 3);
        m_list.Post();
    }
}

// All tests share the one memory table, and a filter set through a grid narrows the table itself,
// as its RecordCount() shows. The new grid is therefore told to clear the filter, or rows hidden
// by one test would be missing in the next.
void TstHouseFilterFrm::init()
{
    sql::exec(db(), "DELETE FROM UserDefaults");
    m_grid = std::make_unique<TGrid>();
    QList<TGridColumn> cols;
    for (int i = 0; i < m_list.FieldCount(); ++i) {
        const QString name = m_list.Fields(i).FieldName();
        // The grid's columns carry the field names of the table, so the criteria built by the form
        // find them.
        cols << TGridColumn::Field(name, name, name);
    }
    m_grid->SetColumns(cols);
    m_grid->SetDataSet(&m_list);
    m_grid->ClearFilter();
}

// Goes through the Standard page without a grid. State() is read again after each click, so what
// is compared is what the widgets now say.
void TstHouseFilterFrm::pageStartsAndTicks()
{
    THouseFilterForm f(nullptr, TFilterListKind::Properties, context());
    QCOMPARE(f.windowTitle(), QString("Filter"));
    QCOMPARE(f.cbManagingMnem->currentData().toString(), QString("SOU"));
    QVERIFY(!f.cbManagingMnem->isEnabled()); // may not report on other branches
    QCOMPARE(f.cbNegotiatorGUID->currentText(), QString("ME"));
    QCOMPARE(f.MaxPrice->value(), 9999999);
    QVERIFY(f.rbSale->isChecked() && f.rbFreehold->isChecked());
    QCOMPARE(f.State().statusTicked, (QSet<int>{1, 7}));

    // Rent: the lettings captions, four boxes hidden.
    f.rbRent->setChecked(true);
    QVERIFY(!f.rbSale->isChecked());
    QCOMPARE(f.findChild<QCheckBox*>("IncludeAvailable")->text(), QString("To Let"));
    QCOMPARE(f.findChild<QCheckBox*>("IncludeSaleAgreed")->text(), QString("Under Application"));
    QCOMPARE(f.findChild<QCheckBox*>("IncludeExchanged")->text(), QString("Let"));
    for (const char* hidden : {"IncludeAvailableAgain", "IncludeUnderOffer", "IncludeCompleted", "IncludePaid"})
        QVERIFY(f.findChild<QCheckBox*>(hidden)->isHidden());
    f.rbSale->setChecked(true);
    QVERIFY(!f.findChild<QCheckBox*>("IncludePaid")->isHidden());
    QCOMPARE(f.findChild<QCheckBox*>("IncludeAvailable")->text(), QString("Available"));
    f.rbLeasehold->setChecked(true);
    QVERIFY(!f.rbFreehold->isChecked());

    f.findChild<QPushButton*>("btnStatusTickAll")->click();
    // Counted while Sale is chosen, when all ten boxes are showing.
    QCOMPARE(f.State().statusTicked.size(), 10);
    f.findChild<QPushButton*>("btnStatusClearAll")->click();
    QVERIFY(f.State().statusTicked.isEmpty());

    // Ticking a class ticks its values; the tree lists classes 1 and 4.
    QCOMPARE(f.TreeList->topLevelItemCount(), 2);
    // Item 1 is class 4, as the tree keeps the order of the context. The tick on the class has to
    // spread to both of its values.
    f.TreeList->topLevelItem(1)->setCheckState(0, Qt::Checked);
    QCOMPARE(f.State().classTicked.value(4), (QSet<int>{1, 2}));
    f.findChild<QPushButton*>("btnClassClearAll")->click();
    // The whole map must be empty: a cleared class leaves no entry behind, not even one with an
    // empty set.
    QVERIFY(f.State().classTicked.isEmpty());

    // Applicant lists have no status or tenure; marketing has the editor alone.
    THouseFilterForm app(nullptr, TFilterListKind::Applicants, context());
    QVERIFY(app.grpStatus->isHidden() && app.grpTenure->isHidden());
    THouseFilterForm mkt(nullptr, TFilterListKind::MarketingContacts, context());
    QVERIFY(mkt.AdvancedActive());
}

void TstHouseFilterFrm::applyFiltersTheList()
{
    THouseFilterForm f(nullptr, TFilterListKind::Properties, context());
    f.LinkGrid(m_grid.get());
    // Connected by the test, so that the click below runs ApplyToGrid().
    connect(f.btnApply, &QPushButton::clicked, &f, &THouseFilterForm::ApplyToGrid);
    // Saving becomes possible once a filter has been applied, which is checked again after the
    // click.
    QVERIFY(!f.aSave->isEnabled());

    f.cbFilterBranch->setChecked(true); // SOU: even rows
    f.cbFilterPrice->setChecked(true);
    // The upper limit is part of the range, so row 8 at exactly 500000 stays in.
    f.MaxPrice->setValue(500000);       // rows 0..8
    f.TreeList->topLevelItem(0)->child(0)->setCheckState(0, Qt::Checked); // Type House: even rows
    f.cbFilterAccom->setChecked(true);  // all zero: nothing
    f.btnApply->click();

    // The grid keeps its values converted to the types of its columns, so the expected criteria
    // are converted the same way before the comparison.
    const FilterCriteria expected = StandardFilterCriteria(f.State(), f.Context().classes, f.AModule)
                                        .typedFor(m_grid->FilterColumnList());
    QCOMPARE(m_grid->Filter(), expected);
    // Branch, price and class. The accommodation box is ticked, but with all rooms at zero it adds
    // no condition.
    QCOMPARE(int(expected.root().children.size()), 3);
    QVERIFY(m_grid->FilterActive());
    QCOMPARE(m_list.RecordCount(), 5); // 0, 2, 4, 6, 8
    // Applying from the Standard page also puts the same filter into the editor of the Advanced
    // page.
    QCOMPARE(f.cxFilterControl1->criteria().typedFor(m_grid->FilterColumnList()), expected);
    QVERIFY(f.aSave->isEnabled());

    // Nothing ticked: every row again.
    for (QCheckBox* b : {f.cbFilterBranch, f.cbFilterPrice, f.cbFilterAccom})
        b->setChecked(false);
    // The class tick has no box of its own among those above and would go on filtering if it were
    // not cleared here.
    f.findChild<QPushButton*>("btnClassClearAll")->click();
    f.btnApply->click();
    QCOMPARE(m_list.RecordCount(), 12);
}

void TstHouseFilterFrm::advancedPageApplies()
{
    THouseFilterForm f(nullptr, TFilterListKind::Properties, context());
    f.LinkGrid(m_grid.get());
    FilterCriteria c;
    c.root().children.push_back(FilterNode::condition("NumBeds", FilterOp::GreaterEqual, {4}));
    f.cxFilterControl1->setCriteria(c);
    // The page showing decides where ApplyToGrid() takes its filter from.
    f.PageControl->setCurrentWidget(f.tabAdvanced);
    f.cbFilterBranch->setChecked(true); // the Standard page is not read
    QVERIFY(f.ApplyToGrid());
    // Rooms are i % 5, so 4 or more is found in rows 4 and 9. Row 9 belongs to NOR: had the branch
    // tick been read as well, just one row would remain.
    QCOMPARE(m_list.RecordCount(), 2); // rows 4 and 9

    // Shown again after the grid's filter was switched off: the editor is emptied.
    m_grid->SetFilterActive(false);
    f.RefreshFromGrid();
    QVERIFY(f.cxFilterControl1->criteria().isEmpty());
}

// Takes one filter through its whole life: saved, replaced under the same name, loaded and
// deleted. The steps build on each other, so their order matters.
void TstHouseFilterFrm::saveReplaceLoadDelete()
{
    THouseFilterForm f(nullptr, TFilterListKind::Properties, context());
    f.LinkGrid(m_grid.get());
    // The same name and type under another user. Its content is no real filter, because it only
    // has to come through unchanged.
    test::InsertRow(db(), "UserDefaults", {{"UserGUID", Other}, {"Type", 1}, {"FilterName", "Mine"}, {"Filter", QByteArray("x")}});
    f.cbFilterSaleRent->setChecked(true);
    QVERIFY(f.ApplyToGrid());
    const QByteArray sale = m_grid->SavedFilter();
    {
        ScriptedDialogRunner runner;
        // A QCOMPARE or QVERIFY that fails in here leaves just the lambda, before the button is
        // pressed; the fault count below is checked for that reason.
        runner.expect([](QDialog& dlg) {
            auto& d = static_cast<TSaveFilterForm&>(dlg);
            QCOMPARE(d.cbFilterName->itemText(0), DefaultFilterName); // first, a new name may be typed
            QVERIFY(d.btnLoad->isHidden() && d.btnDelete->isHidden());
            nameAndPress("Mine", "btnSave")(dlg);
        });
        f.aSaveExecute();
        QCOMPARE(runner.faults(), 0);
    }
    QCOMPARE(*LoadUserFilter(db(), User, 1, "Mine"), sale);

    // The same name again replaces it.
    f.rbRent->setChecked(true);
    // Choosing Rent changes the form alone. It is applied so that the grid has the new filter,
    // with which the saved one is compared.
    QVERIFY(f.ApplyToGrid());
    const QByteArray rent = m_grid->SavedFilter();
    QVERIFY(rent != sale);
    {
        ScriptedDialogRunner runner;
        runner.expect(nameAndPress("Mine", "btnSave"));
        f.aSaveExecute();
    }
    QCOMPARE(filterRows(), 2); // this user's and the other user's
    QCOMPARE(*LoadUserFilter(db(), User, 1, "Mine"), rent);
    QCOMPARE(*LoadUserFilter(db(), Other, 1, "Mine"), QByteArray("x"));
    // Names are kept apart by type as well as by user: nothing was saved under type 2.
    QCOMPARE(UserFilterNames(db(), User, 2), QStringList());

    // Load: the grid gets the filter and the Advanced page shows it.
    m_grid->ClearFilter();
    {
        ScriptedDialogRunner runner;
        // The load version of the dialog: no Save button, and the user's one filter is already
        // chosen.
        runner.expect([](QDialog& dlg) {
            auto& d = static_cast<TSaveFilterForm&>(dlg);
            QCOMPARE(dlg.windowTitle(), QString("Load Filter"));
            QVERIFY(d.btnSave->isHidden());
            QCOMPARE(d.cbFilterName->currentText(), QString("Mine"));
            d.btnLoad->click();
        });
        f.aLoadExecute();
    }
    // The grid was cleared just before, so this filter can only have come from the database.
    QCOMPARE(m_grid->SavedFilter(), rent);
    QVERIFY(m_grid->FilterActive());
    QVERIFY(f.AdvancedActive());

    // Delete.
    {
        ScriptedDialogRunner runner;
        runner.expect(nameAndPress("Mine", "btnDelete"));
        f.aLoadExecute();
    }
    QVERIFY(!LoadUserFilter(db(), User, 1, "Mine"));
    // What remains is the other user's filter of the same name.
    QCOMPARE(filterRows(), 1);
}

// The limits on names are held twice, by the dialog while typing and by SaveUserFilter() when
// writing, and each is tested without the other.
void TstHouseFilterFrm::namesAreChecked()
{
    const QByteArray text = FilterCriteria().toText();
    // The dialog takes at most 20 characters; an empty name beeps and stays open.
    TSaveFilterForm dlg(nullptr, {}, true);
    dlg.cbFilterName->setEditText(QString());
    // 21 keys are sent and 20 characters arrive; the last is refused.
    QTest::keyClicks(dlg.cbFilterName->lineEdit(), QString(21, QLatin1Char('n')));
    QCOMPARE(dlg.FilterName().size(), 20);
    dlg.cbFilterName->setEditText("   ");
    dlg.btnSave->click();
    // The dialog is not run modally here. An accepted dialog would have result 1, so 0 shows that
    // Save did not close it.
    QCOMPARE(dlg.result(), 0);

    // The rule refuses what the dialog would not let through; nothing is written.
    QVERIFY(!SaveUserFilter(db(), User, 1, QString(21, QLatin1Char('n')), text).isEmpty());
    QVERIFY(!SaveUserFilter(db(), User, 1, "  ", text).isEmpty());
    QVERIFY(!SaveUserFilter(db(), User, 1, "two\nlines", text).isEmpty());
    QCOMPARE(filterRows(), 0);
    // Quotes are only text: one row, found again by that name.
    const QString quoted = QStringLiteral("O'Brien \"x\"'; --");
    QVERIFY(SaveUserFilter(db(), User, 1, quoted, text).isEmpty());
    // Exactly 20 characters is the longest name allowed, one fewer than the name refused above.
    QVERIFY(SaveUserFilter(db(), User, 1, QString(20, QLatin1Char('n')), text).isEmpty());
    QCOMPARE(filterRows(), 2);
    QCOMPARE(UserFilterNames(db(), User, 1), (QStringList{quoted, QString(20, QLatin1Char('n'))}));
    QVERIFY(LoadUserFilter(db(), User, 1, quoted));
    QVERIFY(DeleteUserFilter(db(), User, 1, quoted));
    QCOMPARE(filterRows(), 1);
}

// A filter saved on one database engine must be usable on the other. The text goes from this run's
// engine to the other and back, and has to be the same bytes at each stop.
void TstHouseFilterFrm::savedTextCrossesEngines()
{
    const Engine here = m_tdb->engine();
    const Engine there = here == Engine::SQLite ? Engine::PostgreSQL : Engine::SQLite;
    ScratchDb other(there);
    // Without the second server the test is skipped, unless the run demands PostgreSQL; then its
    // absence is a failure.
    if (!other.available()) {
        if (test::postgresRequired())
            QFAIL(qPrintable(other.skipReason()));
        QSKIP("No PostgreSQL server for the other engine in this run");
    }
    // openConnection() opens whichever database is active, so the other one is activated just long
    // enough to connect and create its tables, and then this run's own is made active again.
    other.activate();
    QSqlDatabase otherDb = Database::openConnection("housefilter_other");
    test::CreateFullDatabase(otherDb);
    m_tdb->activate();

    THouseFilterState s;
    s.filterAddress = true;
    // Quotes, spaces and a percent sign are the characters most likely to suffer in storage or in
    // the text format.
    s.address = "Flat 2 \"The Oaks\" 50%";
    s.filterPrice = true;
    s.maxPrice = Money::fromUnits(1234567891);
    s.filterStatus = true;
    s.classTicked = {{4, {2}}};
    const FilterCriteria c = StandardFilterCriteria(s, context().classes, TFilterListKind::Properties);

    // Here, there, and back here.
    QVERIFY(SaveUserFilter(db(), User, 1, DefaultFilterName, c.toText()).isEmpty());
    const QByteArray first = *LoadUserFilter(db(), User, 1, DefaultFilterName);
    QVERIFY(SaveUserFilter(otherDb, User, 1, DefaultFilterName, first).isEmpty());
    const QByteArray there1 = *LoadUserFilter(otherDb, User, 1, DefaultFilterName);
    QCOMPARE(there1, first);
    QVERIFY(SaveUserFilter(db(), User, 1, "Back", there1).isEmpty());
    QCOMPARE(*LoadUserFilter(db(), User, 1, "Back"), first);
    // Equal bytes do not prove that the text can be read, so it is also parsed against the grid's
    // columns and written out again.
    const FilterLoadResult r = FilterCriteria::fromText(there1, m_grid->FilterColumnList());
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.criteria->toText(), c.toText());

    // The handle has to be emptied first, because Qt expects no copies of a connection to remain
    // when it is removed.
    otherDb = QSqlDatabase();
    Database::closeConnection("housefilter_other");
}

// The tests create real widgets, which need the full QApplication that this macro sets up.
QTEST_MAIN(TstHouseFilterFrm)
#include "tst_housefilterfrm.moc"
