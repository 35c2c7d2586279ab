/*
 * Checks the chain's rules without a window: building and deleting nodes, copying another
 * property's chain, and loading and saving milestone dates. Each test creates a sale with its home
 * and buyer nodes, changes it inside a database unit and loads it again to see what was stored.
 * Nodes are addressed by keys counted separately in the tree down and the tree up, with 0 as the
 * home node in both. The milestone tests work on a list with a missing sub-ID, so code that took
 * an ID for a list position would put dates on the wrong row.
 */
#include "OfferFixture.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/db/Unit.h"
#include "sales/chain/ChainRules.h"
#include "shell/data/RecordUtils.h"

#include <QtTest>

using namespace hlm;

namespace {

// Makes stored dates comparable whatever type the driver returns. Null gives an invalid QDate; a
// text is cut to its first ten characters, so "2026-05-02 00:00:00" is read as 2 May 2026.
QDate dateOf(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// Milestones 1, 2 (a heading), 4 and 5 (hidden): sub-ID 3 was removed.
QList<TMilestoneRow> gappedRows()
{
    // Each row is sub-ID, name and map, where 2 is a heading and -1 hidden. Three rows can take a
    // date (1, 4 and 5), and ID 4 stands at index 2.
    return {{1, "Instructed", 0}, {2, "Legal", 2}, {4, "Exchanged", 0}, {5, "Keys", -1}};
}

// Finds a column by side and node key. Columns of the chain down carry the negated key, so key 1
// down is looked up as -1, and home is key 0. The pointer refers into the list passed in and is
// null when no column matches.
const TMilestoneColumn* columnOf(const QList<TMilestoneColumn>& columns, int side, int key)
{
    for (const TMilestoneColumn& c : columns)
        if (c.side == side && c.positionKey == (side == csDown ? -key : key))
            return &c;
    return nullptr;
}

using DateMap = QMap<int, QDate>;

} // namespace

class TstChainRules : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    // Runs before every data row too, so keys and row counts start afresh each time.
    void init() { f.begin(); }
    void cleanup() { f.end(); }

    void newChainHasHomeAndBuyer();
    void keysAreCountedPerTree();
    void deleteRule_data();
    void deleteRule();
    void addProperty_data();
    void addProperty();
    void nodeDetails();
    void datesArePlacedByMilestoneID();
    void saveKeepsBuyerSideAndWritesOnlyEditedColumns();
    void saveIsAllOrNothing();
    void footer_data();
    void footer();
    void milestonesInSubIDOrder();
    void captions_data();
    void captions();

private:
    TChainSale newSale(const QString& address = QStringLiteral("1 Home Street"));
    int add(const TChainSale& sale, bool down, int parent, const TChainNodeData& d);
    test::OfferFixture f;
};

// Creates a sold property with its buyer and the two first chain nodes. The first two characters
// of the address go into the buyer's surname, so "1 Home Street" gives Buyer1 and "7 Other Street"
// Buyer7, which keeps two sales in one test apart.
TChainSale TstChainRules::newSale(const QString& address)
{
    const QString house = f.addProperty(address, {{"SaleStatusInt", 4}});
    const QString prosp = f.addApplicant(QStringLiteral("Buyer") + address.left(2));
    // The property is created before its buyer, so the link to the buyer is set afterwards.
    sql::exec(f.db(), QStringLiteral("UPDATE Houses SET ProspGUID = ? WHERE \"GUID\" = ?"), {prosp, house});
    AddChainLinks(house, prosp);
    return {house, prosp};
}

// Adds one node in a unit of its own and commits it, so that the next load, and the next key, take
// it into account. Returns the new node's key within its tree.
int TstChainRules::add(const TChainSale& sale, bool down, int parent, const TChainNodeData& d)
{
    db::Unit unit(f.db());
    const int key = AddChainNode(unit, sale, down, parent, d);
    unit.commit();
    return key;
}

void TstChainRules::newChainHasHomeAndBuyer()
{
    const TChainSale sale = newSale();
    // True loads the tree down, false the tree up.
    const QList<TChainNode> down = LoadChainTree(f.db(), sale, true);
    const QList<TChainNode> up = LoadChainTree(f.db(), sale, false);
    QCOMPARE(down.size(), 2);
    QCOMPARE(down.at(0).key, 0);
    // Having no parent is what distinguishes the home node; key 0 is a parent like any other.
    QVERIFY(!down.at(0).parent);
    QCOMPARE(down.at(0).text, QStringLiteral("1 Home Street"));
    QVERIFY(down.at(0).isProperty());
    QCOMPARE(down.at(1).parent, std::optional<int>(0));
    QCOMPARE(down.at(1).text, QStringLiteral("2 Buyer Lane")); // the applicant's client's address
    QVERIFY(down.at(1).isApplicant());
    QCOMPARE(up.size(), 1);
    // Both trees begin with the same stored row, not with a copy for each direction.
    QCOMPARE(up.at(0).guid, down.at(0).guid);
    // The grid: the buyer in "Down", the home in "Home", no "Up" column.
    const QList<TMilestoneColumn> columns = LoadMilestoneColumns(f.db(), sale, gappedRows());
    QCOMPARE(columns.size(), 2);
    QCOMPARE(columns.at(0).side, int(csDown));
    QCOMPARE(columns.at(1).side, int(csHome));
    // The home node of the tree up is not given a second column; it counts as home only.
    QVERIFY(!columnOf(columns, csUp, 0));
    // A node whose client is gone reads "Unknown".
    QCOMPARE(ChainNodeText(f.db(), {}, NullGuid), QStringLiteral("Unknown"));
}

// Adding to one tree must not advance the keys of the other. The tree up goes from 0 to 1 and 2,
// while the tree down, which already has the buyer as 1, goes on with 2 and 3.
void TstChainRules::keysAreCountedPerTree()
{
    const TChainSale sale = newSale();
    const QString outsider = test::InsertRow(f.db(), "Clients", {{"Surname", "Outside"}, {"Address", "9 Far Road"}});
    QCOMPARE(add(sale, false, 0, {.clientGUID = outsider}), 1); // the chain up had only the home node
    QCOMPARE(add(sale, true, 1, {.clientGUID = outsider}), 2);
    QCOMPARE(add(sale, false, 1, {.clientGUID = outsider}), 2);
    // StaticDownUp 2 marks the tree up, and the home node is not among these rows, so just the two
    // outsiders are counted.
    QCOMPARE(f.count("SELECT COUNT(*) FROM Chain WHERE StaticDownUp = 2 AND HouseGUID = ? AND ProspGUID = ?",
                     {sale.houseGUID, sale.prospGUID}),
             2);
    // An outside party binds no property or applicant: null, never a made-up GUID.
    QCOMPARE(f.count("SELECT COUNT(*) FROM Chain WHERE ClientGUID = ? AND OrigHouseGUID IS NULL "
                     "AND OrigProspGUID IS NULL AND HouseGUID = ? AND ProspGUID = ?",
                     {outsider, sale.houseGUID, sale.prospGUID}),
             3);
    const QList<TChainNode> up = LoadChainTree(f.db(), sale, false);
    QCOMPARE(up.last().parent, std::optional<int>(1));
    QCOMPARE(up.last().text, QStringLiteral("9 Far Road"));
    // Two children of one parent follow each other.
    QCOMPARE(add(sale, true, 1, {.clientGUID = outsider}), 3);
    const QList<TChainNode> down = LoadChainTree(f.db(), sale, true);
    // Brothers get consecutive order numbers, which fix their sequence from left to right.
    QCOMPARE(down.at(2).order + 1, down.at(3).order);
}

void TstChainRules::deleteRule_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("deletes");
    QTest::newRow("the home node") << 0 << false;
    // Key 1 is the buyer, and it has a child because the test hangs an outsider, key 2, below it.
    QTest::newRow("a node with a child") << 1 << false;
    QTest::newRow("a leaf") << 2 << true;
    // An unknown key is refused like the others and raises no error.
    QTest::newRow("no such node") << 9 << false;
}

// The check and the deletion must give the same answer. The delete is tried even where it is
// forbidden, to show that it tests the rule itself and does not rely on the caller.
void TstChainRules::deleteRule()
{
    QFETCH(int, key);
    QFETCH(bool, deletes);
    const TChainSale sale = newSale();
    const QString outsider = test::InsertRow(f.db(), "Clients", {{"Surname", "Outside"}});
    add(sale, true, 1, {.clientGUID = outsider});
    const QList<TChainNode> down = LoadChainTree(f.db(), sale, true);
    QCOMPARE(CanDeleteChainNode(down, key), deletes);
    db::Unit unit(f.db());
    QCOMPARE(DeleteChainNode(unit, down, key), deletes);
    unit.commit();
    // Three nodes existed before: home, buyer and outsider. A refused deletion leaves all three.
    QCOMPARE(LoadChainTree(f.db(), sale, true).size(), deletes ? 2 : 3);
}

void TstChainRules::addProperty_data()
{
    QTest::addColumn<bool>("down");
    // Says how the added property is prepared: sold with nodes in both directions, without a
    // buyer, or with a buyer but no chain rows.
    QTest::addColumn<QString>("kind"); // "chain", "no purchaser", "no chain rows"
    QTest::addColumn<QStringList>("line"); // the texts added, first to last
    QTest::newRow("sale agreed, to the chain down") << true << "chain"
                                                    << QStringList{"7 Other Street", "2 Buyer Lane", "8 Lower Road"};
    QTest::newRow("sale agreed, to the chain up") << false << "chain" << QStringList{"7 Other Street", "5 Upper Way"};
    QTest::newRow("without purchaser") << true << "no purchaser" << QStringList{"7 Other Street"};
    // A buyer alone adds nothing: without chain rows there is no line to follow, so only the
    // property itself is added.
    QTest::newRow("purchaser without chain") << false << "no chain rows" << QStringList{"7 Other Street"};
}

// Adding a property takes along its own chain in the same direction. Going down that is its buyer
// and whoever is below; going up it is whoever is above, and its buyer is left out.
void TstChainRules::addProperty()
{
    QFETCH(bool, down);
    QFETCH(QString, kind);
    QFETCH(QStringList, line);
    const TChainSale sale = newSale();
    QString other;
    if (kind == QLatin1String("chain")) {
        // The other property is sold too and has a chain of its own both ways.
        const TChainSale own = newSale(QStringLiteral("7 Other Street"));
        other = own.houseGUID;
        const QString lower = test::InsertRow(f.db(), "Clients", {{"Surname", "Low"}, {"Address", "8 Lower Road"}});
        const QString upper = test::InsertRow(f.db(), "Clients", {{"Surname", "Up"}, {"Address", "5 Upper Way"}});
        // The notes are there to show that a copied node keeps them.
        add(own, true, 1, {.clientGUID = lower, .notes = "keys with the neighbour"});
        add(own, false, 0, {.clientGUID = upper});
    } else {
        other = f.addProperty(QStringLiteral("7 Other Street"));
        if (kind == QLatin1String("no chain rows"))
            sql::exec(f.db(), QStringLiteral("UPDATE Houses SET ProspGUID = ? WHERE \"GUID\" = ?"),
                      {f.addApplicant("Lone"), other});
    }
    // Down, the property goes below the buyer; up, it goes below the home node, the only one
    // there.
    const int parent = down ? 1 : 0;
    const int before = LoadChainTree(f.db(), sale, down).size();
    db::Unit unit(f.db());
    const QList<int> keys = AddPropertyToChain(unit, sale, down, parent, other);
    unit.commit();
    const QList<TChainNode> tree = LoadChainTree(f.db(), sale, down);
    QCOMPARE(tree.size(), before + line.size());
    QCOMPARE(keys.size(), line.size());
    // One line: each copy hangs from the one before.
    int expectedParent = parent;
    for (int i = 0; i < keys.size(); ++i) {
        // Searched by key, because a node's position in the loaded list is not part of this check.
        const auto it = std::find_if(tree.begin(), tree.end(), [&](const TChainNode& n) { return n.key == keys.at(i); });
        QVERIFY(it != tree.end());
        QCOMPARE(it->text, line.at(i));
        QCOMPARE(it->parent, std::optional<int>(expectedParent));
        // The other sale's home node must lose its home side here and count as an ordinary node of
        // this tree.
        QCOMPARE(it->side, down ? int(csDown) : int(csUp));
        expectedParent = it->key;
    }
    const TChainNode& first = *std::find_if(tree.begin(), tree.end(), [&](const TChainNode& n) { return n.key == keys.first(); });
    QCOMPARE(first.origHouseGUID, other);
    // The copied property is bound to its vendor's client, whose details are then shown for the
    // node.
    QCOMPARE(first.clientGUID, f.vendorClientOf(other));
    if (kind == QLatin1String("chain") && down) {
        const TChainNode& last = tree.last();
        QCOMPARE(last.notes, QStringLiteral("keys with the neighbour"));
    }
}

// Follows the links from a node to its client, solicitor and estate agent. A solicitor or agent is
// a row of its own that points to a client, and the details come from that client.
void TstChainRules::nodeDetails()
{
    const TChainSale sale = newSale();
    const QString vendor = f.vendorClientOf(sale.houseGUID);
    const QString lawyer = test::InsertRow(f.db(), "Clients", {{"Surname", "Lawson"}, {"Company", "Lawson & Co"}});
    const QString sol = test::InsertRow(f.db(), "Solicitors", {{"ClientGUID", lawyer}});
    const QString agentClient = test::InsertRow(f.db(), "Clients", {{"Surname", "Agent"}, {"Address", "4 Market St"}});
    const QString agent = test::InsertRow(f.db(), "EstateAgents", {{"ClientGUID", agentClient}});
    // The vendor's own solicitor comes first; the client's estate agent.
    sql::exec(f.db(), QStringLiteral("UPDATE Vendors SET SolicitorGUID = ? WHERE HouseGUID = ?"), {sol, sale.houseGUID});
    sql::exec(f.db(), QStringLiteral("UPDATE Clients SET EstateAgentGUID = ? WHERE \"GUID\" = ?"), {agent, vendor});
    const QList<TChainNode> down = LoadChainTree(f.db(), sale, true);
    TChainNodeDetails d = ChainNodeDetails(f.db(), down.at(0));
    QCOMPARE(d.client.fullName, QStringLiteral("Mr Victor Vendor"));
    // The person's own address, unlike the node's text, which for a property is the address of the
    // house.
    QCOMPARE(d.client.address, QStringLiteral("1 Vendor Row"));
    QCOMPARE(d.solicitor.company, QStringLiteral("Lawson & Co"));
    // The GUID returned is the client's and not that of the Solicitors row.
    QCOMPARE(d.solicitor.clientGUID, lawyer);
    QCOMPARE(d.agent.address, QStringLiteral("4 Market St"));
    // The buyer has none; a damaged link of older data leads nowhere.
    d = ChainNodeDetails(f.db(), down.at(1));
    QVERIFY(d.solicitor.clientGUID.isEmpty() && d.agent.clientGUID.isEmpty());
    sql::exec(f.db(), QStringLiteral("UPDATE Clients SET SolicitorGUID = 'none', EstateAgentGUID = 'x' WHERE \"GUID\" = ?"),
              {down.at(1).clientGUID});
    // Broken links must not spoil the rest: the client is still read in full, and the solicitor
    // and agent stay empty.
    d = ChainNodeDetails(f.db(), down.at(1));
    QCOMPARE(d.client.fullName, QStringLiteral("Mrs Jane Buyer1"));
    QVERIFY(d.solicitor.clientGUID.isEmpty() && d.agent.clientGUID.isEmpty());
}

// Dates are stored by milestone ID and must be matched by it. If they were placed by position, the
// date of ID 4 would land on the hidden row 5 or the stray ID 3 would move onto a real one.
void TstChainRules::datesArePlacedByMilestoneID()
{
    const TChainSale sale = newSale();
    const QString sc = test::InsertRow(f.db(), "SalesChasing", {{"HouseGUID", sale.houseGUID}, {"BranchRef", "HOL"}});
    const auto date = [&](int id, const QDate& d) {
        test::InsertRow(f.db(), "SalesChasingDates",
                        {{"SalesChasingGUID", sc}, {"ID", id}, {"SCDateV", QDateTime(d, QTime(0, 0))}});
    };
    date(1, QDate(2026, 5, 1));
    date(3, QDate(2026, 5, 3)); // a milestone that no longer exists
    date(4, QDate(2026, 5, 4));
    date(5, NotApplicableDate);
    const QList<TMilestoneColumn> columns = LoadMilestoneColumns(f.db(), sale, gappedRows());
    // Checked before use, since columnOf may return null.
    const TMilestoneColumn* home = columnOf(columns, csHome, 0);
    QVERIFY(home);
    QCOMPARE(home->scGUID, sc);
    // Each on its own milestone, even after the gap; the orphan nowhere.
    QCOMPARE(home->dates.value(1), QDate(2026, 5, 1));
    QCOMPARE(home->dates.value(4), QDate(2026, 5, 4));
    // The hidden milestone is loaded as well; it is counted in the footer although the user
    // doesn't see it.
    QCOMPARE(home->dates.value(5), NotApplicableDate);
    QVERIFY(!home->dates.contains(3));
    QVERIFY(!home->dates.contains(2));
    QCOMPARE(home->caption, QStringLiteral("1 Home Street"));
    // The buyer's node has no sales-chasing row yet.
    QVERIFY(columnOf(columns, csDown, 1)->scGUID.isEmpty());
}

// Each dates row holds two independent dates, SCDateV for this grid and SCDateP for the buyer
// side. Saving may change only the first, and only in columns marked as changed.
void TstChainRules::saveKeepsBuyerSideAndWritesOnlyEditedColumns()
{
    const TChainSale sale = newSale();
    const QString outsider = test::InsertRow(f.db(), "Clients", {{"Surname", "Outside"}, {"Address", "9 Far Road"}});
    add(sale, false, 0, {.clientGUID = outsider});
    const QString sc = test::InsertRow(f.db(), "SalesChasing", {{"HouseGUID", sale.houseGUID}, {"BranchRef", "HOL"}});
    const auto date = [&](int id, const QVariant& v, const QVariant& p) {
        return test::InsertRow(f.db(), "SalesChasingDates",
                               {{"SalesChasingGUID", sc}, {"ID", id}, {"SCDateV", v}, {"SCDateP", p}});
    };
    // A null with a type, so the column is bound as a date without a value.
    const QVariant none{QMetaType(QMetaType::QDateTime)};
    date(1, QDateTime(QDate(2026, 5, 1), QTime()), QDateTime(QDate(2026, 5, 2), QTime()));
    // The row's GUID is kept to prove later that this very row was updated and not replaced.
    const QString keptForBuyer = date(4, QDateTime(QDate(2026, 5, 4), QTime()), QDateTime(QDate(2026, 5, 6), QTime()));
    // With no buyer-side date, this row becomes empty once its own date is cleared, so it is the
    // one that must be deleted.
    date(5, QDateTime(QDate(2026, 5, 5), QTime()), none);
    const QList<TMilestoneRow> rows = gappedRows();
    QList<TMilestoneColumn> columns = LoadMilestoneColumns(f.db(), sale, rows);
    QCOMPARE(columns.size(), 3); // buyer, home, the outsider up the chain

    // The home column: one date moved, one cleared where the buyer side has a
    // date, one cleared where it has none, and the outsider's set N/A.
    TMilestoneColumn* home = const_cast<TMilestoneColumn*>(columnOf(columns, csHome, 0));
    home->dates[1] = QDate(2026, 6, 1);
    home->dates.remove(4);
    home->dates.remove(5);
    // The save looks at this mark and not at the dates, so an edit made directly in the map has to
    // set it.
    home->changed = true;
    TMilestoneColumn* up = const_cast<TMilestoneColumn*>(columnOf(columns, csUp, 1));
    up->dates[4] = NotApplicableDate;
    up->changed = true;
    const QString buyerBefore = columnOf(columns, csDown, 1)->scGUID;
    {
        db::Unit unit(f.db());
        // The columns are changed too: saved ones lose their mark, and one without a sales-chasing
        // row receives the GUID of the row created for it.
        SaveMilestoneColumns(unit, columns, rows, QStringLiteral("HOL"));
        unit.commit();
    }
    QVERIFY(std::none_of(columns.begin(), columns.end(), [](const TMilestoneColumn& c) { return c.changed; }));
    // The buyer-side dates stay; a row goes only when both sides are empty.
    QCOMPARE(dateOf(f.value("SELECT SCDateP FROM SalesChasingDates WHERE SalesChasingGUID = ? AND ID = 1", {sc})),
             QDate(2026, 5, 2));
    QCOMPARE(dateOf(f.value("SELECT SCDateV FROM SalesChasingDates WHERE SalesChasingGUID = ? AND ID = 1", {sc})),
             QDate(2026, 6, 1));
    QVERIFY(f.value("SELECT SCDateV FROM SalesChasingDates WHERE \"GUID\" = ?", {keptForBuyer}).isNull());
    QCOMPARE(dateOf(f.value("SELECT SCDateP FROM SalesChasingDates WHERE \"GUID\" = ?", {keptForBuyer})),
             QDate(2026, 5, 6));
    QCOMPARE(f.count("SELECT COUNT(*) FROM SalesChasingDates WHERE SalesChasingGUID = ? AND ID = 5", {sc}), 0);
    // The outsider gets a sales-chasing row of its client, with the N/A date.
    const QString upSc = columnOf(columns, csUp, 1)->scGUID;
    QCOMPARE(f.count("SELECT COUNT(*) FROM SalesChasing WHERE \"GUID\" = ? AND ChainGUID = ? AND HouseGUID IS NULL "
                     "AND BranchRef = 'HOL'",
                     {upSc, outsider}),
             1);
    QCOMPARE(dateOf(f.value("SELECT SCDateV FROM SalesChasingDates WHERE SalesChasingGUID = ? AND ID = 4", {upSc})),
             NotApplicableDate);
    // The column not edited wrote nothing.
    QCOMPARE(columnOf(columns, csDown, 1)->scGUID, buyerBefore);
    // The home property's row and the outsider's. An untouched column must not leave an empty row
    // behind.
    QCOMPARE(f.count("SELECT COUNT(*) FROM SalesChasing"), 2);
    // Read back, all as set.
    const QList<TMilestoneColumn> again = LoadMilestoneColumns(f.db(), sale, rows);
    // Compares the whole map, so the cleared milestones 4 and 5 must be missing and not merely
    // blank.
    QCOMPARE(columnOf(again, csHome, 0)->dates, (QMap<int, QDate>{{1, QDate(2026, 6, 1)}}));
    QCOMPARE(columnOf(again, csUp, 1)->dates, (QMap<int, QDate>{{4, NotApplicableDate}}));
}

void TstChainRules::saveIsAllOrNothing()
{
    const TChainSale sale = newSale();
    const QList<TMilestoneRow> rows = gappedRows();
    QList<TMilestoneColumn> columns = LoadMilestoneColumns(f.db(), sale, rows);
    // Neither column has a sales-chasing row yet, so the save must insert one before it can insert
    // the date.
    for (TMilestoneColumn& c : columns) {
        c.dates[1] = QDate(2026, 6, 1);
        c.changed = true;
    }
    // The fault strikes at the dates, when a parent row may already be written. Leaving the unit
    // without commit has to undo that row.
    QVERIFY(f.failsUnderFault(QStringLiteral("INSERT"), QStringLiteral("SalesChasingDates"), [&] {
        db::Unit unit(f.db());
        SaveMilestoneColumns(unit, columns, rows, QStringLiteral("HOL"));
        unit.commit();
    }));
    QCOMPARE(f.count("SELECT COUNT(*) FROM SalesChasing"), 0);
    // Still marked, so the next save writes them.
    QVERIFY(std::all_of(columns.begin(), columns.end(), [](const TMilestoneColumn& c) { return c.changed; }));
}

// Dated rows are divided by rows that can be dated, and N/A rows are taken out of both. One of
// three gives 33%; with one dated and one N/A it is one of two, 50%. When all three are N/A
// nothing remains to divide by, and the text is empty.
void TstChainRules::footer_data()
{
    QTest::addColumn<DateMap>("dates");
    QTest::addColumn<QString>("footer");
    const QDate d(2026, 6, 1);
    QTest::newRow("nothing dated") << DateMap{} << "0%";
    QTest::newRow("hidden rows count") << DateMap{{5, d}} << "33%";
    QTest::newRow("N/A rows do not count") << DateMap{{1, d}, {4, NotApplicableDate}} << "50%";
    QTest::newRow("all dated") << DateMap{{1, d}, {4, d}, {5, d}} << "100%";
    QTest::newRow("all N/A: nothing counts")
        << DateMap{{1, NotApplicableDate}, {4, NotApplicableDate}, {5, NotApplicableDate}} << "";
}

void TstChainRules::footer()
{
    // The alias DateMap is needed here: the comma inside QMap<int, QDate> would split the macro's
    // arguments.
    QFETCH(DateMap, dates);
    QFETCH(QString, footer);
    TMilestoneColumn c;
    c.dates = dates;
    QCOMPARE(MilestoneFooter(c, gappedRows()), footer);
}

void TstChainRules::milestonesInSubIDOrder()
{
    TClassifications classes;
    // Listed as 4, 1, 2 with names that sort the other way round, so neither the stored order nor
    // the alphabet gives the expected result 1, 2, 4. Class -3 holds the sales milestones, -4
    // those used when the argument is false.
    classes.memTblSubClasses = {{-3, 4, "Alpha", false, 0}, {-3, 1, "Zulu", false, 2}, {-4, 1, "Let", false, 0},
                                {-3, 2, "Mike", false, -1}};
    const QList<TMilestoneRow> sale = MilestoneRows(classes, true);
    QCOMPARE(sale.size(), 3);
    QCOMPARE(sale.at(0).name, QStringLiteral("Zulu"));
    QVERIFY(sale.at(0).heading());
    // Hidden rows stay in the list; they are marked and not filtered out.
    QVERIFY(sale.at(1).hidden());
    QCOMPARE(sale.at(2).subID, 4);
    QCOMPARE(MilestoneRows(classes, false).size(), 1);
}

void TstChainRules::captions_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    // The part before the dash is dropped and the rest put in capitals; a caption without a dash
    // is used whole.
    QTest::newRow("property chain") << "Chain - 1 Home Street" << "1 HOME STREET";
    QTest::newRow("plain") << "Chain" << "CHAIN";
    QTest::newRow("none") << "" << "CHAIN REPORT";
}

void TstChainRules::captions()
{
    QFETCH(QString, caption);
    QFETCH(QString, title);
    QCOMPARE(ChainReportTitle(caption), title);
    // A line break in the address turns into a comma, so that the caption fits on one line.
    QCOMPARE(SalesStatusCaption(QStringLiteral("1 Home Street\nTown")), QStringLiteral("Sales Status - 1 Home Street,Town"));
}

QTEST_MAIN(TstChainRules)
#include "tst_chainrules.moc"
