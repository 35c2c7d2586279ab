#include "Catalogue.h"
#include "CreateDB.h"
#include "Database.h"
#include "DefaultClasses.h"
#include "Migrations.h"
#include "Sql.h"
#include "TDBWithSession.h"
#include "TestDb.h"
#include "UKFormat.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace hlm;

namespace {

struct InjectedFailure {};

// Keeps the log; can fail on purpose when a given text is logged or when the table
// bar with a given caption reaches a given position.
class RecordingProgress final : public UpdateProgress {
public:
    void WriteLog(const QString& text) override { log << text; }
    void WriteLogAndPanel(const QString& text) override
    {
        log << text;
        status = text;
        if (!failOnText.isEmpty() && text == failOnText)
            throw InjectedFailure{};
    }
    QString statusText() const override { return status; }
    void setStatusText(const QString& text) override { status = text; }
    void setTableProgress(const QString& caption, int percent) override
    {
        if (!failOnCaption.isEmpty() && caption == failOnCaption && percent >= failAtPercent)
            throw InjectedFailure{};
    }
    void advanceOverall() override {}

    QStringList log;
    QString status;
    QString failOnText;
    QString failOnCaption;
    int failAtPercent = 0;
};

void runUpdate(QSqlDatabase& db, RecordingProgress& progress, const UpdateRunState& state = {})
{
    UpdateSteps steps(progress, state);
    const FixedScreenSize screen(QSize(1024, 768));
    CreateDB(Catalogue::builtIn(), progress, screen, &steps).CreateUpdateAllTables(db);
}

// The same text on both engines: Booleans as 1/0, timestamps in ISO form.
QString text(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("null");
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toString();
}

// Every row of the query, its values joined by "|".
QStringList rows(QSqlDatabase& db, const QString& sqlText, const QVariantList& params = {})
{
    QStringList out;
    QSqlQuery q = sql::exec(db, sqlText, params);
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << text(q.value(i));
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

int count(QSqlDatabase& db, const QString& table)
{
    return sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

bool exists(QSqlDatabase& db, const QString& table)
{
    return dialectOf(db).tableExists(db, table);
}

bool hasColumn(QSqlDatabase& db, const QString& table, const QString& column)
{
    for (const QString& c : dialectOf(db).columnNames(db, table))
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void insert(QSqlDatabase& db, const QString& table, const QList<QPair<QString, QVariant>>& values)
{
    QStringList columns;
    QVariantList params;
    for (const auto& [c, v] : values) {
        columns << c;
        params << v;
    }
    sql::exec(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.join(QLatin1Char(',')), sql::placeholders(int(params.size()))),
              params);
}

// Table statements are not prepared: PostgreSQL prepares only statements with data.
void ddl(QSqlDatabase& db, const QString& statement)
{
    sql::execBatch(db, {statement});
}

QString columns(const QString& prefix, const QStringList& names, const QString& type)
{
    QStringList out;
    for (const QString& n : names)
        out << prefix + n + QLatin1Char(' ') + type;
    return out.join(QStringLiteral(", "));
}

QStringList numbered(int from, int to, int width)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0'));
    return out;
}

const QString kHeadingType = QStringLiteral("{11111111-0000-0000-0000-000000000001}");
const QString kHeadingAge = QStringLiteral("{11111111-0000-0000-0000-000000000003}");
const QString kProspA = QStringLiteral("{22222222-0000-0000-0000-00000000000A}");
const QString kProspB = QStringLiteral("{22222222-0000-0000-0000-00000000000B}");
const QString kProspC = QStringLiteral("{22222222-0000-0000-0000-00000000000C}");
const QString kHouse1 = QStringLiteral("{33333333-0000-0000-0000-000000000001}");
const QString kHouse2 = QStringLiteral("{33333333-0000-0000-0000-000000000002}");
const QString kBranchABC = QStringLiteral("{44444444-0000-0000-0000-000000000001}");
const QString kBranchDEF = QStringLiteral("{44444444-0000-0000-0000-000000000002}");
const QString kNoteEvent = QStringLiteral("{55555555-0000-0000-0000-000000000045}");
const QString kAgeValue = QStringLiteral("Post-war 'ex-council' — Zoë's café");
const QString kNoteText = QStringLiteral("Chased O'Neill & Co — naïve buyer, £250");

// The parent tables of an older release, with the per-row columns that the current
// layout no longer has, and a few rows, and the change log of the branch exchange.
// The child tables do not exist yet.
void makeOlderDatabase(QSqlDatabase& db)
{
    NullUpdateProgress quiet;
    const FixedScreenSize screen(QSize(1024, 768));
    CreateDB(Catalogue::builtIn(), quiet, screen).CreateOrRestructureTable("SyncLocal", db);
    ddl(db, QStringLiteral("CREATE TABLE Classes (\"GUID\" VARCHAR(38), ClassID INTEGER, ClassName VARCHAR(20), %1, %2, %3)")
                      .arg(columns(QStringLiteral("Class"), numbered(1, 31, 2), QStringLiteral("VARCHAR(40)")),
                           columns(QStringLiteral("Def"), numbered(1, 31, 2), QStringLiteral("BOOLEAN")),
                           columns(QStringLiteral("Map"), numbered(1, 31, 2), QStringLiteral("INTEGER"))));
    insert(db, "Classes", {{"\"GUID\"", kHeadingType}, {"ClassID", 1}, {"ClassName", "Type"}, {"Class01", "House"},
                           {"Def01", true}, {"Map01", 35}, {"Class02", ""}, {"Class04", "Flat"}, {"Map04", 1}});
    insert(db, "Classes", {{"\"GUID\"", kHeadingAge}, {"ClassID", 3}, {"ClassName", "Age"}, {"Class07", kAgeValue},
                           {"Def07", false}, {"Map07", 31}});

    QStringList classVals{"0101", "0203", "1031"};
    ddl(db, QStringLiteral("CREATE TABLE Prospects (\"GUID\" VARCHAR(38), ProspRef VARCHAR(10), %1, %2)")
                      .arg(columns(QStringLiteral("ClassVal"), classVals, QStringLiteral("BOOLEAN")),
                           columns(QStringLiteral("Search"), {"001", "042", "100"}, QStringLiteral("BOOLEAN"))));
    insert(db, "Prospects", {{"\"GUID\"", kProspA}, {"ProspRef", "ABC0000001"}, {"ClassVal0101", false},
                             {"ClassVal0203", true}, {"ClassVal1031", true}, {"Search100", true}});
    insert(db, "Prospects", {{"\"GUID\"", kProspB}, {"ProspRef", "ABC0000012"}, {"ClassVal0101", true},
                             {"ClassVal0203", false}, {"Search042", true}, {"Search001", true}});
    insert(db, "Prospects", {{"\"GUID\"", kProspC}, {"ProspRef", "DEF0000002"}});

    ddl(db, QStringLiteral("CREATE TABLE Houses (\"GUID\" VARCHAR(38), HouseRef VARCHAR(10), ManagingMnem VARCHAR(3), %1)")
                      .arg(columns(QStringLiteral("Search"), {"001", "007", "100"}, QStringLiteral("BOOLEAN"))));
    insert(db, "Houses", {{"\"GUID\"", kHouse1}, {"HouseRef", "ABC0000057"}, {"ManagingMnem", "ABC"},
                          {"Search001", true}, {"Search007", true}});
    insert(db, "Houses", {{"\"GUID\"", kHouse2}, {"HouseRef", "DEF0000003"}, {"ManagingMnem", "XYZ"},
                          {"Search100", true}});

    ddl(db, QStringLiteral("CREATE TABLE SalesChasing (\"GUID\" VARCHAR(38), HouseGUID VARCHAR(38), "
                                 "SCDate01V TIMESTAMP, SCDate01P TIMESTAMP, SCDate05V TIMESTAMP, SCDate05P TIMESTAMP, "
                                 "SCDate31V TIMESTAMP)"));
    insert(db, "SalesChasing", {{"\"GUID\"", "{66666666-0000-0000-0000-000000000001}"}, {"HouseGUID", kHouse1},
                                {"SCDate05P", QDateTime(QDate(2024, 3, 5), QTime(10, 0))}});
    insert(db, "SalesChasing", {{"\"GUID\"", "{66666666-0000-0000-0000-000000000002}"}, {"HouseGUID", kHouse2},
                                {"SCDate01V", QDateTime(QDate(2024, 1, 1), QTime(9, 0))},
                                {"SCDate01P", QDateTime(QDate(2024, 1, 2), QTime(9, 30))},
                                {"SCDate31V", QDateTime(QDate(2024, 12, 31), QTime(17, 0))}});

    ddl(db, QStringLiteral("CREATE TABLE Events (\"GUID\" VARCHAR(38), HouseGUID VARCHAR(38), EventType INTEGER, "
                                 "\"Date\" DATE, \"Time\" TIME, Comments TEXT, Initials VARCHAR(4), BranchRef VARCHAR(3), "
                                 "AmendDateTime TIMESTAMP)"));
    insert(db, "Events", {{"\"GUID\"", kNoteEvent}, {"HouseGUID", kHouse1}, {"EventType", 45}, {"\"Date\"", QDate(2023, 6, 15)},
                          {"\"Time\"", QTime(14, 30)}, {"Comments", kNoteText}, {"Initials", "JB"}, {"BranchRef", "ABC"},
                          {"AmendDateTime", QDateTime(QDate(2023, 6, 16), QTime(8, 0))}});
    insert(db, "Events", {{"\"GUID\"", "{55555555-0000-0000-0000-000000000012}"}, {"HouseGUID", kHouse1},
                          {"EventType", 12}, {"\"Date\"", QDate(2023, 6, 1)}, {"Comments", "Other note"}});

    ddl(db, QStringLiteral("CREATE TABLE Branches (\"GUID\" VARCHAR(38), Mnem VARCHAR(3), BranchName VARCHAR(30), ThisBranch BOOLEAN)"));
    insert(db, "Branches", {{"\"GUID\"", kBranchABC}, {"Mnem", "ABC"}, {"BranchName", "Abbey Road"}, {"ThisBranch", true}});
    insert(db, "Branches", {{"\"GUID\"", kBranchDEF}, {"Mnem", "DEF"}, {"BranchName", "Dé Fountain"}, {"ThisBranch", false}});

    ddl(db, QStringLiteral("CREATE TABLE Comm (\"GUID\" VARCHAR(38), BranchMnem VARCHAR(3), PriceAbove INTEGER, Commission REAL)"));
    insert(db, "Comm", {{"BranchMnem", ""}, {"PriceAbove", 0}, {"Commission", 1.5}});
    insert(db, "Comm", {{"PriceAbove", 100000}, {"Commission", 1.25}});
    insert(db, "Comm", {{"BranchMnem", "DEF"}, {"PriceAbove", 0}, {"Commission", 2.0}});

    ddl(db, QStringLiteral("CREATE TABLE MaxRefs (Tbl VARCHAR(1), RefNo INTEGER)"));
    insert(db, "MaxRefs", {{"Tbl", "H"}, {"RefNo", 40}});
    insert(db, "MaxRefs", {{"Tbl", "P"}, {"RefNo", 90}});
}

const UpdateRunState kBranchDatabase{QStringLiteral("ABC"), 2, false};

// What the older database's conversions must leave behind.
const QStringList kProspectsSC{"ABC0000001|2|3", "ABC0000001|10|31", "ABC0000012|1|1"};
const QStringList kProspectsSearch{"ABC0000001|100", "ABC0000012|1", "ABC0000012|42"};
const QStringList kHousesSearch{"ABC0000057|1", "ABC0000057|7", "DEF0000003|100"};

QStringList prospectsSC(QSqlDatabase& db)
{
    return rows(db, "SELECT p.ProspRef, s.ClassID, s.SubID FROM ProspectsSC s JOIN Prospects p ON p.\"GUID\" = s.ProspGUID "
                    "ORDER BY p.ProspRef, s.ClassID, s.SubID");
}

// Row counts of every table a migration writes, to show that a run added nothing.
const QStringList kChildTables{"ProspectsSC", "ProspectsSearch", "HousesSearch", "SalesChasingDates", "SyncLocal"};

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

void TstMigrations::newDatabaseGetsDefaults()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    RecordingProgress first;
    runUpdate(db, first);

    QVERIFY(first.log.contains("Adding default classes"));
    QCOMPARE(count(db, "NewClasses"), 17);
    QCOMPARE(count(db, "SubClasses"), 92);
    int values = 0;
    for (const DefaultClass& c : DefaultClasses())
        values += int(c.values.size());
    QCOMPARE(values, 92);
    // Every value hangs under its own heading; each heading has a key of its own.
    QCOMPARE(sql::scalar(db, "SELECT COUNT(*) FROM SubClasses s JOIN NewClasses n ON n.\"GUID\" = s.ClassGUID "
                             "AND n.ClassID = s.ClassID").toInt(), 92);
    QCOMPARE(sql::scalar(db, "SELECT COUNT(DISTINCT \"GUID\") FROM NewClasses").toInt(), 17);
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

    QCOMPARE(rows(db, "SELECT Tbl, RefNo FROM MaxRefs ORDER BY Tbl"), QStringList({"C|0", "H|0", "P|0"}));
    QCOMPARE(count(db, "PLBranches"), 0);
    QCOMPARE(count(db, "SalesNotes"), 0);

    const QStringList before = tableCounts(db);
    RecordingProgress second;
    runUpdate(db, second);
    QCOMPARE(tableCounts(db), before);
    QVERIFY(!second.log.contains("Adding default classes"));
    QVERIFY(second.log.filter("increased").isEmpty());
}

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
    QCOMPARE(count(db, "Prospects_Backup"), 3);
    QVERIFY(hasColumn(db, "Prospects_Backup", "ClassVal0203"));
    QCOMPARE(count(db, "Houses_Backup"), 2);
    QCOMPARE(count(db, "SalesChasing_Backup"), 2);
    QVERIFY(!exists(db, "ProspectsSearch_Backup"));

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
    QCOMPARE(notes.first().section('|', 0, 2), kNoteEvent + "|" + kHouse1 + "|ABC");
    QCOMPARE(VariantToDateTime(sql::scalar(db, "SELECT \"DateTime\" FROM SalesNotes")), QDateTime(QDate(2023, 6, 15), QTime(14, 30)));
    QCOMPARE(notes.first().section('|', 4), kNoteText + "|JB");
    QCOMPARE(rows(db, "SELECT EventType FROM Events"), QStringList{"12"});

    // Pipeline branches, and properties given the one of their managing branch.
    QCOMPARE(rows(db, "SELECT BranchGUID, Mnem, BranchName FROM PLBranches ORDER BY Mnem"),
             QStringList({kBranchABC + "|ABC|Abbey Road", kBranchDEF + "|DEF|Dé Fountain"}));
    QCOMPARE(rows(db, "SELECT h.HouseRef, p.Mnem FROM Houses h LEFT JOIN PLBranches p ON p.\"GUID\" = h.PipelineGUID "
                      "ORDER BY h.HouseRef"),
             QStringList({"ABC0000057|ABC", "DEF0000003|null"}));

    // Commission bands without a branch belong to this one.
    QCOMPARE(rows(db, "SELECT BranchMnem, PriceAbove FROM Comm ORDER BY BranchMnem, PriceAbove"),
             QStringList({"ABC|0", "ABC|100000", "DEF|0"}));

    // Counters: raised to the numbers in use, never lowered; a missing one is made.
    QCOMPARE(rows(db, "SELECT Tbl, RefNo FROM MaxRefs ORDER BY Tbl"), QStringList({"C|0", "H|57", "P|90"}));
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
        if (run == 1)
            QCOMPARE(now, counts);
        counts = now;
    }
    QCOMPARE(prospectsSC(db), kProspectsSC);
    QCOMPARE(counts, QStringList({"ProspectsSC=3", "ProspectsSearch=3", "HousesSearch=3", "SalesChasingDates=3", "SyncLocal=3"}));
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
    QVERIFY(failed);
    // The new table goes with its unfinished first fill.
    QVERIFY(!exists(db, "ProspectsSC"));
    QVERIFY(!exists(db, "Prospects_Backup"));
    QVERIFY(hasColumn(db, "Prospects", "ClassVal0101"));
    // Steps finished before the failure stay done.
    QCOMPARE(count(db, "HousesSearch"), 3);

    RecordingProgress again;
    runUpdate(db, again, kBranchDatabase);
    QCOMPARE(prospectsSC(db), kProspectsSC);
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
    failing.failOnText = "Adding default classes";
    bool failed = false;
    try {
        runUpdate(db, failing);
    } catch (const InjectedFailure&) {
        failed = true;
    }
    QVERIFY(failed);
    QVERIFY(!exists(db, "NewClasses"));

    RecordingProgress again;
    runUpdate(db, again);
    QVERIFY(again.log.contains("Adding default classes"));
    QCOMPARE(count(db, "NewClasses"), 17);
    QCOMPARE(count(db, "SubClasses"), 92);
}

void TstMigrations::fixMaxRefs_data()
{
    QTest::addColumn<QVariant>("counter"); // invalid: no H row
    QTest::addColumn<QStringList>("refs");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("logged");

    QTest::newRow("behind") << QVariant(40) << QStringList{"ABC0000057", "DEF0000012"} << 57 << true;
    QTest::newRow("ahead") << QVariant(90) << QStringList{"ABC0000057"} << 90 << false;
    QTest::newRow("equal") << QVariant(57) << QStringList{"ABC0000057"} << 57 << false;
    QTest::newRow("no row") << QVariant() << QStringList{"ABC0000003"} << 3 << true;
    QTest::newRow("no row, no properties") << QVariant() << QStringList{} << 0 << true;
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
    for (const char* table : {"Houses", "Prospects", "Clients", "MaxRefs"})
        engine.CreateOrRestructureTable(QLatin1String(table), db);
    if (counter.isValid())
        insert(db, "MaxRefs", {{"Tbl", "H"}, {"RefNo", counter}});
    for (const QString& ref : refs)
        insert(db, "Houses", {{"HouseRef", ref}});
    insert(db, "Clients", {{"ClientRef", "ABC0000004"}});

    RecordingProgress progress;
    UpdateSteps(progress, {}).FixMaxRefs(db);
    QCOMPARE(rows(db, "SELECT Tbl, RefNo FROM MaxRefs ORDER BY Tbl"),
             QStringList({"C|4", QStringLiteral("H|%1").arg(expected), "P|0"}));
    QCOMPARE(progress.log.contains(QStringLiteral("  MaxRefs \"H\" increased to %1").arg(expected)), logged);
}

QTEST_GUILESS_MAIN(TstMigrations)
#include "tst_migrations.moc"
