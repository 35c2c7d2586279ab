/*
 * Checks the grid over two kinds of dataset, a paged SQL query and a table in memory, and expects
 * the same rows from both when searching and filtering. HouseList sets up the query case, with
 * table contents that follow from the row number so that expected counts are plain arithmetic;
 * other figures are compared with separate SQL. A scripted dialog runner or file chooser must
 * exist before the action that would open a dialog. The tests make their own grids and data, but
 * the grid's printer is static and stays installed once a test has set it.
 */
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/FilterEditor.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/GridView.h"
#include "platform/db/MemTable.h"
#include "platform/text/NumberFormat.h"
#include "platform/widgets/FileChooser.h"
#include "OffscreenScreen.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/db/TDBWithSession.h"
#include "platform/report/GridReport.h"
#include "Shots.h"
#include "TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;

namespace {

// Houses with a reference, an address, a price, a date, bedrooms and a status;
// every fifth row says "%_", every seventh is archived, and the fourth is Zoë's.
void makeHouses(QSqlDatabase& db, int n)
{
    // GUID is quoted in the statements, while the other names are not.
    sql::execBatch(db, {QStringLiteral("CREATE TABLE Houses (\"GUID\" VARCHAR(38) NOT NULL, HouseRef VARCHAR(10), "
                                       "HouseAddress VARCHAR(200), AskPrice NUMERIC(19,4), InstructionDate DATE, "
                                       "NumBeds INTEGER, Archived BOOLEAN)")});
    sql::Transaction t(db);
    // Everything follows from i. Row 3 has reference H000003, price 100,000 + 23,757 = £123,757,
    // date 4 April 2026, three bedrooms and is not archived. 7919 shares no factor with 50,000, so
    // no two of the first 50,000 rows have the same price. Days stop at 28, which makes every date
    // valid, and the number padded to 36 places plus braces fills the 38 characters of the key.
    for (int i = 0; i < n; ++i)
        sql::exec(db,
                  QStringLiteral("INSERT INTO Houses (\"GUID\", HouseRef, HouseAddress, AskPrice, InstructionDate, "
                                 "NumBeds, Archived) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("{%1}").arg(i, 36, 10, QLatin1Char('0')), QStringLiteral("H%1").arg(i, 6, 10, QLatin1Char('0')),
                   i % 5 == 0 ? QStringLiteral("%1 Flat 100%_ Off").arg(i)
                   : i == 3   ? QStringLiteral("3 Zoë's Cottage")
                              : QStringLiteral("%1 High Street").arg(i),
                   QVariant::fromValue(Money::fromPounds(100000 + (i * 7919) % 50000)),
                   QDate(2026, 1 + i % 12, 1 + i % 28), i % 5, i % 7 == 0});
    t.commit();
}

// A column has a name, a field and a caption. Tests address the grid by name ("Price"), the
// dataset by field ("AskPrice") and read captions in menus and the filter bar. The colour strip
// and the tick column have no field behind them.
QList<TGridColumn> houseColumns()
{
    auto addr = TGridColumn::Field(QStringLiteral("Address"), QStringLiteral("HouseAddress"), QStringLiteral("Address"));
    addr.Footer = TGridSummary{TAggregateKind::Count, QStringLiteral("0, Properties")};
    // The comma asks for thousands separators and works on either side of the zero; the group form
    // differs from the footer form so that both are exercised.
    addr.GroupSummary = TGridSummary{TAggregateKind::Count, QStringLiteral(",0 Properties")};
    auto price = TGridColumn::Field(QStringLiteral("Price"), QStringLiteral("AskPrice"), QStringLiteral("Price - Asking"));
    price.Footer = TGridSummary{TAggregateKind::Sum, QStringLiteral("£,0")};
    price.GroupSummary = TGridSummary{TAggregateKind::Sum, QStringLiteral("£,0")};
    price.DisplayFormat = QStringLiteral("£,0");
    auto beds = TGridColumn::Field(QStringLiteral("Beds"), QStringLiteral("NumBeds"), QStringLiteral("Accommodation - Bedrooms"));
    // Without a format the value is shown in the plain form of its type: "4" for bedrooms,
    // "01/01/2026" for the date below.
    beds.Footer = TGridSummary{TAggregateKind::Max, {}};
    auto inst = TGridColumn::Field(QStringLiteral("Instructed"), QStringLiteral("InstructionDate"),
                                   QStringLiteral("Vendor Date - Instructed to Market"));
    inst.Footer = TGridSummary{TAggregateKind::Min, {}};
    auto ref = TGridColumn::Field(QStringLiteral("Ref"), QStringLiteral("HouseRef"), QStringLiteral("Property - Reference Number"));
    return {TGridColumn::Strip(QStringLiteral("Colour")), TGridColumn::Tick(QStringLiteral("Pick")), addr, price, beds,
            inst, ref};
}

// A list of n houses in a grid, read a page of 100 rows at a time.
struct HouseList {
    // The table has to exist before the query opens, and the page size has to be set before Open,
    // or the first read would not be limited to it. The dataset goes into the grid last, when
    // columns and key field are already known.
    explicit HouseList(int n)
    {
        makeHouses(s.db(), n);
        q.SetPageSize(100);
        q.Open();
        grid.SetColumns(houseColumns());
        grid.SetKeyField(QStringLiteral("GUID"));
        grid.SetDataSet(&q);
    }
    // The order of these members counts. The query is built from the session's database, so the
    // session comes first; destruction runs backwards, so the grid goes before its dataset and the
    // dataset before the session. The tests also unpack the struct by position as s, q, grid.
    TDBWithSession s;
    TQuery q{s.db(), QStringLiteral("SELECT * FROM Houses")};
    TGrid grid;
};

// Houses with at least min bedrooms, under a price, whose address contains a text.
FilterCriteria threeConditions(int minBeds, int underPounds, const QString& text)
{
    return FilterCriteria(FilterNode::group(
        FilterNode::And, {FilterNode::condition(QStringLiteral("NumBeds"), FilterOp::GreaterEqual, {minBeds}),
                          FilterNode::condition(QStringLiteral("AskPrice"), FilterOp::Less, {underPounds}),
                          FilterNode::condition(QStringLiteral("HouseAddress"), FilterOp::Contains, {text})}));
}

// Reads rows already loaded and fetches no more, so a paged query may give fewer than max texts.
// The order is that of the dataset after sorting.
QStringList columnTexts(TDataSet& ds, const QString& field, int max)
{
    QStringList out;
    const int f = ds.FieldIndex(field);
    for (int r = 0; r < std::min(max, ds.LoadedRowCount()); ++r)
        out << ds.DisplayTextAt(r, f);
    return out;
}

} // namespace

// Slots with a _data partner run once per row of its table; each run builds its list or table
// anew, so a change made to the data in one run does not reach the next.
class TestGrid : public QObject {
    Q_OBJECT

private slots:
    void numberFormats_data();
    void numberFormats();
    void sortsInTheQueryWithoutReadingEveryRow();
    void sortsMemoryTables();
    void refusesSortByUnknownNames();
    void findTreatsTypedTextAsText_data();
    void findTreatsTypedTextAsText();
    void footersSumInTheEngineAndGroupsSumTheirRows();
    void ticksAndSelectedKeys();
    void layoutRoundTripsThroughTheStore();
    void offscreenKeysSearchAndFocus();
    void filterFromTheBarAndTheEditor();
    void filterValuesAreOnlyText_data();
    void filterValuesAreOnlyText();
    void savedFiltersRoundTripOrAreRefused();
    void exportsAndCopiesWhatTheGridShows();
    void contextMenuOffersExportsAndColumns();
    void newRowPostedOnLeavingKeptOnRefusal();
    void columnsFitCaptionAndLongestValue();
    void unsignedSummaries_data();
    void unsignedSummaries();
    void frozenColumnAndLeastWidths();
    void screenshot();
};

void TestGrid::numberFormats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    // A comma after the digit still means thousands separators and is not printed itself.
    QTest::newRow("count suffix") << 1234.0 << "0, Properties" << "1,234 Properties";
    QTest::newRow("count prefix comma") << 12.0 << ",0 Properties" << "12 Properties";
    QTest::newRow("pounds") << 250000.4 << "£,0" << "£250,000";
    QTest::newRow("zero count") << 0.0 << "0, Vendors" << "0 Vendors";
    QTest::newRow("decimals") << 2.5 << "0.00%" << "2.50%";
    // A # place is dropped when it has nothing to show, where a 0 place would give "2.50".
    QTest::newRow("optional decimals") << 2.5 << "0.##" << "2.5";
    QTest::newRow("negative") << -1500.0 << "£,0" << "-£1,500";
    // The sections are positive, negative and zero. The negative section supplies its own marks,
    // so the minus sign is left out and -3 reads "(3)".
    QTest::newRow("sections") << -3.0 << "0;(0);nil" << "(3)";
    QTest::newRow("zero section") << 0.0 << "0;(0);nil" << "nil";
    // Text in quotes is copied as it stands, the comma included.
    QTest::newRow("quoted") << 7.0 << "0 'x,y'" << "7 x,y";
    QTest::newRow("million") << 1234567.0 << "0," << "1,234,567";
}

void TestGrid::numberFormats()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, text);
    QCOMPARE(FormatNumberPattern(value, format), text);
}

void TestGrid::sortsInTheQueryWithoutReadingEveryRow()
{
    HLM_REQUIRE_TESTDB(tdb);
    // 2,000 rows against pages of 100: a sort that had to read all rows would show in the loaded
    // count.
    HouseList list(2000);
    auto& [s, q, grid] = list;
    grid.resize(600, 400);
    grid.show();

    // The sort text names grid columns, in order of weight; Price stands for the field AskPrice,
    // which the checks below read.
    grid.SortBy(QStringLiteral("Price DESC;Ref"));
    QVERIFY(q.LoadedRowCount() < 2000);
    QCOMPARE(grid.SortText(), QStringLiteral("Price DESC;Ref"));
    const QVariant top = sql::scalar(s.db(), QStringLiteral("SELECT MAX(AskPrice) FROM Houses"));
    // The current record is the first row after sorting, so its price must be the highest the
    // engine finds.
    QCOMPARE(q.FieldByName(QStringLiteral("AskPrice")).AsMoney(), Money::fromVariant(top));
    // Compares neighbours among the loaded rows: in descending order the earlier one is never the
    // smaller.
    for (int r = 1; r < q.LoadedRowCount(); ++r)
        QVERIFY(compareFieldValues(ftMoney, q.VariantAt(r - 1, q.FieldIndex("AskPrice")),
                                   q.VariantAt(r, q.FieldIndex("AskPrice"))) >= 0);

    // A header click sorts ascending by that column, a second click descending.
    const int refSection = grid.Model()->columnIndex(QStringLiteral("Ref"));
    // The header's signal is emitted directly in place of a mouse click. The click replaces the
    // whole two-part sort with the one column.
    emit grid.View()->header()->sectionClicked(refSection);
    QCOMPARE(grid.SortText(), QStringLiteral("Ref"));
    QCOMPARE(columnTexts(q, QStringLiteral("HouseRef"), 2), (QStringList{"H000000", "H000001"}));
    emit grid.View()->header()->sectionClicked(refSection);
    QCOMPARE(grid.SortText(), QStringLiteral("Ref DESC"));
    // Row numbers run from 0, so the last of 2,000 references is H001999.
    QCOMPARE(columnTexts(q, QStringLiteral("HouseRef"), 1), QStringList{"H001999"});
    QVERIFY(q.LoadedRowCount() < 2000);
    QCOMPARE(grid.View()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
}

void TestGrid::sortsMemoryTables()
{
    TMemTable m;
    m.AddField(QStringLiteral("Name"), ftString, 20);
    m.AddField(QStringLiteral("Price"), ftMoney);
    m.CreateDataSet();
    // Banana and apple share price 2, so the second sort key has to decide between them. Banana is
    // expected first, as a capital B sorts before a small a.
    const QList<std::pair<QString, int>> rows{{"Cherry", 3}, {"apple", 2}, {"Banana", 2}, {"date", 1}};
    for (const auto& [n, p] : rows) {
        m.Append();
        m.FieldByName("Name").SetAsString(n);
        m.FieldByName("Price").SetAsMoney(Money::fromPounds(p));
        m.Post();
    }
    TGrid grid;
    grid.SetColumns({TGridColumn::Field("Name", "Name", "Name"), TGridColumn::Field("Price", "Price", "Price")});
    grid.SetDataSet(&m);
    grid.SortBy(QStringLiteral("Price DESC;Name"));
    QCOMPARE(columnTexts(m, "Name", 4), (QStringList{"Cherry", "Banana", "apple", "date"}));
    grid.SortBy(QStringLiteral("Price"));
    // Price 1 is held by one row, so the first row is certain without a second key.
    QCOMPARE(columnTexts(m, "Name", 1), QStringList{"date"});
}

void TestGrid::refusesSortByUnknownNames()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    makeHouses(s.db(), 10);
    TQuery q(s.db(), QStringLiteral("SELECT * FROM Houses"));
    q.Open();
    // Names that are not columns never reach the statement.
    QVERIFY_THROWS_EXCEPTION(EDataSetError, q.SetSortFields(QStringLiteral("HouseRef; DROP TABLE Houses")));
    QVERIFY_THROWS_EXCEPTION(EDataSetError, q.SetSortFields(QStringLiteral("NoSuchColumn")));
    // The field list of a search is checked like the sort fields: a name that is not a column
    // throws.
    QVERIFY_THROWS_EXCEPTION(EDataSetError, q.SetSearch({QStringLiteral("1=1) OR (1")}, QStringLiteral("x")));

    TGrid grid;
    grid.SetColumns(houseColumns());
    grid.SetDataSet(&q);
    ScriptedDialogRunner runner;
    // The dataset throws, but the grid turns the refusal into a message, which needs an answer
    // queued beforehand.
    runner.answer(mrOk);
    // The colour strip is a known column, but there is no field to sort by.
    grid.SortBy(QStringLiteral("Colour"));
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains(QStringLiteral("cannot be sorted")));
    // A refused sort must leave no trace in the sort text.
    QVERIFY(grid.SortText().isEmpty());
    // Ten rows left means that the table survived the names tried above.
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM Houses")).toInt(), 10);
}

void TestGrid::findTreatsTypedTextAsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // of 60 rows
    QTest::newRow("injection") << "'; DROP TABLE Houses; --" << 0;
    // Rows 0, 5, ... 55 hold "100%_ Off", which makes 12 of 60. Read as wildcards, these two
    // characters would match every address.
    QTest::newRow("pattern characters") << "%_" << 12;
    QTest::newRow("percent") << "100%" << 12;
    QTest::newRow("underscore alone") << "_" << 12;
    QTest::newRow("backslash") << "\\" << 0;
    // 60 rows less the 12 flats and the one cottage are 47, found whatever the case of the
    // letters.
    QTest::newRow("mixed case") << "hIGH sTREET" << 47;
    // Needs case folding beyond ASCII: Ë must match the ë in "Zoë's Cottage".
    QTest::newRow("accented capitals") << "ZOË" << 1;
    // Matches H000050 to H000059. H000005 has one zero too many before its 5, so it does not
    // match; the search also covers the reference column.
    QTest::newRow("reference") << "h00005" << 10;
    QTest::newRow("nothing") << "" << 60;
}

void TestGrid::findTreatsTypedTextAsText()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    HLM_REQUIRE_TESTDB(tdb);
    HouseList list(60);
    auto& [s, q, grid] = list;
    grid.SetFindPanelMode(TFindPanelMode::Always);
    grid.SetFindText(text);
    QCOMPARE(q.RecordCount(), expected);
    // The footer counts the rows found, not the table, down to "0 Properties" when nothing
    // matches.
    QCOMPARE(grid.FooterText(QStringLiteral("Address")), FormatNumberPattern(expected, QStringLiteral("0, Properties")));

    // The same rows in memory.
    TMemTable m;
    // The search is cleared before copying; otherwise the table in memory would receive just the
    // rows found and the second search would prove little.
    grid.SetFindText(QString());
    m.LoadFromDataSet(q);
    TGrid memGrid;
    memGrid.SetColumns(houseColumns());
    memGrid.SetDataSet(&m);
    memGrid.SetFindText(text);
    QCOMPARE(m.RecordCount(), expected);

    // Whatever was typed, the table is still there with all its rows.
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM Houses")).toInt(), 60);
}

void TestGrid::footersSumInTheEngineAndGroupsSumTheirRows()
{
    HLM_REQUIRE_TESTDB(tdb);
    HouseList list(1500);
    auto& [s, q, grid] = list;

    // The reference figure comes from a separate statement, not from the grid's own query.
    const Money total = Money::fromVariant(sql::scalar(s.db(), QStringLiteral("SELECT SUM(AskPrice) FROM Houses")));
    QCOMPARE(grid.FooterText(QStringLiteral("Address")), QStringLiteral("1,500 Properties"));
    QCOMPARE(grid.FooterText(QStringLiteral("Price")), FormatNumberPattern(total.toDouble(), QStringLiteral("£,0")));
    // Bedrooms are i % 5, so the highest is 4; row 0 has the earliest date, 1 January.
    QCOMPARE(grid.FooterText(QStringLiteral("Beds")), QStringLiteral("4"));
    QCOMPARE(grid.FooterText(QStringLiteral("Instructed")), QStringLiteral("01/01/2026"));
    QVERIFY(q.LoadedRowCount() < 1500); // summed by the engine
    // An invalid parent index means the top level. Reading another page must not change a footer
    // that already covers the whole query.
    grid.Model()->fetchMore({});
    QCOMPARE(grid.FooterText(QStringLiteral("Address")), QStringLiteral("1,500 Properties"));

    // A row posted or deleted through the list counts at once.
    q.SetUpdateTable(QStringLiteral("Houses"));
    q.Append();
    q.FieldByName(QStringLiteral("HouseAddress")).SetAsString(QStringLiteral("New Build"));
    q.FieldByName(QStringLiteral("AskPrice")).SetAsMoney(Money::fromPounds(1));
    // The count goes from 1,500 to 1,501 without refreshFooters being called.
    q.Post();
    QCOMPARE(grid.FooterText(QStringLiteral("Address")), QStringLiteral("1,501 Properties"));
    // The posted row is still the current one, so this removes it and not one of the houses.
    q.Delete();
    QCOMPARE(grid.FooterText(QStringLiteral("Address")), QStringLiteral("1,500 Properties"));

    // The same figures from the rows once they are all read.
    q.FetchAll();
    // With all rows loaded the footers are worked out again, and the result must equal what the
    // engine gave.
    grid.Model()->refreshFooters();
    QCOMPARE(grid.FooterText(QStringLiteral("Address")), QStringLiteral("1,500 Properties"));
    QCOMPARE(grid.FooterText(QStringLiteral("Price")), FormatNumberPattern(total.toDouble(), QStringLiteral("£,0")));

    // Grouped by bedrooms: each group's summaries are those of its own rows.
    grid.GroupBy(QStringLiteral("Beds"));
    TGridModel* model = grid.Model();
    // One group for each bedroom count from 0 to 4. They come in ascending order, so the group
    // number g is also the number of bedrooms in the checks below.
    QCOMPARE(model->groupCount(), 5);
    int rowsSeen = 0;
    for (int g = 0; g < model->groupCount(); ++g) {
        // These are row numbers in the dataset, not positions on screen, so they can be passed
        // straight to VariantAt.
        const std::vector<int>& rows = model->groupRows(g);
        Money sum;
        for (int r : rows) {
            QCOMPARE(q.VariantAt(r, q.FieldIndex("NumBeds")).toInt(), g);
            sum += q.VariantAt(r, q.FieldIndex("AskPrice")).value<Money>();
        }
        const Money inDb = Money::fromVariant(
            sql::scalar(s.db(), QStringLiteral("SELECT SUM(AskPrice) FROM Houses WHERE NumBeds = ?"), {g}));
        QCOMPARE(sum, inDb);
        // A group is addressed through one of its rows; the first is as good as another.
        QCOMPARE(grid.GroupSummaryText(rows.front(), QStringLiteral("Price")),
                 FormatNumberPattern(inDb.toDouble(), QStringLiteral("£,0")));
        // A plain number is enough here: each group has 300 rows, too few for a thousands
        // separator.
        QCOMPARE(grid.GroupSummaryText(rows.front(), QStringLiteral("Address")),
                 QStringLiteral("%1 Properties").arg(rows.size()));
        QVERIFY(model->groupText(g).startsWith(QStringLiteral("Accommodation - Bedrooms: %1").arg(g)));
        rowsSeen += int(rows.size());
    }
    // The groups together hold as many rows as the list, so none was left out.
    QCOMPARE(rowsSeen, 1500);

    // A date column grouped by month.
    grid.UpdateColumn(QStringLiteral("Instructed"), [](TGridColumn& c) { c.GroupInterval = TGroupInterval::Month; });
    grid.GroupBy(QStringLiteral("Instructed"));
    // Months are 1 + i % 12, all within 2026, which makes twelve groups although there are many
    // more different dates.
    QCOMPARE(model->groupCount(), 12);
    QVERIFY(model->groupText(0).contains(QStringLiteral("January 2026")));
    grid.GroupBy(QString());
    // An empty name ends the grouping, and the model's top level is the rows again instead of the
    // groups.
    QCOMPARE(model->rowCount(), 1500);
}

void TestGrid::ticksAndSelectedKeys()
{
    TMemTable m;
    m.AddField(QStringLiteral("GUID"), ftString, 38);
    m.AddField(QStringLiteral("Name"), ftString, 20);
    m.CreateDataSet();
    // Added out of order so that the later sort by name really moves rows; the key carries the
    // letter, as in K-d.
    for (const char* n : {"d", "b", "a", "c"}) {
        m.Append();
        m.FieldByName("GUID").SetAsString(QStringLiteral("K-%1").arg(QLatin1String(n)));
        m.FieldByName("Name").SetAsString(QLatin1String(n));
        m.Post();
    }
    TGrid grid;
    auto pick = TGridColumn::Tick(QStringLiteral("Pick"), QStringLiteral("Pick"));
    pick.Footer = TGridSummary{TAggregateKind::Count, QStringLiteral("0 ticked")};
    auto name = TGridColumn::Field("Name", "Name", "Name");
    name.Hint = QStringLiteral("The client's name");
    grid.SetColumns({pick, name});
    // The hint of a column is what its header shows as a tool tip.
    QCOMPARE(grid.Model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("The client's name"));
    grid.SetKeyField(QStringLiteral("GUID"));
    grid.SetDataSet(&m);
    grid.resize(300, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // A click on the check box ticks the row without touching the data.
    TGridModel* model = grid.Model();
    const QModelIndex second = model->index(1, 0);
    // The check box of a cell writes to the model with this role, so the call stands for the
    // click. Row 1 is b at this point.
    QVERIFY(model->setData(second, Qt::Checked, Qt::CheckStateRole));
    // Ticks can also be set by key, without knowing where the row stands.
    grid.SetTicked(QStringLiteral("Pick"), QStringLiteral("K-c"), true);
    // Keys come in row order: b is in row 1 and c in row 3.
    QCOMPARE(grid.TickedKeys(QStringLiteral("Pick")), (QVariantList{"K-b", "K-c"}));
    QCOMPARE(grid.FooterText(QStringLiteral("Pick")), QStringLiteral("2 ticked"));
    // Ticks are kept by the grid. The dataset neither enters an edit nor counts as changed.
    QCOMPARE(m.State(), dsBrowse);
    QVERIFY(!m.Modified());

    // Ticks follow their rows through a sort.
    grid.SortBy(QStringLiteral("Name"));
    QCOMPARE(grid.TickedKeys(QStringLiteral("Pick")), (QVariantList{"K-b", "K-c"}));
    // The order is now a, b, c, d: row 1 is the ticked b and row 0 the unticked a.
    QCOMPARE(model->data(model->index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model->data(model->index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    grid.ClearTicks(QStringLiteral("Pick"));
    QVERIFY(grid.TickedKeys(QStringLiteral("Pick")).isEmpty());

    // Several rows selected: their keys in the order shown.
    grid.SetMultiSelect(true);
    QItemSelectionModel* sel = grid.View()->selectionModel();
    // The lower row is selected first on purpose: the keys must come in the order shown, not in
    // the order of selecting.
    sel->select(model->index(3, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(model->index(0, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(grid.SelectedKeys(), (QVariantList{"K-a", "K-d"}));
    grid.SelectAll();
    QCOMPARE(grid.SelectedKeys().size(), 4);
    sel->clearSelection();
    // With no other selection the focused row gives the one key; row 2 is c.
    grid.FocusRow(2);
    QCOMPARE(grid.SelectedKeys(), QVariantList{"K-c"});
}

void TestGrid::layoutRoundTripsThroughTheStore()
{
    // The table stays empty: a layout concerns columns, and the fields just have to exist for
    // sorting and grouping.
    TMemTable m;
    m.AddField(QStringLiteral("HouseAddress"), ftString, 50);
    m.AddField(QStringLiteral("AskPrice"), ftMoney);
    m.AddField(QStringLiteral("NumBeds"), ftInteger);
    m.AddField(QStringLiteral("InstructionDate"), ftDate);
    m.AddField(QStringLiteral("HouseRef"), ftString, 10);
    m.AddField(QStringLiteral("GUID"), ftString, 38);
    m.CreateDataSet();
    TMemGridLayoutStore mem;
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("user.ini"));
    // The store is given a way to open the settings instead of an open object, and each call makes
    // a new QSettings on the same file in the temporary folder.
    TSettingsGridLayoutStore file([ini] { return std::make_unique<QSettings>(ini, QSettings::IniFormat); });
    for (TGridLayoutStore* store : std::initializer_list<TGridLayoutStore*>{&mem, &file}) {
        TGridLayout saved;
        {
            // The first grid lives in a scope of its own and is gone before the second is made, so
            // nothing but the store can carry the layout over.
            TGrid grid;
            grid.SetColumns(houseColumns());
            grid.SetDataSet(&m);
            grid.SetLayoutStore(store, QStringLiteral("{USER-1}"), QStringLiteral("Property/List"));
            QVERIFY(!grid.RestoreLayout()); // nothing kept yet
            // Position 2 is right after the strip and the tick column, as the expected order below
            // shows.
            grid.MoveColumn(QStringLiteral("Ref"), 2);
            grid.View()->header()->resizeSection(grid.Model()->columnIndex(QStringLiteral("Address")), 333);
            grid.SetColumnVisible(QStringLiteral("Beds"), false);
            grid.SortBy(QStringLiteral("Price DESC"));
            grid.GroupBy(QStringLiteral("Instructed"));
            // Kept in memory besides the stored copy, to compare with what the second grid
            // reports.
            saved = grid.Layout();
            grid.SaveLayout();
        }
        TGrid again;
        again.SetColumns(houseColumns());
        again.SetDataSet(&m);
        again.SetLayoutStore(store, QStringLiteral("{USER-1}"), QStringLiteral("Property/List"));
        QVERIFY(again.RestoreLayout());
        const TGridLayout back = again.Layout();
        // Compared as text, which takes in the width of 333 along with the order, so no separate
        // check is needed for it.
        QCOMPARE(GridLayoutToText(back), GridLayoutToText(saved));
        // Beds is hidden and therefore missing; Instructed is still listed although the rows are
        // grouped by it.
        QCOMPARE(again.VisibleColumnOrder(),
                 (QStringList{"Colour", "Pick", "Ref", "Address", "Price", "Instructed"}));
        QCOMPARE(again.SortText(), QStringLiteral("Price DESC"));
        QCOMPARE(again.GroupColumn(), QStringLiteral("Instructed"));
        // Another user's layout is apart.
        TGrid other;
        other.SetColumns(houseColumns());
        other.SetLayoutStore(store, QStringLiteral("{USER-2}"), QStringLiteral("Property/List"));
        // Same store and same list name, but a different user, so nothing may be found.
        QVERIFY(!other.RestoreLayout());
    }
    // Text that is not a layout of this version is refused.
    QVERIFY(!GridLayoutFromText(QString()));
    // Well-formed text with an unknown version is refused, and so is text that breaks off, below.
    QVERIFY(!GridLayoutFromText(QStringLiteral("{\"version\":99,\"columns\":[]}")));
    QVERIFY(!GridLayoutFromText(QStringLiteral("{\"version\":1,\"colu")));

    // The column chooser lists the choosable columns by caption and switches them.
    TGrid grid;
    grid.SetColumns(houseColumns());
    // Made without a parent, so the pointer has to own the menu.
    std::unique_ptr<QMenu> menu(grid.CreateColumnChooser(nullptr));
    QStringList captions;
    for (QAction* a : menu->actions())
        captions << a->text();
    // Sorted by caption, without the strip and the tick column, which the user cannot choose.
    QCOMPARE(captions, (QStringList{"Accommodation - Bedrooms", "Address", "Price - Asking",
                                    "Property - Reference Number", "Vendor Date - Instructed to Market"}));
    // The first entry is the bedrooms column. Clearing its tick hides the column at once, with no
    // further step to confirm.
    menu->actions().at(0)->setChecked(false);
    QVERIFY(!grid.ColumnVisible(QStringLiteral("Beds")));
}

void TestGrid::offscreenKeysSearchAndFocus()
{
    TMemTable m;
    m.AddField(QStringLiteral("GUID"), ftString, 38);
    m.AddField(QStringLiteral("HouseAddress"), ftString, 50);
    m.AddField(QStringLiteral("NumBeds"), ftInteger);
    m.CreateDataSet();
    for (const char* a : {"Apple Cottage", "Barn End", "Beech House", "Birch Lodge", "Cedar Court"}) {
        m.Append();
        m.FieldByName("GUID").SetAsString(QLatin1String(a));
        m.FieldByName("HouseAddress").SetAsString(QLatin1String(a));
        m.Post();
    }
    // Appending left the dataset on the last row; the key tests start from the first.
    m.First();
    TGrid grid;
    grid.SetColumns({TGridColumn::Field("Address", "HouseAddress", "Address"), TGridColumn::Field("Beds", "NumBeds", "Beds")});
    grid.SetKeyField(QStringLiteral("GUID"));
    grid.SetDataSet(&m);
    grid.SetNoRowsText(QStringLiteral("<No Properties>"));
    grid.SetIncrementalSearch(true);
    grid.SetSearchColumn(QStringLiteral("Address"));
    grid.SetSwallowInsertDelete(true);
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // The keys go to the view itself, so it has to have the focus in a window that is really on
    // screen.
    grid.View()->setFocus();

    // Typing moves to the first row that starts with the keys.
    QTest::keyClicks(grid.View(), QStringLiteral("bi"));
    // The letters add up: b alone would stop at Barn End, and bi goes on to Birch Lodge in row 3.
    QCOMPARE(m.FieldByName("HouseAddress").AsString(), QStringLiteral("Birch Lodge"));
    QCOMPARE(grid.FocusedRow(), 3);

    // Delete does nothing here.
    QTest::keyClick(grid.View(), Qt::Key_Delete);
    // Five rows remain because the grid was told to swallow Insert and Delete.
    QCOMPARE(m.RecordCount(), 5);

    // Ctrl+F opens the find panel; what is typed there narrows the rows.
    QVERIFY(!grid.FindPanelShown());
    QTest::keyClick(grid.View(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(grid.FindPanelShown());
    QTest::keyClicks(grid.FindPanel()->Edit(), QStringLiteral("COTT"));
    // Return applies the typed text at once. COTT matches Apple Cottage alone, in spite of the
    // capitals.
    QTest::keyClick(grid.FindPanel()->Edit(), Qt::Key_Return);
    QCOMPARE(grid.Model()->rowCount(), 1);
    QTest::keyClicks(grid.FindPanel()->Edit(), QStringLiteral("zzz"));
    QTest::keyClick(grid.FindPanel()->Edit(), Qt::Key_Return);
    QCOMPARE(grid.Model()->rowCount(), 0);
    // Closing the panel also drops its search, so all five rows return.
    QTest::mouseClick(grid.FindPanel()->CloseButton(), Qt::LeftButton);
    QVERIFY(!grid.FindPanelShown());
    QCOMPARE(grid.Model()->rowCount(), 5);

    // A pre-save check that fails keeps the focus on its row.
    m.First();
    bool allow = false;
    // The hook captures allow by reference, so setting the variable later changes the answer
    // without installing it again.
    grid.OnCanLeaveRow = [&] { return allow; };
    grid.View()->setCurrentIndex(grid.Model()->index(2, 0));
    // RecNo counts from 1 and FocusedRow from 0, so both name the first row. Dataset and grid are
    // checked apart because one could move without the other.
    QCOMPARE(m.RecNo(), 1);
    QCOMPARE(grid.FocusedRow(), 0);
    // A click refused so leaves the highlight with the row the dataset is on,
    // also once the click has made its own selection.
    auto highlighted = [&grid] {
        QList<int> rows;
        for (const QModelIndex& i : grid.View()->selectionModel()->selectedRows())
            rows << i.row();
        return rows;
    };
    // Index 3 is the fourth row, Birch Lodge. A real mouse click is used here because the view
    // makes its own selection from it, which setting the current index does not show in the same
    // way.
    const QRect third = grid.View()->visualRect(grid.Model()->index(3, 0));
    QTest::mouseClick(grid.View()->viewport(), Qt::LeftButton, {}, third.center());
    // Lets anything the click has queued run first, so the highlight is checked in its settled
    // state.
    QCoreApplication::processEvents();
    QCOMPARE(m.RecNo(), 1);
    QCOMPARE(grid.FocusedRow(), 0);
    QCOMPARE(highlighted(), QList<int>{0});
    allow = true;
    // With leaving allowed, one key down goes from record 1 to record 2.
    QTest::keyClick(grid.View(), Qt::Key_Down);
    QCOMPARE(m.RecNo(), 2);

    // A text cell's editor holds no more than the field does.
    const QModelIndex address = grid.Model()->index(1, 0);
    // Opens the editor as a child of the viewport, where it is then looked up by type.
    grid.View()->edit(address);
    auto* editor = grid.View()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->maxLength(), 50);
    QTest::keyClick(editor, Qt::Key_Escape);
    // Opening the editor may have put the dataset into an edit; the checks below need it back in
    // browsing.
    if (m.State() != dsBrowse)
        m.Cancel();

    // Editing a cell posts into the dataset.
    const QModelIndex beds = grid.Model()->index(1, 1);
    QVERIFY(grid.Model()->setData(beds, 4, Qt::EditRole));
    QCOMPARE(m.FieldByName("NumBeds").AsInteger(), 4);
    // On a row that already exists, a cell's value is posted as soon as it is set. A new row waits
    // until the user leaves it, as newRowPostedOnLeavingKeptOnRefusal shows.
    QCOMPARE(m.State(), dsBrowse);
}

void TestGrid::filterFromTheBarAndTheEditor()
{
    HLM_REQUIRE_TESTDB(tdb);
    HouseList list(300);
    auto& [s, q, grid] = list;
    grid.show();
    // Counts the same three conditions in SQL written by hand, as a second opinion on the filter.
    // The init capture is there because a structured binding could not be captured by name before
    // C++20.
    auto countWhere = [&s = s](int beds, int pounds, const QString& text) {
        return sql::scalar(s.db(),
                           QStringLiteral("SELECT COUNT(*) FROM Houses WHERE NumBeds >= ? AND AskPrice < ? AND "
                                          "UPPER(HouseAddress) LIKE UPPER(?)"),
                           {beds, pounds, QLatin1Char('%') + text + QLatin1Char('%')})
            .toInt();
    };
    QVERIFY(!grid.FilterBarWidget()->isVisibleTo(&grid));
    QVERIFY(grid.SetFilter(threeConditions(3, 130000, QStringLiteral("street"))));
    const int filtered = countWhere(3, 130000, QStringLiteral("street"));
    // Guards the comparison: a filter that matched nothing or everything could agree by accident.
    QVERIFY(filtered > 0 && filtered < 300);
    QCOMPARE(q.RecordCount(), filtered);
    QVERIFY(grid.FilterBarWidget()->isVisibleTo(&grid));
    QVERIFY(grid.FilterBarWidget()->text().contains(QStringLiteral("Accommodation - Bedrooms")));
    // The footer counts the filtered rows, fewer than 300, so no thousands separator can occur.
    QCOMPARE(grid.FooterText(QStringLiteral("Address")), QStringLiteral("%1 Properties").arg(filtered));

    // The bar's switch turns the filter off and on again.
    grid.FilterBarWidget()->activeSwitch()->click();
    QVERIFY(!grid.FilterActive());
    QCOMPARE(q.RecordCount(), 300);
    grid.FilterBarWidget()->activeSwitch()->click();
    QVERIFY(grid.FilterActive());
    QCOMPARE(q.RecordCount(), filtered);

    // The editor opens over the grid's columns with the filter; Apply applies its tree.
    ScriptedDialogRunner runner;
    QStringList offered;
    // The function runs when EditFilter below opens its dialog, so it must be registered first. It
    // plays the user: looks at the columns offered, puts in another tree and applies it.
    runner.expect([&](QDialog& d) {
        // A cast to a reference throws if some other dialog turns up, so the wrong window cannot
        // go unnoticed here.
        auto& dlg = dynamic_cast<FilterEditorDialog&>(d);
        for (const FilterColumn& c : dlg.editor()->columns())
            offered << c.caption;
        // A failing check leaves this function and not the whole test, and the dialog is then not
        // accepted.
        QCOMPARE(dlg.criteria().root().children.size(), size_t(3));
        dlg.editor()->setCriteria(threeConditions(1, 200000, QStringLiteral("flat")));
        dlg.accept();
    });
    QVERIFY(grid.EditFilter());
    // Asks the runner itself whether anything went wrong while it was answering the dialog.
    QCOMPARE(runner.faults(), 0);
    QVERIFY(offered.contains(QStringLiteral("Price - Asking")));
    QVERIFY(!offered.contains(QString())); // no strip or tick column
    // The row count follows the tree set in the dialog, not the one the editor opened with.
    QCOMPARE(q.RecordCount(), countWhere(1, 200000, QStringLiteral("flat")));

    // Removing it reads every row again and hides the bar.
    grid.FilterBarWidget()->clearButton()->click();
    QCOMPARE(q.RecordCount(), 300);
    QVERIFY(!grid.FilterBarWidget()->isVisibleTo(&grid));
    // The switch kept the filter while it was off; the clear button discards it altogether.
    QVERIFY(grid.Filter().isEmpty());
}

void TestGrid::filterValuesAreOnlyText_data()
{
    // The operator travels as an int, which QVariant-based test data takes without registering the
    // enum.
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected"); // of 60 rows
    QTest::newRow("contains injection") << int(FilterOp::Contains) << "'; DROP TABLE Houses; --" << 0;
    QTest::newRow("equal injection") << int(FilterOp::Equal) << "'; DROP TABLE Houses; --" << 0;
    QTest::newRow("contains %_") << int(FilterOp::Contains) << "%_" << 12;
    // Addresses begin with their number, so none starts with a percent sign. As a wildcard it
    // would match all 60.
    QTest::newRow("begins with %") << int(FilterOp::BeginsWith) << "%" << 0;
}

void TestGrid::filterValuesAreOnlyText()
{
    QFETCH(int, op);
    QFETCH(QString, value);
    QFETCH(int, expected);
    HLM_REQUIRE_TESTDB(tdb);
    HouseList list(60);
    auto& [s, q, grid] = list;
    const FilterCriteria c(FilterNode::group(
        FilterNode::And, {FilterNode::condition(QStringLiteral("HouseAddress"), FilterOp(op), {value})}));
    QVERIFY(grid.SetFilter(c));
    QCOMPARE(q.RecordCount(), expected);
    // The same in memory.
    grid.ClearFilter();
    // The copy is taken after the filter is cleared, so all 60 rows reach the table and its own
    // filter has real work to do.
    TMemTable m;
    m.LoadFromDataSet(q);
    TGrid memGrid;
    memGrid.SetColumns(houseColumns());
    memGrid.SetDataSet(&m);
    // The very same criteria object is applied to both datasets, and both must give the same
    // count.
    QVERIFY(memGrid.SetFilter(c));
    QCOMPARE(m.RecordCount(), expected);
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM Houses")).toInt(), 60);
}

void TestGrid::savedFiltersRoundTripOrAreRefused()
{
    HLM_REQUIRE_TESTDB(tdb);
    HouseList list(100);
    auto& [s, q, grid] = list;
    QVERIFY(grid.SetFilter(threeConditions(2, 140000, QStringLiteral("high"))));
    const int filtered = q.RecordCount();
    // The filter as bytes, in the form a caller would keep.
    const QByteArray saved = grid.SavedFilter();

    // Another list of the same rows takes the saved text.
    TQuery q2(s.db(), QStringLiteral("SELECT * FROM Houses"));
    q2.Open();
    TGrid grid2;
    grid2.SetColumns(houseColumns());
    grid2.SetDataSet(&q2);
    QVERIFY(grid2.LoadFilter(saved));
    QCOMPARE(grid2.Filter(), grid.Filter());
    QCOMPARE(q2.RecordCount(), filtered);
    // Saving what was just loaded gives identical bytes, so repeated saving does not alter a
    // filter.
    QCOMPARE(grid2.SavedFilter(), saved);

    // Makes a text from a later format without knowing the name of the version entry: every number
    // at the top level is raised to one above the current version.
    QJsonObject newer = QJsonDocument::fromJson(saved).object();
    for (const QString& key : newer.keys())
        if (newer.value(key).isDouble())
            newer[key] = FilterCriteria::FormatVersion + 1;
    // An empty text, one cut in half and one from a later format.
    const QList<QByteArray> refused{QByteArray(), saved.left(saved.size() / 2),
                                    QJsonDocument(newer).toJson(QJsonDocument::Compact)};
    // The runner is made anew in each round, so one message is expected each time.
    for (const QByteArray& text : refused) {
        ScriptedDialogRunner runner;
        runner.answer(mrOk);
        QVERIFY(!grid2.LoadFilter(text));
        QCOMPARE(runner.seen().size(), 1);
        QVERIFY(!runner.seen().first().text.isEmpty());
        // A refused text does not leave the former filter in place: from the first round on the
        // filter is off and all 100 rows show.
        QVERIFY(!grid2.FilterActive());
        QCOMPARE(q2.RecordCount(), 100);
    }
}

void TestGrid::exportsAndCopiesWhatTheGridShows()
{
    TMemTable m;
    m.AddField(QStringLiteral("GUID"), ftString, 38);
    m.AddField(QStringLiteral("HouseAddress"), ftString, 50);
    m.AddField(QStringLiteral("AskPrice"), ftMoney);
    m.AddField(QStringLiteral("SaleStatusInt"), ftInteger);
    m.AddField(QStringLiteral("HouseRef"), ftString, 10);
    m.CreateDataSet();
    // The first address looks like a spreadsheet formula, the third has a comma and quotes, and
    // Elm House is cheap enough for the filter to drop.
    const QList<std::tuple<QString, int, int>> rows{
        {"=SUM(A1:A9)", 250000, 1}, {"Rose Cottage", 125000, 2}, {"1, \"The\" Mews", 300000, 1}, {"Elm House", 99000, 2}};
    int n = 0;
    for (const auto& [address, pounds, status] : rows) {
        m.Append();
        m.FieldByName("GUID").SetAsString(QStringLiteral("G%1").arg(n));
        m.FieldByName("HouseAddress").SetAsString(address);
        m.FieldByName("AskPrice").SetAsMoney(Money::fromPounds(pounds));
        m.FieldByName("SaleStatusInt").SetAsInteger(status);
        m.FieldByName("HouseRef").SetAsString(QStringLiteral("H%1").arg(n++));
        m.Post();
    }
    auto status = TGridColumn::Field("Status", "SaleStatusInt", "Property - Status");
    // Turns the stored code into words: 1 is exported as Available and 2 as Sold.
    status.Values = [] { return QList<TGridValueItem>{{"Available", 1, {}}, {"Sold", 2, {}}}; };
    TGrid grid;
    grid.SetColumns({TGridColumn::Strip("Colour"), TGridColumn::Field("Address", "HouseAddress", "Address"),
                     TGridColumn::Field("Price", "AskPrice", "Price - Asking"), status,
                     TGridColumn::Field("Ref", "HouseRef", "Reference")});
    grid.SetKeyField(QStringLiteral("GUID"));
    grid.SetDataSet(&m);
    grid.SetColumnVisible(QStringLiteral("Ref"), false);
    // Position 1 lies behind the colour strip, so Status becomes the first column with text.
    grid.MoveColumn(QStringLiteral("Status"), 1);
    grid.SortBy(QStringLiteral("Price DESC"));
    // Above 100,000 leaves three of the four rows.
    QVERIFY(grid.SetFilter(FilterCriteria(FilterNode::group(
        FilterNode::And, {FilterNode::condition(QStringLiteral("AskPrice"), FilterOp::Greater, {100000})}))));
    grid.GroupBy(QStringLiteral("Status")); // exports stay flat

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("houses.csv"));
    QVERIFY(grid.ExportToCsv(csv));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The three bytes of the UTF-8 mark, by which spreadsheet programs recognise the encoding;
    // they are skipped in the comparison below.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Shown order, captions as headings, no strip and no hidden Ref. Quotes inside a value are
    // doubled and the value is quoted because of its comma. The formula gets a leading apostrophe
    // so that it stays text, and prices are bare numbers with two decimals so that they can be
    // calculated with.
    QCOMPARE(QString::fromUtf8(bytes.mid(3)),
             QStringLiteral("Property - Status,Address,Price - Asking\r\n"
                            "Available,\"1, \"\"The\"\" Mews\",300000.00\r\n"
                            "Available,'=SUM(A1:A9),250000.00\r\n"
                            "Sold,Rose Cottage,125000.00\r\n"));
    const QString xlsx = dir.filePath(QStringLiteral("houses.xlsx"));
    QVERIFY(grid.ExportToXlsx(xlsx));
    QFile x(xlsx);
    QVERIFY(x.open(QIODevice::ReadOnly));
    // An xlsx file is a zip archive, which begins with these two letters.
    QVERIFY(x.read(2) == "PK");

    // The selected rows to the clipboard, as shown.
    grid.GroupBy(QString());
    grid.SetMultiSelect(true);
    QItemSelectionModel* sel = grid.View()->selectionModel();
    // Rows 0 and 2 are the Mews and Rose Cottage. The formula row lies between them and must stay
    // out, although a range from first to last would include it.
    sel->select(grid.Model()->index(0, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(grid.Model()->index(2, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Cleared first, so that text found afterwards can come from nothing but this copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(grid.View(), Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    QVERIFY2(copied.contains(QStringLiteral("Mews")) && copied.contains(QStringLiteral("Rose Cottage")), qPrintable(copied));
    QVERIFY(!copied.contains(QStringLiteral("SUM")));
}

// The rows' context menu: copy, both exports, print and the column chooser;
// an export goes to the file the user names, after the window's title.
void TestGrid::contextMenuOffersExportsAndColumns()
{
    TMemTable m;
    m.AddField(QStringLiteral("Name"), ftString, 30);
    m.AddField(QStringLiteral("Town"), ftString, 30);
    m.CreateDataSet();
    for (const char* name : {"Ann", "Bob"}) {
        m.Append();
        m.FieldByName("Name").SetAsString(QString::fromLatin1(name));
        m.FieldByName("Town").SetAsString(QStringLiteral("Hollowmere"));
        m.Post();
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Vendors"));
    // The window owns the grid, and its title becomes the suggested file name further down.
    auto* grid = new TGrid(&window);
    grid->SetColumns({TGridColumn::Field("Name", "Name", "Name"), TGridColumn::Field("Town", "Town", "Town")});
    grid->SetDataSet(&m);
    QCOMPARE(grid->View()->contextMenuPolicy(), Qt::CustomContextMenu);
    // Builds the menu afresh and hands it to the caller's pointer, which keeps its actions alive
    // for use after the texts were read. Separators are left out of the texts but still count as
    // positions among the actions.
    const auto menuTexts = [grid](std::unique_ptr<QMenu>& menu) {
        menu.reset(grid->CreateContextMenu(nullptr));
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                texts << a->text();
        return texts;
    };
    std::unique_ptr<QMenu> menu;
    // Without the report engine's printer a list offers no print it cannot do.
    TGrid::SetPrinter({});
    QCOMPARE(menuTexts(menu), (QStringList{"Copy", "Export to CSV...", "Export to Excel...", "Columns"}));
    // From here on the menu offers Print. The menu built in the next line is the one the rest of
    // the test works with.
    report::InstallGridPrinting();
    QCOMPARE(menuTexts(menu), (QStringList{"Copy", "Export to CSV...", "Export to Excel...", "Print...", "Columns"}));
    for (QAction* a : menu->actions())
        QVERIFY(a->isSeparator() || a->isEnabled());

    QTemporaryDir dir;
    // Takes the place of the file dialog; its answer has to be waiting before the action is
    // triggered.
    ScriptedFileChooser chooser;
    chooser.answers << dir.filePath(QStringLiteral("vendors.csv"));
    // Index 2, although it is the second text: a separator stands at index 1.
    menu->actions().at(2)->trigger(); // Export to CSV...
    QCOMPARE(chooser.offered, QList<QString>{QStringLiteral("Vendors.csv")});
    QFile f(dir.filePath(QStringLiteral("vendors.csv")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("Name,Town\r\nAnn,Hollowmere\r\n"));

    // The column chooser hides a column.
    QMenu* columns = menu->actions().last()->menu();
    QVERIFY(columns);
    for (QAction* a : columns->actions())
        if (a->text() == QLatin1String("Town"))
            a->setChecked(false);
    QVERIFY(!grid->ColumnVisible(QStringLiteral("Town")));

    // Nothing to export in an empty list.
    TMemTable empty;
    empty.AddField(QStringLiteral("Name"), ftString, 30);
    empty.CreateDataSet();
    grid->SetDataSet(&empty);
    // A new menu is made after the datasets were exchanged, as the old one was built for a list
    // with rows.
    std::unique_ptr<QMenu> none(grid->CreateContextMenu(nullptr));
    QVERIFY(!none->actions().at(2)->isEnabled());
    // The empty table was declared after the window and is destroyed before it, so the grid must
    // let go of it first.
    grid->SetDataSet(nullptr);
}

// A new row typed cell by cell is not posted at its first cell: its checks
// would refuse it half typed. Leaving it posts it; a refusal keeps the user on
// it with what was typed.
void TestGrid::newRowPostedOnLeavingKeptOnRefusal()
{
    TMemTable m;
    m.AddField(QStringLiteral("Name"), ftString, 30);
    m.AddField(QStringLiteral("Initials"), ftString, 5);
    m.CreateDataSet();
    m.Append();
    m.FieldByName("Name").SetAsString(QStringLiteral("Ann Jones"));
    m.FieldByName("Initials").SetAsString(QStringLiteral("AJ"));
    m.Post();
    int refusals = 0;
    // Stands for a table's own check: a row without initials is counted and Abort stops the post.
    m.BeforePost = [&refusals](TDataSet& ds) {
        if (ds.FieldByName(QStringLiteral("Initials")).AsString().isEmpty()) {
            ++refusals;
            Abort();
        }
    };
    TGrid grid;
    grid.SetColumns({TGridColumn::Field("Name", "Name", "Name"), TGridColumn::Field("Initials", "Initials", "Initials")});
    grid.SetDataSet(&m);
    grid.show();
    // The new row comes after Ann Jones and is source row 1.
    m.Append();
    QCOMPARE(m.State(), dsInsert);
    QAbstractItemModel* model = grid.View()->model();
    // Goes from the dataset's row to the model's index, so the test does not assume where the new
    // row is shown.
    const QModelIndex name = grid.Model()->indexOfSourceRow(1, 0);
    grid.View()->setCurrentIndex(name);
    QVERIFY(model->setData(name, QStringLiteral("Cath Lee")));
    QCOMPARE(m.State(), dsInsert);
    // The check has not run at all, so filling the first cell made no attempt to post.
    QCOMPARE(refusals, 0);

    grid.View()->setCurrentIndex(grid.Model()->indexOfSourceRow(0, 0)); // leaving: refused
    QCOMPARE(refusals, 1);
    QCOMPARE(m.State(), dsInsert);
    // The move was turned back: focus is on the new row again, and what was typed is still there.
    QCOMPARE(grid.FocusedRow(), 1);
    QCOMPARE(m.FieldByName("Name").AsString(), QStringLiteral("Cath Lee"));

    // Fills in what the check asked for; the row is complete now but still waits to be left.
    QVERIFY(model->setData(grid.Model()->indexOfSourceRow(1, 1), QStringLiteral("CL")));
    QCOMPARE(m.State(), dsInsert);
    grid.View()->setCurrentIndex(grid.Model()->indexOfSourceRow(0, 0)); // leaving: posted
    QCOMPARE(m.State(), dsBrowse);
    QCOMPARE(m.RecordCount(), 2);
    // This time the move goes through, and the focus arrives where the user wanted to go.
    QCOMPARE(grid.FocusedRow(), 0);
    grid.SetDataSet(nullptr);
}

// A column is laid out at least as wide as its caption and its longest listed value.
void TestGrid::columnsFitCaptionAndLongestValue()
{
    TMemTable m;
    m.AddField(QStringLiteral("Flag"), ftBoolean);
    m.AddField(QStringLiteral("Kind"), ftInteger);
    m.CreateDataSet();
    // Here the caption is the longest text: 20 is far too narrow for it.
    auto flag = TGridColumn::Field("Flag", "Flag", "Edit Old Dated Notes");
    flag.Width = 20;
    // Here the caption is a single letter, so the width has to come from the longer of the two
    // listed values.
    auto kind = TGridColumn::Field("Kind", "Kind", "M");
    kind.Width = 20;
    kind.Values = [] { return QList<TGridValueItem>{{"Mobile telephone number", 1, {}}, {"Home", 2, {}}}; };
    TGrid grid;
    grid.SetColumns({flag, kind});
    grid.SetDataSet(&m);
    QHeaderView* h = grid.View()->header();
    // Captions are measured in the header's font and values in that of the rows; the two may
    // differ.
    QVERIFY(h->sectionSize(0) > h->fontMetrics().horizontalAdvance(QStringLiteral("Edit Old Dated Notes")));
    QVERIFY(h->sectionSize(1) > grid.View()->fontMetrics().horizontalAdvance(QStringLiteral("Mobile telephone number")));
    // A colour strip has neither caption nor values to fit, so it asks for no width.
    QCOMPARE(FittingColumnWidth(TGridColumn::Strip("Colour"), h->fontMetrics(), grid.View()->fontMetrics()), 0);
    grid.SetDataSet(nullptr);
}

void TestGrid::unsignedSummaries_data()
{
    QTest::addColumn<int>("kind");
    // Kind and type are carried as ints and turned back into enums in the test.
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("unsignedSum");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    const int sum = int(TAggregateKind::Sum);
    // Where true is stored as -1, twelve ticked rows add up to -12. The unsigned flag shows that
    // as the count of 12.
    QTest::newRow("flags kept as -1, unsigned") << sum << int(ftInteger) << QVariant(qint64(-12)) << true << "0,"
                                                << "12";
    QTest::newRow("flags kept as -1, signed") << sum << int(ftInteger) << QVariant(qint64(-12)) << false << "0,"
                                              << "-12";
    QTest::newRow("positive stays") << sum << int(ftLargeint) << QVariant(qint64(1234)) << true << "0,"
                                    << "1,234";
    // A sum over no rows is null and shown as nothing, not as zero.
    QTest::newRow("no rows") << sum << int(ftInteger) << QVariant() << true << "0," << "";
    // Money without a format falls back on pounds with two decimals, and the flag removes its
    // minus sign too.
    QTest::newRow("money without format") << sum << int(ftMoney)
                                          << QVariant::fromValue(Money::fromPounds(-1500)) << true << ""
                                          << "£1,500.00";
    QTest::newRow("ticked booleans") << sum << int(ftBoolean) << QVariant(qint64(3)) << true << "0," << "3";
    QTest::newRow("a count is never signed") << int(TAggregateKind::Count) << int(ftInteger)
                                             << QVariant(qint64(5)) << true << ",0 Properties" << "5 Properties";
}

void TestGrid::unsignedSummaries()
{
    QFETCH(int, kind);
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(bool, unsignedSum);
    QFETCH(QString, format);
    QFETCH(QString, text);
    // The third member is the unsigned flag; the columns elsewhere leave it at its default.
    TGridSummary summary{TAggregateKind(kind), format, unsignedSum};
    QCOMPARE(SummaryDisplayText(summary, TFieldType(type), value), text);
}

void TestGrid::frozenColumnAndLeastWidths()
{
    // Twelve wide columns in a narrow grid: the first is frozen, the second may not be narrower than 120.
    TMemTable m;
    QList<TGridColumn> cols;
    // With the widths set below the columns need 150 + 120 + 10 times 90 = 1,170 pixels, in a grid
    // 500 wide, so there is plenty to scroll.
    for (int c = 0; c < 12; ++c) {
        const QString name = QStringLiteral("C%1").arg(c);
        m.AddField(name, c == 11 ? ftInteger : ftString, 20);
        TGridColumn col = TGridColumn::Field(name, name, name);
        col.Width = 90;
        cols << col;
    }
    cols[0].Frozen = true;
    cols[0].Width = 150;
    cols[0].Footer = TGridSummary{TAggregateKind::Count, QStringLiteral(",0 Rows")};
    cols[1].MinWidth = 120;
    cols[11].Footer = TGridSummary{TAggregateKind::Sum, QStringLiteral("0,"), true};
    m.CreateDataSet();
    for (int r = 0; r < 60; ++r) {
        m.Append();
        for (int c = 0; c < 11; ++c)
            m.Fields(c).SetAsString(QStringLiteral("r%1c%2").arg(r).arg(c));
        // Every third of the 60 rows holds -1, a sum of -20, which the unsigned footer shows as
        // 20.
        m.Fields(11).SetValue(r % 3 == 0 ? -1 : 0);
        m.Post();
    }
    TGrid grid;
    // A large font in the columns beside the frozen one makes the rows taller: the frozen rows must follow.
    grid.OnCellStyle = [](const TGridRow&, const TGridColumn& c, TGridCellStyle& st) {
        // The frozen column keeps its normal font, so its own text gives its rows no reason to
        // grow.
        if (c.Name != QLatin1String("C0")) {
            QFont f;
            f.setPointSize(22);
            st.Font = f;
        }
    };
    grid.SetColumns(cols);
    grid.SetDataSet(&m);
    grid.resize(500, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    TGridView* view = grid.View();
    QHeaderView* h = view->header();
    QTreeView* frozen = view->FrozenView();
    // The frozen column is drawn by a second tree view lying over the first, which is why both are
    // compared from here on.
    QVERIFY(frozen && frozen->isVisible());
    QCOMPARE(frozen->width(), 150);
    QCOMPARE(h->sectionSize(1), 120); // its definition asked for less
    QCOMPARE(grid.FooterText(QStringLiteral("C0")), QStringLiteral("60 Rows"));
    QCOMPARE(grid.FooterText(QStringLiteral("C11")), QStringLiteral("20"));

    // Sideways the others pass under it; the frozen column stays where it is.
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    // In the main view the first column has scrolled out to the left; in the frozen view it still
    // stands at 0, and there the other columns are hidden.
    QVERIFY(h->sectionViewportPosition(0) < 0);
    QCOMPARE(frozen->header()->sectionViewportPosition(0), 0);
    QVERIFY(frozen->header()->isSectionHidden(1) && !frozen->header()->isSectionHidden(0));
    // Up and down they move together, row beside row.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QCOMPARE(frozen->verticalScrollBar()->value(), view->verticalScrollBar()->value());
    const QModelIndex last = grid.Model()->index(59, 0);
    // Shows that the large font took effect; otherwise equal heights in the two views would prove
    // nothing.
    QVERIFY(view->visualRect(last).height() > 25);
    QCOMPARE(frozen->visualRect(last).top(), view->visualRect(last).top());
    QCOMPARE(frozen->visualRect(last).height(), view->visualRect(last).height());
    // A cell brought into view is not left under the frozen column.
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    // Coming from the far right, column 2 has to stop at 150 or beyond, the width covered by the
    // frozen column.
    view->scrollTo(grid.Model()->index(0, 2));
    QVERIFY(h->sectionViewportPosition(2) >= 150);

    // Neither the user nor a stored layout moves a column before it or squeezes a column below its least.
    h->moveSection(h->visualIndex(5), 0);
    // The attempt to put column 5 in front is undone, so the frozen column is still the first.
    QCOMPARE(h->visualIndex(0), 0);
    h->resizeSection(1, 30);
    QCOMPARE(h->sectionSize(1), 120);
    // Starts from the grid's real layout and spoils two entries: C0 is sent to position 7 and C1
    // squeezed to 20. A stored layout has to obey the same limits as the mouse.
    TGridLayout layout = grid.Layout();
    for (TGridLayout::Column& c : layout.Columns) {
        if (c.Name == QLatin1String("C0"))
            c.Position = 7;
        if (c.Name == QLatin1String("C1"))
            c.Width = 20;
    }
    grid.ApplyLayout(layout);
    QCOMPARE(h->visualIndex(0), 0);
    QCOMPARE(h->sectionSize(1), 120);
    // The footer of the frozen column is drawn where the column stays.
    QCOMPARE(grid.Footer()->Texts().value(0), QStringLiteral("60 Rows"));
    QVERIFY(test::SaveShot(grid, QStringLiteral("grid-frozen")));

    // Without frozen columns the frozen view goes away.
    cols[0].Frozen = false;
    // Columns are values, so the change takes effect when the list is set again. The frozen view
    // still exists afterwards and is merely hidden.
    grid.SetColumns(cols);
    QVERIFY(!view->FrozenView()->isVisible());
}

void TestGrid::screenshot()
{
    // A picture of the grid's parts for the eye (where HLM_SHOT_DIR names a folder).
    HLM_REQUIRE_TESTDB(tdb);
    HouseList list(40);
    auto& [s, q, grid] = list;
    Q_UNUSED(s);
    grid.SetFindPanelMode(TFindPanelMode::Always);
    // One colour for each bedroom count from 0 to 4.
    grid.OnStripColour = [](const TGridRow& r) {
        static const QColor colours[] = {Qt::green, Qt::yellow, QColor(255, 128, 0), Qt::red, Qt::cyan};
        return colours[r.Value(QStringLiteral("NumBeds")).toInt() % 5];
    };
    grid.OnCellStyle = [](const TGridRow& r, const TGridColumn& c, TGridCellStyle& st) {
        // Strikes out the address of archived houses; the style is assigned for each cell, so the
        // others are plainly set to false.
        st.StrikeOut = c.Name == QLatin1String("Address") && r.Value(QStringLiteral("Archived")).toBool();
    };
    grid.SetFindText(QStringLiteral("street"));
    // Search and filter are on together, so the picture shows the find panel and the filter bar at
    // once.
    QVERIFY(grid.SetFilter(threeConditions(1, 148000, QStringLiteral("high"))));
    grid.SortBy(QStringLiteral("Price DESC"));
    grid.GroupBy(QStringLiteral("Beds"));
    // All groups are closed first and then the second one opened, so that both states are in the
    // picture.
    grid.CollapseAll();
    grid.View()->expand(grid.Model()->index(1, 0));
    // The tick is set by key: field 0 is the GUID, read from the first row of the open group so
    // that the ticked box can be seen.
    grid.SetTicked(QStringLiteral("Pick"), q.VariantAt(grid.Model()->groupRows(1).front(), 0), true);
    grid.resize(900, 420);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(grid.FindPanelShown());
    QVERIFY(grid.FilterBarWidget()->isVisible());
    // At least one group must be left by search and filter, or the picture would be empty.
    QCOMPARE(grid.Model()->rowCount() > 0, true);
    QVERIFY(test::SaveShot(grid, QStringLiteral("grid")));
}

HLM_TEST_MAIN_LARGE_SCREEN(TestGrid)
#include "tst_grid.moc"
