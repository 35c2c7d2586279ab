/*
 * Runs the schema update against a live test database and checks the rows it leaves, both for an
 * empty database and for one built in an older layout. The whole-update tests go through
 * runUpdate, which joins the table engine, the conversion steps and a progress object; two others
 * call the steps directly. RecordingProgress is both witness and trigger: its log shows what a run
 * did, and it can throw from inside a run to break it off. Results are compared as text, one
 * string per row with the columns joined by a bar, so the ORDER BY of a multi-row query matters.
 * Repeat runs are judged by comparing row counts before and after.
 */
#include "schema/Catalogue.h"
#include "schema/CreateDB.h"
#include "platform/db/Database.h"
#include "schema/DefaultClasses.h"
#include "schema/Migrations.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"
#include "TestDb.h"
#include "OlderDatabase.h"
#include "platform/text/UKFormat.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace hlm;
using namespace hlm::test;

namespace {

// A type of its own, so the catch clauses below take only the failure a test asked for; any other
// exception still gets through.
struct InjectedFailure {};

// Keeps the log; can fail on purpose when a given text is logged or when the table
// bar with a given caption reaches a given position.
class RecordingProgress final : public UpdateProgress {
public:
    // Never throws, whatever failOnText holds. A text meant to trigger a failure must arrive
    // through WriteLogAndPanel.
    void WriteLog(const QString& text) override { log << text; }
    void WriteLogAndPanel(const QString& text) override
    {
        // Recorded before the check, so the text that sets off the failure is itself in the log.
        log << text;
        status = text;
        if (!failOnText.isEmpty() && text == failOnText)
            throw InjectedFailure{};
    }
    QString statusText() const override { return status; }
    void setStatusText(const QString& text) override { status = text; }
    void setTableProgress(const QString& caption, int percent) override
    {
        // Uses >= because progress may jump past the exact figure: with failAtPercent 50, a report
        // of 66 fails as well. An empty caption turns the check off.
        if (!failOnCaption.isEmpty() && caption == failOnCaption && percent >= failAtPercent)
            throw InjectedFailure{};
    }
    void advanceOverall() override {}

    QStringList log;
    QString status;
    QString failOnText;
    QString failOnCaption;
    // Left at 0, the first report for the chosen caption already fails.
    int failAtPercent = 0;
};

// Steps and engine share one progress object, so a single log covers both. The steps are handed
// over by pointer and must outlive the call. An InjectedFailure thrown by the progress object
// leaves through here to the test.
void runUpdate(QSqlDatabase& db, RecordingProgress& progress, const UpdateRunState& state = {})
{
    UpdateSteps steps(progress, state);
    const FixedScreenSize screen(QSize(1024, 768));
    CreateDB(Catalogue::builtIn(), progress, screen, &steps).CreateUpdateAllTables(db);
}

int count(QSqlDatabase& db, const QString& table)
{
    // The table name is put into the text because SQL cannot bind an identifier to a placeholder;
    // pass only fixed names.
    return sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

bool exists(QSqlDatabase& db, const QString& table)
{
    return dialectOf(db).tableExists(db, table);
}

bool hasColumn(QSqlDatabase& db, const QString& table, const QString& column)
{
    // Case is ignored so that a server which folds column names cannot make a present column look
    // absent.
    for (const QString& c : dialectOf(db).columnNames(db, table))
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The run state for the older database. Its effects show in the upgrade test: commission bands
// without a branch become ABC, and new milestone rows are entered in SyncLocal.
const UpdateRunState kBranchDatabase{QStringLiteral("ABC"), 2, false};

// What the older database's conversions must leave behind.
const QStringList kProspectsSC{"ABC0000001|2|3", "ABC0000001|10|31", "ABC0000012|1|1"};
// These lists follow the ORDER BY of their queries, where numbers sort as numbers: 42 comes after
// 1, and in the list above class 2 comes before class 10.
const QStringList kProspectsSearch{"ABC0000001|100", "ABC0000012|1", "ABC0000012|42"};
const QStringList kHousesSearch{"ABC0000057|1", "ABC0000057|7", "DEF0000003|100"};

// Shows references instead of generated keys, which makes the result predictable. The inner join
// drops a child row without a parent, so only a plain row count would reveal such an orphan.
QStringList prospectsSC(QSqlDatabase& db)
{
    return rows(db, "SELECT p.ProspRef, s.ClassID, s.SubID FROM ProspectsSC s JOIN Prospects p ON p.\"GUID\" = s.ProspGUID "
                    "ORDER BY p.ProspRef, s.ClassID, s.SubID");
}

// Row counts of every table a migration writes, to show that a run added nothing.
const QStringList kChildTables{"ProspectsSC", "ProspectsSearch", "HousesSearch", "SalesChasingDates", "SyncLocal"};

// Gives strings such as "SyncLocal=3", so a failed comparison names the table. Only the number of
// rows is seen; a changed value in an existing row goes unnoticed. Each listed table must exist,
// which is why the unpacking test, which never runs the whole update, passes the shorter list.
QStringList tableCounts(QSqlDatabase& db,
                        const QStringList& tables = kChildTables + QStringList{"NewClasses", "SubClasses", "SalesNotes",
                                                                               "Events", "PLBranches", "MaxRefs", "Comm"})
{
    QStringList out;
    for (const QString& t : tables)
        out << QStringLiteral("%1=%2").arg(t).arg(count(db, t));
    return out;
}

} // namespace

// Qt Test calls each private slot as a test, except that fixMaxRefs_data supplies the rows for
// fixMaxRefs and is tied to it by name. The tests count whole tables, so each relies on starting
// from an empty database.
class TstMigrations : public QObject {
    Q_OBJECT

private slots:
    void newDatabaseGetsDefaults();
    void upgradeConvertsOlderDatabase();
    void unpackingTwiceAddsNothing();
    void interruptedConversionRunsAgain();
    void interruptedDefaultsRunAgain();
    void fixMaxRefs_data();
    void fixMaxRefs();
};

// The first run must fill the defaults; the second, on the same database, must find nothing left
// to do.
void TstMigrations::newDatabaseGetsDefaults()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    RecordingProgress first;
    runUpdate(db, first);

    // On a string list, contains compares whole entries, so the text must equal the logged line
    // exactly.
    QVERIFY(first.log.contains("Adding default classes"));
    QCOMPARE(count(db, "NewClasses"), 17);
    QCOMPARE(count(db, "SubClasses"), 92);
    // Checks the built-in list itself against the same 92. If the list grows, this fails together
    // with the table count; if only the table count fails, the filling is at fault.
    int values = 0;
    for (const DefaultClass& c : DefaultClasses())
        values += int(c.values.size());
    QCOMPARE(values, 92);
    // Every value hangs under its own heading; each heading has a key of its own.
    QCOMPARE(sql::scalar(db, "SELECT COUNT(*) FROM SubClasses s JOIN NewClasses n ON n.\"GUID\" = s.ClassGUID "
                             "AND n.ClassID = s.ClassID").toInt(), 92);
    // DISTINCT passes over nulls, so a heading without a key would lower the count just as a
    // shared key would.
    QCOMPARE(sql::scalar(db, "SELECT COUNT(DISTINCT \"GUID\") FROM NewClasses").toInt(), 17);
    // Ascending order puts the negative numbers first: -32 is "FS Cancellation", 1 is "Type" and 7
    // is "Garaging".
    QCOMPARE(rows(db, "SELECT ClassName FROM NewClasses WHERE ClassID IN (1, 7, -1, -3, -31, -32) ORDER BY ClassID"),
             QStringList({"FS Cancellation", "Central Notes - Whom", "Sales Chasing", "Sale Status", "Type", "Garaging"}));
    const QString value = "SELECT SubName, Map, Def FROM SubClasses WHERE ClassID = ? AND SubID = ?";
    QCOMPARE(rows(db, value, {1, 1}), QStringList{"House|35|0"});
    QCOMPARE(rows(db, value, {4, 4}), QStringList{"1+ Acres|23|0"});
    QCOMPARE(rows(db, value, {-1, 5}), QStringList{"|0|0"});
    QCOMPARE(rows(db, value, {-2, 7}), QStringList{"Response to mail out|0|0"});
    QCOMPARE(rows(db, value, {-3, 15}), QStringList{"Purchaser aware deposit rules|2|0"});
    QCOMPARE(rows(db, value, {-26, 6}), QStringList{"Await response from advisor|0|1"});
    QCOMPARE(rows(db, value, {-31, 4}), QStringList{"Purch Solicitor|15128749|0"});
    QCOMPARE(rows(db, "SELECT ClassID, SubID FROM SubClasses WHERE Def = TRUE ORDER BY ClassID"),
             QStringList({"-27|5", "-26|6"}));

    // All three counters are made even when no reference exists yet, so the second run has none to
    // add.
    QCOMPARE(rows(db, "SELECT Tbl, RefNo FROM MaxRefs ORDER BY Tbl"), QStringList({"C|0", "H|0", "P|0"}));
    QCOMPARE(count(db, "PLBranches"), 0);
    QCOMPARE(count(db, "SalesNotes"), 0);

    const QStringList before = tableCounts(db);
    RecordingProgress second;
    runUpdate(db, second);
    QCOMPARE(tableCounts(db), before);
    QVERIFY(!second.log.contains("Adding default classes"));
    // Unlike contains, filter matches part of a line, so this catches an increase of any counter
    // to any number.
    QVERIFY(second.log.filter("increased").isEmpty());
}

// Converts the older database in one run, checks each conversion in turn, then repeats the run to
// show that converted data is left alone.
void TstMigrations::upgradeConvertsOlderDatabase()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeOlderDatabase(db);
    RecordingProgress first;
    runUpdate(db, first, kBranchDatabase);

    // Classifications: headings keep their keys, values carry Def and Map, empty ones go.
    QVERIFY(!first.log.contains("Adding default classes"));
    QVERIFY(!exists(db, "Classes"));
    QCOMPARE(count(db, "Classes_Backup"), 2);
    QCOMPARE(rows(db, "SELECT \"GUID\", ClassID, ClassName FROM NewClasses ORDER BY ClassID"),
             QStringList({kHeadingType + "|1|Type", kHeadingAge + "|3|Age"}));
    // Def comes before Map here, the reverse of the query in the test above: "1|4|Flat|0|1" is
    // class 1, value 4, Def 0, Map 1. Value numbers keep their gaps and are not renumbered.
    QCOMPARE(rows(db, "SELECT ClassGUID, ClassID, SubID, SubName, Def, Map FROM SubClasses ORDER BY ClassID, SubID"),
             QStringList({kHeadingType + "|1|1|House|1|35", kHeadingType + "|1|4|Flat|0|1",
                          kHeadingAge + "|3|7|" + kAgeValue + "|0|31"}));

    // Per-row columns unpacked; the parents lost them in their own restructure.
    QCOMPARE(prospectsSC(db), kProspectsSC);
    QCOMPARE(rows(db, "SELECT p.ProspRef, s.ID FROM ProspectsSearch s JOIN Prospects p ON p.\"GUID\" = s.ProspGUID "
                      "ORDER BY p.ProspRef, s.ID"),
             kProspectsSearch);
    QCOMPARE(rows(db, "SELECT h.HouseRef, s.ID FROM HousesSearch s JOIN Houses h ON h.\"GUID\" = s.HouseGUID "
                      "ORDER BY h.HouseRef, s.ID"),
             kHousesSearch);
    QVERIFY(!hasColumn(db, "Prospects", "ClassVal0101"));
    QVERIFY(!hasColumn(db, "Houses", "Search001"));
    QVERIFY(!hasColumn(db, "SalesChasing", "SCDate01V"));
    // Three rows are backed up although only two references appear in the expected child rows; a
    // parent with nothing to unpack is kept too.
    QCOMPARE(count(db, "Prospects_Backup"), 3);
    // The backup keeps the old columns, so the packed values can still be read after the parent
    // has lost them.
    QVERIFY(hasColumn(db, "Prospects_Backup", "ClassVal0203"));
    QCOMPARE(count(db, "Houses_Backup"), 2);
    QCOMPARE(count(db, "SalesChasing_Backup"), 2);
    QVERIFY(!exists(db, "ProspectsSearch_Backup"));

    // One date is enough to make a milestone row; the other stays null, as for number 5 with only
    // SCDateP. The two old rows give three new ones.
    QCOMPARE(rows(db, "SELECT c.HouseGUID, d.ID, d.SCDateV, d.SCDateP FROM SalesChasingDates d "
                      "JOIN SalesChasing c ON c.\"GUID\" = d.SalesChasingGUID ORDER BY c.HouseGUID, d.ID"),
             QStringList({kHouse1 + "|5|null|2024-03-05 10:00:00", kHouse2 + "|1|2024-01-01 09:00:00|2024-01-02 09:30:00",
                          kHouse2 + "|31|2024-12-31 17:00:00|null"}));
    // One of several branch databases: each new milestone row is sent whole.
    QCOMPARE(rows(db, "SELECT COUNT(*) FROM SyncLocal l JOIN SalesChasingDates d ON d.\"GUID\" = l.\"GUID\" "
                      "WHERE l.ActionType = 'F' AND l.TableName = 'SalesChasingDates'"),
             QStringList{"3"});

    // Sales notes moved out of the events with their keys and one timestamp.
    const QStringList notes = rows(db, "SELECT \"GUID\", HouseGUID, BranchRef, \"DateTime\", Comments, Initials FROM SalesNotes");
    QCOMPARE(notes.size(), 1);
    // Fields 0 to 2 are the key, the house and the branch. Field 3, the timestamp, is left out
    // because its text form can depend on the driver; it is compared as a date value instead.
    QCOMPARE(notes.first().section('|', 0, 2), kNoteEvent + "|" + kHouse1 + "|ABC");
    QCOMPARE(VariantToDateTime(sql::scalar(db, "SELECT \"DateTime\" FROM SalesNotes")), QDateTime(QDate(2023, 6, 15), QTime(14, 30)));
    QCOMPARE(notes.first().section('|', 4), kNoteText + "|JB");
    QCOMPARE(rows(db, "SELECT EventType FROM Events"), QStringList{"12"});

    // Pipeline branches, and properties given the one of their managing branch.
    QCOMPARE(rows(db, "SELECT BranchGUID, Mnem, BranchName FROM PLBranches ORDER BY Mnem"),
             QStringList({kBranchABC + "|ABC|Abbey Road", kBranchDEF + "|DEF|Dé Fountain"}));
    // The left join keeps a property without a pipeline branch in the result. DEF0000003 stays
    // null although a DEF branch exists, so the letters of the reference do not decide the link.
    QCOMPARE(rows(db, "SELECT h.HouseRef, p.Mnem FROM Houses h LEFT JOIN PLBranches p ON p.\"GUID\" = h.PipelineGUID "
                      "ORDER BY h.HouseRef"),
             QStringList({"ABC0000057|ABC", "DEF0000003|null"}));

    // Commission bands without a branch belong to this one.
    QCOMPARE(rows(db, "SELECT BranchMnem, PriceAbove FROM Comm ORDER BY BranchMnem, PriceAbove"),
             QStringList({"ABC|0", "ABC|100000", "DEF|0"}));

    // Counters: raised to the numbers in use, never lowered; a missing one is made.
    QCOMPARE(rows(db, "SELECT Tbl, RefNo FROM MaxRefs ORDER BY Tbl"), QStringList({"C|0", "H|57", "P|90"}));
    // The highest number in use among ABC0000057 and DEF0000003 is 57. The applicants' counter
    // stands at 90, above their highest reference 12, so it stays and nothing is logged.
    QVERIFY(first.log.contains("  MaxRefs \"H\" increased to 57"));
    QVERIFY(first.log.filter("MaxRefs \"P\"").isEmpty());

    const QStringList before = tableCounts(db);
    RecordingProgress second;
    runUpdate(db, second, kBranchDatabase);
    QCOMPARE(tableCounts(db), before);
    QVERIFY(second.log.filter("increased").isEmpty());
    QVERIFY(!second.log.contains("Adding default classes"));
}

// A parent keeps its old columns when its restructure fails; running the steps
// again must not append the same child rows twice.
void TstMigrations::unpackingTwiceAddsNothing()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeOlderDatabase(db);
    NullUpdateProgress quiet;
    const FixedScreenSize screen(QSize(1024, 768));
    // Built without the steps, so creating the child tables does not fill them. The parents are
    // not restructured either and keep their old columns, which is the state this test needs.
    CreateDB engine(Catalogue::builtIn(), quiet, screen);
    for (const char* child : {"ProspectsSC", "ProspectsSearch", "HousesSearch", "SalesChasingDates"})
        engine.CreateOrRestructureTable(QLatin1String(child), db);

    RecordingProgress progress;
    UpdateSteps steps(progress, kBranchDatabase);
    QStringList counts;
    for (int run = 0; run < 2; ++run) {
        steps.UnpackProspectsSC(db);
        steps.UnpackProspectsSearch(db);
        steps.UnpackHousesSearch(db);
        steps.UnpackSalesChasingDates(db);
        const QStringList now = tableCounts(db, kChildTables);
        // The first pass only stores its counts; the second must match them.
        if (run == 1)
            QCOMPARE(now, counts);
        counts = now;
    }
    QCOMPARE(prospectsSC(db), kProspectsSC);
    // SyncLocal holds one entry for each of the three milestone rows; a second pass must not queue
    // them again.
    QCOMPARE(counts, QStringList({"ProspectsSC=3", "ProspectsSearch=3", "HousesSearch=3", "SalesChasingDates=3", "SyncLocal=3"}));
    // No restructure of Prospects ran here, so this backup comes from the unpacking steps. Three
    // rows after two passes show that it was not added to twice.
    QCOMPARE(count(db, "Prospects_Backup"), 3);
}

void TstMigrations::interruptedConversionRunsAgain()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeOlderDatabase(db);

    // The run ends half-way through the applicant classes.
    RecordingProgress failing;
    failing.failOnCaption = "ProspectsSC";
    failing.failAtPercent = 50;
    bool failed = false;
    try {
        runUpdate(db, failing, kBranchDatabase);
    } catch (const InjectedFailure&) {
        failed = true;
    }
    // Without this check, a caption that never matched would let the run finish and the test would
    // prove nothing about interruption.
    QVERIFY(failed);
    // The new table goes with its unfinished first fill.
    QVERIFY(!exists(db, "ProspectsSC"));
    QVERIFY(!exists(db, "Prospects_Backup"));
    // The old columns are the only source for the next attempt, so they must survive the failure.
    QVERIFY(hasColumn(db, "Prospects", "ClassVal0101"));
    // Steps finished before the failure stay done.
    QCOMPARE(count(db, "HousesSearch"), 3);

    RecordingProgress again;
    runUpdate(db, again, kBranchDatabase);
    QCOMPARE(prospectsSC(db), kProspectsSC);
    // Still three: the step that had finished before the failure has not appended its rows again.
    QCOMPARE(count(db, "HousesSearch"), 3);
    QCOMPARE(count(db, "ProspectsSearch"), 3);
    QVERIFY(!hasColumn(db, "Prospects", "ClassVal0101"));
    QCOMPARE(count(db, "Prospects_Backup"), 3);
}

// A new table whose first fill fails goes with it, so the next run creates and fills it.
void TstMigrations::interruptedDefaultsRunAgain()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    RecordingProgress failing;
    // This text is logged when the default classes are about to be filled in, so the failure comes
    // after the table was created but before the fill is complete.
    failing.failOnText = "Adding default classes";
    bool failed = false;
    try {
        runUpdate(db, failing);
    } catch (const InjectedFailure&) {
        failed = true;
    }
    QVERIFY(failed);
    // Were the empty table to stay, the next run would find it present and no longer treat it as
    // new, and the defaults would be lost.
    QVERIFY(!exists(db, "NewClasses"));

    RecordingProgress again;
    runUpdate(db, again);
    QVERIFY(again.log.contains("Adding default classes"));
    QCOMPARE(count(db, "NewClasses"), 17);
    QCOMPARE(count(db, "SubClasses"), 92);
}

// Each row gives the stored counter, the property references, the counter expected afterwards, and
// whether an increase is logged.
void TstMigrations::fixMaxRefs_data()
{
    QTest::addColumn<QVariant>("counter"); // invalid: no H row
    QTest::addColumn<QStringList>("refs");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("logged");

    // The numbers in use are 57 and 12; 57 is above the stored 40, so the counter rises and the
    // rise is logged.
    QTest::newRow("behind") << QVariant(40) << QStringList{"ABC0000057", "DEF0000012"} << 57 << true;
    QTest::newRow("ahead") << QVariant(90) << QStringList{"ABC0000057"} << 90 << false;
    // A counter equal to the highest number is already right; only a higher number counts as an
    // increase.
    QTest::newRow("equal") << QVariant(57) << QStringList{"ABC0000057"} << 57 << false;
    QTest::newRow("no row") << QVariant() << QStringList{"ABC0000003"} << 3 << true;
    // Making the missing row is logged as an increase even though its value is 0.
    QTest::newRow("no row, no properties") << QVariant() << QStringList{} << 0 << true;
    // "ABC00000X9" has a letter among its digits and "ABC" has no digits at all, so only 10
    // counts, and it is above the stored 1.
    QTest::newRow("non-number passed over") << QVariant(1) << QStringList{"ABC00000X9", "ABC0000010", "ABC"} << 10 << true;
}

void TstMigrations::fixMaxRefs()
{
    QFETCH(QVariant, counter);
    QFETCH(QStringList, refs);
    QFETCH(int, expected);
    QFETCH(bool, logged);
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    NullUpdateProgress quiet;
    const FixedScreenSize screen(QSize(1024, 768));
    CreateDB engine(Catalogue::builtIn(), quiet, screen);
    // FixMaxRefs is called directly, so the test creates the counter table and the three tables
    // whose references it reads.
    for (const char* table : {"Houses", "Prospects", "Clients", "MaxRefs"})
        engine.CreateOrRestructureTable(QLatin1String(table), db);
    // An invalid variant means that no H row is inserted, which is the missing-counter case.
    if (counter.isValid())
        insert(db, "MaxRefs", {{"Tbl", "H"}, {"RefNo", counter}});
    for (const QString& ref : refs)
        insert(db, "Houses", {{"HouseRef", ref}});
    // The other two counters never have a row beforehand: C must be made as 4 from this client,
    // and P as 0 because Prospects stays empty.
    insert(db, "Clients", {{"ClientRef", "ABC0000004"}});

    RecordingProgress progress;
    UpdateSteps(progress, {}).FixMaxRefs(db);
    QCOMPARE(rows(db, "SELECT Tbl, RefNo FROM MaxRefs ORDER BY Tbl"),
             QStringList({"C|4", QStringLiteral("H|%1").arg(expected), "P|0"}));
    // The log is checked both ways: for "ahead", a line claiming an increase to 90 must be absent.
    QCOMPARE(progress.log.contains(QStringLiteral("  MaxRefs \"H\" increased to %1").arg(expected)), logged);
}

// Starts a core application without a GUI, which is why the tests pass a fixed screen size to the
// engine. The moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstMigrations)
#include "tst_migrations.moc"
