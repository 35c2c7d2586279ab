/*
 * Checks how tables of an older layout are pre-processed and updated, by comparing rows read back
 * as text. Two tests run the whole update through CreateDB with UpdateSteps attached; the other
 * three call PreProcessOlderTable for a single table. Each test first builds old tables in its
 * scratch database, so that the step finds columns to add and values to work out. LogProgress
 * collects the messages that some tests look for and can also break a step off at a chosen
 * message.
 */
#include "schema/Catalogue.h"
#include "schema/CreateDB.h"
#include "platform/db/Database.h"
#include "schema/Migrations.h"
#include "OlderDatabase.h"
#include "schema/PreMigrations.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"
#include "TestDb.h"

#include <QtTest>

using namespace hlm;
using namespace hlm::test;

namespace {

const UpdateRunState kBranch{QStringLiteral("ABC"), 2, false};

// CreateDB gets the steps by pointer, so they must live until CreateUpdateAllTables returns. The
// screen size is fixed so that the outcome does not vary with the machine.
void runUpdate(QSqlDatabase& db, LogProgress& progress)
{
    UpdateSteps steps(progress, kBranch);
    const FixedScreenSize screen(QSize(1024, 768));
    CreateDB(Catalogue::builtIn(), progress, screen, &steps).CreateUpdateAllTables(db);
}

// Every table the links reach, row by row, as text.
QStringList snapshot(QSqlDatabase& db)
{
    QStringList out;
    for (const char* t : {"Offers", "CustomerLetters", "Telephones", "Vendors", "Landlord", "Solicitors", "Clients",
                          "ClientsIDs", "Users", "Houses", "Prospects", "SyncLocal", "MaxRefs"}) {
        const QStringList r = rows(db, QStringLiteral("SELECT * FROM %1").arg(QLatin1String(t)));
        // The SELECT has no ORDER BY, and a rebuilt table may return its rows in another order, so
        // they are sorted before joining. Duplicates survive the sort, so an extra copy of a row
        // still shows as a difference.
        QStringList sorted = r;
        sorted.sort();
        out << QLatin1String(t) + QStringLiteral(": ") + sorted.join(QStringLiteral(" / "));
    }
    return out;
}

} // namespace

class TstPreMigrations : public QObject {
    Q_OBJECT

private slots:
    void linksCarriedOver_data();
    void linksCarriedOver();
    void secondRunChangesNothing();
    void oldCounterNumbers_data();
    void oldCounterNumbers();
    void stepStoppedHalfWayRunsWhole();
    void diaryLastOccurrence();
};

// A data row pairs a query with the texts rows() must return, columns parted by | and NULL written
// as null. The whole update runs again for each data row.
void TstPreMigrations::linksCarriedOver_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    const QString g = QStringLiteral("{99999999-0000-0000-0000-0000000000");
    // The older table holds three offers, as stepStoppedHalfWayRunsWhole counts, and two are
    // expected here. An offer without its property goes, while one without its applicant stays
    // with a null ProspGUID.
    QTest::newRow("offers: orphan property deleted, unknown applicant kept unlinked")
        << "SELECT Comments, HouseGUID, ProspGUID FROM Offers ORDER BY Comments"
        << QStringList{"linked|" + kHouse1 + "|" + kProspA, "no applicant|" + kHouse2 + "|null"};
    // CustGUID can hold an applicant or a property: the vendor's letter has the house there and
    // the client in ClientGUID. A letter that matches nobody is kept with both links null.
    QTest::newRow("letters by P and V references")
        << "SELECT \"Desc\", CustGUID, ClientGUID FROM CustomerLetters ORDER BY \"Desc\""
        << QStringList{"to applicant|" + kProspB + "|null", "to nobody|null|null", "to vendor|" + kHouse1 + "|" + kClient1};
    QTest::newRow("telephones of a missing client deleted")
        << "SELECT \"GUID\", ClientGUID FROM Telephones" << QStringList{g + "D1}|" + kClient1};
    QTest::newRow("vendor with client and referrer of any branch")
        << "SELECT HouseGUID, ClientGUID, FSReferrerGUID FROM Vendors" << QStringList{kHouse1 + "|" + kClient1 + "|" + kUserKD};
    QTest::newRow("landlord and accountant")
        << "SELECT ClientGUID, AccountantGUID FROM Landlord" << QStringList{kClient1 + "|" + kClient2};
    QTest::newRow("solicitors without client deleted")
        << "SELECT \"GUID\", ClientGUID FROM Solicitors" << QStringList{kSolicitor + "|" + kClient2};
    QTest::newRow("client's solicitor")
        << "SELECT \"GUID\", SolicitorGUID FROM Clients ORDER BY \"GUID\""
        << QStringList{kClient1 + "|null", kClient2 + "|" + kSolicitor};
    QTest::newRow("next review dates")
        << "SELECT \"GUID\", NextReviewDate FROM Clients ORDER BY \"GUID\""
        << QStringList{kClient1 + "|2024-02-09", kClient2 + "|2024-05-01"};
    // The last column tells whether the document's key equals its client's GUID. The type 1
    // document takes that GUID over (1), so the type 2 document of the same client needs a key of
    // its own (0).
    QTest::newRow("identity and address documents, one key each")
        << "SELECT ClientGUID, IDPrimaryType, IDType, IDRefNo, IDDateValid, \"GUID\" = ClientGUID FROM ClientsIDs "
           "ORDER BY IDPrimaryType"
        << QStringList{kClient1 + "|1|7|P123|1|1", kClient1 + "|2|3|ACC9|1|0"};
    // kUserJB belongs to ABC and kUserJBOther to DEF, so ABC0000057 must get the former.
    // UploadMnem is not simply the prefix of the reference: DEF0000003 carries XYZ.
    QTest::newRow("negotiator of the property's own branch, landlord, mnemonics")
        << "SELECT HouseRef, NegotiatorGUID, LandlordGUID, UploadMnem FROM Houses ORDER BY HouseRef"
        << QStringList{"ABC0000057|" + kUserJB + "|" + kLandlord + "|ABC", "DEF0000003|null|null|XYZ"};
    // Negotiator and referrer follow different rules: applicant ABC0000001 has a negotiator from
    // ABC but a referrer, kUserKD, from DEF.
    QTest::newRow("applicant's client, negotiator and referrer")
        << "SELECT ProspRef, ClientGUID, NegotiatorGUID, FSReferrerGUID, ManagingMnem FROM Prospects ORDER BY ProspRef"
        << QStringList{"ABC0000001|" + kClient1 + "|" + kUserJB + "|" + kUserKD + "|ABC", "ABC0000012|null|null|null|ABC",
                       "DEF0000002|null|null|null|DEF"};
    QTest::newRow("users' branches")
        << "SELECT \"GUID\", UserBranch FROM Users ORDER BY \"GUID\""
        << QStringList{kUserJB + "|ABC", kUserJBOther + "|DEF", kUserKD + "|DEF"};
    // Rebuilding Houses also tells the exchange this branch's references.
    QTest::newRow("exchange told of upload branches, this branch's users and references")
        << "SELECT TableName, ActionType, \"GUID\", FieldName FROM SyncLocal WHERE TableName IN ('Houses', 'Users') "
           "ORDER BY TableName, \"GUID\", FieldName"
        << QStringList{"Houses|U|" + kHouse1 + "|HouseRef", "Houses|U|" + kHouse1 + "|UploadMnem",
                       "Houses|U|" + kHouse2 + "|UploadMnem", "Users|F|" + kUserJB + "|null"};
}

void TstPreMigrations::linksCarriedOver()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeOlderDatabase(db);
    addReferenceLayout(db);
    LogProgress progress;
    runUpdate(db, progress);
    QCOMPARE(rows(db, query), expected);
    QVERIFY(progress.log.contains("  Creating Offers HouseGUID"));
    QVERIFY(progress.log.contains("  Pre-processed Offers"));
    QVERIFY(!progress.log.contains("  Pre-processed Vendors"));
}

void TstPreMigrations::secondRunChangesNothing()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeOlderDatabase(db);
    addReferenceLayout(db);
    LogProgress first;
    runUpdate(db, first);
    // Taken between the two runs. SyncLocal and MaxRefs are part of it, so a second run that
    // queued its notices again or moved a counter would fail the comparison.
    const QStringList before = snapshot(db);
    LogProgress second;
    runUpdate(db, second);
    QCOMPARE(snapshot(db), before);
    // Up to date: the tables still say they were pre-processed, nothing else.
    QVERIFY(second.log.contains("  Pre-processed Offers"));
    QVERIFY(!second.log.contains("  Creating Offers HouseGUID"));
    // The chained filters keep a line only if it contains the three texts together, so an empty
    // result means that no such message came for Offers.
    QVERIFY(second.log.filter("nothing to do yet").filter("Pre-Processing").filter("Offers").isEmpty());
}

void TstPreMigrations::oldCounterNumbers_data()
{
    QTest::addColumn<QVariant>("ref");
    QTest::addColumn<int>("refNo");
    QTest::newRow("number part") << QVariant("ABC0000123") << 123;
    QTest::newRow("null") << QVariant(QMetaType(QMetaType::QString)) << 0;
    QTest::newRow("not a number") << QVariant("ABCxyz") << 0;
}

// The counter is the number after the letters: ABC0000123 gives 123, the leading zeros dropped. A
// NULL or a part that is not a number gives 0, and the step must still return true.
void TstPreMigrations::oldCounterNumbers()
{
    QFETCH(QVariant, ref);
    QFETCH(int, refNo);
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    ddl(db, "CREATE TABLE MaxRefs (Tbl VARCHAR(1), Ref VARCHAR(10))");
    insert(db, "MaxRefs", {{"Tbl", "H"}, {"Ref", ref}});
    LogProgress progress;
    QVERIFY(PreProcessOlderTable("MaxRefs", db, progress, kBranch));
    QCOMPARE(sql::scalar(db, "SELECT RefNo FROM MaxRefs WHERE Tbl = 'H'").toInt(), refNo);
}

// A step stopped after adding and filling its first column leaves no trace, so
// the next run does the whole step.
void TstPreMigrations::stepStoppedHalfWayRunsWhole()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeOlderDatabase(db);
    addReferenceLayout(db);
    // Without the applicants the step logs that their link stays empty: the stop.
    ddl(db, "ALTER TABLE Prospects RENAME TO ProspectsAway");
    LogProgress stopping;
    // This has to follow the wording of the step's own message; otherwise StopHere is not thrown
    // and the next check fails.
    stopping.stopAt = "  Prospects.ProspRef is not in the database: Offers.ProspGUID left empty";
    QVERIFY_THROWS_EXCEPTION(StopHere, PreProcessOlderTable("Offers", db, stopping, kBranch));
    // Three rows mean that the orphan offer, which a finished step deletes, is still there.
    // Together with the absent column below, this shows that neither rows nor layout kept a
    // change.
    QCOMPARE(rows(db, "SELECT COUNT(*) FROM Offers"), QStringList{"3"});
    QVERIFY(!LowerColumnNames(db, "Offers").contains("houseguid"));

    ddl(db, "ALTER TABLE ProspectsAway RENAME TO Prospects");
    LogProgress again;
    QVERIFY(PreProcessOlderTable("Offers", db, again, kBranch));
    QCOMPARE(rows(db, "SELECT Comments, HouseGUID, ProspGUID FROM Offers ORDER BY Comments"),
             QStringList({"linked|" + kHouse1 + "|" + kProspA, "no applicant|" + kHouse2 + "|null"}));
}

// An older diary gets the day each recurring series is over, on the pattern rows only.
void TstPreMigrations::diaryLastOccurrence()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    ddl(db, "CREATE TABLE Diary (\"GUID\" VARCHAR(38), HouseGUID VARCHAR(38), ProspGUID VARCHAR(38), StartTime TIMESTAMP, "
            "EndTime TIMESTAMP, EventType INTEGER, RecurrenceInfo " + dialectOf(db).blobType() + ")");
    const QDateTime start(QDate(2026, 1, 5), QTime(10, 0)), end(QDate(2026, 1, 5), QTime(11, 0));
    // A null info is bound as a typed NULL, so {A5} is an appointment with no recurrence at all
    // rather than one with an empty rule.
    const auto add = [&](const char* guid, int type, const QByteArray& info) {
        insert(db, "Diary", {{"\"GUID\"", guid}, {"StartTime", start}, {"EndTime", end}, {"EventType", type},
                             {"RecurrenceInfo", info.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(info)}});
    };
    add("{A1}", 1, "FREQ=DAILY;COUNT=3");
    add("{A2}", 1, "FREQ=WEEKLY;UNTIL=20260301T000000");
    add("{A3}", 1, "FREQ=WEEKLY");
    add("{A4}", 1, "garbage");
    add("{A5}", 0, QByteArray());
    add("{A6}", 3, "FREQ=DAILY;COUNT=3"); // an occurrence changed on its own, not the pattern
    LogProgress progress;
    QVERIFY(PreProcessOlderTable("Diary", db, progress, kBranch));
    // From 5 January, three daily occurrences end on the 7th. {A2} gets its UNTIL day, 1 March,
    // although the last Monday of that weekly series is 23 February. A series without an end stays
    // null, and an unreadable rule falls back to the appointment's own day, 5 January.
    const QStringList expected{"{A1}|2026-01-07", "{A2}|2026-03-01", "{A3}|null", "{A4}|2026-01-05", "{A5}|null", "{A6}|null"};
    QCOMPARE(rows(db, "SELECT \"GUID\", LastOccurrenceDate FROM Diary ORDER BY \"GUID\""), expected);
    // Done once: a later run finds the column and leaves the values.
    sql::exec(db, "UPDATE Diary SET RecurrenceInfo = NULL");
    // With RecurrenceInfo cleared, the dates could not be worked out a second time, so finding
    // them unchanged shows that the calculation was skipped.
    QVERIFY(PreProcessOlderTable("Diary", db, progress, kBranch));
    QCOMPARE(rows(db, "SELECT \"GUID\", LastOccurrenceDate FROM Diary ORDER BY \"GUID\""), expected);
}

QTEST_GUILESS_MAIN(TstPreMigrations)
#include "tst_premigrations.moc"
