/*
 * Tests how changes travel from a branch database to the exchange. Rows enter the queue SyncLocal
 * in three ways: by capture triggers while the capture flag is on, by QueueHouseForSync and
 * QueueProspectForSync, and by action files that name properties. MoveSyncLocalToSyncDataUp then
 * empties the queue and writes change rows to SyncDataUp, with values formatted by
 * ExchangeFieldData. Action F queues a whole row, U one column and D a deletion. The tests share
 * one database, so init empties its tables and turns capture off before each of them.
 */
#include "shell/exchange/ActionFiles.h"
#include "platform/db/CaptureFlag.h"
#include "platform/db/Guid.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "shell/exchange/SyncDataUp.h"
#include "shell/exchange/SyncQueue.h"
#include "platform/db/Database.h"
#include "schema/Triggers.h"
#include "schema/UpdateProgress.h"

#include <QSqlQuery>
#include <QTemporaryFile>
#include <QtTest>

using namespace hlm;
using hlm::test::AddBranch;
using hlm::test::InsertRow;

namespace {

const QString S = QStringLiteral("%1");

// The queue as "Table:GUID" in capture order.
QStringList queued(QSqlDatabase& db)
{
    QStringList rows;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT TableName, ActionType, \"GUID\" FROM SyncLocal ORDER BY ID"));
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString() + QLatin1Char(':') + q.value(2).toString();
    return rows;
}

QStringList tablesQueued(QSqlDatabase& db)
{
    QStringList tables;
    for (const QString& row : queued(db))
        tables << row.section(QLatin1Char(':'), 0, 0);
    return tables;
}

// The SyncDataUp rows as "Table.Field/Action/Type=Data" for one GUID, in order.
QStringList changeRows(QSqlDatabase& db, const QString& guid)
{
    QStringList rows;
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT TableName, FieldName, ActionType, FieldType, \"Data\" FROM SyncDataUp "
                                           "WHERE \"GUID\" = ? ORDER BY ID"),
                            {guid});
    // A deletion has no field, type or data, so it reads "Houses./D/=". The texts go to arg in one
    // call, which fills the places in a single pass; a percent sign inside the data is therefore
    // not taken for another place.
    while (q.next())
        rows << QStringLiteral("%1.%2/%3/%4=%5")
                    .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                         q.value(3).isNull() ? QString() : q.value(3).toString(),
                         QString::fromUtf8(q.value(4).toByteArray()));
    return rows;
}

// Every SyncDataUp row in order as "Table|key|Field|Action|Type|Data", each GUID
// named by its first appearance and the capture stamps (the time of the run) left out.
QStringList exchangeRows(QSqlDatabase& db)
{
    QStringList rows;
    QStringList keys;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT TableName, \"GUID\", FieldName, ActionType, FieldType, \"Data\" "
                                               "FROM SyncDataUp ORDER BY ID"));
    while (q.next()) {
        // The first GUID met becomes g1, the next new one g2, and a GUID seen before keeps its
        // number. Two runs with different keys give the same text as long as the rows come in the
        // same order.
        const QString guid = q.value(1).toString();
        if (!keys.contains(guid))
            keys << guid;
        const QString field = q.value(2).toString();
        // The stamp's row stays in the list, so a missing or an extra one still shows; just its
        // value is replaced.
        const QString data = field == QLatin1String("AmendDateTime") ? QStringLiteral("(stamp)")
                                                                     : QString::fromUtf8(q.value(5).toByteArray());
        rows << QStringList{q.value(0).toString(), QStringLiteral("g%1").arg(keys.indexOf(guid) + 1), field,
                            q.value(3).toString(), q.value(4).isNull() ? QString() : q.value(4).toString(), data}
                    .join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

// The slots run in the order they are declared. What one test leaves in the tables listed in init
// is gone before the next, but triggers are not rebuilt there, so a test that changes them has to
// put them back itself.
class TstSyncQueue : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void queueHouse_data();
    void queueHouse();
    void queueHouseClearsFlag();
    void queueProspect();
    void queueRefusesBadKey();

    void fieldData_data();
    void fieldData();
    void moveCapturedEdits();
    void moveFullRowsWithoutCredentials();
    void moveDropsUnknownNames();
    void moveLeavesOnlyNewRows();
    void capturedEditsAsBefore();

    void actionFileRecords();
    void actionFileQueuesProperties();

private:
    QSqlDatabase& db() { return m_session->db(); }
    // A property of branch ABC with a vendor (when withVendor), letters, an
    // attachment, a contact entry, a picture, a landlord and a sales-chasing date.
    QString addProperty(const QString& ref, bool withVendor);

    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
};

void TstSyncQueue::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

void TstSyncQueue::init()
{
    // Capture goes off first. SyncLocal is emptied before the other tables, and with the triggers
    // still writing, the deletes that follow would fill it again.
    SetCaptureFlag(db(), false);
    for (const char* table : {"SyncLocal", "SyncDataUp", "Houses", "Clients", "Vendors", "CustomerLetters",
                              "CustomerLettersAtt", "Telephones", "Landlord", "NewImages", "SalesChasing",
                              "SalesChasingDates", "Prospects", "CSPNotes", "ClientsIDs", "Users"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    test::ResetSettingsTables(db());
    // ABC is the single branch at the start. Tests that need a second one add XYZ themselves.
    AddBranch(db(), QStringLiteral("Main"), QStringLiteral("ABC"), true);
}

QString TstSyncQueue::addProperty(const QString& ref, bool withVendor)
{
    // The landlord comes before the house and the client before the vendor, because the later row
    // stores the GUID that InsertRow returned for the earlier one.
    const QString landlord = InsertRow(db(), QStringLiteral("Landlord"), {});
    const QString house = InsertRow(db(), QStringLiteral("Houses"),
                                    {{QStringLiteral("HouseRef"), ref}, {QStringLiteral("LandlordGUID"), landlord}});
    // Telephones and ClientsIDs hang on the client and not on the house, so without a vendor they
    // are missing too.
    if (withVendor) {
        const QString client = InsertRow(db(), QStringLiteral("Clients"), {{QStringLiteral("Surname"), QStringLiteral("Smith")}});
        InsertRow(db(), QStringLiteral("Vendors"), {{QStringLiteral("HouseGUID"), house}, {QStringLiteral("ClientGUID"), client}});
        InsertRow(db(), QStringLiteral("Telephones"), {{QStringLiteral("ClientGUID"), client}});
        InsertRow(db(), QStringLiteral("ClientsIDs"), {{QStringLiteral("ClientGUID"), client}});
    }
    const QString letter = InsertRow(db(), QStringLiteral("CustomerLetters"), {{QStringLiteral("CustGUID"), house}});
    InsertRow(db(), QStringLiteral("CustomerLettersAtt"), {{QStringLiteral("LetterGUID"), letter}});
    InsertRow(db(), QStringLiteral("NewImages"), {{QStringLiteral("HouseGUID"), house}});
    const QString chasing = InsertRow(db(), QStringLiteral("SalesChasing"), {{QStringLiteral("HouseGUID"), house}});
    InsertRow(db(), QStringLiteral("SalesChasingDates"), {{QStringLiteral("SalesChasingGUID"), chasing}});
    return house;
}

void TstSyncQueue::queueHouse_data()
{
    QTest::addColumn<int>("branches");
    QTest::addColumn<bool>("oneDatabase");
    QTest::addColumn<bool>("letters");
    QTest::addColumn<bool>("vendor");
    QTest::addColumn<QStringList>("tables");

    // With one branch, or with all branches in one database, the other offices need little: the
    // house and its pictures are queued, and the letters and vendor rows stay behind even though
    // they exist.
    const QStringList few = {"Houses", "NewImages"};
    QTest::newRow("one branch") << 1 << false << true << true << few;
    QTest::newRow("all branches in one database") << 2 << true << true << true << few;
    // The lists are compared in order, so they also fix the sequence in which the tables are
    // queued: the house first, clients before vendors, letters before their attachments.
    QTest::newRow("branches with letters")
        << 2 << false << true << true
        << QStringList{"Houses", "Clients", "CustomerLetters", "CustomerLettersAtt", "Telephones", "Landlord", "Vendors",
                       "NewImages", "SalesChasing", "ClientsIDs", "SalesChasingDates"};
    // Turning letters off removes both letter tables and leaves the rest of the list as it was.
    QTest::newRow("branches without letters")
        << 2 << false << false << true
        << QStringList{"Houses", "Clients", "Telephones", "Landlord", "Vendors", "NewImages", "SalesChasing",
                       "ClientsIDs", "SalesChasingDates"};
    // Clients, Telephones, Vendors and ClientsIDs drop out together, since all four are reached
    // through the vendor.
    QTest::newRow("no vendor") << 2 << false << true << false
                               << QStringList{"Houses", "CustomerLetters", "CustomerLettersAtt", "Landlord", "NewImages",
                                              "SalesChasing", "SalesChasingDates"};
}

void TstSyncQueue::queueHouse()
{
    QFETCH(int, branches);
    QFETCH(bool, oneDatabase);
    QFETCH(bool, letters);
    QFETCH(bool, vendor);
    QFETCH(QStringList, tables);

    if (branches > 1)
        AddBranch(db(), QStringLiteral("North"), QStringLiteral("XYZ"), false);
    // Written after the branches are added and before queueing, as QueueHouseForSync takes no
    // settings and must find these in the database.
    sql::exec(db(), QStringLiteral("UPDATE Admin SET AllBranchesInOneDatabase = ?, SyncCustomerLetters = ?"),
              {oneDatabase, letters});
    const QString house = addProperty(QStringLiteral("ABC0000001"), vendor);
    addProperty(QStringLiteral("ABC0000002"), true); // another property's rows stay out

    QueueHouseForSync(house);
    QCOMPARE(tablesQueued(db()), tables);
    // The first entry must carry the GUID of the house asked for. The list of tables alone would
    // look the same for the other property.
    QVERIFY(queued(db()).first() == QStringLiteral("Houses:F:") + house);
    for (const QString& row : queued(db()))
        QCOMPARE(row.section(QLatin1Char(':'), 1, 1), QStringLiteral("F"));
}

void TstSyncQueue::queueHouseClearsFlag()
{
    const QString house = addProperty(QStringLiteral("ABC0000001"), true);
    // Sets the flag on the house by hand; queueing has to clear it again.
    sql::exec(db(), QStringLiteral("UPDATE Houses SET NeedsRefreshing = ?"), {true});
    QueueHouseForSync(house);
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT NeedsRefreshing FROM Houses WHERE \"GUID\" = ?"), {house}).toBool(), false);
    const QStringList first = queued(db());
    // Already clear: queued whole all the same, and twice means twice.
    QueueHouseForSync(house);
    // QueueHouseForSync does not look for entries already waiting, so a second call doubles the
    // queue. Leaving out repeats is the work of the action file reader.
    QCOMPARE(queued(db()), first + first);
}

void TstSyncQueue::queueProspect()
{
    AddBranch(db(), QStringLiteral("North"), QStringLiteral("XYZ"), false);
    // Letters of applicants travel whatever the setting, and whatever the number of branches.
    sql::exec(db(), QStringLiteral("UPDATE Admin SET SyncCustomerLetters = ?, AllBranchesInOneDatabase = ?"), {false, true});
    const QString client = InsertRow(db(), QStringLiteral("Clients"), {});
    const QString prospect = InsertRow(db(), QStringLiteral("Prospects"),
                                       {{QStringLiteral("ClientGUID"), client}, {QStringLiteral("NeedsRefreshing"), true}});
    const QString letter = InsertRow(db(), QStringLiteral("CustomerLetters"), {{QStringLiteral("CustGUID"), prospect}});
    InsertRow(db(), QStringLiteral("CustomerLettersAtt"), {{QStringLiteral("LetterGUID"), letter}});
    InsertRow(db(), QStringLiteral("CSPNotes"), {{QStringLiteral("ProspGUID"), prospect}});
    InsertRow(db(), QStringLiteral("ClientsIDs"), {{QStringLiteral("ClientGUID"), client}});

    QueueProspectForSync(prospect);
    // The applicant's own row comes after the client, the letters and the notes, unlike a house,
    // which goes first. The CSPNotes row is found through ProspGUID and the ClientsIDs row through
    // the client.
    QCOMPARE(tablesQueued(db()), (QStringList{"Clients", "CustomerLetters", "CustomerLettersAtt", "CSPNotes", "Prospects",
                                              "ClientsIDs"}));
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT NeedsRefreshing FROM Prospects")).toBool(), false);
}

void TstSyncQueue::queueRefusesBadKey()
{
    // Text that is not a GUID is refused with an exception before anything is queued, while a
    // well-formed GUID that matches no row is no error. The last check covers both calls, since
    // either could have left entries.
    QVERIFY_THROWS_EXCEPTION(DbError, QueueHouseForSync(QStringLiteral("x' OR '1'='1")));
    QueueHouseForSync(NewGuid()); // no such property: nothing
    QVERIFY(queued(db()).isEmpty());
}

void TstSyncQueue::fieldData_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("data");

    // The column type travels through the data table as an int, and fieldData casts it back to the
    // enum.
    const auto t = [](ColumnType c) { return int(c); };
    QTest::newRow("date") << t(ColumnType::Date) << QVariant(QDate(2026, 1, 16)) << 9 << QByteArray("2026-01-16");
    QTest::newRow("date as text") << t(ColumnType::Date) << QVariant(QStringLiteral("2026-01-16")) << 9
                                  << QByteArray("2026-01-16");
    // A null keeps the code of its type and has empty data, so a null date is still 9 and a null
    // text still 1.
    QTest::newRow("null date") << t(ColumnType::Date) << QVariant(QMetaType(QMetaType::QDate)) << 9 << QByteArray();
    QTest::newRow("time") << t(ColumnType::Time) << QVariant(QStringLiteral("09:30:05")) << 10 << QByteArray("09:30:05");
    QTest::newRow("timestamp") << t(ColumnType::Timestamp) << QVariant(QDateTime(QDate(2026, 7, 1), QTime(23, 59, 58)))
                               << 11 << QByteArray("2026-07-01 23:59:58");
    // Any way the database hands over a boolean must come out alike: the integer 1 and a real bool
    // both end as the words True or False.
    QTest::newRow("boolean") << t(ColumnType::Boolean) << QVariant(1) << 5 << QByteArray("True");
    QTest::newRow("false") << t(ColumnType::Boolean) << QVariant(false) << 5 << QByteArray("False");
    // Trailing zeros go, so 1234.5000 becomes 1234.5, and a large whole amount is written out in
    // full as 250000 and never with an exponent.
    QTest::newRow("money") << t(ColumnType::Money) << QVariant(QStringLiteral("1234.5000")) << 7 << QByteArray("1234.5");
    QTest::newRow("whole money") << t(ColumnType::Money) << QVariant(250000.0) << 7 << QByteArray("250000");
    QTest::newRow("real") << t(ColumnType::Real) << QVariant(1.5) << 6 << QByteArray("1.5");
    QTest::newRow("integer") << t(ColumnType::Integer) << QVariant(qint64(42)) << 3 << QByteArray("42");
    QTest::newRow("memo") << t(ColumnType::Text) << QVariant(QStringLiteral("Ærø\r\nline")) << 16
                          << QStringLiteral("Ærø\r\nline").toUtf8();
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end and leave the array empty.
    QTest::newRow("blob") << t(ColumnType::Blob) << QVariant(QByteArray("\x00\x01\xff", 3)) << 15
                          << QByteArray("\x00\x01\xff", 3);
    QTest::newRow("picture") << t(ColumnType::Image) << QVariant(QByteArray("\x89PNG")) << 17 << QByteArray("\x89PNG");
    QTest::newRow("guid") << t(ColumnType::Guid) << QVariant(NullGuid) << 35 << NullGuid.toLatin1();
    QTest::newRow("null text") << t(ColumnType::VarChar) << QVariant(QMetaType(QMetaType::QString)) << 1 << QByteArray();
}

void TstSyncQueue::fieldData()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(int, code);
    QFETCH(QByteArray, data);
    QCOMPARE(ExchangeFieldType(ColumnType(type)), code);
    QCOMPARE(ExchangeFieldData(ColumnType(type), value), data);
}

void TstSyncQueue::moveCapturedEdits()
{
    // From here to the matching call below, the triggers queue each edit. The second house is
    // added and deleted again within that span, so the queue holds column entries for a row that
    // no longer exists.
    SetCaptureFlag(db(), true);
    const QString house = InsertRow(db(), QStringLiteral("Houses"),
                                    {{QStringLiteral("HouseRef"), QStringLiteral("ABC0000001")},
                                     {QStringLiteral("AskPrice"), QStringLiteral("250000.50")},
                                     {QStringLiteral("SaleAgreedDate"), QDate(2026, 3, 1)}});
    const QString gone = InsertRow(db(), QStringLiteral("Houses"), {{QStringLiteral("HouseRef"), QStringLiteral("ABC0000002")}});
    sql::exec(db(), QStringLiteral("UPDATE Houses SET Town = ? WHERE \"GUID\" = ?"), {QStringLiteral("Leeds"), house});
    sql::exec(db(), QStringLiteral("DELETE FROM Houses WHERE \"GUID\" = ?"), {gone});
    SetCaptureFlag(db(), false);
    // Counted before the move, because the move empties the queue.
    const int queuedRows = sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SyncLocal")).toInt();
    const int goneRows = sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SyncLocal WHERE \"GUID\" = ? AND ActionType = 'U'"), {gone}).toInt();
    // Without such entries the check on the deleted house further down would prove nothing.
    QVERIFY(goneRows > 0);

    QList<int> steps;
    // The callback gets the rows done so far and the total. The total must stay the same
    // throughout, and the last call must reach it.
    const TSyncMoveResult r = MoveSyncLocalToSyncDataUp(db(), [&](int done, int total) {
        QCOMPARE(total, queuedRows);
        steps << done;
    });
    QVERIFY2(!r.failed, qPrintable(r.error));
    // moved counts the queue entries taken and added the change rows written. Entries for the
    // deleted house's columns count as moved, not as skipped, though they write nothing.
    QCOMPARE(r.moved, queuedRows);
    QCOMPARE(r.skipped, 0);
    QCOMPARE(steps.last(), queuedRows);
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SyncLocal")).toInt(), 0);

    const QStringList rows = changeRows(db(), house);
    QVERIFY(rows.contains(QStringLiteral("Houses.HouseRef/U/1=ABC0000001")));
    // The money went in as 250000.50 and leaves without its last zero, as in fieldData.
    QVERIFY(rows.contains(QStringLiteral("Houses.AskPrice/U/7=250000.5")));
    QVERIFY(rows.contains(QStringLiteral("Houses.SaleAgreedDate/U/9=2026-03-01")));
    // The row's values as they are at the move: the later town both times.
    QCOMPARE(rows.filter(QStringLiteral("Houses.Town/U/1=Leeds")).size(), 1);
    // The deleted row: its captured columns find nothing, its deletion goes.
    QCOMPARE(changeRows(db(), gone), QStringList{QStringLiteral("Houses./D/=")});
    QCOMPARE(r.added, sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SyncDataUp")).toInt());
}

void TstSyncQueue::moveFullRowsWithoutCredentials()
{
    // The user has both a login password and a mail password, so there is something to leak on
    // either path below.
    const QString user = test::AddUser(db(), QStringLiteral("ann"), QStringLiteral("ABC"), QStringLiteral("secret"),
                                       {{QStringLiteral("ValidatedEmailPassword"), QStringLiteral("enc:v1:xyz")}});
    // One F entry stands for the whole row; the move turns it into a U change row per column,
    // which is why the checks below look for U.
    sql::exec(db(), QStringLiteral("INSERT INTO SyncLocal (TableName, ActionType, \"GUID\") VALUES ('Users', 'F', ?)"), {user});
    sql::exec(db(), QStringLiteral("INSERT INTO SyncLocal (TableName, ActionType, \"GUID\", FieldName) VALUES "
                                   "('Users', 'U', ?, 'Password'), ('Users', 'U', ?, 'ValidatedEmailPassword')"),
              {user, user});
    const TSyncMoveResult r = MoveSyncLocalToSyncDataUp(db());
    QVERIFY(!r.failed);
    // The two entries that name a credential column are counted as skipped. The credential columns
    // met while the F entry is spread out are left out without being counted.
    QCOMPARE(r.skipped, 2);
    const QStringList rows = changeRows(db(), user);
    QVERIFY(rows.contains(QStringLiteral("Users.UserName/U/1=ann")));
    QVERIFY(rows.contains(QStringLiteral("Users.ValidatedEncryptionMethod/U/3=0")));
    // The name is searched for in the whole text of a row, so it may not turn up as a field or
    // inside the data.
    for (const QString& row : rows) {
        QVERIFY2(!row.contains(QStringLiteral("Password")), qPrintable(row));
        QVERIFY2(!row.contains(QStringLiteral("RecRv")), qPrintable(row));
    }
}

void TstSyncQueue::moveDropsUnknownNames()
{
    // One of the four entries is in order. The others have a field that is no column, a table that
    // does not exist, and a table that exists but is not exchanged.
    const QString house = InsertRow(db(), QStringLiteral("Houses"), {{QStringLiteral("Town"), QStringLiteral("York")}});
    // Names no trigger writes: they are dropped, never spliced into a statement.
    sql::exec(db(), QStringLiteral("INSERT INTO SyncLocal (TableName, ActionType, \"GUID\", FieldName) VALUES "
                                   "('Houses', 'U', ?, 'Town FROM Houses; DROP TABLE Houses; --'), "
                                   "('Nowhere', 'U', ?, 'Town'), ('Houses', 'U', ?, 'Town'), ('SyncOptions', 'F', ?, NULL)"),
              {house, house, house, house});
    QStringList logged;
    const TSyncMoveResult r = MoveSyncLocalToSyncDataUp(db(), {}, [&](const QString& m) { logged << m; });
    QVERIFY(!r.failed);
    QCOMPARE(r.skipped, 3);
    // Each dropped entry leaves one line in the log.
    QCOMPARE(logged.size(), 3);
    QCOMPARE(changeRows(db(), house), QStringList{QStringLiteral("Houses.Town/U/1=York")});
    // Dropped entries leave the queue as well; if they stayed, every later move would meet them
    // again.
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SyncLocal")).toInt(), 0);
}

void TstSyncQueue::moveLeavesOnlyNewRows()
{
    // More rows than one transaction takes, of several kinds, then a move that
    // finds nothing left: the change rows keep the queue's order.
    const QString house = InsertRow(db(), QStringLiteral("Houses"), {{QStringLiteral("Town"), QStringLiteral("York")}});
    const QString gone = NewGuid();
    QStringList order;
    // One transaction for all the inserts, committed before the move reads the queue.
    sql::Transaction t(db());
    for (int i = 0; i < 1203; ++i) {
        // Every seventh entry is a deletion: 0, 7, 14 and so on up to 1197, which makes 172 of the
        // 1203. Between them odd numbers name Town and even ones PostCode, so 1 is Town, 2
        // PostCode and 7 a deletion.
        const bool deletion = i % 7 == 0;
        const QString field = i % 2 ? QStringLiteral("Town") : QStringLiteral("PostCode");
        sql::exec(db(), QStringLiteral("INSERT INTO SyncLocal (TableName, ActionType, \"GUID\", FieldName) VALUES "
                                       "('Houses', ?, ?, ?)"),
                  {deletion ? QStringLiteral("D") : QStringLiteral("U"), deletion ? gone : house,
                   deletion ? QVariant() : QVariant(field)});
        order << (deletion ? QStringLiteral("D") : field);
    }
    t.commit();
    // No entries are merged, although the same two columns of one house come back hundreds of
    // times. PostCode, which the house was given no value for, gets its change rows too.
    QCOMPARE(MoveSyncLocalToSyncDataUp(db()).added, 1203);
    QCOMPARE(MoveSyncLocalToSyncDataUp(db()).moved, 0);
    QStringList written;
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT ActionType, FieldName FROM SyncDataUp ORDER BY ID"));
    while (q.next())
        written << (q.value(0).toString() == QLatin1String("D") ? QStringLiteral("D") : q.value(1).toString());
    QCOMPARE(written, order);
}

void TstSyncQueue::actionFileRecords()
{
    // Two references stand outside the records on purpose: one in an earlier section and one after
    // [END]. Neither may be picked up.
    const QByteArray file = "[OTHER]\r\nHOUSEREF:XYZ9999999\r\n[RECORDS]\r\n1=HOUSEREF:ABC0000001\r\n\r\n"
                            "2=HOUSEREF:ABC0000001\r\n3=nothing\r\n4=HOUSEREF:AB'; DROP\r\n[END]\r\nHOUSEREF:ABC0000009\r\n";
    const QStringList records = ActionFileRecords(file);
    // Four records, because the blank line is not counted, and a record without a usable reference
    // still is.
    QCOMPARE(records.size(), 4);
    QStringList logged;
    // The repeated reference is kept at this stage. Records 3 and 4 give no reference, and just
    // one of the two is worth a line in the log.
    QCOMPARE(ActionFileHouseRefs(records, [&](const QString& m) { logged << m; }),
             (QStringList{"ABC0000001", "ABC0000001"}));
    QCOMPARE(logged.size(), 1);
    QVERIFY(IsActionFileFor(QStringLiteral("actionsABC.1"), QStringLiteral("ABC")));
    QVERIFY(!IsActionFileFor(QStringLiteral("actionsXYZ.1"), QStringLiteral("ABC")));
    // A file without records gives a message as its result; success gives an empty string.
    QCOMPARE(ProcessActionFile(db(), "[RECORDS]\r\n"), QStringLiteral("No records found in action file"));
}

void TstSyncQueue::actionFileQueuesProperties()
{
    const QString house = addProperty(QStringLiteral("ABC0000001"), true);
    QStringList logged;
    // This file ends its lines with \n alone, the one in actionFileRecords with \r\n; both have to
    // be read.
    const QString message = ProcessActionFile(db(), "[RECORDS]\nA=HOUSEREF:ABC0000001\nB=HOUSEREF:ABC0000404\n",
                                              [&](const QString& m) { logged << m; });
    QCOMPARE(message, QString());
    // An unknown property is logged and passed over. The result stays empty, and the known
    // property is still queued.
    QCOMPARE(logged.size(), 1); // the unknown property
    QCOMPARE(tablesQueued(db()), (QStringList{"Houses", "NewImages"}));
    QCOMPARE(queued(db()).first(), QStringLiteral("Houses:F:") + house);

    // However often a file names it, a property is queued once per file, and a
    // file of any length is read as a stream.
    const QStringList once = queued(db());
    sql::exec(db(), QStringLiteral("DELETE FROM SyncLocal"));
    QTemporaryFile big;
    QVERIFY(big.open());
    big.write("[RECORDS]\n");
    const QByteArray line = "R=HOUSEREF:ABC0000001\n";
    // A line is 22 bytes, so 200000 of them make 4.4 MB; the long last line brings the file to
    // about 4.5 MB.
    for (int i = 0; i < 200000; ++i)
        big.write(line);
    big.write(QByteArray(100000, 'x')); // one line longer than any record
    // Writing left the position at the end, where the reader would find nothing.
    big.seek(0);
    // The peak of the process's memory, made to start from now.
    const auto peakKiB = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        status.open(QIODevice::ReadOnly);
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
        return -1LL;
    };
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing 5 to this file sets the recorded peak back to the present use. QFile
    // buffers the byte, so it reaches the kernel at the close below, and the first reading has to
    // come after that.
    QVERIFY(reset.open(QIODevice::WriteOnly) && reset.write("5") == 1);
    reset.close();
    [[maybe_unused]] const qint64 before = peakKiB();
    QCOMPARE(ProcessActionFile(db(), big), QString());
#ifndef __SANITIZE_ADDRESS__ // the address sanitizer keeps freed memory back, so the peak is not the program's
    // The allowance is 2 MiB, less than half of the file, so holding the whole file in memory
    // would break it.
    QVERIFY2(peakKiB() - before < 2048, qPrintable(QString::number(peakKiB() - before))); // the file is 4.5 MB
#endif
    // 200000 mentions of one house leave the same entries as a single one, and the overlong line
    // adds nothing.
    QCOMPARE(queued(db()), once);
}

// The exchange rows of a fixed set of edits over the tables of a branch database
// that exchanges letters, against those the capture triggers wrote when they ran
// one statement per column (tests/fixtures/exchange/captured-edits-<engine>.txt):
// inserts with values and nulls, updates that change one, several or no column, a
// column set to null, an update of the stamp alone, credentials, deletes. Before
// each update the row's stamp is put back in the past (not captured), so that the
// stamp's own change row does not hang on the clock's second turning.
void TstSyncQueue::capturedEditsAsBefore()
{
    NullUpdateProgress progress;
    // Triggers belong to the database and outlast the test, so this set is replaced by the call at
    // the end, before the next tests run.
    CreateRoutinesAndTriggers(db(), false, 2, true, progress);
    // Builds a fixed key by padding the number to twelve digits: key(1) ends in 000000000001. The
    // rows can then refer to each other before they exist.
    const auto key = [](int n) { return QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')); };
    const QString house = key(1), client = key(2), vendor = key(3), phone = key(4), user = key(7);
    // Runs one captured update. The stamp is put back with the flag off and the flag is then
    // turned on, and it stays on afterwards, so the inserts between the updates are captured too.
    // The GUID is bound last, to match the WHERE clause that follows the SET list.
    const auto update = [&](const QString& table, const QString& guid, const QString& set, QVariantList values) {
        if (table != QLatin1String("Users")) {
            SetCaptureFlag(db(), false);
            sql::exec(db(), QStringLiteral("UPDATE %1 SET AmendDateTime = ? WHERE \"GUID\" = ?").arg(table),
                      {QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)), guid});
        }
        SetCaptureFlag(db(), true);
        sql::exec(db(), QStringLiteral("UPDATE %1 SET %2 WHERE \"GUID\" = ?").arg(table, set), values << guid);
    };
    SetCaptureFlag(db(), true);
    InsertRow(db(), QStringLiteral("Houses"),
              {{QStringLiteral("GUID"), house},
               {QStringLiteral("HouseRef"), QStringLiteral("ABC0000001")},
               {QStringLiteral("Town"), QStringLiteral("York")},
               {QStringLiteral("AskPrice"), QStringLiteral("250000.50")},
               {QStringLiteral("Acreage"), 1.25},
               {QStringLiteral("SwimmingPool"), true},
               {QStringLiteral("SaleAgreedDate"), QDate(2026, 3, 1)},
               {QStringLiteral("Description"), QStringLiteral("Two bedrooms, a garden")}});
    // York is already the town, so this update changes no value; what it yields must still match
    // the fixture.
    update(QStringLiteral("Houses"), house, QStringLiteral("Town = ?"), {QStringLiteral("York")});
    // Three columns at once: one changed, one filled for the first time and one set to null.
    update(QStringLiteral("Houses"), house, QStringLiteral("Town = ?, NumBeds = ?, Description = NULL"),
           {QStringLiteral("Leeds"), 3});
    update(QStringLiteral("Houses"), house, QStringLiteral("AmendDateTime = ?"), {QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9))});
    InsertRow(db(), QStringLiteral("Clients"), {{QStringLiteral("GUID"), client}, {QStringLiteral("Surname"), QStringLiteral("Smith")}});
    update(QStringLiteral("Clients"), client, QStringLiteral("Surname = ?"), {QStringLiteral("Smyth")});
    InsertRow(db(), QStringLiteral("Vendors"),
              {{QStringLiteral("GUID"), vendor}, {QStringLiteral("HouseGUID"), house}, {QStringLiteral("ClientGUID"), client}});
    InsertRow(db(), QStringLiteral("Telephones"), {{QStringLiteral("GUID"), phone}, {QStringLiteral("ClientGUID"), client}});
    InsertRow(db(), QStringLiteral("Events"),
              {{QStringLiteral("GUID"), key(5)}, {QStringLiteral("HouseGUID"), house}, {QStringLiteral("EventType"), 4},
               {QStringLiteral("Date"), QDate(2026, 2, 3)}, {QStringLiteral("Comments"), QStringLiteral("Viewed")}});
    InsertRow(db(), QStringLiteral("NewImages"), {{QStringLiteral("GUID"), key(6)}, {QStringLiteral("HouseGUID"), house}});
    test::AddUser(db(), QStringLiteral("ann"), QStringLiteral("ABC"), QStringLiteral("secret"), {{QStringLiteral("GUID"), user}});
    // The capture of a credential column has to end, after the move, in what the fixture shows for
    // it.
    update(QStringLiteral("Users"), user, QStringLiteral("Password = ?"), {QStringLiteral("x")});
    sql::exec(db(), QStringLiteral("DELETE FROM Vendors WHERE \"GUID\" = ?"), {vendor});
    sql::exec(db(), QStringLiteral("DELETE FROM Telephones WHERE \"GUID\" = ?"), {phone});
    // Capture ends before the move.
    SetCaptureFlag(db(), false);
    const TSyncMoveResult r = MoveSyncLocalToSyncDataUp(db());
    QVERIFY2(!r.failed, qPrintable(r.error));

    const QStringList rows = exchangeRows(db());
    // The two engines have fixtures of their own, chosen by the dialect in use.
    const QString engine = Database::dialect().engine() == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
    // Set this variable to write the present rows to a file, for instance to make a new fixture.
    // Its value is used as the start of the path, followed by the engine and .txt. The file is
    // written before the comparison, so it is there even when the comparison fails.
    if (!qEnvironmentVariableIsEmpty("HLM_WRITE_CAPTURED_EDITS")) {
        QFile out(qEnvironmentVariable("HLM_WRITE_CAPTURED_EDITS") + engine + QStringLiteral(".txt"));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(rows.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    QFile golden(QFINDTESTDATA(QStringLiteral("../fixtures/exchange/captured-edits-%1.txt").arg(engine)));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    // The file ends with a line break, which would otherwise count as one more, empty row;
    // trimming removes it.
    QCOMPARE(rows, QString::fromUtf8(golden.readAll()).trimmed().split(QLatin1Char('\n')));
    CreateRoutinesAndTriggers(db(), true, 1, false, progress);
}

// No widgets are used here, so a QCoreApplication is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TstSyncQueue)
#include "tst_syncqueue.moc"
