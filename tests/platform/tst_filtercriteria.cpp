/*
 * Tests filter trees along four routes: to saved text and back, to SQL, to filtering of rows
 * already in memory, and to a readable sentence. The helpers at the top build the trees, the
 * column list and a table of eight houses that the database tests share as their known answers.
 * Each test that needs rows first requires the test database, then opens a session, fills the
 * table and only then opens datasets on it. The central check runs one tree through a query and a
 * memory table and expects the same houses from both.
 */
#include "platform/db/FilterCriteria.h"
#include "platform/db/Guid.h"
#include "platform/db/MemTable.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/db/TDBWithSession.h"
#include "TestDb.h"

#include <QtTest>

using namespace hlm;

// QtTest carries the values of a data table as QVariant, so the type must be declared before
// addColumn and QFETCH use it. The macro has to stand at global scope with the full type name.
Q_DECLARE_METATYPE(hlm::FilterCriteria)

namespace {

using Op = FilterOp;

// The last argument is display text kept beside the values. describe() shows it in place of them,
// as with "Five" in describesTree. Operators such as IsEmpty take no values, hence the defaults.
FilterNode cond(const QString& field, Op op, const QVariantList& values = {}, const QString& text = {})
{
    return FilterNode::condition(field, op, values, text);
}

// Wraps the nodes in an And group, so even a single condition sits under a group at the root.
FilterCriteria all(std::vector<FilterNode> nodes)
{
    return FilterCriteria(FilterNode::group(FilterNode::And, std::move(nodes)));
}

// The parse result is dereferenced at once, so pass only amounts that Money::parse accepts. The
// text is read as Latin-1, so keep it to plain ASCII digits, sign and point.
QVariant money(const char* amount)
{
    return QVariant::fromValue(*Money::parse(QString::fromLatin1(amount)));
}

// These are the columns a filter may name. GUID exists in the table but is left out here, and
// applyAndClearOnDataSets relies on that.
FilterColumns houseColumns()
{
    FilterColumns cols;
    auto add = [&](const char* field, const char* caption, TFieldType type) {
        FilterColumn c;
        c.field = QString::fromLatin1(field);
        c.caption = QString::fromLatin1(caption);
        c.type = type;
        cols << c;
    };
    add("HouseRef", "Reference", ftString);
    add("HouseAddress", "Address", ftString);
    add("Price", "Price", ftMoney);
    add("Date", "Instructed", ftDate);
    add("AmendDateTime", "Amended", ftDateTime);
    add("NumBeds", "Bedrooms", ftInteger);
    add("Archived", "Archived", ftBoolean);
    // Index 5 is NumBeds by its place in the calls above, so a column added before it would move
    // the pick list to the wrong field. Only 1 and 3 have names.
    cols[5].pickList = {{1, QStringLiteral("One")}, {3, QStringLiteral("Three")}};
    return cols;
}

// The expected results in the tests are worked out by hand from these rows, so changing one means
// checking every list of references and every record count.
void makeHouses(QSqlDatabase& db)
{
    sql::execBatch(db, {QStringLiteral("CREATE TABLE Houses (\"GUID\" VARCHAR(38) NOT NULL, HouseRef VARCHAR(10), "
                                       "HouseAddress VARCHAR(200), Price NUMERIC(19,4), \"Date\" DATE, "
                                       "AmendDateTime TIMESTAMP, NumBeds INTEGER, Archived BOOLEAN)")});
    // The QVariant members can be null, which the tests of empty values need. Price stays as text
    // until money() reads it, so no amount passes through binary floating point.
    struct Row {
        const char* ref;
        QVariant address;
        const char* price;
        QVariant date;
        QVariant amended;
        int beds;
        bool archived;
    };
    // Several rows are chosen as pairs or edges. H2 and H6 hold the same amount written as
    // 125000.50 and 125000.5, H5 has real wildcard characters in its address, and H8 resembles it
    // without them. H7 has no address, and H3 and H7 have no date.
    const QList<Row> rows{
        {"H1", QStringLiteral("1 High Street, Bigtown"), "250000", QDate(2024, 3, 15),
         QDateTime(QDate(2024, 3, 15), QTime(9, 30)), 3, false},
        {"H2", QStringLiteral("2 high street, Smalltown"), "125000.50", QDate(2023, 12, 1),
         QDateTime(QDate(2023, 12, 1), QTime(17, 0)), 2, false},
        {"H3", QStringLiteral("Rose Cottage"), "999999.99", QVariant(), QVariant(), 5, true},
        {"H4", QStringLiteral("'; DROP TABLE Houses; --"), "100000", QDate(2024, 1, 1),
         QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 1, false},
        {"H5", QStringLiteral("100%_sure Flat"), "99999.99", QDate(2024, 6, 30),
         QDateTime(QDate(2024, 6, 30), QTime(12, 0)), 1, false},
        {"H6", QStringLiteral("Zoë's Flat"), "125000.5", QDate(2024, 3, 15), QVariant(), 2, false},
        {"H7", QVariant(), "0", QVariant(), QVariant(), 0, false},
        {"H8", QStringLiteral("100 Sure Lane"), "300000", QDate(2022, 5, 5),
         QDateTime(QDate(2022, 5, 5), QTime(8, 15)), 4, true},
    };
    sql::Transaction t(db);
    // Values are bound, not pasted into the statement, so the quotes in H4 and H6 are stored as
    // plain text.
    for (const Row& r : rows)
        sql::exec(db,
                  QStringLiteral("INSERT INTO Houses (\"GUID\", HouseRef, HouseAddress, Price, \"Date\", AmendDateTime, "
                                 "NumBeds, Archived) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {NewGuid(), QString::fromLatin1(r.ref), r.address, money(r.price), r.date, r.amended, r.beds,
                   r.archived});
    t.commit();
}

// The datasets are read without an ORDER BY, so the result is sorted to make comparison
// independent of row order. Expected lists must therefore be in text order too, where H10 would
// come before H2. The dataset is left at its end.
QStringList refs(TDataSet& ds)
{
    QStringList out;
    ds.First();
    while (!ds.Eof()) {
        out << ds.FieldByName(QStringLiteral("HouseRef")).AsString();
        ds.Next();
    }
    out.sort();
    return out;
}

} // namespace

// QtTest runs each private slot as a test, except those ending in _data. Such a slot runs first
// and supplies the rows for the test of the same name.
class TestFilterCriteria : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void refusesBadText_data();
    void refusesBadText();
    void refusesEveryCut();
    void sqlAndMemoryAgree_data();
    void sqlAndMemoryAgree();
    void applyAndClearOnDataSets();
    void savedFilterThatCannotBeUsedLeavesListUnfiltered();
    void describesTree();
};

void TestFilterCriteria::roundTrip_data()
{
    QTest::addColumn<FilterCriteria>("criteria");
    QTest::newRow("empty") << FilterCriteria();
    QTest::newRow("one condition") << all({cond(QStringLiteral("HouseRef"), Op::Equal, {QStringLiteral("HLM0000001")})});
    // The display text ends in £250,001 while the value is 250000.5, which shows that the text is
    // stored as given and not rebuilt from the values. The empty Or group at the end must survive
    // as well.
    QTest::newRow("nested groups") << all(
        {cond(QStringLiteral("Price"), Op::Between, {money("100000"), money("250000.5")}, QStringLiteral("£100,000;£250,001")),
         FilterNode::group(FilterNode::Or,
                           {cond(QStringLiteral("NumBeds"), Op::GreaterEqual, {qint64(3)}),
                            FilterNode::group(FilterNode::And,
                                              {cond(QStringLiteral("Archived"), Op::Equal, {true}),
                                               cond(QStringLiteral("HouseAddress"), Op::IsEmpty)})}),
         FilterNode::group(FilterNode::Or)});
    // These values hold characters with a meaning in SQL, in LIKE patterns or in JSON, so a
    // missing escape in the writer would change them or break the text.
    QTest::newRow("quotes and wildcards") << all(
        {cond(QStringLiteral("HouseAddress"), Op::Contains, {QStringLiteral("'; DROP TABLE Houses; --")}),
         cond(QStringLiteral("HouseAddress"), Op::Like, {QStringLiteral("%_\"quoted\" \\ back%")}),
         cond(QStringLiteral("HouseRef"), Op::NotEqual, {QStringLiteral("{\"a\":[1]}")})});
    QTest::newRow("non-ASCII") << all({cond(QStringLiteral("HouseAddress"), Op::BeginsWith, {QStringLiteral("Zoë's 日本 🏠")},
                                            QStringLiteral("Zoë"))});
    QTest::newRow("empty lists") << all({cond(QStringLiteral("NumBeds"), Op::InList, {}),
                                         cond(QStringLiteral("HouseRef"), Op::NotInList, {})});
    // The large integer is one past 2 to the power 53 in size. A double cannot hold it and would
    // give back ...992, so whole numbers must not be saved by way of a double. The times check
    // that milliseconds survive, and the last row checks a null value.
    QTest::newRow("every value type") << all(
        {cond(QStringLiteral("NumBeds"), Op::InList, {qint64(1), qint64(-9007199254740993LL), 3.25, QString()}),
         cond(QStringLiteral("Date"), Op::Less, {QDate(2024, 2, 29)}),
         cond(QStringLiteral("AmendDateTime"), Op::Greater, {QDateTime(QDate(2024, 3, 31), QTime(3, 30, 5, 250))}),
         cond(QStringLiteral("StartTime"), Op::NotBetween, {QTime(9, 0), QTime(17, 30, 0, 1)}),
         cond(QStringLiteral("Price"), Op::NotEqual, {money("-0.0001")}),
         cond(QStringLiteral("Archived"), Op::Equal, {false}),
         cond(QStringLiteral("Nothing"), Op::InList, {QVariant()})});
}

// Loads without a column list, so fields such as StartTime need not be in houseColumns().
// Comparing the text as well as the tree also requires that writing a loaded filter gives the same
// bytes again.
void TestFilterCriteria::roundTrip()
{
    QFETCH(FilterCriteria, criteria);
    const QByteArray text = criteria.toText();
    const FilterCriteria::LoadResult back = FilterCriteria::fromText(text);
    QVERIFY2(back.ok(), qPrintable(back.error));
    QVERIFY(*back.criteria == criteria);
    QCOMPARE(back.criteria->toText(), text);
}

// The message column is a fragment that the error must contain, so the wording around it may
// change. Texts that parse but do not fit the columns get a message naming the trouble instead of
// "damaged".
void TestFilterCriteria::refusesBadText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    const QByteArray good = all({cond(QStringLiteral("Price"), Op::Between, {money("1"), money("2")}),
                                 cond(QStringLiteral("HouseAddress"), Op::Contains, {QStringLiteral("x")})})
                                .toText();
    const QString damaged = QStringLiteral("damaged");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("empty");
    QTest::newRow("blank") << QByteArray(" \n") << QStringLiteral("empty");
    QTest::newRow("truncated") << good.left(good.size() / 2) << damaged;
    QTest::newRow("last byte gone") << good.chopped(1) << damaged;
    QTest::newRow("not ours") << QByteArray("\x01\x02 grid stream \xff") << damaged;
    QTest::newRow("no version") << QByteArray(R"({"root":{"join":"and","items":[]}})") << damaged;
    QTest::newRow("newer") << QByteArray(R"({"hollowmereFilter":2,"root":{"join":"and","items":[]}})")
                           << QStringLiteral("newer version");
    QTest::newRow("unknown operator")
        << QByteArray(R"({"hollowmereFilter":1,"root":{"join":"and","items":[{"field":"Price","op":"drop","values":[]}]}})")
        << damaged;
    QTest::newRow("wrong number of values")
        << QByteArray(R"({"hollowmereFilter":1,"root":{"join":"and","items":[{"field":"Price","op":"between","values":[["m","1"]]}]}})")
        << damaged;
    // The value is tagged as a date, but 31 February does not exist.
    QTest::newRow("bad value")
        << QByteArray(R"({"hollowmereFilter":1,"root":{"join":"and","items":[{"field":"Price","op":"less","values":[["d","31/02/2024"]]}]}})")
        << damaged;
    QTest::newRow("bad join") << QByteArray(R"({"hollowmereFilter":1,"root":{"join":"xor","items":[]}})") << damaged;
    QTest::newRow("unknown column")
        << QByteArray(R"({"hollowmereFilter":1,"root":{"join":"and","items":[{"field":"1=1; DROP TABLE Houses","op":"isEmpty","values":[]}]}})")
        << QStringLiteral("\"1=1; DROP TABLE Houses\", which this list does not have");
    // Text is not refused for a money column as such: sqlAndMemoryAgree_data filters Price by
    // "£125,000.50". This one fails because "lots" is no amount.
    QTest::newRow("value not of its column")
        << QByteArray(R"({"hollowmereFilter":1,"root":{"join":"and","items":[{"field":"Price","op":"less","values":[["s","lots"]]}]}})")
        << QStringLiteral("\"lots\" does not suit the column \"Price\"");
    QTest::newRow("text test on a number")
        << QByteArray(R"({"hollowmereFilter":1,"root":{"join":"and","items":[{"field":"NumBeds","op":"like","values":[["s","1%"]]}]}})")
        << QStringLiteral("does not suit");
    // Every opened group is closed again, so the brackets balance and depth is the only thing
    // wrong. The loader has to return an error here and not exhaust the stack.
    QByteArray deep;
    for (int i = 0; i < 5000; ++i)
        deep += R"({"join":"and","items":[)";
    for (int i = 0; i < 5000; ++i)
        deep += "]}";
    QTest::newRow("nested too deep") << QByteArray(R"({"hollowmereFilter":1,"root":)") + deep + "}" << damaged;
}

void TestFilterCriteria::refusesBadText()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    const FilterCriteria::LoadResult r = FilterCriteria::fromText(text, houseColumns());
    QVERIFY(!r.ok());
    QVERIFY2(r.error.contains(message), qPrintable(r.error));
}

// Tries every proper prefix, from no bytes up to all but the last. The whole text is loaded first,
// so a refusal in the loop can only come from the cut. This also means toText() must not end in a
// byte that could be dropped, such as a newline.
void TestFilterCriteria::refusesEveryCut()
{
    const QByteArray good =
        all({cond(QStringLiteral("Price"), Op::Between, {money("1"), money("2")}),
             FilterNode::group(FilterNode::Or, {cond(QStringLiteral("HouseAddress"), Op::Contains, {QStringLiteral("Zoë")}),
                                                cond(QStringLiteral("NumBeds"), Op::InList, {1, 2})})})
            .toText();
    QVERIFY(FilterCriteria::fromText(good, houseColumns()).ok());
    for (int n = 0; n < good.size(); ++n)
        QVERIFY2(!FilterCriteria::fromText(good.left(n), houseColumns()).ok(), good.left(n).constData());
}

void TestFilterCriteria::sqlAndMemoryAgree_data()
{
    QTest::addColumn<FilterCriteria>("criteria");
    QTest::addColumn<QStringList>("expected");
    const QString addr = QStringLiteral("HouseAddress");
    // SkipEmptyParts turns "" into an empty list. Without it the split would give one empty
    // string, and a filter that matches no house would fail the comparison.
    auto row = [](const char* name, FilterCriteria c, const QString& refs) {
        QTest::newRow(name) << c << refs.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    row("contains ignores case", all({cond(addr, Op::Contains, {QStringLiteral("HIGH street")})}), "H1 H2");
    row("injection text equals as text", all({cond(addr, Op::Equal, {QStringLiteral("'; drop table Houses; --")})}), "H4");
    row("injection text contained", all({cond(addr, Op::Contains, {QStringLiteral("'; DROP TABLE Houses; --")})}), "H4");
    row("percent underscore literal", all({cond(addr, Op::Contains, {QStringLiteral("%_")})}), "H5");
    // Equality must not treat the value as a pattern. As a pattern, "%_" would match every address
    // with at least one character, but as text it is no house's whole address.
    row("percent underscore equals", all({cond(addr, Op::Equal, {QStringLiteral("%_")})}), "");
    row("begins with literal", all({cond(addr, Op::BeginsWith, {QStringLiteral("100%")})}), "H5");
    // Here the wildcards do count. In H5 the % covers "%_" and in H8 it covers the space, while
    // the _ stands for the "u" of "sure" in both.
    row("like with own wildcards", all({cond(addr, Op::Like, {QStringLiteral("100%s_re%")})}), "H5 H8");
    row("like whole text", all({cond(addr, Op::Like, {QStringLiteral("%street%")})}), "H1 H2");
    // H7 has a null address. A plain SQL NOT LIKE gives null for it and drops the row, so the
    // negative operators must take empty values explicitly.
    row("not like takes empty", all({cond(addr, Op::NotLike, {QStringLiteral("%street%")})}), "H3 H4 H5 H6 H7 H8");
    row("non-ASCII", all({cond(addr, Op::Contains, {QStringLiteral("Zoë's")})}), "H6");
    row("non-ASCII ignores case", all({cond(addr, Op::BeginsWith, {QStringLiteral("ZOË")})}), "H6");
    row("not equal takes empty", all({cond(addr, Op::NotEqual, {QStringLiteral("rose cottage")})}),
        "H1 H2 H4 H5 H6 H7 H8");
    row("is empty", all({cond(addr, Op::IsEmpty)}), "H7");
    row("money between", all({cond(QStringLiteral("Price"), Op::Between, {money("100000"), money("125000.50")})}),
        "H2 H4 H6");
    row("money greater", all({cond(QStringLiteral("Price"), Op::Greater, {money("250000")})}), "H3 H8");
    row("money as text", all({cond(QStringLiteral("Price"), Op::Equal, {QStringLiteral("£125,000.50")})}), "H2 H6");
    // All four decimals count: H5 at 99999.99 is below 99999.991. Rounding the limit to pennies
    // would make the two equal and lose H5.
    row("money below a penny", all({cond(QStringLiteral("Price"), Op::Less, {money("99999.991")})}), "H5 H7");
    row("date less", all({cond(QStringLiteral("Date"), Op::Less, {QDate(2024, 1, 1)})}), "H2 H8");
    // Both ends are included: H4 falls on the first day, H1 and H6 on the last.
    row("date between", all({cond(QStringLiteral("Date"), Op::Between, {QDate(2024, 1, 1), QDate(2024, 3, 15)})}),
        "H1 H4 H6");
    row("date typed UK", all({cond(QStringLiteral("Date"), Op::Equal, {QStringLiteral("15/03/2024")})}), "H1 H6");
    // Houses without a date, H3 and H7, count as not between, just as an empty address counts as
    // not equal.
    row("date not between", all({cond(QStringLiteral("Date"), Op::NotBetween, {QDate(2024, 1, 1), QDate(2024, 12, 31)})}),
        "H2 H3 H7 H8");
    row("date-time", all({cond(QStringLiteral("AmendDateTime"), Op::GreaterEqual,
                               {QDateTime(QDate(2024, 1, 1), QTime(0, 0))})}),
        "H1 H4 H5");
    row("in list", all({cond(QStringLiteral("NumBeds"), Op::InList, {1, 3})}), "H1 H4 H5");
    // An empty list matches nothing and its negation matches everything. SQL needs its own
    // handling for this, as standard IN does not allow an empty list.
    row("in empty list", all({cond(QStringLiteral("NumBeds"), Op::InList, {})}), "");
    row("not in empty list", all({cond(QStringLiteral("NumBeds"), Op::NotInList, {})}), "H1 H2 H3 H4 H5 H6 H7 H8");
    row("text in list", all({cond(QStringLiteral("HouseRef"), Op::InList, {QStringLiteral("h1"), QStringLiteral("H7")})}),
        "H1 H7");
    row("boolean", all({cond(QStringLiteral("Archived"), Op::Equal, {true})}), "H3 H8");
    // The price test removes only H3, at 999999.99. Of the rest, H1 and H8 have at least three
    // bedrooms, and H5 and H6 have "flat" in the address.
    row("nested or", all({cond(QStringLiteral("Price"), Op::Less, {money("500000")}),
                          FilterNode::group(FilterNode::Or,
                                            {cond(QStringLiteral("NumBeds"), Op::GreaterEqual, {3}),
                                             cond(addr, Op::Contains, {QStringLiteral("flat")})})}),
        "H1 H5 H6 H8");
    // A group with no items sets no condition, even when it joins with Or, where strict logic
    // would match nothing.
    row("empty group takes all", all({FilterNode::group(FilterNode::Or)}), "H1 H2 H3 H4 H5 H6 H7 H8");
}

void TestFilterCriteria::sqlAndMemoryAgree()
{
    QFETCH(FilterCriteria, criteria);
    QFETCH(QStringList, expected);
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    makeHouses(s.db());
    const FilterColumns cols = houseColumns();

    // The query is filtered before it is opened. The tables in the later tests are filtered while
    // already open, so both orders are covered.
    TQuery q(s.db(), QStringLiteral("SELECT * FROM Houses"));
    applyFilterCriteria(q, criteria, cols);
    q.Open();
    QCOMPARE(refs(q), expected);

    // The memory table is loaded from a second, unfiltered query, so its result comes from its own
    // filtering and not from the SQL above.
    TQuery everything(s.db(), QStringLiteral("SELECT * FROM Houses"));
    everything.Open();
    TMemTable mem;
    mem.LoadFromDataSet(everything);
    applyFilterCriteria(mem, criteria, cols);
    QCOMPARE(refs(mem), expected);

    // Whatever the values held, the table and its rows are as they were.
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM Houses")).toInt(), 8);
}

void TestFilterCriteria::applyAndClearOnDataSets()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    makeHouses(s.db());
    const FilterColumns cols = houseColumns();
    const FilterCriteria archived = all({cond(QStringLiteral("Archived"), Op::Equal, {true})});
    // No archived house has two bedrooms, so if the second filter were added to the first, the
    // result would be empty instead of H2 and H6.
    const FilterCriteria twoBeds = all({cond(QStringLiteral("NumBeds"), Op::Equal, {2})});

    TTable t(s.db(), QStringLiteral("Houses"));
    t.Open();
    QCOMPARE(t.RecordCount(), 8);
    applyFilterCriteria(t, archived, cols);
    QCOMPARE(refs(t), QStringList({QStringLiteral("H3"), QStringLiteral("H8")}));
    applyFilterCriteria(t, twoBeds, cols); // replaces, not adds
    QCOMPARE(refs(t), QStringList({QStringLiteral("H2"), QStringLiteral("H6")}));
    clearFilterCriteria(t);
    QCOMPARE(t.RecordCount(), 8);

    TMemTable mem;
    // The filter on t has been cleared by now, so the copy starts with all eight houses.
    mem.LoadFromDataSet(t);
    applyFilterCriteria(mem, archived, cols);
    QCOMPARE(mem.RecordCount(), 2);
    applyFilterCriteria(mem, FilterCriteria(), cols); // empty criteria: no filter
    QVERIFY(!mem.Filtered());
    QCOMPARE(mem.RecordCount(), 8);

    // A column outside the list is refused before any SQL is made.
    const FilterCriteria stranger = all({cond(QStringLiteral("GUID"), Op::IsEmpty)});
    QVERIFY_THROWS_EXCEPTION(EDataSetError, applyFilterCriteria(t, stranger, cols));
    QVERIFY_THROWS_EXCEPTION(EDataSetError, stranger.toSql(cols, Database::dialect()));
}

// applySavedFilter reports by its return value: an empty string when the filter was applied,
// otherwise a message.
void TestFilterCriteria::savedFilterThatCannotBeUsedLeavesListUnfiltered()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    makeHouses(s.db());
    const FilterColumns cols = houseColumns();
    const QByteArray good = all({cond(QStringLiteral("Archived"), Op::Equal, {true})}).toText();

    TTable t(s.db(), QStringLiteral("Houses"));
    t.Open();
    TMemTable mem;
    mem.LoadFromDataSet(t);
    for (TDataSet* ds : {static_cast<TDataSet*>(&t), static_cast<TDataSet*>(&mem)}) {
        // The good filter goes on first, so a count of eight after the first bad text shows that
        // the old filter was removed and not just left in place.
        QCOMPARE(applySavedFilter(*ds, good, cols), QString());
        QCOMPARE(ds->RecordCount(), 2);
        // The replacement depends on the exact spelling and spacing that toText() writes. If it
        // found nothing, this text would still be a good filter and the checks below would fail.
        QByteArray newer = good;
        newer.replace("\"hollowmereFilter\":1", "\"hollowmereFilter\":9");
        for (const QByteArray& bad : {good.left(10), QByteArray(), newer}) {
            QVERIFY(!applySavedFilter(*ds, bad, cols).isEmpty());
            QCOMPARE(ds->RecordCount(), 8);
        }
    }
}

void TestFilterCriteria::describesTree()
{
    // Covers each source of wording: captions for field names, pick list names for 1 and 3, and
    // the display text "Five" for a value that has no pick list name. The inner Or group needs its
    // brackets to keep the meaning clear.
    const FilterCriteria c = all(
        {cond(QStringLiteral("Price"), Op::Between, {money("100000"), money("200000")}),
         FilterNode::group(FilterNode::Or, {cond(QStringLiteral("HouseAddress"), Op::Contains, {QStringLiteral("High")}),
                                            cond(QStringLiteral("NumBeds"), Op::InList, {1, 3})}),
         cond(QStringLiteral("Archived"), Op::NotEmpty),
         cond(QStringLiteral("NumBeds"), Op::InList, {5}, QStringLiteral("Five"))});
    QCOMPARE(c.describe(houseColumns()),
             QStringLiteral("Price is between £100,000.00 and £200,000.00 AND (Address contains 'High' OR Bedrooms is "
                            "one of (One, Three)) AND Archived is not empty AND Bedrooms is one of Five"));
    QCOMPARE(FilterCriteria().describe(houseColumns()), QString());
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc file is
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFilterCriteria)
#include "tst_filtercriteria.moc"
