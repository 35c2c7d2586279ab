/*
 * Checks the property lookup list from both ends: the status text function is called directly, and
 * the form is opened on rows written to a test database. A typical test adds properties through
 * the fixture, opens the form with criteria and an order, then reads grid cells or walks the
 * form's dataset and compares the addresses. Requests from other subsystems are first turned into
 * the form's own request, and the last test goes through the module registry instead of creating
 * the form itself. The expected row counts need a start with no properties left from an earlier
 * data row.
 */
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "HouseFixture.h"
#include "property/api/PropertyLookup.h"
#include "property/api/PropertyWindows.h"
#include "shell/common/ModuleRegistry.h"
#include "property/record/HouseLookupFrm.h"
#include "platform/db/SqlDataset.h"

#include <QPushButton>
#include <QtTest>

using namespace hlm;
// Lets a FilterCriteria travel through a QVariant, which a QtTest data column and QFETCH need for
// a type they do not know.
Q_DECLARE_METATYPE(hlm::FilterCriteria)
using hlm::test::InsertRow;

namespace {

// Builds criteria with a single condition under the root. The values are a list because the
// operators take different numbers of them: Equal is given one here, InList two.
FilterCriteria where(const QString& field, FilterOp op, const QVariantList& values)
{
    FilterCriteria c;
    c.root().children.push_back(FilterNode::condition(field, op, values));
    return c;
}

} // namespace

class TstHouseLookup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_fx.createDatabase(); }
    void cleanupTestCase() { m_fx.dropDatabase(); }
    // QtTest calls init() and cleanup() around every data row, not just around every test
    // function, so start() and stop() bracket each row.
    void init() { m_fx.start(); }
    void cleanup() { m_fx.stop(); }

    void statusText_data();
    void statusText();
    void shownValues_data();
    void shownValues();
    void branchColumn_data();
    void branchColumn();
    void callerCriteria_data();
    void callerCriteria();
    void anotherSubsystemsRequest_data();
    void anotherSubsystemsRequest();
    void refusedRequests_data();
    void refusedRequests();
    void selecting_data();
    void selecting();
    void pickOfOneBranch();

private:
    // The text the list shows in a column of its first row.
    static QString cell(THouseLookupForm& f, const QString& column)
    {
        // Reads the display role, so the result is the text as formatted for the user and not the
        // stored value. The row is fixed at 0, so callers add a single property before opening the
        // form.
        TGridModel* m = f.HouseGrid()->Model();
        return m->data(m->index(0, m->columnIndex(column)), Qt::DisplayRole).toString();
    }
    QSqlDatabase& db() { return m_fx.db(); }
    test::HouseFixture m_fx;
};

void TstHouseLookup::statusText_data()
{
    QTest::addColumn<int>("saleType");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    // The same status number reads differently by sale type: status 1 is "Available" for type 1
    // but "To Let" for type 2.
    QTest::newRow("sale available") << 1 << 1 << "Available";
    QTest::newRow("sale completed and paid") << 1 << 9 << "Completed (Paid)";
    QTest::newRow("sale under offer") << 1 << 10 << "Under Offer";
    QTest::newRow("letting to let") << 2 << 1 << "To Let";
    QTest::newRow("letting 4") << 3 << 4 << "Under Application";
    QTest::newRow("letting available again") << 5 << 7 << "To Let";
    // A letting has no text for statuses 2, 9 and 10, although 9 and 10 do have one for a sale.
    // The expected result is an empty text, not the sale's wording.
    QTest::newRow("letting 2: none") << 2 << 2 << "";
    QTest::newRow("letting 9: none") << 2 << 9 << "";
    QTest::newRow("letting 10: none") << 2 << 10 << "";
    QTest::newRow("no sale type") << 0 << 1 << "";
}

void TstHouseLookup::statusText()
{
    QFETCH(int, saleType);
    QFETCH(int, status);
    QFETCH(QString, text);
    QCOMPARE(HouseLookupStatusText(saleType, status), text);
    // The list's own statement says the same.
    m_fx.addProperty(QStringLiteral("1 Status Street"), {{"SaleTypeInt", saleType}, {"SaleStatusInt", status}});
    THouseLookupForm f(nullptr);
    f.Open({});
    QCOMPARE(cell(f, QStringLiteral("SalesStatus")), text);
    // Anything but type 1 counts as a rental, so the row with sale type 0 expects an empty status
    // next to "Rent".
    QCOMPARE(cell(f, QStringLiteral("SaleRent")), saleType == 1 ? QStringLiteral("Sale") : QStringLiteral("Rent"));
}

void TstHouseLookup::shownValues_data()
{
    // Holds just the fields that matter to the row; addProperty() is left to supply the rest of
    // the property.
    QTest::addColumn<QVariantMap>("house");
    QTest::addColumn<bool>("withClasses");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::newRow("named type") << QVariantMap{{"ClassVal01", 2}} << true << "ClassVal" << "Detached";
    // The number 7 exists in SubClasses, but under class 2. An empty text shows that the lookup
    // matches the class as well as the number; matching on the number alone would give "Period".
    QTest::newRow("type without a name") << QVariantMap{{"ClassVal01", 7}} << true << "ClassVal" << "";
    QTest::newRow("no types defined at all") << QVariantMap{{"ClassVal01", 2}} << false << "ClassVal" << "";
    // Dates up to and including 1 January 1900 count as not set and show as empty. 2 January 1900
    // is the first that appears, written day first as 02/01/1900.
    QTest::newRow("date on 1 Jan 1900") << QVariantMap{{"InstructionDate", QDate(1900, 1, 1)}} << false
                                        << "InstructionDate" << "";
    QTest::newRow("date before 1900") << QVariantMap{{"ValuationDate", QDate(1899, 12, 31)}} << false
                                      << "ValuationDate" << "";
    QTest::newRow("date after 1900") << QVariantMap{{"SaleAgreedDate", QDate(1900, 1, 2)}} << false
                                     << "SaleAgreedDate" << "02/01/1900";
    // The amount goes in through Money, and the list shows it in whole pounds with a thousands
    // separator and no pence.
    QTest::newRow("price") << QVariantMap{{"AskPrice", Money::fromPounds(250000).toVariant()}} << false
                           << "AskPrice" << "£250,000";
}

void TstHouseLookup::shownValues()
{
    QFETCH(QVariantMap, house);
    QFETCH(bool, withClasses);
    QFETCH(QString, column);
    QFETCH(QString, text);
    // The class rows are written before the data module is loaded again, and both come before the
    // form opens, so that the names are there to be found.
    if (withClasses) {
        InsertRow(db(), QStringLiteral("NewClasses"), {{"ClassID", 1}, {"ClassName", "Type"}});
        InsertRow(db(), QStringLiteral("SubClasses"), {{"ClassID", 1}, {"SubID", 1}, {"SubName", "Flat"}});
        InsertRow(db(), QStringLiteral("SubClasses"), {{"ClassID", 1}, {"SubID", 2}, {"SubName", "Detached"}});
        // Another class's value of the same number is not the type.
        InsertRow(db(), QStringLiteral("SubClasses"), {{"ClassID", 2}, {"SubID", 7}, {"SubName", "Period"}});
        m_fx.loadDataModule();
    }
    m_fx.addProperty(QStringLiteral("1 Value Road"), house);
    THouseLookupForm f(nullptr);
    f.Open({});
    QCOMPARE(cell(f, column), text);
}

void TstHouseLookup::branchColumn_data()
{
    QTest::addColumn<int>("branches");
    QTest::newRow("one branch: hidden") << 1;
    QTest::newRow("two branches: shown") << 2;
}

void TstHouseLookup::branchColumn()
{
    QFETCH(int, branches);
    // Without this step there is one branch, the fixture's own. The reload after the insert lets
    // the form count two when it decides whether to show the column.
    if (branches > 1) {
        test::AddBranch(db(), QStringLiteral("Lettings Office"), QStringLiteral("LET"), false);
        m_fx.loadDataModule();
    }
    m_fx.addProperty(QStringLiteral("1 Branch Road"), {{"ManagingMnem", "HOL"}});
    THouseLookupForm f(nullptr);
    f.Open({});
    // Hiding concerns the view alone. The cell text is read from the model, so the branch name is
    // expected even in the row where the column is hidden.
    QCOMPARE(f.HouseGrid()->ColumnVisible(QStringLiteral("BranchName")), branches > 1);
    // The property stores the short code HOL, and the list resolves it to the branch's full name.
    QCOMPARE(cell(f, QStringLiteral("BranchName")), QStringLiteral("Hollowmere Central"));
    // The footer does not vary its wording for a single row: one property still reads "1
    // Properties".
    QCOMPARE(f.HouseGrid()->FooterText(QStringLiteral("AddressStringLower")), QStringLiteral("1 Properties"));
}

void TstHouseLookup::callerCriteria_data()
{
    QTest::addColumn<FilterCriteria>("criteria");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("listed");
    // Default-constructed criteria set no condition, so all three properties come back, the
    // archived one included. Leaving out archived ones is up to the caller.
    QTest::newRow("everything by address") << FilterCriteria() << "AddressStringLower"
                                           << QStringList{"A Let", "B Sale", "C Old Sale"};
    // "C Old Sale" is archived and drops out; the descending order then puts "B Sale" before "A
    // Let".
    QTest::newRow("current only, newest order") << where("Archived", FilterOp::Equal, {false})
                                                << "AddressStringLower DESC" << QStringList{"B Sale", "A Let"};
    // The letting has sale type 2. The other two properties are added without a sale type, so this
    // row also relies on the fixture's default being below 2.
    QTest::newRow("lettings") << where("SaleTypeInt", FilterOp::GreaterEqual, {2}) << "AddressStringLower"
                              << QStringList{"A Let"};
    // Statuses 4 and 10 pick "B Sale" and "C Old Sale"; "A Let" has status 1 and stays out.
    QTest::newRow("statuses as a list") << where("SaleStatusInt", FilterOp::InList, {4, 10}) << "AddressStringLower"
                                        << QStringList{"B Sale", "C Old Sale"};
    // Read as SQL, this value would make the condition true for every row and list all three
    // properties. Treated as text it equals no HouseRef, so the list is empty.
    QTest::newRow("quote in a value is only text")
        << where("HouseRef", FilterOp::Equal, {QStringLiteral("x' OR '1'='1")}) << "AddressStringLower"
        << QStringList{};
}

void TstHouseLookup::callerCriteria()
{
    QFETCH(FilterCriteria, criteria);
    QFETCH(QString, order);
    QFETCH(QStringList, listed);
    m_fx.addProperty(QStringLiteral("A Let"), {{"SaleTypeInt", 2}, {"SaleStatusInt", 1}});
    m_fx.addProperty(QStringLiteral("B Sale"), {{"SaleStatusInt", 4}});
    m_fx.addProperty(QStringLiteral("C Old Sale"), {{"SaleStatusInt", 10}, {"Archived", true}});
    THouseLookupForm f(nullptr);
    THouseLookupRequest r;
    r.criteria = criteria;
    r.order = order;
    f.Open(r);
    TDataSet& q = *f.sQuery();
    // Fetches every row before the walk, so the comparison covers the full result and not just a
    // first batch.
    q.FetchAll();
    QStringList got;
    for (q.First(); !q.Eof(); q.Next())
        got << q.FieldByName(QStringLiteral("AddressStringLower")).AsString();
    // Compares sequence as well as content, which is what tests the requested order.
    QCOMPARE(got, listed);
    // Opening the list must leave the table as it was: three properties went in and three are
    // still there.
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM Houses")).toInt(), 3);
}

void TstHouseLookup::anotherSubsystemsRequest_data()
{
    QTest::addColumn<bool>("sales");
    QTest::addColumn<bool>("ignoreB");
    QTest::addColumn<QStringList>("listed");
    // An offer's property: unarchived, Available, Sale Agreed, Available Again or Under Offer.
    QTest::newRow("sales") << true << false << QStringList{"B Sale", "D Again"};
    // With "B Sale" on the ignore list, "D Again" with status 7 is what remains of the two sales.
    QTest::newRow("sales, one already offered on") << true << true << QStringList{"D Again"};
    QTest::newRow("lettings") << false << false << QStringList{"A Let"};
    // A chain's property: sales and lettings alike.
    QTest::newRow("any sale type") << true << true << QStringList{"A Let", "D Again"};
}

void TstHouseLookup::anotherSubsystemsRequest()
{
    QFETCH(bool, sales);
    QFETCH(bool, ignoreB);
    QFETCH(QStringList, listed);
    m_fx.addProperty(QStringLiteral("A Let"), {{"SaleTypeInt", 2}, {"SaleStatusInt", 1}});
    // The returned identifier is kept because the request's ignore list names properties by it.
    const QString b = m_fx.addProperty(QStringLiteral("B Sale"), {{"SaleStatusInt", 4}});
    // Its status 10 is among those requested, so being archived is what keeps it out. "E
    // Valuation" below is the opposite case: current, but with status 5, which is not requested.
    m_fx.addProperty(QStringLiteral("C Old Sale"), {{"SaleStatusInt", 10}, {"Archived", true}});
    m_fx.addProperty(QStringLiteral("D Again"), {{"SaleStatusInt", 7}});
    m_fx.addProperty(QStringLiteral("E Valuation"), {{"SaleStatusInt", 5}});
    TPropertyLookupRequest request;
    request.saleStatuses = {1, 4, 7, 10};
    request.sales = sales;
    // Taken from the row's name, so renaming that row switches the flag off. When set it outweighs
    // the sales flag: that row has sales true and still expects "A Let".
    request.anySaleType = QByteArray(QTest::currentDataTag()) == "any sale type";
    if (ignoreB)
        request.ignore = {b};
    THouseLookupForm f(nullptr);
    // Translates the general request into the criteria and order that this form understands.
    f.Open(HouseLookupFor(request));
    TDataSet& q = *f.sQuery();
    q.FetchAll();
    QStringList got;
    for (q.First(); !q.Eof(); q.Next())
        got << q.FieldByName(QStringLiteral("AddressStringLower")).AsString();
    QCOMPARE(got, listed);
}

void TstHouseLookup::refusedRequests_data()
{
    QTest::addColumn<FilterCriteria>("criteria");
    QTest::addColumn<QString>("order");
    // PortalsUsed is refused as a condition here and as an order below, so both paths must check
    // the column against those the list offers.
    QTest::newRow("a column the list does not offer") << where("PortalsUsed", FilterOp::Equal, {QStringLiteral("x")})
                                                      << "AddressStringLower";
    // NumBeds is an offered column, so this row gets past the name check and fails on the value:
    // "two" is not a number.
    QTest::newRow("a value not of the column's type") << where("NumBeds", FilterOp::Equal, {QStringLiteral("two")})
                                                      << "AddressStringLower";
    QTest::newRow("an order on another column") << FilterCriteria() << "PortalsUsed";
    QTest::newRow("an order that is SQL") << FilterCriteria() << "AddressStringLower; DROP TABLE Houses";
}

void TstHouseLookup::refusedRequests()
{
    QFETCH(FilterCriteria, criteria);
    QFETCH(QString, order);
    m_fx.addProperty(QStringLiteral("A Road"));
    THouseLookupForm f(nullptr);
    THouseLookupRequest r{criteria, order};
    // The refusal must come out of Open() as this exception type, not as an empty list that could
    // pass for a search without matches.
    QVERIFY_THROWS_EXCEPTION(EDataSetError, f.Open(r));
    // The count can be read and is still 1, so the DROP TABLE text in the last row was not run.
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM Houses")).toInt(), 1);
}

void TstHouseLookup::selecting_data()
{
    QTest::addColumn<bool>("emptyList");
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("Enter with no row") << true << true;
    QTest::newRow("Select with no row") << true << false;
    QTest::newRow("Enter on a row") << false << true;
    QTest::newRow("Select on a row") << false << false;
}

void TstHouseLookup::selecting()
{
    QFETCH(bool, emptyList);
    QFETCH(bool, byEnter);
    const QString a = m_fx.addProperty(QStringLiteral("A Road"));
    THouseLookupForm f(nullptr);
    THouseLookupRequest r;
    // The property is added unarchived, so asking for archived ones gives an empty list without
    // needing an empty table.
    if (emptyList)
        r.criteria = where("Archived", FilterOp::Equal, {true});
    f.Open(r);
    // The form has to be on screen, because the test later uses isVisible() to tell whether it
    // closed.
    f.show();
    if (!emptyList)
        f.HouseGrid()->FocusRow(0);
    // The key is sent to the grid's inner view, where the keyboard focus would be, and must reach
    // the form's selection from there.
    if (byEnter)
        QTest::keyClick(f.HouseGrid()->View(), Qt::Key_Return);
    else
        f.btnSelect->click();
    // 0 is also the value of QDialog::Rejected, so the result alone cannot tell an open form from
    // a cancelled one. The visibility check on the next line settles that.
    QCOMPARE(f.result(), emptyList ? 0 : int(QDialog::Accepted));
    QCOMPARE(f.isVisible(), emptyList);
    // The optional stays unset until a row is chosen, so a caller can tell no choice from a chosen
    // list.
    QCOMPARE(f.HouseList.has_value(), !emptyList);
    if (!emptyList)
        QCOMPARE(*f.HouseList, QStringList{a});
}

void TstHouseLookup::pickOfOneBranch()
{
    // A user who may not see other branches' properties picks from the own branch's.
    m_fx.addProperty(QStringLiteral("Own Branch"), {{"HouseRef", "HOL0000001"}, {"SaleStatusInt", 1}});
    // Has the same status as the first property. The LET prefix of its HouseRef, against HOL, is
    // the difference set up here for the branch restriction to work on.
    m_fx.addProperty(QStringLiteral("Other Branch"), {{"HouseRef", "LET0000001"}, {"SaleStatusInt", 1}});
    // Must come before the open() call below, which finds the window by the type of the request.
    RegisterPropertyWindows();
    ScriptedDialogRunner runner;
    QStringList listed;
    // Runs while the dialog is open, so the list has to be read here; by the time open() returns,
    // the form is finished. The handler ends with reject() to close the dialog and let open()
    // return.
    runner.expect([&listed](QDialog& d) {
        // Casting to a reference throws if another kind of dialog was opened, so a wrong
        // registration cannot go unnoticed.
        auto& f = dynamic_cast<THouseLookupForm&>(d);
        QCOMPARE(f.windowTitle(), QStringLiteral("Enter Viewing - Select a Property"));
        TDataSet& q = *f.sQuery();
        q.FetchAll();
        for (q.First(); !q.Eof(); q.Next())
            listed << q.FieldByName(QStringLiteral("AddressStringLower")).AsString();
        d.reject();
    });
    ModuleRegistry::instance().open(TPropertyPickRequest{
        .statuses = {1}, .branchMnem = QStringLiteral("HOL"), .caption = QStringLiteral("Enter Viewing - Select a Property")});
    QCOMPARE(listed, QStringList{"Own Branch"});
    // The registry is shared by the whole process, so the registrations are removed to keep them
    // from outlasting this test.
    ModuleRegistry::instance().clear();
}

// Supplies main(). The .moc include after it is needed because the class with Q_OBJECT is declared
// in a .cpp file.
QTEST_MAIN(TstHouseLookup)
#include "tst_houselookup.moc"
