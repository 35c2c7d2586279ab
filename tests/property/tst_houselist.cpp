/*
 * Tests the property list inside the property details window: its tabs and keyed search, what
 * happens when an edited or archived row is left or reached, refreshing, the default filter, and
 * its columns and legend. A test normally adds properties through the HouseFixture, opens the
 * window with openWindow, then moves the focus by key, tab or focusRow. It compares the grid, the
 * list dataset, the detail dataset and the database. Tests that change Admin settings or
 * classifications call loadDataModule before opening the window, so that it starts with the new
 * values.
 */
#include "DialogRunner.h"
#include "Grid.h"
#include "HouseDet.h"
#include "HouseFixture.h"
#include "HouseList.h"
#include "HWMisc.h"
#include "MemTable.h"
#include "Money.h"
#include "SavedFilters.h"
#include "Shots.h"
#include "StatusLegendFrm.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QSpinBox>
#include <QTabBar>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

namespace {

// Searched for inside the dialog text with contains, so it has to match the window's wording
// exactly, punctuation included.
const QString ArchivedText = QStringLiteral("This property has been archived by another user and will now be removed!");

} // namespace

class TstHouseList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_fx.createDatabase(); }
    void cleanupTestCase() { m_fx.dropDatabase(); }
    void init() { m_fx.start(); }
    void cleanup()
    {
        // The parent widget goes before the fixture stops. The windows themselves are locals of
        // the tests and are already destroyed by now, which removes them from the parent's
        // children.
        m_main.reset();
        m_fx.stop();
    }

    void stripColour_data();
    void stripColour();
    void keying_data();
    void keying();
    void leavingAnEditedRow_data();
    void leavingAnEditedRow();
    void archivedByAnotherUser_data();
    void archivedByAnotherUser();
    void refreshKeepsTheRow_data();
    void refreshKeepsTheRow();
    void defaultFilter_data();
    void defaultFilter();
    void columnsAndLegend();
    void screenshot();

private:
    // Opens the window on the given property, or on the list's own choice when guid is empty. The
    // window is a child of m_main but owned by the returned unique_ptr; it must not outlive the
    // test, because cleanup deletes the parent.
    std::unique_ptr<THouseDetailsForm> openWindow(const QString& guid = {}, bool archive = false)
    {
        // The parent is made on first use, so tests that open no window, such as stripColour,
        // create no widget.
        if (!m_main) {
            m_main = std::make_unique<QWidget>();
            m_main->resize(1280, 900);
        }
        auto w = std::make_unique<THouseDetailsForm>(m_main.get(), guid, archive);
        w->resize(1200, 850);
        w->show();
        // No event loop runs inside a test function, so pending events from showing the window are
        // handled here before the test looks at it.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return w;
    }
    // Moves the list's focus as a click on that property's row would.
    static void focusRow(THouseDetailsForm& w, const QString& guid)
    {
        TGrid* grid = w.ListGrid();
        TDataSet& list = w.memTblHouses();
        for (int r = 0; r < list.LoadedRowCount(); ++r) {
            if (list.VariantAt(r, list.FieldIndex(QStringLiteral("GUID"))).toString() == guid) {
                // r counts rows of the dataset, while the grid may show them in another order, so
                // the row is translated into the grid's own index first.
                const QModelIndex idx = grid->Model()->indexOfSourceRow(r, 1);
                // Setting the current index runs the window's row-change handling at once. When
                // this returns, a save, a refusal or a warning dialog has already happened, so any
                // ScriptedDialogRunner must be ready beforehand.
                grid->View()->selectionModel()->setCurrentIndex(
                    idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                return;
            }
        }
        // QFAIL records the failure and returns from this helper alone; the calling test carries
        // on to its next check.
        QFAIL("no such row");
    }
    static QString focused(const THouseDetailsForm& w)
    {
        // Reads the dataset's current record, not the grid, so a match also proves that the
        // dataset followed the grid's focus. The cast is needed because memTblHouses() is not
        // const; nothing is changed through it.
        return const_cast<THouseDetailsForm&>(w).memTblHouses().FieldByName(QStringLiteral("AddressStringLower")).AsString();
    }
    QSqlDatabase& db() { return m_fx.db(); }

    test::HouseFixture m_fx;
    std::unique_ptr<QWidget> m_main;
};

void TstHouseList::stripColour_data()
{
    QTest::addColumn<QVariant>("status");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("coloured status") << QVariant(4) << QColor(Qt::red);
    // The lookup in the test returns an invalid QColor for anything but 4, and the strip must then
    // fall back to white. The two rows below expect the same for a null status and for one that is
    // no number.
    QTest::newRow("status without a colour") << QVariant(6) << QColor(Qt::white);
    QTest::newRow("no status") << QVariant() << QColor(Qt::white);
    QTest::newRow("unreadable status") << QVariant(QStringLiteral("x")) << QColor(Qt::white);
}

void TstHouseList::stripColour()
{
    QFETCH(QVariant, status);
    QFETCH(QColor, expected);
    const auto colours = [](int s) { return s == 4 ? QColor(Qt::red) : QColor(); };
    QCOMPARE(HouseStripColour(status, colours), expected);
}

void TstHouseList::keying_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("firstRow");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("footer");
    QTest::addColumn<QString>("shown");
    // Each tab sorts by its own key. The vendors are Zeta, Alpha and Mu for Apple, Birch and
    // Cedar, so the vendor tab starts at 2 Birch Road and "mu" leads to 3 Cedar Road. By
    // reference, ABC0000001 comes first, again Birch, and the lower-case "hol0000901" must find
    // the upper-case one at Cedar.
    QTest::newRow("address") << 0 << "1 Apple Road" << "2 b" << "2 Birch Road" << "3 Properties"
                             << houselist::Address;
    QTest::newRow("vendor") << 1 << "2 Birch Road" << "mu" << "3 Cedar Road" << "3 Vendors" << houselist::Vendor;
    QTest::newRow("reference prefix") << 2 << "2 Birch Road" << "hol0000901" << "3 Cedar Road" << "3 Properties"
                                      << houselist::HouseRef;
}

void TstHouseList::keying()
{
    QFETCH(int, tab);
    QFETCH(QString, firstRow);
    QFETCH(QString, typed);
    QFETCH(QString, found);
    QFETCH(QString, footer);
    QFETCH(QString, shown);
    m_fx.addProperty(QStringLiteral("1 Apple Road"), {{"HouseRef", "HOL0000903"}}, QStringLiteral("Zeta"));
    m_fx.addProperty(QStringLiteral("2 Birch Road"), {{"HouseRef", "ABC0000001"}}, QStringLiteral("Alpha"));
    m_fx.addProperty(QStringLiteral("3 Cedar Road"), {{"HouseRef", "HOL0000901"}}, QStringLiteral("Mu"));
    auto w = openWindow();
    w->cxTabControl1->setCurrentIndex(tab);
    TGrid* grid = w->ListGrid();
    QStringList keyColumns{houselist::Address, houselist::Vendor, houselist::HouseRef};
    // Exactly one of the three key columns may be visible on a tab; the other two are hidden, not
    // merely moved.
    for (const QString& c : keyColumns)
        QCOMPARE(grid->ColumnVisible(c), c == shown);
    QCOMPARE(grid->SearchColumn(), shown);
    QCOMPARE(grid->FooterText(shown), footer);
    // Starts the search from a known row. None of the cases expects to find the first row, so the
    // typing has to move the focus to pass.
    grid->FocusRow(0);
    QCOMPARE(focused(*w), firstRow);
    QTest::keyClicks(grid->View(), typed);
    QCOMPARE(focused(*w), found);
    // LastGUID must keep up with rows reached by typing as well.
    QCOMPARE(w->LastGUID, w->memTblHouses().FieldByName(QStringLiteral("GUID")).AsString());
    // Insert and Delete do nothing in the list.
    QTest::keyClick(grid->View(), Qt::Key_Delete);
    QTest::keyClick(grid->View(), Qt::Key_Insert);
    // Three rows and no edit state after both keys: neither a deletion nor a new record was begun.
    QCOMPARE(w->memTblHouses().RecordCount(), 3);
    QVERIFY(!w->IsEditing());
}

void TstHouseList::leavingAnEditedRow_data()
{
    // classSet tells whether the edited property already has its required classification, and so
    // whether the save can succeed. byTab chooses how the row is left: by changing the tab or by
    // focusing another property.
    QTest::addColumn<bool>("classSet");
    QTest::addColumn<bool>("byTab");
    QTest::newRow("another row, check fails: the focus stays") << false << false;
    QTest::newRow("another row, check passes: saved and moved") << true << false;
    QTest::newRow("another tab, check fails: the keying stays") << false << true;
    QTest::newRow("another tab, check passes: saved and keyed") << true << true;
}

void TstHouseList::leavingAnEditedRow()
{
    QFETCH(bool, classSet);
    QFETCH(bool, byTab);
    // Turns on the check that classifications are filled in and defines one class, "Style", with
    // one value. ClassVal02 is the house column for class 2; leaving it out makes the save fail.
    sql::exec(db(), QStringLiteral("UPDATE Admin SET ValidateClassifications = ?"), {true});
    InsertRow(db(), QStringLiteral("NewClasses"), {{"ClassID", 2}, {"ClassName", "Style"}});
    InsertRow(db(), QStringLiteral("SubClasses"), {{"ClassID", 2}, {"SubID", 1}, {"SubName", "Detached"}});
    // The data module is loaded again after these changes, before the window opens.
    m_fx.loadDataModule();
    QVariantMap row{{"SaleStatusInt", 1}};
    if (classSet)
        row.insert(QStringLiteral("ClassVal02"), 1);
    const QString a = m_fx.addProperty(QStringLiteral("A Road"), row, QStringLiteral("Zed"));
    // B always has its class set, so only A can cause a refusal. The vendor Abel sorts before A's
    // Zed, so on the vendor tab B is the first row, and a focus that merely fell to the top would
    // be noticed.
    const QString b = m_fx.addProperty(QStringLiteral("B Road"), {{"SaleStatusInt", 1}, {"ClassVal02", 1}},
                                       QStringLiteral("Abel"));
    auto w = openWindow(a);
    // Changing the number of beds is what puts the window into the editing state.
    w->findChild<QSpinBox*>(QStringLiteral("edNumBeds"))->setValue(3);
    QVERIFY(w->IsEditing());
    ScriptedDialogRunner runner;
    // An answer is ready in all four cases; the count of dialogs seen below tells whether it was
    // needed.
    runner.answer(mrOk);
    if (byTab)
        w->cxTabControl1->setCurrentIndex(1);
    else
        focusRow(*w, b);
    const bool moves = classSet;
    // Only a successful move to another row ends on B Road. A successful tab change saves and
    // re-sorts but stays on A Road, and a failed check leaves both row and tab as they were.
    QCOMPARE(focused(*w), moves && !byTab ? QStringLiteral("B Road") : QStringLiteral("A Road"));
    QCOMPARE(w->cxTabControl1->currentIndex(), moves && byTab ? 1 : 0);
    QCOMPARE(w->ListGrid()->ColumnVisible(houselist::Vendor), moves && byTab);
    QCOMPARE(w->IsEditing(), !moves);
    QCOMPARE(runner.seen().size(), moves ? 0 : 1);
    if (!moves)
        QVERIFY(runner.seen()[0].text.contains(QStringLiteral("Property Classification \"Style\" must be set")));
    // The database decides whether the edit was saved: 3 beds when the move went through,
    // otherwise the unset column, which reads as 0.
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT NumBeds FROM Houses WHERE \"GUID\" = ?"), {a}).toInt(),
             moves ? 3 : 0);
}

void TstHouseList::archivedByAnotherUser_data()
{
    QTest::addColumn<bool>("archiveMode");
    QTest::addColumn<bool>("archivedElsewhere");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<int>("rowsAfter");
    // Focusing the archived row gives one warning, and the list shrinks from two rows to one.
    QTest::newRow("current list, archived elsewhere") << false << true << 1 << 1;
    QTest::newRow("current list, untouched") << false << false << 0 << 2;
    // In the archive list an archived row is what belongs there, so the flag gives no warning and
    // removes nothing.
    QTest::newRow("archive list") << true << false << 0 << 2;
}

void TstHouseList::archivedByAnotherUser()
{
    QFETCH(bool, archiveMode);
    QFETCH(bool, archivedElsewhere);
    QFETCH(int, warnings);
    QFETCH(int, rowsAfter);
    // Both properties get the flag that matches the mode, so both are listed when the window
    // opens.
    const QString a = m_fx.addProperty(QStringLiteral("A Road"), {{"Archived", archiveMode}});
    const QString b = m_fx.addProperty(QStringLiteral("B Road"), {{"Archived", archiveMode}});
    auto w = openWindow(a, archiveMode);
    QCOMPARE(w->memTblHouses().RecordCount(), 2);
    // Another PC archives the property on its own connection.
    if (archivedElsewhere)
        sql::exec(db(), QStringLiteral("UPDATE Houses SET Archived = ? WHERE \"GUID\" = ?"), {true, b});
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    focusRow(*w, b);
    QCOMPARE(runner.seen().size(), warnings);
    if (warnings) {
        QVERIFY(runner.seen()[0].text.contains(ArchivedText));
    }
    QCOMPARE(w->memTblHouses().RecordCount(), rowsAfter);
    // Once B is dropped, the focus goes to the remaining A Road. The detail dataset checked next
    // has to move with it, or the window would show one property beside another's row.
    QCOMPARE(focused(*w), warnings ? QStringLiteral("A Road") : QStringLiteral("B Road"));
    QCOMPARE(w->tblHouses().FieldByName(QStringLiteral("GUID")).AsString(), warnings ? a : b);
    // Nothing is written: the property and its vendor stay as the other user left them.
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM Vendors WHERE HouseGUID = ?"), {b}).toInt(), 1);
    // The expected flag is what the setup or the update wrote. The count of one vendor before it
    // relies on addProperty creating a vendor even when no name is passed.
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT Archived FROM Houses WHERE \"GUID\" = ?"), {b}).toBool(),
             archiveMode || archivedElsewhere);
}

void TstHouseList::refreshKeepsTheRow_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("focusedAfter");
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("still listed, another added") << 0 << "add" << "B Road" << 3;
    // The focused property is gone after the refresh, so the focus falls back to the first row, A
    // Road.
    QTest::newRow("archived meanwhile: the first row") << 0 << "archive" << "A Road" << 1;
    QTest::newRow("reference keying kept") << 2 << "add" << "B Road" << 3;
}

void TstHouseList::refreshKeepsTheRow()
{
    QFETCH(int, tab);
    QFETCH(QString, change);
    QFETCH(QString, focusedAfter);
    QFETCH(int, rowsAfter);
    // The references run against the addresses: A has 2, B has 3, and C, added later, has 1. By
    // address the order is A, B, C, but by reference it is C, A, B, which shows whose order
    // survives the refresh.
    m_fx.addProperty(QStringLiteral("A Road"), {{"HouseRef", "HOL0000002"}});
    const QString b = m_fx.addProperty(QStringLiteral("B Road"), {{"HouseRef", "HOL0000003"}});
    auto w = openWindow(b);
    w->cxTabControl1->setCurrentIndex(tab);
    QCOMPARE(focused(*w), QStringLiteral("B Road"));
    if (change == QLatin1String("add"))
        m_fx.addProperty(QStringLiteral("C Road"), {{"HouseRef", "HOL0000001"}});
    else
        sql::exec(db(), QStringLiteral("UPDATE Houses SET Archived = ? WHERE \"GUID\" = ?"), {true, b});
    QVERIFY(w->aRefresh->isEnabled());
    w->aRefresh->trigger();
    QCOMPARE(w->memTblHouses().RecordCount(), rowsAfter);
    QCOMPARE(focused(*w), focusedAfter);
    QCOMPARE(w->tblHouses().FieldByName(QStringLiteral("AddressStringLower")).AsString(), focusedAfter);
    // FocusedRow counts from 0 and RecNo from 1. The two must point to the same record after the
    // rows are reloaded.
    QCOMPARE(w->ListGrid()->FocusedRow(), w->memTblHouses().RecNo() - 1);
    // The keying survives: the rows stay in the tab's order.
    w->ListGrid()->FocusRow(0);
    // The first row is C Road only on the reference tab with C added. On the address tab it is A
    // Road, with three rows or with one.
    QCOMPARE(focused(*w), tab == 2 && rowsAfter == 3 ? QStringLiteral("C Road") : QStringLiteral("A Road"));
    // Refresh waits while the property is being edited.
    w->findChild<QSpinBox*>(QStringLiteral("edNumBeds"))->setValue(5);
    QVERIFY(!w->aRefresh->isEnabled());
}

void TstHouseList::defaultFilter_data()
{
    QTest::addColumn<bool>("archiveMode");
    QTest::addColumn<bool>("filterActive");
    QTest::addColumn<int>("rows");
    QTest::newRow("current mode: the default filter") << false << true << 1;
    QTest::newRow("archive mode: never") << true << false << 2;
}

void TstHouseList::defaultFilter()
{
    QFETCH(bool, archiveMode);
    QFETCH(bool, filterActive);
    QFETCH(int, rows);
    m_fx.addProperty(QStringLiteral("1 Sale Road"), {{"Archived", archiveMode}});
    m_fx.addProperty(QStringLiteral("2 Rent Road"), {{"SaleTypeInt", 2}, {"Archived", archiveMode}});
    FilterCriteria lettings;
    // Sale type 2 or above matches 2 Rent Road alone, so one visible row means that the filter was
    // applied and two means that it was not.
    lettings.root().children.push_back(FilterNode::condition("SaleTypeInt", FilterOp::GreaterEqual, {2}));
    // An empty result means success; otherwise the string would hold something. The filter is
    // saved under the default name before the window opens, since the window picks it up on
    // opening without further action.
    QVERIFY(SaveUserFilter(db(), m_fx.user, 1, DefaultFilterName, lettings.toText()).isEmpty());
    auto w = openWindow({}, archiveMode);
    QCOMPARE(w->ListGrid()->FilterActive(), filterActive);
    // Counts the rows of the view's model, which is what the user sees after filtering, rather
    // than the records in the dataset.
    QCOMPARE(w->ListGrid()->View()->model()->rowCount(), rows);
}

void TstHouseList::columnsAndLegend()
{
    // The class name has to reach the column caption, which is expected below as "Vendor
    // Classification Source".
    InsertRow(db(), QStringLiteral("NewClasses"), {{"ClassID", -21}, {"ClassName", "Source"}});
    m_fx.loadDataModule();
    const QString a = m_fx.addProperty(QStringLiteral("A Road"), {{"SaleStatusInt", 4}});
    auto w = openWindow(a);
    TGrid* grid = w->ListGrid();
    QVERIFY(grid->View()->isHeaderHidden());
    QVERIFY(grid->FindPanelShown());
    QCOMPARE(grid->NoRowsText(), QStringLiteral("<No Properties>"));
    QVERIFY(!grid->ColumnVisible(houselist::Archived));
    QCOMPARE(grid->Column(QStringLiteral("gHousesDBTableView1VendVal01"))->Caption,
             QStringLiteral("Vendor Classification Source"));
    QCOMPARE(grid->Column(QStringLiteral("gHousesDBTableView1UploadBranch"))->FieldName, QStringLiteral("UploadMnem"));
    // The filter window's "Advanced" page offers every column by its caption.
    QStringList captions;
    for (const FilterColumn& c : grid->FilterColumnList())
        captions << c.caption;
    for (const char* c : {"Price - Asking", "Negotiator - Initials", "Property Address - String", "Property Manager",
                          "Pipeline Referring Branch", "Valuation - Cancelled", "Property - Key Letter"})
        QVERIFY2(captions.contains(QString::fromLatin1(c)), c);
    // A row archived but still listed is struck through in the current list.
    TGridCellStyle plain;
    // Calls the style callback directly for row 0, so the strike-out can be checked without
    // painting the grid.
    grid->OnCellStyle(TGridRow(w->memTblHouses(), 0), *grid->Column(houselist::Address), plain);
    QVERIFY(!plain.StrikeOut);
    // The flag is set on the list's own record, so the row stays listed while counting as
    // archived.
    w->memTblHouses().Edit();
    w->memTblHouses().FieldByName(QStringLiteral("Archived")).SetValue(true);
    w->memTblHouses().Post();
    // The callback writes into the style passed to it, so a new one is used to keep the first
    // result out of the second check.
    TGridCellStyle struck;
    grid->OnCellStyle(TGridRow(w->memTblHouses(), 0), *grid->Column(houselist::Address), struck);
    QVERIFY(struck.StrikeOut);

    QVERIFY(w->aTBInfo->isEnabled());
    w->aTBInfo->trigger();
    auto* legend = w->findChild<TStatusLegendForm*>();
    // The legend must be non-modal, so the list stays usable beside it. The pointer is tested
    // first because findChild returns null when the window has no such child.
    QVERIFY(legend && legend->isVisible() && !legend->isModal());
    QVERIFY(!legend->IsApplicant());
    legend->close();
}

void TstHouseList::screenshot()
{
    // Colours are set for statuses 1 and 4, which two of the properties below use, and none is set
    // here for the third, which has status 7. They have to be in place before the data module is
    // loaded.
    sql::exec(db(), QStringLiteral("UPDATE Admin SET SalesColour1 = ?, SalesColour4 = ?"), {0x00C000, 0x0000FF});
    m_fx.loadDataModule();
    m_fx.addProperty(QStringLiteral("The Old Rectory, Church Lane"), {{"SaleStatusInt", 1}, {"HouseRef", "HOL0000901"}},
                     QStringLiteral("Vicar"));
    m_fx.addProperty(QStringLiteral("1 High Street"), {{"SaleStatusInt", 4}, {"HouseRef", "HOL0000902"}},
                     QStringLiteral("Baker"));
    m_fx.addProperty(QStringLiteral("Rose Cottage, Mill Lane"), {{"SaleStatusInt", 7}, {"HouseRef", "HOL0000903"}},
                     QStringLiteral("Miller"));
    auto w = openWindow();
    w->cxTabControl1->setCurrentIndex(2);
    QCoreApplication::processEvents();
    QVERIFY(w->ListGrid()->isVisible());
    // Makes sure the picture will show a filled list and not an empty grid.
    QCOMPARE(w->ListGrid()->Model()->rowCount(), 3);
    QVERIFY(test::SaveShot(*w, QStringLiteral("houselist")));
}

QTEST_MAIN(TstHouseList)
#include "tst_houselist.moc"
