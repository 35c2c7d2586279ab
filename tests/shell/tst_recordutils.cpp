/*
 * Checks the record helpers against a test database: archive lookups, deletion by GUID, chain
 * links, field copying, diary entries, date ranges and adding fields to memory tables. One
 * database and one session are opened before the first test and shared by the run, and init()
 * empties the tables the tests write to, so a test may count rows without a filter. Tests insert
 * rows through InsertRow, which hands back the GUID of the new row, call the helper, then read the
 * result back. Work done in a db::Unit counts only after commit(); leaving its block without one
 * undoes it.
 */
#include "platform/db/Guid.h"
#include "platform/db/MemTable.h"
#include "shell/data/RecordUtils.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/text/UKFormat.h"

#include <QProgressBar>
#include <QSqlQuery>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

namespace {

// A null or non-numeric result becomes 0 through QVariant::toInt. COUNT(*) gives a row even for an
// empty table, so 0 then really means no rows.
int count(QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    return sql::scalar(db, sql, params).toInt();
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// rows for the slot of the same name without that ending, and is not run as a test itself.
class TstRecordUtils : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void isArchivedRecord_data();
    void isArchivedRecord();
    void deleteRecordsByGUID();
    void deleteRecordsRemovesUnusedClients_data();
    void deleteRecordsRemovesUnusedClients();
    void deleteRecordsRefusesBadInput_data();
    void deleteRecordsRefusesBadInput();
    void addChainLinks();
    void addChainLinksNeedsBothClients_data();
    void addChainLinksNeedsBothClients();
    void copyMatchingFields();
    void schedulerEvents();
    void openDateRangeQuery();
    void addMemDataField();

private:
    // Dereferences m_session without a check, so it may be used only after initTestCase() has set
    // up the session.
    QSqlDatabase& db() { return m_session->db(); }
    QString client(int category = 0);

    // Members are destroyed in reverse order, so the session goes before the test database it was
    // opened with. Keep m_session below m_tdb.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
};

void TstRecordUtils::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

void TstRecordUtils::init()
{
    // Qt Test calls init() before every data row as well as every plain test, so one case cannot
    // disturb the counts of the next. Table names cannot be bound as parameters, hence arg() with
    // fixed literals. A test that writes to a further table through the shared database must add
    // it here.
    for (const char* t : {"Houses", "Prospects", "AddProspects", "Vendors", "Clients", "Telephones", "Chain", "Events",
                          "Diary"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
}

QString TstRecordUtils::client(int category)
{
    // The surname holds a quote, a semicolon and letters outside ASCII, which would break a
    // statement that had the value pasted into its text. The category decides whether deletion may
    // take the client: with 0 it may go, with 2 it stays.
    return InsertRow(db(), QStringLiteral("Clients"),
                     {{QStringLiteral("Surname"), QStringLiteral("O'Hara; \u00C6r\u00F8")},
                      {QStringLiteral("Category"), category}});
}

void TstRecordUtils::isArchivedRecord_data()
{
    QTest::addColumn<bool>("applicant");
    QTest::addColumn<bool>("archived");
    QTest::addColumn<QString>("key"); // "row", "other", or a text given as it is
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("notFound");
    QTest::newRow("archived property") << false << true << "row" << true << false;
    QTest::newRow("current applicant") << true << false << "row" << false << false;
    QTest::newRow("archived applicant") << true << true << "row" << true << false;
    QTest::newRow("no such property") << false << true << "other" << false << true;
    // The GUID exists, but in Houses, so a search for an applicant must report it as not found.
    QTest::newRow("property GUID asked as applicant") << true << true << "house" << false << true;
    // Malformed text counts as not found here and raises nothing, whereas DeleteRecordsByGUID
    // throws DbError for it.
    QTest::newRow("not a GUID") << false << true << "' OR 1=1 --" << false << true;
}

void TstRecordUtils::isArchivedRecord()
{
    QFETCH(bool, applicant);
    QFETCH(bool, archived);
    QFETCH(QString, key);
    QFETCH(bool, result);
    QFETCH(bool, notFound);
    // Both rows carry the same flag. In the "house" case the house is therefore archived, and a
    // lookup in the wrong table would return true and fail the comparison.
    const QString house = InsertRow(db(), QStringLiteral("Houses"), {{QStringLiteral("Archived"), archived}});
    const QString prosp = InsertRow(db(), QStringLiteral("Prospects"), {{QStringLiteral("Archived"), archived}});
    // Only the "row" case is lower-cased, which shows that the lookup ignores the letter case of a
    // GUID. NewGuid() supplies a well-formed GUID that no row has.
    const QString guid = key == QLatin1String("row") ? (applicant ? prosp : house).toLower()
        : key == QLatin1String("other")             ? NewGuid()
        : key == QLatin1String("house")             ? house
                                                    : key;
    // Starts as the opposite of the expected value, so the test fails if the call leaves the flag
    // unwritten.
    bool missing = !notFound;
    QCOMPARE(IsArchivedRecord(applicant, guid, &missing), result);
    QCOMPARE(missing, notFound);
}

// Covers a long list, the undoing of a unit and the progress bar. The number returned is of rows
// deleted, not of GUIDs passed: 1203 houses are listed, but only two Events rows name one of them,
// so Events gives 2.
void TstRecordUtils::deleteRecordsByGUID()
{
    QStringList houses;
    for (int i = 0; i < 1203; ++i) // more than one statement's worth
        houses << InsertRow(db(), QStringLiteral("Houses"), {});
    const QString kept = InsertRow(db(), QStringLiteral("Houses"), {});
    // The first and last houses show that both ends of the list are reached. The event of the
    // house outside the list must survive.
    for (const QString& h : {houses.first(), houses.last(), kept})
        InsertRow(db(), QStringLiteral("Events"), {{QStringLiteral("HouseGUID"), h}});

    // A record's tables go in one unit: a failure on a later table keeps the earlier ones.
    {
        // Two events are deleted, then the malformed last item makes the second call throw. The
        // unit ends uncommitted, so the events come back and the count after the block is 3 again.
        db::Unit unit;
        QCOMPARE(DeleteRecordsByGUID(unit, QStringLiteral("Events"), QStringLiteral("HouseGUID"), houses), 2);
        QVERIFY_THROWS_EXCEPTION(DbError, DeleteRecordsByGUID(unit, QStringLiteral("Houses"), QStringLiteral("GUID"),
                                                              houses + QStringList{QStringLiteral("x' OR '1'='1")}));
    }
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Events")), 3);

    // The range has one step for each of the two tables deleted below, and the bar must stand at
    // its end afterwards. QProgressBar ignores values outside its range, so the range is set
    // first.
    QProgressBar bar;
    bar.setRange(0, 2);
    {
        db::Unit unit;
        QCOMPARE(DeleteRecordsByGUID(unit, QStringLiteral("Events"), QStringLiteral("HouseGUID"), houses, &bar), 2);
        // The names are in lower case here and in mixed case elsewhere: both must be accepted as
        // the same table and column.
        QCOMPARE(DeleteRecordsByGUID(unit, QStringLiteral("houses"), QStringLiteral("guid"), houses, &bar), 1203);
        // Without this the deletions would be undone at the closing brace and the counts below
        // would find the old rows.
        unit.commit();
    }
    QCOMPARE(bar.value(), 2);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Houses")), 1);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Events WHERE HouseGUID = ?"), {kept}), 1);
    // This form takes no unit and a single GUID, given in lower case, and removes the last house.
    QCOMPARE(DeleteRecordsByGUID(QStringLiteral("Houses"), QStringLiteral("GUID"), kept.toLower()), 1);
    // An empty list deletes nothing and returns 0; it is neither an error nor a deletion without a
    // condition.
    QCOMPARE(DeleteRecordsByGUID(QStringLiteral("Houses"), QStringLiteral("GUID"), QStringList()), 0);
}

void TstRecordUtils::deleteRecordsRemovesUnusedClients_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("alsoUsedBy"); // another table naming the client, or empty
    QTest::addColumn<int>("category");
    QTest::addColumn<bool>("clientGoes");
    QTest::newRow("applicant's client") << "Prospects" << "" << 0 << true;
    QTest::newRow("vendor's client") << "Vendors" << "" << 0 << true;
    QTest::newRow("also an additional applicant") << "Prospects" << "AddProspects" << 0 << false;
    QTest::newRow("also a vendor") << "Prospects" << "Vendors" << 0 << false;
    // Nothing else names this client, just as in the first row, yet category 2 keeps it.
    QTest::newRow("a solicitor's client") << "Prospects" << "" << 2 << false;
    // The client is named by no row at all in this case and still stays, so the clean-up depends
    // on the table deleted from and not merely on the client being unused.
    QTest::newRow("events keep their client") << "Events" << "" << 0 << false;
}

// Deleting applicants or vendors takes the clients nobody needs any more with them.
void TstRecordUtils::deleteRecordsRemovesUnusedClients()
{
    QFETCH(QString, table);
    QFETCH(QString, alsoUsedBy);
    QFETCH(int, category);
    QFETCH(bool, clientGoes);
    const QString c = client(category);
    // This client has an applicant and a telephone of its own, so it must survive every case. It
    // catches a clean-up that reaches beyond the clients of the deleted rows.
    const QString bystander = client();
    InsertRow(db(), QStringLiteral("Telephones"), {{QStringLiteral("ClientGUID"), c}});
    InsertRow(db(), QStringLiteral("Telephones"), {{QStringLiteral("ClientGUID"), bystander}});
    const QString house = InsertRow(db(), QStringLiteral("Houses"), {});
    // An Events row gets the house in place of the client, so the whole map is replaced. A Vendors
    // row needs both, so the house is added to it.
    QVariantMap values{{QStringLiteral("ClientGUID"), c}};
    if (table == QLatin1String("Events"))
        values = {{QStringLiteral("HouseGUID"), house}};
    else if (table == QLatin1String("Vendors"))
        values.insert(QStringLiteral("HouseGUID"), house);
    const QString row = InsertRow(db(), table, values);
    InsertRow(db(), QStringLiteral("Prospects"), {{QStringLiteral("ClientGUID"), bystander}});
    if (!alsoUsedBy.isEmpty())
        InsertRow(db(), alsoUsedBy, {{QStringLiteral("ClientGUID"), c}});

    // Vendors are deleted by their house and not by their own GUID, so the clean-up has to find
    // the clients through whichever key column the caller passes.
    const QString key = table == QLatin1String("Vendors") ? QStringLiteral("HouseGUID") : QStringLiteral("GUID");
    QCOMPARE(DeleteRecordsByGUID(table, key, QStringList{table == QLatin1String("Vendors") ? house : row}), 1);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Clients WHERE \"GUID\" = ?"), {c}), clientGoes ? 0 : 1);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Telephones WHERE ClientGUID = ?"), {c}),
             clientGoes ? 0 : 1);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Clients WHERE \"GUID\" = ?"), {bystander}), 1);
    // Two telephones were inserted, one per client. If the client goes its telephone goes too and
    // the bystander's is left, giving 1; otherwise both remain.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Telephones")), clientGoes ? 1 : 2);
}

void TstRecordUtils::deleteRecordsRefusesBadInput_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("badGuid");
    // SQL cannot bind the name of a table or column as a parameter, so names must be known to the
    // catalogue before they may stand in a statement.
    QTest::newRow("table not in the catalogue") << "Houses; DELETE FROM Events" << "GUID" << "";
    QTest::newRow("column not in the table") << "Houses" << "GUID\" OR 1=1 --" << "";
    QTest::newRow("a list item not a GUID") << "Houses" << "GUID" << "') OR ('1'='1";
}

void TstRecordUtils::deleteRecordsRefusesBadInput()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, badGuid);
    const QString house = InsertRow(db(), QStringLiteral("Houses"), {});
    // The list begins with a GUID that exists, so a call that deleted item by item before meeting
    // the bad one would lose the house and fail the count below.
    QStringList list{house};
    // An empty badGuid leaves the list valid, so that only the table or column name can cause the
    // refusal.
    if (!badGuid.isEmpty())
        list << badGuid;
    QVERIFY_THROWS_EXCEPTION(DbError, DeleteRecordsByGUID(table, column, list));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Houses")), 1);
}

// One call writes two Chain rows. The vendor's has KeyField 0 and no parent; the applicant's has
// KeyField 1 and ParentField 0, which ties it to the first. Each carries its own side's client,
// and OrigHouseGUID or OrigProspGUID is filled only on the side it belongs to.
void TstRecordUtils::addChainLinks()
{
    const QString vendorClient = client(), applicantClient = client();
    const QString house = InsertRow(db(), QStringLiteral("Houses"), {});
    InsertRow(db(), QStringLiteral("Vendors"),
              {{QStringLiteral("HouseGUID"), house}, {QStringLiteral("ClientGUID"), vendorClient}});
    const QString prosp = InsertRow(db(), QStringLiteral("Prospects"), {{QStringLiteral("ClientGUID"), applicantClient}});

    // The GUID goes in as lower case, but the rows are compared with prosp as InsertRow gave it,
    // so the stored form must be the original one.
    AddChainLinks(house, prosp.toLower());
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT HouseGUID, OrigHouseGUID, OrigProspGUID, ProspGUID, "
                                                 "StaticDownUp, KeyField, ParentField, OrderNo, ClientGUID "
                                                 "FROM Chain ORDER BY OrderNo"));
    // QVariant would turn NULL into an empty string, so it is spelt out here to keep the two
    // apart. The lambda reads whichever row q stands on and so serves both rows.
    const auto text = [&](int i) { return q.value(i).isNull() ? QStringLiteral("null") : q.value(i).toString(); };
    QVERIFY(q.next());
    QCOMPARE(QStringList({text(0), text(1), text(2), text(3), text(4), text(5), text(6), text(7), text(8)}),
             QStringList({house, house, "null", prosp, "0", "0", "null", "0", vendorClient}));
    QVERIFY(q.next());
    QCOMPARE(QStringList({text(0), text(1), text(2), text(3), text(4), text(5), text(6), text(7), text(8)}),
             QStringList({house, "null", prosp, prosp, "1", "1", "0", "1", applicantClient}));
    QVERIFY(!q.next());
}

void TstRecordUtils::addChainLinksNeedsBothClients_data()
{
    QTest::addColumn<bool>("vendor");
    QTest::addColumn<bool>("applicantClient");
    // Here the house has no Vendors row at all; in the next row the applicant exists but its
    // ClientGUID is null.
    QTest::newRow("no vendor") << false << true;
    QTest::newRow("applicant without client") << true << false;
}

void TstRecordUtils::addChainLinksNeedsBothClients()
{
    QFETCH(bool, vendor);
    QFETCH(bool, applicantClient);
    const QString house = InsertRow(db(), QStringLiteral("Houses"), {});
    if (vendor)
        InsertRow(db(), QStringLiteral("Vendors"),
                  {{QStringLiteral("HouseGUID"), house}, {QStringLiteral("ClientGUID"), client()}});
    const QString prosp = InsertRow(db(), QStringLiteral("Prospects"),
                                    {{QStringLiteral("ClientGUID"), applicantClient ? client() : QVariant()}});
    QVERIFY_THROWS_EXCEPTION(DbError, AddChainLinks(house, prosp));
    // No half link may remain: if either client is lacking, neither of the two rows is written.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Chain")), 0);
}

// Fields are matched by name and copied only if both sides have the same type. An auto-increment
// field is left alone, so ID stays 99 and does not become 7, while a null in the source overwrites
// what the target held.
void TstRecordUtils::copyMatchingFields()
{
    TMemTable source, target;
    const struct {
        const char* name;
        TFieldType sourceType, targetType;
    } fields[] = {{"ID", ftAutoInc, ftAutoInc},      {"Surname", ftString, ftString}, {"Big", ftLargeint, ftLargeint},
                  {"Price", ftMoney, ftMoney},        {"Seen", ftDate, ftDate},        {"Notes", ftString, ftString},
                  {"Count", ftInteger, ftString},     {"Flag", ftBoolean, ftBoolean}};
    for (const auto& f : fields) {
        source.AddField(QLatin1String(f.name), f.sourceType, 50);
        target.AddField(QLatin1String(f.name), f.targetType, 50);
    }
    source.AddField(QStringLiteral("SourceOnly"), ftString, 10);
    target.AddField(QStringLiteral("TargetOnly"), ftString, 10);
    source.CreateDataSet();
    target.CreateDataSet();

    source.Append();
    source.FieldByName(QStringLiteral("ID")).SetAsInteger(7);
    source.FieldByName(QStringLiteral("Surname")).SetAsString(QStringLiteral("O'Hara; \u00C6r\u00F8"));
    // This is 2 to the power 53 plus 1, the first whole number a double cannot hold. A copy that
    // passed through a double would end in 992.
    source.FieldByName(QStringLiteral("Big")).SetAsInteger(Q_INT64_C(9007199254740993));
    source.FieldByName(QStringLiteral("Price")).SetAsMoney(Money::fromPence(123456));
    source.FieldByName(QStringLiteral("Seen")).SetAsDate(QDate(2026, 3, 29));
    source.FieldByName(QStringLiteral("Count")).SetAsInteger(3);
    source.FieldByName(QStringLiteral("Flag")).SetAsBoolean(true);
    source.Post();

    // The copy writes into the record being added, so it stands between Append and Post. The
    // values set before it show which fields it replaces and which it leaves.
    target.Append();
    target.FieldByName(QStringLiteral("ID")).SetAsInteger(99);
    target.FieldByName(QStringLiteral("Notes")).SetAsString(QStringLiteral("replaced by null"));
    // Count is an integer in the source and a string here, so it is skipped and the 3 is not
    // converted to text.
    target.FieldByName(QStringLiteral("Count")).SetAsString(QStringLiteral("untouched"));
    target.FieldByName(QStringLiteral("TargetOnly")).SetAsString(QStringLiteral("kept"));
    CopyMatchingFields(source, target);
    target.Post();

    QCOMPARE(target.FieldByName(QStringLiteral("ID")).AsInteger(), 99);
    QCOMPARE(target.FieldByName(QStringLiteral("Surname")).AsString(), QStringLiteral("O'Hara; \u00C6r\u00F8"));
    QCOMPARE(target.FieldByName(QStringLiteral("Big")).AsLargeInt(), Q_INT64_C(9007199254740993));
    QCOMPARE(target.FieldByName(QStringLiteral("Price")).AsMoney(), Money::fromPence(123456));
    QCOMPARE(target.FieldByName(QStringLiteral("Seen")).AsDate(), QDate(2026, 3, 29));
    QVERIFY(target.FieldByName(QStringLiteral("Notes")).IsNull());
    QCOMPARE(target.FieldByName(QStringLiteral("Count")).AsString(), QStringLiteral("untouched"));
    QCOMPARE(target.FieldByName(QStringLiteral("Flag")).AsBoolean(), true);
    QCOMPARE(target.FieldByName(QStringLiteral("TargetOnly")).AsString(), QStringLiteral("kept"));
}

// A storage of Diary rows: every entry of the record and kind goes, the newest found first.
void TstRecordUtils::schedulerEvents()
{
    const QString survey = NewGuid(), other = NewGuid();
    // Three rows match survey and S: first, second and third, the last stored with its GUID in
    // lower case. The others differ in record, in kind or by having no parent.
    const struct {
        QString parent;
        const char* kind;
        const char* subject;
    } rows[] = {{survey, "S", "first"}, {other, "S", "other record"}, {survey, "L", "valuation"},
                {survey, "S", "second"}, {QString(), "S", "no parent"}, {survey.toLower(), "S", "third"}};
    // The inserts, the storage and the closing query all use this session, not the shared one.
    TDBWithSession s;
    for (const auto& r : rows)
        InsertRow(s.db(), QStringLiteral("Diary"),
                  {{QStringLiteral("ParentGUID"), r.parent.isEmpty() ? QVariant() : QVariant(r.parent)},
                   {QStringLiteral("AppointType"), QLatin1String(r.kind)},
                   {QStringLiteral("Subject"), QLatin1String(r.subject)},
                   {QStringLiteral("StartTime"), QDateTime(QDate(2026, 3, 29), QTime(1, 30))}});
    TTable storage(s.db(), QStringLiteral("Diary"));
    storage.SetIndexFieldNames(QStringLiteral("Subject"));
    storage.Open();

    QVERIFY(!FindSchedulerEvent(storage, NewGuid(), QStringLiteral("S")));
    // An empty parent finds nothing, although the storage does hold a row whose parent is null.
    QVERIFY(!FindSchedulerEvent(storage, QString(), QStringLiteral("S")));
    QVERIFY(FindSchedulerEvent(storage, survey, QStringLiteral("S")));
    QCOMPARE(storage.FieldByName(QStringLiteral("Subject")).AsString(), QStringLiteral("third"));

    QCOMPARE(DeleteSchedulerEvents(storage, survey, QStringLiteral("S")), 3);
    QVERIFY(!FindSchedulerEvent(storage, survey, QStringLiteral("S")));
    // Reads the table with SQL and not through the storage, which shows that the rows have left
    // the database and not just the open dataset.
    QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT Subject FROM Diary ORDER BY Subject"));
    QStringList left;
    while (q.next())
        left << q.value(0).toString();
    QCOMPARE(left, QStringList({"no parent", "other record", "valuation"}));
}

void TstRecordUtils::openDateRangeQuery()
{
    // Diary entries late or early on four days: only their dates count.
    for (int day : {27, 28, 29, 30})
        InsertRow(db(), QStringLiteral("Diary"),
                  {{QStringLiteral("StartTime"), QDateTime(QDate(2026, 3, day), QTime(day % 2 ? 0 : 23, 30))},
                   {QStringLiteral("EventType"), day}});
    // arg() replaces both places marked %1, so each bound is compared with the date part alone.
    // Odd days start at 00:30 and even days at 23:30: with the time included, the entry of the
    // 29th would fall after an end date taken as midnight.
    TQuery q(db(), QStringLiteral("SELECT EventType FROM Diary WHERE %1 >= :AStart1 AND %1 <= :AFinish1 "
                                  "ORDER BY EventType")
                       .arg(Database::dialect().dateOnlyExpr(QStringLiteral("StartTime"))));
    // A null start date leaves the query closed and raises nothing.
    OpenDateRangeQuery(q, QDate(), QDate(2026, 3, 30));
    QVERIFY(!q.Active());
    OpenDateRangeQuery(q, QDate(2026, 3, 28), QDate(2026, 3, 29));
    QVERIFY(q.Active());
    // Both ends belong to the range: the 28th and the 29th count, the 27th and the 30th do not.
    // After opening, the query stands on the first row.
    QCOMPARE(q.RecordCount(), 2);
    QCOMPARE(q.FieldByName(QStringLiteral("EventType")).AsInteger(), 28);
    // The same day at both ends is a valid range of one day, and the new dates replace the earlier
    // result.
    OpenDateRangeQuery(q, QDate(2026, 3, 30), QDate(2026, 3, 30));
    QCOMPARE(q.RecordCount(), 1);
    // An open query is closed first, and stays closed without a start.
    OpenDateRangeQuery(q, QDate(1899, 12, 30), QDate());
    // 30 December 1899 is day zero of Delphi-style dates and counts as no start, like a null
    // QDate.
    QVERIFY(!q.Active());
}

void TstRecordUtils::addMemDataField()
{
    TMemTable table;
    // A null table and an empty name are both ignored without an exception, so the table still has
    // no fields.
    AddMemDataField(nullptr, QStringLiteral("X"), ftString);
    AddMemDataField(&table, QString(), ftString);
    QCOMPARE(table.FieldCount(), 0);
    AddMemDataField(&table, QStringLiteral("Name"), ftString, 20);
    table.CreateDataSet();
    table.Append();
    table.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("kept"));
    table.Post();
    // The table is already open and holds a record. The new field must appear without losing that
    // record or its values, which the checks below confirm.
    AddMemDataField(&table, QStringLiteral("Price"), ftMoney);
    QCOMPARE(table.FieldCount(), 2);
    QCOMPARE(table.FieldByName(QStringLiteral("Price")).DataType(), ftMoney);
    QCOMPARE(table.RecordCount(), 1);
    QCOMPARE(table.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("kept"));
}

// QProgressBar is a widget and needs a QApplication, which QTEST_MAIN creates when the build uses
// Qt Widgets. The moc file is included because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TstRecordUtils)
#include "tst_recordutils.moc"
