/*
 * Tests the dataset classes against a real database: paging, posting with row-version checks,
 * master-detail links, searching, filtering, value round trips, and the grid model on top. Each
 * database test starts with HLM_REQUIRE_TESTDB, opens one or more TDBWithSession connections,
 * builds its own tables and fills them with plain SQL, so no test depends on rows left by another.
 * Data then goes in through a dataset and is checked with direct SQL, often over a second
 * connection, or goes in by SQL and is checked through a dataset. The second connection also plays
 * the other user in the conflict tests. The helpers in the unnamed namespace hold the shared
 * fixtures, and their exact row values are relied on by the expected results further down.
 */
#include "platform/db/DatasetModel.h"
#include "platform/db/Guid.h"
#include "platform/db/MemTable.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/db/SqliteReader.h"
#include "platform/db/TDBWithSession.h"
#include "TestDb.h"
#include "platform/text/UKFormat.h"

#include <QSet>
#include <QtTest>
#include <sqlite3.h>

using namespace hlm;

namespace {

// Creates the three tables in the dialect of the engine under test. Houses and Vendors carry a
// RecRv row version, whose column type and triggers come from the dialect, while Notes has none,
// so both ways of posting can be tried. GUID and Date are quoted here just as sql::ident quotes
// them.
void makeTables(QSqlDatabase& db)
{
    const Dialect& d = Database::dialect();
    QStringList ddl{
        QStringLiteral("CREATE TABLE Houses (\"GUID\" VARCHAR(38) NOT NULL, RecRv %1, HouseRef VARCHAR(10), "
                       "HouseAddress VARCHAR(200), Price NUMERIC(19,4), \"Date\" DATE, StartTime TIME, "
                       "AmendDateTime TIMESTAMP, NumBeds INTEGER, Status INTEGER DEFAULT 5, Archived BOOLEAN)")
            .arg(d.recRvColumnType()),
        QStringLiteral("CREATE TABLE Vendors (\"GUID\" VARCHAR(38) NOT NULL, RecRv %1, HouseGUID VARCHAR(38), "
                       "Name VARCHAR(50))")
            .arg(d.recRvColumnType()),
        // no row version: posts by key only
        QStringLiteral("CREATE TABLE Notes (\"GUID\" VARCHAR(38) NOT NULL, Subject VARCHAR(50), Body TEXT)"),
    };
    // The trigger statements name the tables, so they follow the CREATE TABLE statements in the
    // batch.
    ddl += d.recRvTriggerSql(QStringLiteral("Houses"));
    ddl += d.recRvTriggerSql(QStringLiteral("Vendors"));
    sql::execBatch(db, ddl);
}

// Inserts a house by direct SQL, past the dataset code under test, and returns its key. StartTime
// and AmendDateTime stay null and Status takes its default of 5. The price must be text that
// Money::parse accepts, because the result is dereferenced straight away. A null QVariant as date
// stores a null.
QString addHouse(QSqlDatabase& db, const QString& ref, const QString& address, const QString& price,
                 const QVariant& date, int beds, bool archived = false)
{
    const QString guid = NewGuid();
    sql::exec(db,
              QStringLiteral("INSERT INTO Houses (\"GUID\", HouseRef, HouseAddress, Price, \"Date\", NumBeds, Archived) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {guid, ref, address, QVariant::fromValue(*Money::parse(price)), date, beds, archived});
    return guid;
}

// Fills Houses with n predictable rows, numbered from 0. Row 7, for example, is HLM0000007 at "7
// Long Lane", priced 100007, dated 8 January 2024, with 7 % 6 = 1 bed. Tests work out their
// expected values from this pattern, so changing it changes their results.
void addManyHouses(QSqlDatabase& db, int n)
{
    // One transaction around the loop saves a commit for each row, which matters at a thousand
    // rows.
    sql::Transaction t(db);
    for (int i = 0; i < n; ++i)
        addHouse(db, QStringLiteral("HLM%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("%1 Long Lane").arg(i),
                 QString::number(100000 + i), QDate(2024, 1, 1).addDays(i % 365), i % 6);
    t.commit();
}

// The statements a connection holds whose text reads from table, and how many
// runs they had between them.
QPair<int, int> statementsOver(sqlite3* handle, const QByteArray& table)
{
    // First counts the statements, second adds up their runs.
    QPair<int, int> found{0, 0};
    // Passing a null statement asks SQLite for the first one on the connection; passing the last
    // one found asks for the next, until null comes back.
    for (sqlite3_stmt* st = sqlite3_next_stmt(handle, nullptr); st; st = sqlite3_next_stmt(handle, st)) {
        // This is a case-sensitive search of the SQL as it was prepared, so the caller must spell
        // the table as the dataset does. A longer table name that starts with the same letters
        // would match too.
        if (QByteArray(sqlite3_sql(st)).contains("FROM " + table)) {
            ++found.first;
            // The final 0 reads the run counter without resetting it, so looking does not disturb
            // a later count.
            found.second += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_RUN, 0);
        }
    }
    return found;
}

// Notes, as the connection closes, how many statements are still outstanding on it.
int countStatementsAtClose(unsigned type, void* outstanding, void* handle, void*)
{
    if (type == SQLITE_TRACE_CLOSE) {
        int n = 0;
        for (sqlite3_stmt* st = sqlite3_next_stmt(static_cast<sqlite3*>(handle), nullptr); st;
             st = sqlite3_next_stmt(static_cast<sqlite3*>(handle), st))
            ++n;
        *static_cast<int*>(outstanding) = n;
    }
    return 0;
}

// The four houses most tests look at, in HouseRef order.
void addFourHouses(QSqlDatabase& db)
{
    addHouse(db, QStringLiteral("ABC0000004"), QStringLiteral("Zoë's Flat"), QStringLiteral("125000.50"),
             QDate(2024, 3, 15), 1);
    addHouse(db, QStringLiteral("HLM0000001"), QStringLiteral("1 High Street, Bigtown"), QStringLiteral("250000"),
             QDate(2024, 3, 15), 3);
    addHouse(db, QStringLiteral("HLM0000002"), QStringLiteral("2 high street, Smalltown"), QStringLiteral("125000.50"),
             QDate(2023, 12, 1), 2);
    addHouse(db, QStringLiteral("HLM0000003"), QStringLiteral("Rose Cottage"), QStringLiteral("999999.99"), QVariant(),
             5, true);
}

// Reads one field from every row the dataset shows, in its current order and through its filter
// and master link. It moves the cursor and leaves it at the end, so a caller that needs a
// particular row must go there again, and a paged dataset has been read to its end afterwards.
QStringList column(TDataSet& ds, const QString& field)
{
    QStringList out;
    ds.First();
    while (!ds.Eof()) {
        out << ds.FieldByName(field).AsString();
        ds.Next();
    }
    return out;
}

// Local wall-clock text: an hour that happens twice (clocks going back) compares equal.
QString wallClock(const QDateTime& dt)
{
    // Dropping the offset makes 01:30 before and after the October clock change the same text,
    // "2024-10-27 01:30:00". Fractions of a second are dropped as well.
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Reads one stored value straight from the table, so a test can compare what the engine holds with
// what a dataset shows. The column goes into the SQL text as it stands, so callers pass SQL names
// written in the test; the key is bound.
QVariant dbValue(QSqlDatabase& db, const QString& column, const QString& guid)
{
    return sql::scalar(db, QStringLiteral("SELECT %1 FROM Houses WHERE \"GUID\" = ?").arg(column), {guid});
}

// Turns the outcome of a write into a value that QCOMPARE can check and a data row can choose.
enum class Conflict { None, Changed, Deleted };

// Runs f and reports which of the two conflict exceptions it raised. Any other exception passes
// through to the test, so an unrelated failure is not mistaken for a conflict.
Conflict conflictOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ERecordChanged&) {
        return Conflict::Changed;
    } catch (const ERecordDeleted&) {
        return Conflict::Deleted;
    }
    return Conflict::None;
}

} // namespace

// Qt Test calls the private slots as tests. A slot ending in _data supplies the rows for the slot
// of the same name, which runs once for each row and reads it with QFETCH. The class has no
// fields, so everything a test needs is local to it and is torn down when it returns.
class TestDataset : public QObject {
    Q_OBJECT

private slots:
    void identQuotesDeclaredNames();
    void navigationAcrossPages();
    void insertAndUpdateReadBackRowVersion();
    void optimisticPosting_data();
    void optimisticPosting();
    void tableWithoutRecRvPostsChangedColumnsByKey();
    void textLongerThanItsColumnIsRefused_data();
    void textLongerThanItsColumnIsRefused();
    void rowsAlikeAreWrittenOneAtATime_data();
    void rowsAlikeAreWrittenOneAtATime();
    void abortedEventsWriteNothing_data();
    void abortedEventsWriteNothing();
    void masterDetail_data();
    void masterDetail();
    void locate_data();
    void locate();
    void filter_data();
    void filter();
    void hostileValuesRoundTrip_data();
    void hostileValuesRoundTrip();
    void datesAndMoneyRoundTrip_data();
    void datesAndMoneyRoundTrip();
    void pagedQueryLeavesConnectionWritable();
    void listsReuseTheirReader();
    void pagedRowsAsWholeRows();
    void modelPagesAndPosts();
};

// Pins down when sql::ident quotes a name: for certain declared names in their exact spelling, and
// for names that could not stand bare, such as one with a space. Other plain names come back as
// they were.
void TestDataset::identQuotesDeclaredNames()
{
    QCOMPARE(sql::ident(QStringLiteral("GUID")), QStringLiteral("\"GUID\""));
    QCOMPARE(sql::ident(QStringLiteral("Date")), QStringLiteral("\"Date\""));
    QCOMPARE(sql::ident(QStringLiteral("HouseRef")), QStringLiteral("HouseRef"));
    QCOMPARE(sql::ident(QStringLiteral("date")), QStringLiteral("date")); // only the declared spelling
    QCOMPARE(sql::ident(QStringLiteral("Net Amount")), QStringLiteral("\"Net Amount\""));
    // A name that arrives already quoted comes back unchanged instead of gaining a second pair of
    // quotes.
    QCOMPARE(sql::ident(QStringLiteral("\"AdminTargets\"")), QStringLiteral("\"AdminTargets\""));
    QCOMPARE(sql::ident(QStringLiteral("AdminTargets")), QStringLiteral("\"AdminTargets\""));
    // These are refused with a DbError, not quoted: statement and comment marks, a quote inside a
    // name whether or not the name is itself quoted, an empty name, and a leading digit. The space
    // in the first is not the reason, since "Net Amount" is accepted above.
    for (const char* bad : {"x; DROP TABLE Houses", "a\"b", "\"a\"b\"", "", "1abc", "x--"})
        QVERIFY_THROWS_EXCEPTION(DbError, sql::ident(QString::fromLatin1(bad)));
}

// Walks ten rows in pages of three, so moving about has to cross page boundaries, then covers
// cancelling an insert, deleting in a loop, editing an empty dataset and editing a read-only
// query.
void TestDataset::navigationAcrossPages()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    makeTables(s.db());
    addManyHouses(s.db(), 10);

    TTable t(s.db(), QStringLiteral("Houses"));
    t.SetIndexFieldNames(QStringLiteral("HouseRef"));
    t.SetPageSize(3);
    int scrolls = 0;
    // The handler is set before Open because opening itself scrolls to the first row, and that
    // must count exactly once.
    t.AfterScroll = [&scrolls](TDataSet&) { ++scrolls; };
    t.Open();
    QCOMPARE(scrolls, 1);
    QVERIFY(t.Bof());
    QVERIFY(!t.Eof());
    QCOMPARE(t.LoadedRowCount(), 3); // paged, not read whole
    // Reading through to the end pulls in the remaining pages, so the ten rows arrive as 3, 3, 3
    // and 1.
    QCOMPARE(column(t, QStringLiteral("HouseRef")).size(), 10);
    QVERIFY(t.Eof());
    // RecNo counts from 1, and running off the end leaves the cursor on the last row.
    QCOMPARE(t.RecNo(), 10);
    // MoveBy returns how far it really moved, which is nothing when the cursor is already at the
    // end.
    QCOMPARE(t.MoveBy(1), 0);
    t.Prior();
    QCOMPARE(t.RecNo(), 9);
    t.First();
    // Four steps from the first row reach the fifth, which is HLM0000004 because the references
    // start at 0. Asking for "houseref" on the next line also checks that field names ignore case.
    QCOMPARE(t.MoveBy(4), 4);
    QCOMPARE(t.FieldByName(QStringLiteral("houseref")).AsString(), QStringLiteral("HLM0000004"));
    t.Last();
    QVERIFY(t.Eof());
    QCOMPARE(t.RecordCount(), 10);

    // Insert before the current row, then cancel: back where it was.
    t.SetRecNo(5);
    // The unposted row counts among the loaded rows, giving 11 until Cancel takes it out again.
    // Cancel must also return to the row the insert started from, HLM0000004 at record 5.
    t.Insert();
    QCOMPARE(t.State(), dsInsert);
    QCOMPARE(t.LoadedRowCount(), 11);
    QVERIFY(t.FieldByName(QStringLiteral("HouseRef")).IsNull());
    t.Cancel();
    QCOMPARE(t.State(), dsBrowse);
    QCOMPARE(t.LoadedRowCount(), 10);
    QCOMPARE(t.FieldByName(QStringLiteral("HouseRef")).AsString(), QStringLiteral("HLM0000004"));

    // Deleting in a loop visits every row once and stops at the end.
    t.First();
    while (!t.Eof()) {
        // Delete leaves the cursor on the row that followed, so calling Next as well would skip
        // one. The bed counts run 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, which means five even rows go and
        // five stay.
        if (t.FieldByName(QStringLiteral("NumBeds")).AsInteger() % 2 == 0)
            t.Delete();
        else
            t.Next();
    }
    QCOMPARE(t.RecordCount(), 5);
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM Houses WHERE NumBeds IN (0, 2, 4)")).toInt(), 0);

    // Editing an empty dataset starts a new row.
    TTable empty(s.db(), QStringLiteral("Notes"));
    empty.Open();
    QVERIFY(empty.IsEmpty());
    // There is no row to edit, so Edit becomes an insert instead of failing.
    empty.Edit();
    QCOMPARE(empty.State(), dsInsert);
    empty.FieldByName(QStringLiteral("Subject")).SetAsString(QStringLiteral("first"));
    empty.First(); // moving posts the pending row
    QCOMPARE(empty.State(), dsBrowse);
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT Subject FROM Notes")).toString(), QStringLiteral("first"));

    // A query with no update table named does not know where to write, so Edit is refused.
    TQuery readOnly(s.db(), QStringLiteral("SELECT * FROM Houses"));
    readOnly.Open();
    QVERIFY_THROWS_EXCEPTION(EDataSetError, readOnly.Edit());
    QVERIFY_THROWS_EXCEPTION(EDataSetError, readOnly.FieldByName(QStringLiteral("NoSuchField")));
}

// After a post, the dataset must hold what the engine stored, including values it never sent: the
// generated key, column defaults and the row version.
void TestDataset::insertAndUpdateReadBackRowVersion()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    makeTables(s.db());

    TTable t(s.db(), QStringLiteral("Houses"));
    t.Open();
    // The test sets only HouseRef. The key it reads back after Post was therefore supplied by the
    // dataset or the engine.
    t.Append();
    t.FieldByName(QStringLiteral("HouseRef")).SetAsString(QStringLiteral("HLM0000009"));
    t.Post();
    const QString guid = t.FieldByName(QStringLiteral("GUID")).AsString();
    QVERIFY(IsGuid(guid));
    QCOMPARE(t.FieldByName(QStringLiteral("Status")).AsInteger(), 5); // the column default came back
    // A fresh row starts at version 0 and each update raises it by one, which is what the loop
    // below counts on.
    QCOMPARE(t.FieldByName(QStringLiteral("RecRv")).AsInteger(), 0);
    QVERIFY(t.UsesRecRv());

    // Each post reads the new row version back, so the next one is not refused.
    for (int i = 1; i <= 3; ++i) {
        t.Edit();
        t.FieldByName(QStringLiteral("NumBeds")).SetAsInteger(i);
        t.Post();
        // The dataset's copy and the stored value are compared separately. A stale copy in the
        // dataset would make the next pass of this loop fail as a conflict.
        QCOMPARE(t.FieldByName(QStringLiteral("RecRv")).AsInteger(), i);
        QCOMPARE(dbValue(s.db(), QStringLiteral("RecRv"), guid).toInt(), i);
    }
    // Setting a field to its own value changes nothing and writes nothing.
    t.Edit();
    // NumBeds is already 3 from the last pass of the loop. An UPDATE, even with the same value,
    // would have raised the version to 4.
    t.FieldByName(QStringLiteral("NumBeds")).SetAsInteger(3);
    t.Post();
    QCOMPARE(dbValue(s.db(), QStringLiteral("RecRv"), guid).toInt(), 3);
}

// The four rows pair what the other user did, change or delete, with what this user then tries,
// post or delete.
void TestDataset::optimisticPosting_data()
{
    QTest::addColumn<bool>("otherDeletes");
    QTest::addColumn<bool>("weDelete");
    QTest::newRow("post over a change") << false << false;
    QTest::newRow("post over a delete") << true << false;
    QTest::newRow("delete over a change") << false << true;
    QTest::newRow("delete over a delete") << true << true;
}

// Two connections act as two users on one row. This user reads it, the other writes first, and the
// late write must then be refused with the exception that fits what happened.
void TestDataset::optimisticPosting()
{
    QFETCH(bool, otherDeletes);
    QFETCH(bool, weDelete);
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession mine;
    TDBWithSession other;
    makeTables(mine.db());
    const QString guid = addHouse(mine.db(), QStringLiteral("HLM0000001"), QStringLiteral("as read"),
                                  QStringLiteral("1000"), QDate(2024, 1, 1), 2);

    TTable t(mine.db(), QStringLiteral("Houses"));
    t.Open();
    // The edit is opened before the other connection writes, so it holds the row as it was at
    // version 0.
    if (!weDelete) {
        t.Edit();
        t.FieldByName(QStringLiteral("HouseAddress")).SetAsString(QStringLiteral("mine"));
    }
    if (otherDeletes)
        sql::exec(other.db(), QStringLiteral("DELETE FROM Houses WHERE \"GUID\" = ?"), {guid});
    else
        sql::exec(other.db(), QStringLiteral("UPDATE Houses SET HouseAddress = ? WHERE \"GUID\" = ?"),
                  {QStringLiteral("theirs"), guid});

    // Here the write carries the old version and finds no row to match, because the stored row is
    // at version 1 or gone.
    const Conflict c = conflictOf([&] { weDelete ? t.Delete() : t.Post(); });
    QCOMPARE(c, otherDeletes ? Conflict::Deleted : Conflict::Changed);
    // Refused: nothing of ours was written, theirs stands, and our edit is still open.
    QCOMPARE(t.State(), weDelete ? dsBrowse : dsEdit);
    QCOMPARE(sql::scalar(mine.db(), QStringLiteral("SELECT COUNT(*) FROM Houses")).toInt(), otherDeletes ? 0 : 1);
    if (!otherDeletes) {
        QCOMPARE(dbValue(other.db(), QStringLiteral("HouseAddress"), guid).toString(), QStringLiteral("theirs"));
        // Version 1 means that only the other user's update reached the row; ours would have made
        // it 2.
        QCOMPARE(dbValue(other.db(), QStringLiteral("RecRv"), guid).toInt(), 1);
        // After dropping the edit and re-reading, the next post goes through.
        t.Cancel();
        // The edit has to be cancelled before the re-read. Refresh then brings in the other user's
        // text and the current version, which lets the next post match.
        t.Refresh();
        QCOMPARE(t.FieldByName(QStringLiteral("HouseAddress")).AsString(), QStringLiteral("theirs"));
        t.Edit();
        t.FieldByName(QStringLiteral("HouseAddress")).SetAsString(QStringLiteral("mine, later"));
        t.Post();
        QCOMPARE(dbValue(other.db(), QStringLiteral("HouseAddress"), guid).toString(), QStringLiteral("mine, later"));
    }
}

// Without a row version, a post finds its row by key alone and writes just the columns that were
// changed. Two users who edit different columns both keep their work, and only a row that has
// vanished counts as a conflict.
void TestDataset::tableWithoutRecRvPostsChangedColumnsByKey()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession mine;
    TDBWithSession other;
    makeTables(mine.db());
    const QString guid = NewGuid();
    sql::exec(mine.db(), QStringLiteral("INSERT INTO Notes (\"GUID\", Subject, Body) VALUES (?, 'old subject', 'old body')"),
              {guid});

    TTable t(mine.db(), QStringLiteral("Notes"));
    t.Open();
    QVERIFY(!t.UsesRecRv());
    t.Edit();
    t.FieldByName(QStringLiteral("Subject")).SetAsString(QStringLiteral("my subject"));
    // The other user changes Body while Subject is being edited here. If the post wrote all the
    // columns it had read, it would put 'old body' back.
    sql::exec(other.db(), QStringLiteral("UPDATE Notes SET Body = 'their body' WHERE \"GUID\" = ?"), {guid});
    t.Post();
    // Reading over the other connection shows that the post was committed and not merely visible
    // to its own connection.
    QSqlQuery q = sql::exec(other.db(), QStringLiteral("SELECT Subject, Body FROM Notes"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("my subject"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("their body"));

    // The update now matches no row by its key, and the dataset must report that as a deletion
    // instead of passing it off as a successful post.
    sql::exec(other.db(), QStringLiteral("DELETE FROM Notes"));
    t.Edit();
    t.FieldByName(QStringLiteral("Subject")).SetAsString(QStringLiteral("again"));
    QCOMPARE(conflictOf([&] { t.Post(); }), Conflict::Deleted);
}

// Builds eight rows: table or query, insert or edit, and text of exactly 50 characters or one
// more. Vendors.Name is VARCHAR(50), so 50 is the last length that fits.
void TestDataset::textLongerThanItsColumnIsRefused_data()
{
    QTest::addColumn<QString>("source"); // how the rows are read
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("refused");
    for (const QString& source : {QStringLiteral("table"), QStringLiteral("query")}) {
        for (bool inserting : {true, false}) {
            const QString row = source + (inserting ? QStringLiteral(" insert") : QStringLiteral(" edit"));
            QTest::newRow(qPrintable(row + " at the width")) << source << inserting << 50 << false;
            QTest::newRow(qPrintable(row + " one more")) << source << inserting << 51 << true;
        }
    }
}

// The width check has to work the same for a table and for an updatable query, and it must stop
// the post before any SQL is sent, since not every engine enforces VARCHAR lengths: SQLite stores
// longer text without complaint.
void TestDataset::textLongerThanItsColumnIsRefused()
{
    QFETCH(QString, source);
    QFETCH(bool, inserting);
    QFETCH(int, length);
    QFETCH(bool, refused);
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    makeTables(s.db());
    const QString guid = NewGuid();
    sql::exec(s.db(), QStringLiteral("INSERT INTO Vendors (\"GUID\", Name) VALUES (?, 'Stored')"), {guid});
    std::unique_ptr<TSqlDataSet> ds;
    if (source == QLatin1String("table")) {
        ds = std::make_unique<TTable>(s.db(), QStringLiteral("Vendors"));
    } else {
        // Extra is computed by the query and is no column of Vendors, so a post through this
        // dataset has to leave it out.
        auto q = std::make_unique<TQuery>(s.db(), QStringLiteral("SELECT v.*, 'x' AS Extra FROM Vendors v"));
        q->SetUpdateTable(QStringLiteral("Vendors"));
        ds = std::move(q);
    }
    // The label is set because the error message is expected to name the field as the user sees
    // it, not by its column name.
    ds->SetDisplayLabel(QStringLiteral("Name"), QStringLiteral("Vendor name"));
    ds->Open();
    // The width must be known to the field itself, for the query just as for the table, or there
    // would be nothing to check the text against.
    QCOMPARE(ds->FieldByName(QStringLiteral("Name")).Size(), 50);
    if (inserting)
        ds->Append();
    else
        ds->Edit();
    const QString text(length, QLatin1Char('w'));
    ds->FieldByName(QStringLiteral("Name")).SetAsString(text);
    // The dataset can say that some text is too long before anything is posted, which lets a
    // caller warn early. Null means that everything fits.
    QCOMPARE(ds->TooLongText() != nullptr, refused);
    bool thrown = false;
    try {
        ds->Post();
    } catch (const ETextTooLong& e) {
        thrown = true;
        QCOMPARE(e.message(), QStringLiteral("Vendor name is too long: it holds at most 50 characters."));
    }
    QCOMPARE(thrown, refused);
    // Refused: nothing reached the engine and the row is still being edited as typed.
    QCOMPARE(ds->State(), refused ? (inserting ? dsInsert : dsEdit) : dsBrowse);
    // Read by direct SQL to see the table itself. After a refusal only the original row remains,
    // and after an accepted insert or edit the 50 characters are there uncut.
    const QStringList stored =
        sql::firstColumn(s.db(), QStringLiteral("SELECT Name FROM Vendors ORDER BY Name"));
    if (refused)
        QCOMPARE(stored, QStringList{QStringLiteral("Stored")});
    else
        QVERIFY(stored.contains(text));
}

// In every case the table starts with two rows named Hull. The expected names are sorted, so
// renaming one leaves Hull and York and deleting one leaves a single Hull.
void TestDataset::rowsAlikeAreWrittenOneAtATime_data()
{
    QTest::addColumn<bool>("renaming"); // else deleting
    QTest::addColumn<bool>("ticked");   // the first row differs in a column besides the key
    QTest::addColumn<QStringList>("left");
    QTest::newRow("rename one of two alike") << true << false << QStringList{"Hull", "York"};
    QTest::newRow("delete one of two alike") << false << false << QStringList{"Hull"};
    QTest::newRow("rename the ticked one") << true << true << QStringList{"Hull", "York"};
    QTest::newRow("delete the ticked one") << false << true << QStringList{"Hull"};
}

// Towns has no unique key: both rows share Kind and Name. Writing through the dataset must touch
// exactly one of them, where a plain UPDATE or DELETE by that key would touch both.
void TestDataset::rowsAlikeAreWrittenOneAtATime()
{
    QFETCH(bool, renaming);
    QFETCH(bool, ticked);
    QFETCH(QStringList, left);
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    const Dialect& d = Database::dialect();
    QStringList ddl{QStringLiteral("CREATE TABLE Towns (RecRv %1, Kind INTEGER, IsDefault BOOLEAN, Name VARCHAR(40))")
                        .arg(d.recRvColumnType())};
    ddl += d.recRvTriggerSql(QStringLiteral("Towns"));
    sql::execBatch(s.db(), ddl);
    // The first pass inserts the ticked value and the second always inserts false. With ticked
    // false, the two rows are the same in every column the test sets.
    for (bool isDefault : {ticked, false})
        sql::exec(s.db(), QStringLiteral("INSERT INTO Towns (Kind, IsDefault, Name) VALUES (1, ?, 'Hull')"), {isDefault});
    // Sorting IsDefault downwards puts the ticked row first, so First lands on the one the test
    // means to change.
    TQuery q(s.db(), QStringLiteral("SELECT * FROM Towns ORDER BY IsDefault DESC, Name"));
    q.SetUpdateTable(QStringLiteral("Towns"), QStringLiteral("Kind;Name"));
    // Tells the dataset that the key Kind;Name named above may match several rows, so it cannot
    // rely on the key alone to pick out one.
    q.SetKeyNotUnique(true);
    q.Open();
    q.First();
    if (renaming) {
        q.Edit();
        q.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("York"));
        q.Post();
        // The row read back is the one written, with its new row version.
        QCOMPARE(q.FieldByName(QStringLiteral("RecRv")).AsInteger(),
                 sql::scalar(s.db(), QStringLiteral("SELECT RecRv FROM Towns WHERE Name = 'York'")).toInt());
    } else {
        q.Delete();
    }
    // Two Yorks, or an empty list after the delete, would show that both rows had been written.
    QCOMPARE(sql::firstColumn(s.db(), QStringLiteral("SELECT Name FROM Towns ORDER BY Name")), left);
    // When the rows can be told apart, the one renamed must be the one the cursor was on, and the
    // tick shows which it was.
    if (ticked && renaming)
        QVERIFY(sql::scalar(s.db(), QStringLiteral("SELECT IsDefault FROM Towns WHERE Name = 'York'")).toBool());
}

// One row for each kind of write that an event handler can stop.
void TestDataset::abortedEventsWriteNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("insert") << QStringLiteral("insert");
    QTest::newRow("edit") << QStringLiteral("edit");
    QTest::newRow("delete") << QStringLiteral("delete");
}

// A handler that calls Abort before a post or delete must stop the write, leave what the user
// typed in place, and let the same operation go through later.
void TestDataset::abortedEventsWriteNothing()
{
    QFETCH(QString, operation);
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    makeTables(s.db());
    const QString guid = addHouse(s.db(), QStringLiteral("HLM0000001"), QStringLiteral("kept"), QStringLiteral("1"),
                                  QVariant(), 1);

    TTable t(s.db(), QStringLiteral("Houses"));
    // The handlers capture this flag by reference, so clearing it further down lets writes through
    // without setting new handlers.
    bool refuse = true;
    t.BeforePost = [&refuse](TDataSet&) {
        if (refuse)
            Abort();
    };
    t.BeforeDelete = [&refuse](TDataSet&) {
        if (refuse)
            Abort();
    };
    int afterPost = 0;
    t.AfterPost = [&afterPost](TDataSet&) { ++afterPost; };
    t.Open();

    if (operation == QLatin1String("delete")) {
        // The abort reaches the caller as an EAbort exception. It is not swallowed, so code after
        // a Delete or Post does not run as if the write had happened.
        QVERIFY_THROWS_EXCEPTION(EAbort, t.Delete());
        QCOMPARE(t.RecordCount(), 1);
    } else {
        operation == QLatin1String("insert") ? t.Append() : t.Edit();
        t.FieldByName(QStringLiteral("HouseAddress")).SetAsString(QStringLiteral("changed"));
        QVERIFY_THROWS_EXCEPTION(EAbort, t.Post());
        // The pending row keeps its state and its typed text, and AfterPost has not fired.
        QCOMPARE(t.State(), operation == QLatin1String("insert") ? dsInsert : dsEdit);
        QCOMPARE(t.FieldByName(QStringLiteral("HouseAddress")).AsString(), QStringLiteral("changed"));
        QCOMPARE(afterPost, 0);
    }
    // For an insert, a count of 1 shows that no row was added. For an edit, the old address and
    // version 0 show that no update ran.
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM Houses")).toInt(), 1);
    QCOMPARE(dbValue(s.db(), QStringLiteral("HouseAddress"), guid).toString(), QStringLiteral("kept"));
    QCOMPARE(dbValue(s.db(), QStringLiteral("RecRv"), guid).toInt(), 0);

    // Once the handler lets it through, the same row posts.
    refuse = false;
    if (operation == QLatin1String("delete")) {
        t.Delete();
        QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM Houses")).toInt(), 0);
    } else {
        // Nothing is typed again: the row that was held back is the one that posts, and AfterPost
        // now fires exactly once.
        t.Post();
        QCOMPARE(afterPost, 1);
        QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM Houses WHERE HouseAddress = 'changed'")).toInt(), 1);
    }
}

// The same expectations are run against four kinds of detail dataset, which limit their rows to
// the master in different ways.
void TestDataset::masterDetail_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("table") << QStringLiteral("table");
    QTest::newRow("query with the master's parameter") << QStringLiteral("param");
    QTest::newRow("query limited by the link") << QStringLiteral("wrap");
    QTest::newRow("memory table") << QStringLiteral("memory");
}

// Follows a detail dataset as its master opens, moves, gains a new row, goes back and closes.
// Vendors is handled only through TDataSet after it is built, so the behaviour has to be the same
// whichever kind is behind it.
void TestDataset::masterDetail()
{
    QFETCH(QString, kind);
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    makeTables(s.db());
    const QString h1 = addHouse(s.db(), QStringLiteral("HLM0000001"), QStringLiteral("One"), QStringLiteral("1"), QVariant(), 1);
    const QString h2 = addHouse(s.db(), QStringLiteral("HLM0000002"), QStringLiteral("Two"), QStringLiteral("1"), QVariant(), 1);
    // Ann and Bob belong to the first house and Cat to the second, so moving the master by one row
    // changes both the names and their number.
    for (const auto& [house, name] : {std::pair{h1, "Ann"}, std::pair{h1, "Bob"}, std::pair{h2, "Cat"}})
        sql::exec(s.db(), QStringLiteral("INSERT INTO Vendors (\"GUID\", HouseGUID, Name) VALUES (?, ?, ?)"),
                  {NewGuid(), house, QString::fromUtf8(name)});

    TTable houses(s.db(), QStringLiteral("Houses"));
    houses.SetIndexFieldNames(QStringLiteral("HouseRef"));
    houses.Open();

    std::unique_ptr<TDataSet> vendors;
    if (kind == QLatin1String("table")) {
        auto t = std::make_unique<TTable>(s.db(), QStringLiteral("Vendors"));
        t->SetIndexFieldNames(QStringLiteral("Name"));
        vendors = std::move(t);
    } else if (kind == QLatin1String("param") || kind == QLatin1String("wrap")) {
        // The first statement takes its limit from :GUID, named after the master's field. The
        // second has no parameter and would return every vendor, so the master link itself has to
        // narrow it.
        auto q = std::make_unique<TQuery>(s.db(), kind == QLatin1String("param")
                                                      ? QStringLiteral("SELECT * FROM Vendors WHERE HouseGUID = :GUID ORDER BY Name")
                                                      : QStringLiteral("SELECT * FROM Vendors ORDER BY Name"));
        q->SetUpdateTable(QStringLiteral("Vendors"));
        vendors = std::move(q);
    } else {
        auto m = std::make_unique<TMemTable>();
        // This query is local to the branch, so its rows are loaded into the memory table before
        // it goes out of scope. All three vendors are loaded, and the link then decides which of
        // them show.
        TQuery all(s.db(), QStringLiteral("SELECT * FROM Vendors ORDER BY Name"));
        all.Open();
        m->LoadFromDataSet(all);
        vendors = std::move(m);
    }
    // The master's GUID is matched with the detail's HouseGUID. The same pair is used in the other
    // direction when a new detail row takes its key from the master.
    vendors->SetMasterSource(&houses, QStringLiteral("GUID"), QStringLiteral("HouseGUID"));
    int detailScrolls = 0;
    vendors->AfterScroll = [&detailScrolls](TDataSet&) { ++detailScrolls; };
    vendors->Open();
    QCOMPARE(column(*vendors, QStringLiteral("Name")), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));

    // Opening and reading the detail have already scrolled it. The count starts again so that what
    // follows can come only from the master's move.
    detailScrolls = 0;
    houses.Next();
    QVERIFY(detailScrolls > 0); // the detail moved with its master
    QCOMPARE(column(*vendors, QStringLiteral("Name")), QStringList{QStringLiteral("Cat")});

    // A new master row has no detail rows; after its post, new detail rows take its key.
    houses.Append();
    houses.FieldByName(QStringLiteral("HouseRef")).SetAsString(QStringLiteral("HLM0000003"));
    // The detail empties as soon as the master is on its unposted row, rather than going on
    // showing the vendors of the house before it.
    QVERIFY(vendors->IsEmpty());
    houses.Post();
    const QString h3 = houses.FieldByName(QStringLiteral("GUID")).AsString();
    QVERIFY(IsGuid(h3));
    QVERIFY(vendors->IsEmpty());
    vendors->Append();
    // Append has filled in the link field from the master's current row; the test never sets it.
    QCOMPARE(vendors->FieldByName(QStringLiteral("HouseGUID")).AsString(), h3);
    vendors->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Dan"));
    vendors->Post();
    QCOMPARE(column(*vendors, QStringLiteral("Name")), QStringList{QStringLiteral("Dan")});
    // A memory table writes to no database, so the stored row is checked for the other kinds only.
    if (kind != QLatin1String("memory"))
        QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT Name FROM Vendors WHERE HouseGUID = ?"), {h3}).toString(),
                 QStringLiteral("Dan"));

    // Going back shows the first house's vendors again, including in the memory table, where rows
    // outside the link must have been hidden and not dropped.
    houses.First();
    QCOMPARE(column(*vendors, QStringLiteral("Name")), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));
    // With its master closed, a detail shows no rows at all instead of keeping the last set or
    // showing everything.
    houses.Close();
    QVERIFY(vendors->IsEmpty());
}

// Each row gives the fields, the values to look for, the options and the HouseRef expected, taken
// from the four houses of addFourHouses.
void TestDataset::locate_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("found"); // HouseRef, empty when none

    // The options are bit flags, so both can be asked for at once with |.
    const int ci = loCaseInsensitive, pk = loPartialKey;
    QTest::newRow("exact") << "HouseAddress" << QVariantList{"Rose Cottage"} << 0 << "HLM0000003";
    QTest::newRow("case differs") << "HouseAddress" << QVariantList{"rose cottage"} << 0 << "";
    QTest::newRow("case-insensitive") << "HouseAddress" << QVariantList{"rose cottage"} << ci << "HLM0000003";
    QTest::newRow("partial key") << "HouseAddress" << QVariantList{"2 high"} << pk << "HLM0000002";
    QTest::newRow("partial, any case") << "HouseAddress" << QVariantList{"1 HIGH"} << (ci | pk) << "HLM0000001";
    // "Street" appears inside two addresses but begins neither, so even the loosest options must
    // miss.
    QTest::newRow("partial is a prefix") << "HouseAddress" << QVariantList{"Street"} << (ci | pk) << "";
    // The folding of case has to cover letters outside ASCII, here Ë against ë.
    QTest::newRow("non-ASCII, any case") << "HouseAddress" << QVariantList{"ZOË'S FLAT"} << ci << "ABC0000004";
    // The price alone would stop at ABC0000004, which comes first. Only the date tells the two
    // houses apart, so both fields must be compared.
    QTest::newRow("two fields") << "Price;Date" << QVariantList{125000.5, QDate(2023, 12, 1)} << 0 << "HLM0000002";
    // Two houses have this date, and the first in HouseRef order must win.
    QTest::newRow("date") << "Date" << QVariantList{QDate(2024, 3, 15)} << 0 << "ABC0000004";
    QTest::newRow("money as text") << "Price" << QVariantList{"999999.99"} << 0 << "HLM0000003";
    QTest::newRow("money") << "Price" << QVariantList{QVariant::fromValue(Money::fromPounds(250000))} << 0 << "HLM0000001";
    QTest::newRow("boolean") << "Archived" << QVariantList{true} << 0 << "HLM0000003";
    // A null value looks for a null field, unlike SQL, where = never matches a null.
    QTest::newRow("null") << "Date" << QVariantList{QVariant()} << 0 << "HLM0000003";
    QTest::newRow("integer as text") << "NumBeds" << QVariantList{"2"} << 0 << "HLM0000002";
    QTest::newRow("no match") << "HouseRef" << QVariantList{"XYZ"} << 0 << "";
}

// Runs each search on a table and on a memory copy of it, because both must give the same answer
// for the same arguments.
void TestDataset::locate()
{
    QFETCH(QString, fields);
    QFETCH(QVariantList, values);
    QFETCH(int, options);
    QFETCH(QString, found);
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    makeTables(s.db());
    addFourHouses(s.db());

    TTable table(s.db(), QStringLiteral("Houses"));
    table.SetIndexFieldNames(QStringLiteral("HouseRef"));
    table.Open();
    TMemTable memory;
    // The copy is taken while the table is sorted by HouseRef, so "first match" means the same row
    // in both datasets.
    memory.LoadFromDataSet(table);
    for (TDataSet* ds : {static_cast<TDataSet*>(&table), static_cast<TDataSet*>(&memory)}) {
        // The cursor starts on the second row. Searches that should find ABC0000004, the first
        // row, therefore prove that Locate looks from the top and not onwards from the cursor.
        ds->SetRecNo(2);
        QCOMPARE(ds->Locate(fields, values, options), !found.isEmpty());
        if (found.isEmpty())
            QCOMPARE(ds->RecNo(), 2); // a miss leaves the cursor alone
        else
            QCOMPARE(ds->FieldByName(QStringLiteral("HouseRef")).AsString(), found);
    }
    // Lookup is called without options here, so only the exact searches that hit can be compared
    // with it.
    if (!found.isEmpty() && options == 0)
        QCOMPARE(table.Lookup(fields, values, QStringLiteral("HouseRef")).toString(), found);
}

// A filter has two parts that can be used alone or together: a predicate run on each row in C++
// and an SQL condition with bound values. The expected references come from addFourHouses.
void TestDataset::filter_data()
{
    QTest::addColumn<int>("predicate"); // 0 none, 1 three beds or more, 2 address mentions a street
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<QStringList>("refs");

    QTest::newRow("predicate") << 1 << "" << QVariantList{} << QStringList{"HLM0000001", "HLM0000003"};
    QTest::newRow("money") << 0 << "Price = ?" << QVariantList{QVariant::fromValue(*Money::parse("125000.50"))}
                           << QStringList{"ABC0000004", "HLM0000002"};
    QTest::newRow("date") << 0 << "\"Date\" = ?" << QVariantList{QDate(2024, 3, 15)}
                          << QStringList{"ABC0000004", "HLM0000001"};
    // The condition alone would also let through ABC0000004, which is not archived. The predicate
    // removes it because its address has no "street", so a row must pass both parts.
    QTest::newRow("boolean and predicate") << 2 << "Archived = ?" << QVariantList{false}
                                           << QStringList{"HLM0000001", "HLM0000002"};
    QTest::newRow("any case") << 0 << "UPPER(HouseAddress) LIKE UPPER(?)" << QVariantList{"%HIGH street%"}
                              << QStringList{"HLM0000001", "HLM0000002"};
    QTest::newRow("value with a quote") << 0 << "HouseAddress = ?" << QVariantList{"Zoë's Flat"}
                                        << QStringList{"ABC0000004"};
    // No house has fewer than one bed, so this covers a filter that leaves nothing.
    QTest::newRow("nothing") << 1 << "NumBeds < ?" << QVariantList{1} << QStringList{};
}

// Checks both parts of a filter on a table and on a query, and that switching the filter off
// brings all the rows back.
void TestDataset::filter()
{
    QFETCH(int, predicate);
    QFETCH(QString, condition);
    QFETCH(QVariantList, params);
    QFETCH(QStringList, refs);
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    makeTables(s.db());
    addFourHouses(s.db());

    TTable table(s.db(), QStringLiteral("Houses"));
    table.SetIndexFieldNames(QStringLiteral("HouseRef"));
    TQuery query(s.db(), QStringLiteral("SELECT * FROM Houses ORDER BY HouseRef"));
    for (TSqlDataSet* ds : {static_cast<TSqlDataSet*>(&table), static_cast<TSqlDataSet*>(&query)}) {
        ds->SetPageSize(1); // filtered rows come in across pages
        ds->Open();
        if (predicate == 1)
            ds->OnFilterRecord = [](TDataSet& d) { return d.FieldByName(QStringLiteral("NumBeds")).AsInteger() >= 3; };
        if (predicate == 2)
            ds->OnFilterRecord = [](TDataSet& d) {
                return d.FieldByName(QStringLiteral("HouseAddress")).AsString().contains(QLatin1String("street"), Qt::CaseInsensitive);
            };
        ds->SetSqlFilter(condition, params);
        // The predicate and condition were set with the dataset already open. Switching the filter
        // on has to put them into effect without the caller reopening it.
        ds->SetFiltered(true);
        QCOMPARE(column(*ds, QStringLiteral("HouseRef")), refs);
        // The count must be of the rows that pass. Since the predicate runs in C++, a COUNT from
        // the engine could not give it.
        QCOMPARE(ds->RecordCount(), refs.size());
        // The predicate and condition are still set, but they stop counting once the filter is
        // off.
        ds->SetFiltered(false);
        QCOMPARE(ds->RecordCount(), 4);
    }
}

// Each text contains something that could be taken for SQL or changed on the way: quotes, comment
// marks, parameter markers, wildcards, line breaks or non-ASCII letters.
void TestDataset::hostileValuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("quote and statement") << QStringLiteral("O'Brien; DROP TABLE Houses; --");
    QTest::newRow("double quotes") << QStringLiteral("Robert\"); DROP TABLE Vendors; --");
    QTest::newRow("keywords") << QStringLiteral("SELECT * FROM Houses WHERE 1=1 OR ''=''");
    QTest::newRow("newlines") << QStringLiteral("Flat 1\nThe Old Mill\r\nLower Road");
    QTest::newRow("non-ASCII") << QStringLiteral("Zoë Ångström, Straße 北京 — ½");
    QTest::newRow("placeholders") << QStringLiteral("? :HouseRef :: $1 %s");
    QTest::newRow("backslash and wildcards") << QStringLiteral("C:\\Temp\\100% _x_");
}

// Sends each value through every route a text can take to the engine: insert, query parameter,
// Locate, SQL filter and update. Each must treat it as data and give it back unchanged.
void TestDataset::hostileValuesRoundTrip()
{
    QFETCH(QString, value);
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    makeTables(s.db());

    TTable t(s.db(), QStringLiteral("Houses"));
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("HouseRef")).SetAsString(QStringLiteral("X1"));
    t.FieldByName(QStringLiteral("HouseAddress")).SetAsString(value);
    t.Post();

    // Named and positional parameters, with look-alikes inside quoted text.
    TQuery q(s.db(), QStringLiteral("SELECT HouseAddress, 'a?b:c' AS Lit FROM Houses WHERE HouseAddress = :A AND HouseRef = ?"));
    // A named and a positional parameter are mixed in one statement. SetParams supplies only the
    // ?, and the "?" and ":c" inside the quoted literal must not be counted as parameters.
    q.SetParam(QStringLiteral("A"), value);
    q.SetParams({QStringLiteral("X1")});
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.FieldByName(QStringLiteral("HouseAddress")).AsString(), value);
    QCOMPARE(q.FieldByName(QStringLiteral("Lit")).AsString(), QStringLiteral("a?b:c"));

    t.Refresh();
    QVERIFY(t.Locate(QStringLiteral("HouseAddress"), value));
    // Lowering the whole value means the stored text differs in case wherever it had capitals,
    // including the Å in the non-ASCII row.
    QVERIFY(t.Locate(QStringLiteral("HouseAddress"), value.toLower(), loCaseInsensitive));
    // The filter stays on during the edit below. Once posted, the new address no longer equals the
    // filter's value, and the post still has to succeed.
    t.SetSqlFilter(QStringLiteral("HouseAddress = ?"), {value});
    t.SetFiltered(true);
    QCOMPARE(t.RecordCount(), 1);

    t.Edit();
    t.FieldByName(QStringLiteral("HouseAddress")).SetAsString(value + QStringLiteral(" (2)"));
    t.Post();
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT HouseAddress FROM Houses")).toString(), value + QStringLiteral(" (2)"));
    // Both tables named in the DROP texts are still there, and Houses still has its one row, so
    // none of the text was run.
    QVERIFY(Database::dialect().tableExists(s.db(), QStringLiteral("Vendors")));
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM Houses")).toInt(), 1);
}

// The expected money text is rounded to pence while the stored amount keeps four decimals:
// -12.3456 shows as -£12.35 and 0.0001 as £0.00. The times sit where an hour's slip would show,
// such as 23:30, which one hour more would carry into the next day.
void TestDataset::datesAndMoneyRoundTrip_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDateTime>("stamp");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("moneyText");

    QTest::newRow("winter") << QDate(2024, 1, 15) << QDateTime(QDate(2024, 1, 15), QTime(9, 5, 7)) << QTime(9, 30)
                            << "1234.56" << "£1,234.56";
    QTest::newRow("summer time, late evening") << QDate(2024, 6, 30) << QDateTime(QDate(2024, 6, 30), QTime(23, 30))
                                               << QTime(23, 59, 59) << "-12.3456" << "-£12.35";
    QTest::newRow("leap day, midnight") << QDate(2024, 2, 29) << QDateTime(QDate(2024, 2, 29), QTime(0, 0))
                                        << QTime(0, 0) << "0.0001" << "£0.00";
    QTest::newRow("clocks go back") << QDate(2024, 10, 27) << QDateTime(QDate(2024, 10, 27), QTime(1, 30))
                                    << QTime(12, 0) << "12345678901.2345" << "£12,345,678,901.23";
}

// Writes a date, a timestamp, a time and an amount through one dataset and reads them through
// others, checking the field type and the type of the variant as well as the value. A date that
// came back as text or as a timestamp would fail.
void TestDataset::datesAndMoneyRoundTrip()
{
    QFETCH(QDate, date);
    QFETCH(QDateTime, stamp);
    QFETCH(QTime, time);
    QFETCH(QString, money);
    QFETCH(QString, moneyText);
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    makeTables(s.db());
    const Money amount = *Money::parse(money);

    TTable t(s.db(), QStringLiteral("Houses"));
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("Date")).SetAsDate(date);
    t.FieldByName(QStringLiteral("AmendDateTime")).SetAsDateTime(stamp);
    t.FieldByName(QStringLiteral("StartTime")).SetAsTime(time);
    t.FieldByName(QStringLiteral("Price")).SetAsMoney(amount);
    t.Post();

    // A second dataset is opened so that the values come from the engine and not from the row the
    // first one still holds.
    TTable back(s.db(), QStringLiteral("Houses"));
    back.Open();
    const TField& d = back.FieldByName(QStringLiteral("Date"));
    QCOMPARE(d.DataType(), ftDate);
    QCOMPARE(d.AsVariant().typeId(), QMetaType::QDate);
    QCOMPARE(d.AsDate(), date);
    QCOMPARE(d.DisplayText(), DateToStrUK(date));
    const TField& st = back.FieldByName(QStringLiteral("AmendDateTime"));
    QCOMPARE(st.DataType(), ftDateTime);
    QCOMPARE(st.AsVariant().typeId(), QMetaType::QDateTime);
    QCOMPARE(wallClock(st.AsDateTime()), wallClock(stamp));
    // A timestamp at exactly midnight shows as a date alone, which the leap day row covers.
    QCOMPARE(st.DisplayText(), stamp.time() == QTime(0, 0) ? DateToStrUK(stamp) : DateTimeToStrUK(stamp));
    QCOMPARE(back.FieldByName(QStringLiteral("StartTime")).AsTime(), time);
    const TField& p = back.FieldByName(QStringLiteral("Price"));
    QCOMPARE(p.DataType(), ftMoney);
    QCOMPARE(p.AsMoney(), amount);
    QCOMPARE(p.DisplayText(), moneyText);
    // The literal pins the format down, and this line ties the field to the shared formatter so
    // that the two cannot drift apart.
    QCOMPARE(p.DisplayText(), FormatMoneyUK(amount));

    QVERIFY(back.Locate(QStringLiteral("Date;Price"), QVariantList{date, QVariant::fromValue(amount)}));
    back.Edit();
    back.FieldByName(QStringLiteral("Date")).SetAsDate(date.addDays(1));
    // Adding a penny keeps the digits below it, so 1234.56 becomes 1234.57 and -12.3456 becomes
    // -12.3356.
    back.FieldByName(QStringLiteral("Price")).SetAsMoney(amount + Money::fromPence(1));
    // The timestamp is set from its UK display text, so that text has to carry the seconds: in the
    // winter row 09:05:07 must come back as 09:06:07.
    back.FieldByName(QStringLiteral("AmendDateTime")).SetAsString(DateTimeToStrUK(stamp.addSecs(60)));
    back.Post();
    // Finding the row by its new date shows that a bound date matches the form in which the
    // dataset stored it.
    TQuery q(s.db(), QStringLiteral("SELECT \"Date\", Price, AmendDateTime FROM Houses WHERE \"Date\" = ?"));
    q.SetParams({date.addDays(1)});
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.FieldByName(QStringLiteral("Date")).AsDate(), date.addDays(1));
    QCOMPARE(q.FieldByName(QStringLiteral("Price")).AsMoney(), amount + Money::fromPence(1));
    // Compared as wall-clock text because 01:31 on the October row falls in the hour that happens
    // twice.
    QCOMPARE(wallClock(q.FieldByName(QStringLiteral("AmendDateTime")).AsDateTime()), wallClock(stamp.addSecs(60)));
    QVERIFY_THROWS_EXCEPTION(EDataSetError, back.FieldByName(QStringLiteral("Price")).SetAsString(QStringLiteral("lots")));
}

// A list that has read only its first page must not stand in the way of writes, from its own
// connection or another. The test writes at several such moments: half-way through a list, after
// reading a temporary table, and around a transaction.
void TestDataset::pagedQueryLeavesConnectionWritable()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession mine;
    TDBWithSession other;
    makeTables(mine.db());
    addManyHouses(mine.db(), 1000);

    TTable list(mine.db(), QStringLiteral("Houses"));
    list.SetPageSize(100);
    list.Open();
    // Makes sure that rows are still unread; otherwise the writes that follow would prove nothing.
    QVERIFY(list.CanFetchMore());
    // Another connection writes while the list is only partly read ...
    sql::exec(other.db(), QStringLiteral("UPDATE Houses SET NumBeds = 9 WHERE HouseRef = 'HLM0000500'"));
    // ... and this connection can still write, through the list and directly.
    list.Edit();
    // The post through the list happens while its later pages are still to come, so it must not
    // disturb where reading goes on from.
    list.FieldByName(QStringLiteral("HouseAddress")).SetAsString(QStringLiteral("edited"));
    list.Post();
    sql::exec(mine.db(), QStringLiteral("UPDATE Houses SET NumBeds = 8 WHERE HouseRef = 'HLM0000600'"));
    list.Insert();
    list.FieldByName(QStringLiteral("HouseRef")).SetAsString(QStringLiteral("NEW0000001"));
    list.Post();

    // Read to the end: every row once, the new one included.
    QSet<QString> guids;
    list.First();
    while (!list.Eof()) {
        // Collecting the keys in a set shows up repeats. With 1001 rows counted and 1001 different
        // keys, no row was read twice and none was lost, even though rows were edited and added
        // part-way.
        guids.insert(list.FieldByName(QStringLiteral("GUID")).AsString());
        list.Next();
    }
    QCOMPARE(list.RecordCount(), 1001);
    QCOMPARE(guids.size(), 1001);

    // A query over a temporary table, which only this connection sees, reads through.
    sql::execBatch(mine.db(), {Database::dialect().createTempTable(QStringLiteral("PickedHouses"),
                                                                   QStringLiteral("HouseRef VARCHAR(10)")),
                               QStringLiteral("INSERT INTO PickedHouses SELECT HouseRef FROM Houses")});
    TQuery picked(mine.db(), QStringLiteral("SELECT * FROM PickedHouses ORDER BY HouseRef"));
    picked.SetPageSize(100);
    picked.Open();
    // A second connection could not see the temporary table at all, so the dataset has to read it
    // over the session's own connection.
    QCOMPARE(picked.RecordCount(), 1001);
    sql::exec(other.db(), QStringLiteral("UPDATE Houses SET NumBeds = 4 WHERE HouseRef = 'HLM0000400'"));
    sql::exec(mine.db(), QStringLiteral("UPDATE Houses SET NumBeds = 3 WHERE HouseRef = 'HLM0000401'"));

    // Inside a transaction the rest is read at once, and the commit goes through.
    {
        sql::Transaction tr(mine.db());
        TTable inTx(mine.db(), QStringLiteral("Houses"));
        inTx.SetPageSize(100);
        inTx.Open();
        // Written on the same connection while the transaction is open and the list above has been
        // opened inside it.
        sql::exec(mine.db(), QStringLiteral("UPDATE Houses SET NumBeds = 7 WHERE HouseRef = 'HLM0000700'"));
        tr.commit();
        // The other connection can write only if the commit really ended the transaction and
        // nothing from the list is still holding it open.
        sql::exec(other.db(), QStringLiteral("UPDATE Houses SET NumBeds = 6 WHERE HouseRef = 'HLM0000701'"));
        sql::exec(mine.db(), QStringLiteral("UPDATE Houses SET NumBeds = 5 WHERE HouseRef = 'HLM0000702'"));
        // Counted after the commit, and still complete.
        QCOMPARE(inTx.RecordCount(), 1001);
    }
}

// Opening lists again and again opens no connection after the first, and a
// reader kept for later still sees what is there now: rows written since and a
// table made again.
void TestDataset::listsReuseTheirReader()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession mine;
    makeTables(mine.db());
    addManyHouses(mine.db(), 300);
    // Set by readAll on each call, so the test can see how many columns the latest open found.
    int columns = 0;
    // The table is local, so each call closes its list on return and frees its reader for the next
    // call to pick up.
    const auto readAll = [&](int pageSize) {
        TTable list(mine.db(), QStringLiteral("Houses"));
        list.SetPageSize(pageSize);
        list.Open();
        columns = list.FieldCount();
        int rows = 0;
        for (list.First(); !list.Eof(); list.Next())
            ++rows;
        return rows;
    };
    QCOMPARE(readAll(100), 300);
    // Counted after the first list has been read, so the reader's own connection is already
    // included and any later rise means another one was opened.
    const int connections = QSqlDatabase::connectionNames().size();
    for (int i = 0; i < 5; ++i) {
        // The page size switches between 1000, which takes all the rows at once, and 100, which
        // needs several pages. The counts follow the inserts: at i = 0 it is 300 and then 301, at
        // i = 4 it is 304 and then 305.
        QCOMPARE(readAll(i % 2 ? 100 : 1000), 300 + i);
        addHouse(mine.db(), QStringLiteral("NEW%1").arg(i), {}, QStringLiteral("1"), QDate(2024, 1, 1), 1);
        QCOMPARE(readAll(100), 301 + i);
    }
    QCOMPARE(QSqlDatabase::connectionNames().size(), connections);

    // The table is dropped while an idle reader may still keep a statement made on it, and that
    // must not block the drop.
    sql::execBatch(mine.db(), {QStringLiteral("DROP TABLE Houses")});
    sql::execBatch(mine.db(), {QStringLiteral("CREATE TABLE Houses (\"GUID\" VARCHAR(38), HouseRef VARCHAR(10))"),
                               QStringLiteral("INSERT INTO Houses VALUES ('{A}', 'ONE')")});
    // Read twice: from the start on the pooled reader, whose statement was made
    // on the old table.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(readAll(100), 1);
        // The new table has two columns where the old one had eleven, so a reader that reused its
        // old statement would give itself away here.
        QCOMPARE(columns, 2);
    }

    // What follows looks at SQLite's own statement list, so it applies to that engine alone.
    if (tdb.engine() == Engine::SQLite) {
        // The statement made on the old table is gone; the one made on the new
        // table was compiled once and run on both opens.
        auto reader = SqliteReader::takeIdle(mine.db());
        QVERIFY(reader);
        // One statement run twice matches the two reads of the new table. A second statement would
        // mean that it had been compiled again or that the old one was still kept.
        QCOMPARE(statementsOver(reader->handle(), "Houses"), qMakePair(1, 2));
        // The pool finalises its readers' kept statements before closing them:
        // SQLite refuses to close a connection with statements outstanding.
        int outstanding = -1;
        // The trace is set while the test still holds the reader, because the connection can no
        // longer be reached once it is let go. Starting from -1 tells "closed with none
        // outstanding" apart from "never closed".
        sqlite3_trace_v2(reader->handle(), SQLITE_TRACE_CLOSE, countStatementsAtClose, &outstanding);
        reader.reset();
        // Clearing the pool closes the reader's connection, which fires the callback above. The
        // counter is still in scope at that point, as the callback writes through a pointer to it.
        TDBWithSession::clearPool();
        QCOMPARE(outstanding, 0);
    }
}

// A list read a page at a time (on PostgreSQL from the server's own rows) has the
// same columns, types and values as the same list read whole through the driver:
// every kind of column, empty values, fractions of seconds, bytes and text.
void TestDataset::pagedRowsAsWholeRows()
{
    // Runs the same statement twice, once in pages and once whole, and compares the two cell by
    // cell. The whole read is the yardstick, so no expected values are written out.
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeTables(db);
    const Dialect& d = Database::dialect();
    sql::execBatch(db, {QStringLiteral("CREATE TABLE Extras (Id INTEGER, Big %1, Ratio %2, Photo %3, Stamp %4, "
                                       "StartTime TIME, Note TEXT, Code CHAR(3), Flag BOOLEAN)")
                            .arg(d.engine() == Engine::PostgreSQL ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER"),
                                 d.realType(), d.blobType(), d.dateTimeType())});
    addFourHouses(db);
    // One timestamp goes in as text and the next as a QDateTime, so both ways of writing one are
    // read back. In UK time, 01:30 on 31 March 2024 falls in the hour the clocks skip, so passing
    // it through local time could move it.
    sql::exec(db, QStringLiteral("UPDATE Houses SET StartTime = ?, AmendDateTime = ? WHERE HouseRef = ?"),
              {QTime(9, 30), QStringLiteral("2024-03-31 01:30:15"), QStringLiteral("HLM0000001")});
    sql::exec(db, QStringLiteral("UPDATE Houses SET StartTime = ?, AmendDateTime = ? WHERE HouseRef = ?"),
              {QTime(17, 5, 9), QDateTime(QDate(2023, 12, 1), QTime(23, 59, 59)), QStringLiteral("HLM0000002")});
    // The length is given because the first byte is zero and would otherwise end the string at
    // once. The ten bytes include quotes, a backslash and 0xff, which is not valid UTF-8.
    const QByteArray bytes("\x00\x01'\"\\\xff end", 10);
    // 9007199254740993 is one more than 2 to the power 53, so it changes if it passes through a
    // double. The fractions .250 and .5 show whether parts of a second survive, and "AB" in a
    // CHAR(3) column shows whether padding is treated alike.
    sql::exec(db, QStringLiteral("INSERT INTO Extras VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {1, qint64(9007199254740993LL), 0.1, bytes, QStringLiteral("2024-10-27 01:30:00.250"),
               QStringLiteral("23:59:59.5"), QStringLiteral("Zoë \u2014 ' \" \\"), QStringLiteral("AB"), true});
    // Columns left out of this insert and the next are null, so every nullable kind of column is
    // also read empty.
    sql::exec(db, QStringLiteral("INSERT INTO Extras (Id, Ratio, Flag) VALUES (?, ?, ?)"), {2, -2.5e-300, false});
    sql::exec(db, QStringLiteral("INSERT INTO Extras (Id) VALUES (?)"), {3});

    // Twice and Shout are computed, so they have no declared column type to go by, and both routes
    // must still settle on the same one.
    for (const QString& statement : {QStringLiteral("SELECT * FROM Houses ORDER BY HouseRef"),
                                     QStringLiteral("SELECT *, Id * 2 AS Twice, Note || '!' AS Shout FROM Extras ORDER BY Id")}) {
        TQuery paged(db, statement);
        TQuery whole(db, statement);
        // Two rows a page puts a page boundary inside both results, which have four rows and
        // three.
        paged.SetPageSize(2);
        whole.SetWholeResult(true);
        paged.Open();
        whole.Open();
        QCOMPARE(paged.FieldCount(), whole.FieldCount());
        for (int i = 0; i < whole.FieldCount(); ++i) {
            QCOMPARE(paged.Fields(i).FieldName(), whole.Fields(i).FieldName());
            QCOMPARE(int(paged.Fields(i).DataType()), int(whole.Fields(i).DataType()));
            QCOMPARE(paged.Fields(i).Size(), whole.Fields(i).Size());
        }
        int rows = 0;
        // Both datasets move in step, with the whole one deciding when to stop. The check inside
        // catches a paged list that ends early, and the one after the loop catches a list that
        // runs on.
        for (paged.First(), whole.First(); !whole.Eof(); paged.Next(), whole.Next(), ++rows) {
            QVERIFY(!paged.Eof());
            for (int i = 0; i < whole.FieldCount(); ++i) {
                const QVariant a = paged.Fields(i).AsVariant(), b = whole.Fields(i).AsVariant();
                // Equality alone is not enough, because QVariant can call a 32-bit and a 64-bit
                // number equal. Comparing the null flag and type as well catches an empty value
                // that turned into 0 or empty text.
                QVERIFY2(a == b && a.isNull() == b.isNull() && a.typeId() == b.typeId(),
                         qPrintable(QStringLiteral("%1 of row %2: %3 / %4")
                                        .arg(whole.Fields(i).FieldName())
                                        .arg(rows)
                                        .arg(a.toString(), b.toString())));
            }
        }
        QVERIFY(paged.Eof());
        // More than two rows means that the second page was reached, so the comparison did not
        // stop within the first.
        QVERIFY(rows > 2);
    }
}

// Drives the item model as a view would: fetching pages, showing cells, editing them, and
// following inserts and deletes made on the dataset. The model and dataset share one cursor, so an
// edit through the model also moves the dataset.
void TestDataset::modelPagesAndPosts()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    TDBWithSession other;
    makeTables(s.db());
    addManyHouses(s.db(), 1000);

    TTable t(s.db(), QStringLiteral("Houses"));
    t.SetIndexFieldNames(QStringLiteral("HouseRef"));
    t.SetDisplayLabel(QStringLiteral("HouseRef"), QStringLiteral("Ref"));
    t.Open();
    // The model works on the dataset through a pointer. It is declared after the dataset and so is
    // destroyed before it.
    DataSetModel model(&t);
    // The order here fixes the column numbers used below: 0 reference, 1 address, 2 price, 3 date,
    // 4 archived.
    model.setColumns({QStringLiteral("HouseRef"), QStringLiteral("HouseAddress"), QStringLiteral("Price"),
                      QStringLiteral("Date"), QStringLiteral("Archived")});
    QStringList errors;
    // Collects the messages that a user would be shown, so that refusals can be counted.
    model.errorHandler = [&errors](const QString& m) { errors << m; };

    QCOMPARE(model.columnCount(), 5);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Ref"));
    // The page size was not set, so the model starts with the dataset's default first page of 256
    // rows.
    QCOMPARE(model.rowCount(), 256);
    QVERIFY(model.canFetchMore());
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.fetchMore();
    QCOMPARE(model.rowCount(), 512);
    // The whole page is announced with one rowsInserted signal, not one for each row.
    QCOMPARE(inserted.size(), 1);
    while (model.canFetchMore())
        model.fetchMore();
    // The count goes 512, 768 and then 1000, the last page being a short one of 232.
    QCOMPARE(model.rowCount(), 1000);

    QCOMPARE(model.data(model.index(7, 0)).toString(), QStringLiteral("HLM0000007"));
    // Model rows count from 0, so row 7 is the house made with i = 7: £100,000 plus 7, dated seven
    // days after 1 January.
    QCOMPARE(model.data(model.index(7, 2)).toString(), QStringLiteral("£100,007.00"));
    QCOMPARE(model.data(model.index(7, 3)).toString(), QStringLiteral("08/01/2024"));
    // The edit role gives an editor a real date, where the display role gives UK text.
    QCOMPARE(model.data(model.index(7, 3), Qt::EditRole).toDate(), QDate(2024, 1, 8));
    QCOMPARE(model.data(model.index(7, 4), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // Tested with & because the alignment may also hold a vertical flag.
    QVERIFY(model.data(model.index(7, 2), Qt::TextAlignmentRole).toInt() & Qt::AlignRight);

    // An edit in the view posts through the dataset.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setData(model.index(700, 1), QStringLiteral("Mill House")));
    QVERIFY(changed.size() > 0);
    // Setting a cell moves the dataset to that row. Model row 700 is record 701, since records
    // count from 1.
    QCOMPARE(t.RecNo(), 701);
    // Seen from the other connection, so setData has posted the change and not merely left it
    // pending.
    QCOMPARE(sql::scalar(other.db(), QStringLiteral("SELECT HouseAddress FROM Houses WHERE HouseRef = 'HLM0000700'")).toString(),
             QStringLiteral("Mill House"));
    QVERIFY(model.setData(model.index(700, 4), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(t.FieldByName(QStringLiteral("Archived")).AsBoolean(), true);

    // A value that is not money, and a row another user changed: refused, told, cancelled.
    QVERIFY(!model.setData(model.index(700, 2), QStringLiteral("a lot")));
    QCOMPARE(errors.size(), 1);
    // After the refusal the edit has been cancelled, so the dataset is browsing again and the next
    // cell can be edited.
    QCOMPARE(t.State(), dsBrowse);
    sql::exec(other.db(), QStringLiteral("UPDATE Houses SET HouseAddress = 'theirs' WHERE HouseRef = 'HLM0000700'"));
    // The other user's update raised the row version, so this post is refused, the message says
    // the row changed, and their text stands.
    QVERIFY(!model.setData(model.index(700, 1), QStringLiteral("mine")));
    QCOMPARE(errors.size(), 2);
    QVERIFY(errors.last().contains(QLatin1String("changed")));
    QCOMPARE(sql::scalar(other.db(), QStringLiteral("SELECT HouseAddress FROM Houses WHERE HouseRef = 'HLM0000700'")).toString(),
             QStringLiteral("theirs"));

    // Rows leave and join the model as the dataset deletes and inserts them.
    t.SetRecNo(3);
    t.Delete();
    // The model's row count follows the dataset down on a delete, up on an insert that is not yet
    // posted, and down again when that is cancelled.
    QCOMPARE(model.rowCount(), 999);
    t.Insert();
    QCOMPARE(model.rowCount(), 1000);
    t.Cancel();
    QCOMPARE(model.rowCount(), 999);
    // A cell of the row being inserted is set in it, the row still being made
    // (the grid's handler decides when it is posted).
    model.postHandler = [](TDataSet&) {};
    t.Append();
    // Turns the record number of the new row into the model's row number, which is one less.
    const int made = t.RecNo() - 1;
    QVERIFY(model.setData(model.index(made, 1), QStringLiteral("New Build Plot 4")));
    // With a handler in place that does nothing, setting a cell must not post: the row is still
    // being inserted and holds the new text.
    QCOMPARE(t.State(), dsInsert);
    QCOMPARE(t.FieldByName(QStringLiteral("HouseAddress")).AsString(), QStringLiteral("New Build Plot 4"));
    t.Cancel();
    // The handler is taken off once the row is cancelled, so the model is back to its own posting.
    model.postHandler = nullptr;
    // Closing the dataset has to empty the model too, or a view would go on asking for rows that
    // are no longer there.
    t.Close();
    QCOMPARE(model.rowCount(), 0);
}

// Supplies main, which runs the test slots. The moc output is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestDataset)
#include "tst_dataset.moc"
