/*
 * Drives CreateDB against a test database and checks what it leaves behind: tables, indexes, rows,
 * defaults, log lines and the lists of created and restructured tables. The usual path is a small
 * catalogue parsed from text, a first run that creates its tables, some change to the data or the
 * schema, and a further run whose effect is compared. Order inside a test matters, because a later
 * run works on what the earlier one left in the same database. Recording and failing step classes
 * take the place of the real table steps where the sequence of hooks or a stop half-way is the
 * point. The same expectations serve SQLite and PostgreSQL, so values and names are first brought
 * to a common form.
 */
#include "CreateDB.h"
#include "Database.h"
#include "DeliveredTables.h"
#include "Restructure.h"
#include "Sql.h"
#include "TDBWithSession.h"
#include "TableStructure.h"
#include "TestDb.h"

#include <QDate>
#include <QImage>
#include <QSqlQuery>
#include <QProcess>
#include <QDir>
#include <QFile>
#include <QtTest>

using namespace hlm;

namespace {

// Keeps the engine's reports in memory. Both logging calls append to one list, so a test can check
// the sequence across them, while the status holds just the latest text. Progress within a table
// is dropped; the overall count rises by one per call.
class RecordingProgress final : public UpdateProgress {
public:
    void WriteLog(const QString& text) override { log << text; }
    void WriteLogAndPanel(const QString& text) override
    {
        status = text;
        log << text;
    }
    QString statusText() const override { return status; }
    void setStatusText(const QString& text) override { status = text; }
    void setTableProgress(const QString&, int) override {}
    void advanceOverall() override { ++overall; }

    QStringList log;
    QString status;
    int overall = 0;
};

// Small catalogues in the engine's own file format. "Old" is an earlier release's
// layout of the same tables: Items had a wider Name, a narrower Notes, no Active and
// a column since dropped; Branches had no UseAdvertisingText; Counters had no Extra.
const char* kItemsNew = R"(table Items
column "GUID" GUID DEFAULT NEWGUID
column RecRv RECREV
column Name VARCHAR(20)
column Notes VARCHAR(200)
column Price MONEY DEFAULT 0
column Active BOOLEAN DEFAULT TRUE
column Added DATE DEFAULT CURRENT_DATE
column "Desc" TEXT DEFAULT 'It''s £5 — café'
index iGUID ("GUID")
index NameKey (Name)
index NameUpperKey (Name UPPER)
row INSERT INTO Items (Name, Notes) VALUES ('O''Brien', 'Zoë — naïve café £')
)";

const char* kItemsOld = R"(table Items
column "GUID" GUID DEFAULT NEWGUID
column RecRv RECREV
column Name VARCHAR(50)
column Notes VARCHAR(50)
column Price MONEY DEFAULT 0
column Obsolete INTEGER DEFAULT 3
column Added DATE DEFAULT CURRENT_DATE
column "Desc" TEXT DEFAULT 'It''s £5 — café'
index iGUID ("GUID")
)";

// UseAdvertisingText names two values. The tests below expect TRUE in a table just created, and
// FALSE once that table has been restructured or the column has been added to an older one. This
// is why Branches is restructured in the second run and left alone in the third.
const char* kBranchesNew = R"(table Branches
column "GUID" GUID DEFAULT NEWGUID
column RecRv RECREV
column Mnem VARCHAR(3)
column UseAdvertisingText BOOLEAN DEFAULT TRUE SCRATCH FALSE
index iGUID ("GUID")
)";

const char* kBranchesOld = R"(table Branches
column "GUID" GUID DEFAULT NEWGUID
column RecRv RECREV
column Mnem VARCHAR(3)
index iGUID ("GUID")
)";

// Diary is expected among the restructured tables even when a run finds its definition unchanged,
// so the expected lists below still name it when nothing else is left to do.
const char* kDiary = R"(table Diary
column "GUID" GUID DEFAULT NEWGUID
column RecRv RECREV
column Subject VARCHAR(50)
column StartTime TIME DEFAULT TIME '09:00:00'
column AmendDateTime TIMESTAMP DEFAULT CURRENT_TIMESTAMP
)";

// The extra column makes the upgrade restructure a table with an automatic counter, which
// counterNeverReused relies on.
const char* kCountersNew = R"(table Counters
column ID AUTOINC
column RecRv RECREV
column Label VARCHAR(30)
column Extra INTEGER DEFAULT 7
index iID (ID)
)";

const char* kCountersOld = R"(table Counters
column ID AUTOINC
column RecRv RECREV
column Label VARCHAR(30)
index iID (ID)
)";

// A name kept quoted with its case, with a quoted column and index.
const char* kTargets = R"(table "Targets"
column ID INTEGER
column RecRv RECREV
column "Include" BOOLEAN DEFAULT FALSE
index TargetKey (ID, "Include")
row INSERT INTO "Targets" (ID, "Include") VALUES (1, TRUE)
)";

// Created and restructured tables are reported in this order, so an expected list such as
// Branches, Diary is a sequence and not just a set.
const QStringList kOrder{"Counters", "Items", "Targets", "Branches", "Diary"};

// Targets and Diary have the same text in both layouts; only Counters, Items and Branches differ
// between old and new.
Catalogue fixture(bool old)
{
    return Catalogue::fromTexts({{"Counters.tbl", old ? kCountersOld : kCountersNew},
                                 {"Items.tbl", old ? kItemsOld : kItemsNew},
                                 {"Targets.tbl", kTargets},
                                 {"Branches.tbl", old ? kBranchesOld : kBranchesNew},
                                 {"Diary.tbl", kDiary}},
                                kOrder);
}

// What remains of a run once its engine is gone: the recorded progress and copies of the engine's
// result lists.
struct Run {
    RecordingProgress progress;
    QStringList created;
    QStringList restructured;
    bool problem = false;
};

// Makes one complete pass over the catalogue with a new engine. The Run is on the heap, so the
// progress object handed to the engine keeps its address when the result is returned.
std::unique_ptr<Run> runAll(const Catalogue& cat, QSqlDatabase& db, QSize screen = {1024, 768})
{
    auto r = std::make_unique<Run>();
    FixedScreenSize fixed(screen);
    // The engine lives only inside this function, so its lists must be copied out before the
    // return. A temporary catalogue may be passed in, as it lasts until the caller's full
    // expression ends.
    CreateDB engine(cat, r->progress, fixed);
    engine.CreateUpdateAllTables(db);
    r->created = engine.createdTables();
    r->restructured = engine.restructuredTables();
    r->problem = engine.RestructureProb();
    return r;
}

// Reads the column names from the database itself, not from the catalogue. They are lowered
// because PostgreSQL folds unquoted names to lower case while SQLite keeps them as typed.
QStringList columnsOf(QSqlDatabase& db, const TableDef& t)
{
    QStringList names;
    for (const LiveColumn& c : readTableStructure(db, dialectOf(db), t).columns)
        names << c.name.toLower();
    return names;
}

// The catalogue's side of the same comparison. Both lists keep their order, so a column in the
// wrong position fails as much as a missing one.
QStringList expectedColumns(const TableDef& t)
{
    QStringList names;
    for (const ColumnDef& c : t.columns)
        names << c.name.toLower();
    return names;
}

// Values compared as text the same way on both engines.
QString text(const QVariant& v)
{
    // A plain toString() would put a T between date and time and add milliseconds, which would not
    // match the text SQLite stores.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    // PostgreSQL returns a real boolean, whose toString() is "true", while SQLite returns the
    // number 1. Both become "1" here.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}

// Reads a single value through text(), which is why counts and flags are compared with strings
// such as "1".
QString one(QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    return text(sql::scalar(db, sql, params));
}

} // namespace

// Holds no members, so nothing passes from one test to the next; each test asks for its own tdb
// and session.
class TestEngine : public QObject {
    Q_OBJECT

private slots:
    void newDatabaseFromCatalogue();
    void secondRunRestructuresOnlyDiaryAndBranches();
    void upgradeKeepsEveryRow();
    void upperIndex();
    void typeChanges_data();
    void typeChanges();
    void counterNeverReused();
    void screenSizeDefaults_data();
    void screenSizeDefaults();
    void hooksAroundEachTable();
    void newTablesAllOrNothing();
    void wholeCatalogue();
    void deliveredTables();
};

void TestEngine::newDatabaseFromCatalogue()
{
    // Makes tdb available under that name. The session is declared after it and is therefore
    // destroyed before it, since locals go in reverse order.
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    const Catalogue cat = fixture(false);
    const auto run = runAll(cat, db);

    QCOMPARE(run->created, kOrder);
    QVERIFY(run->restructured.isEmpty());
    // The overall progress moves once per table, so five tables give 5.
    QCOMPARE(run->progress.overall, kOrder.size());
    for (const QString& name : kOrder) {
        const TableDef& t = *cat.find(name);
        QVERIFY2(run->progress.log.contains("Creating Table " + name), qPrintable(name));
        QCOMPARE(columnsOf(db, t), expectedColumns(t));
        QCOMPARE(readTableStructure(db, dialectOf(db), t).indexes.size(), t.indexes.size());
        QVERIFY(run->progress.log.contains("Finished Post-Processing " + name));
        QVERIFY(!run->progress.log.contains("Pre-Processing " + name)); // only for existing tables
    }
    // Default rows, with quotes and non-ASCII text, and the column defaults they take.
    QSqlQuery q = sql::exec(db, "SELECT Name, Notes, \"Desc\", Active, Added, Price, RecRv, \"GUID\" FROM Items");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("O'Brien"));
    QCOMPARE(q.value(1).toString(), QString::fromUtf8("Zoë — naïve café £"));
    QCOMPARE(q.value(2).toString(), QString::fromUtf8("It's £5 — café"));
    // The default row names only Name and Notes; Active, Added, Price, RecRv, Desc and GUID are
    // filled by their column defaults.
    QCOMPARE(text(q.value(3)), QString("1"));
    QCOMPARE(text(q.value(4)), QDate::currentDate().toString(Qt::ISODate));
    QCOMPARE(q.value(5).toDouble(), 0.0);
    // The row version starts at 0 on insert; upgradeKeepsEveryRow follows it as updates raise it.
    QCOMPARE(q.value(6).toInt(), 0);
    // Upper-case hex digits in groups of 8, 4, 4, 4 and 12 within braces, 38 characters in all,
    // which is the width the GUID type is given.
    QVERIFY(QRegularExpression("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$").match(q.value(7).toString()).hasMatch());
    QCOMPARE(one(db, "SELECT COUNT(*) FROM \"Targets\" WHERE \"Include\" = TRUE"), QString("1"));
    sql::exec(db, "INSERT INTO Diary (Subject) VALUES ('x')");
    // text() has no case for times, so what follows the minutes may differ between drivers. The
    // first five characters are the same.
    QCOMPARE(one(db, "SELECT StartTime FROM Diary").left(5), QString("09:00"));
    // Local time, never UTC: within a minute of the clock here.
    const QDateTime amended = QDateTime::fromString(one(db, "SELECT AmendDateTime FROM Diary"), "yyyy-MM-dd HH:mm:ss");
    // One hour away from UTC, a UTC value would be 3600 seconds off and fail, while a slow test
    // still has a minute to spare.
    QVERIFY2(qAbs(amended.secsTo(QDateTime::currentDateTime())) < 60, qPrintable(amended.toString()));
}

void TestEngine::secondRunRestructuresOnlyDiaryAndBranches()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    const Catalogue cat = fixture(false);
    runAll(cat, db);
    // This row must go in before the second run, while the new table still defaults to TRUE.
    sql::exec(db, "INSERT INTO Branches (Mnem) VALUES ('ABC')");

    const auto second = runAll(cat, db);
    QVERIFY(second->created.isEmpty());
    QCOMPARE(second->restructured, QStringList({"Branches", "Diary"}));
    QVERIFY(!second->problem);
    QVERIFY(second->progress.log.contains("Restructuring Branches Table"));
    // Pre-processing is logged for each existing table, including those that are not restructured.
    for (const QString& name : kOrder) {
        QVERIFY(second->progress.log.contains("Pre-Processing " + name));
        QVERIFY(second->progress.log.contains("Finished Pre-Processing " + name));
    }
    // The branch made before keeps TRUE; the restructured table now defaults to FALSE.
    sql::exec(db, "INSERT INTO Branches (Mnem) VALUES ('DEF')");
    QCOMPARE(one(db, "SELECT UseAdvertisingText FROM Branches WHERE Mnem = 'ABC'"), QString("1"));
    QCOMPARE(one(db, "SELECT UseAdvertisingText FROM Branches WHERE Mnem = 'DEF'"), QString("0"));

    // Branches has its lasting default by now, so the same catalogue no longer touches it.
    const auto third = runAll(cat, db);
    QCOMPARE(third->restructured, QStringList({"Diary"}));
}

void TestEngine::upgradeKeepsEveryRow()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    runAll(fixture(true), db);
    // Exactly as long as the old Notes column allows: 50 characters, although they take 100 bytes
    // in UTF-8. Counting bytes would misjudge the width.
    const QString longNotes(50, QChar(u'é'));
    // The name is exactly 20 characters: 7 for the word, a space, 8 for the quoted word, a space
    // and 3 for the x in quotes. It therefore just fits the new VARCHAR(20), though its UTF-8 form
    // is 22 bytes. One character more would have the table refused.
    sql::exec(db, "INSERT INTO Items (Name, Notes, Price, Obsolete) VALUES (?, ?, ?, ?)",
              {QString::fromUtf8("Ünïcode \"quoted\" 'x'"), longNotes, 12.5, 9});
    sql::exec(db, "INSERT INTO Branches (Mnem) VALUES ('ABC')");
    // Obsolete disappears in the upgrade, so the row has to be found by its GUID from here on.
    const QString guid = one(db, "SELECT \"GUID\" FROM Items WHERE Obsolete = 9");
    // Raises the row version from 0 to 1 before the upgrade, so that a version lost or reset by
    // the rebuild would show.
    sql::exec(db, "UPDATE Items SET Price = 13.25 WHERE \"GUID\" = ?", {guid});
    QCOMPARE(one(db, "SELECT RecRv FROM Items WHERE \"GUID\" = ?", {guid}), QString("1"));
    // A view that reads the table and another trigger on it outlive the restructure.
    sql::execBatch(db, {"CREATE VIEW ItemNames AS SELECT Name FROM Items"});
    // PostgreSQL triggers call a function, which has to be created first; SQLite takes the body in
    // the trigger itself. Neither trigger changes data, as only its survival is tested.
    if (tdb.engine() == Engine::PostgreSQL)
        sql::execBatch(db, {"CREATE FUNCTION items_touch() RETURNS trigger AS $$ BEGIN RETURN NEW; END $$ LANGUAGE plpgsql",
                            "CREATE TRIGGER items_touch BEFORE INSERT ON Items FOR EACH ROW EXECUTE FUNCTION items_touch()"});
    else
        sql::execBatch(db, {"CREATE TRIGGER items_touch AFTER INSERT ON Items BEGIN SELECT 1; END"});

    const auto run = runAll(fixture(false), db);
    QVERIFY(!run->problem);
    QVERIFY(run->restructured.contains("Items"));
    QVERIFY(run->restructured.contains("Branches"));
    // Covers both directions of the change: Obsolete has to be gone and Active has to stand in its
    // catalogue position.
    QCOMPARE(columnsOf(db, *fixture(false).find("Items")), expectedColumns(*fixture(false).find("Items")));

    QSqlQuery q = sql::exec(db, "SELECT Name, Notes, Price, Active, RecRv, \"Desc\" FROM Items WHERE \"GUID\" = ?", {guid});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString::fromUtf8("Ünïcode \"quoted\" 'x'"));
    QCOMPARE(q.value(1).toString(), longNotes);
    QCOMPARE(q.value(2).toDouble(), 13.25);
    QCOMPARE(text(q.value(3)), QString("1")); // new column at its default
    // Still 1: copying the row into the new layout must not count as an update.
    QCOMPARE(q.value(4).toInt(), 1);
    QCOMPARE(q.value(5).toString(), QString::fromUtf8("It's £5 — café"));
    q.finish(); // SQLite drops no table while a statement reads
    // An upgrade that adds UseAdvertisingText gives existing branches FALSE.
    QCOMPARE(one(db, "SELECT UseAdvertisingText FROM Branches WHERE Mnem = 'ABC'"), QString("0"));
    // The row version still rises after the rebuild.
    sql::exec(db, "UPDATE Items SET Price = 14 WHERE \"GUID\" = ?", {guid});
    QCOMPARE(one(db, "SELECT RecRv FROM Items WHERE \"GUID\" = ?", {guid}), QString("2"));
    // The view has to read the rebuilt table. One row also shows that the catalogue's default row
    // for Items is inserted when the table is created and not when it is restructured; otherwise
    // O'Brien would make it 2.
    QCOMPARE(one(db, "SELECT COUNT(*) FROM ItemNames"), QString("1"));
    const QString triggerCount = tdb.engine() == Engine::PostgreSQL
                                     ? one(db, "SELECT COUNT(*) FROM pg_trigger WHERE tgname = 'items_touch'")
                                     : one(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = 'items_touch'");
    QCOMPARE(triggerCount, QString("1"));

    // A further run shows that the upgrade has settled. Branches is not restructured again,
    // because the added column already has FALSE as its default, unlike in a newly created table.
    const auto again = runAll(fixture(false), db);
    QVERIFY2(!again->problem, qPrintable(again->progress.log.filter("Error").join('\n')));
    QCOMPARE(again->restructured, QStringList({"Diary"}));
}

// An UPPER key answers case-insensitive look-ups from the index; a database without
// it gets it from the next run, and one with it is left alone.
void TestEngine::upperIndex()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    const Catalogue cat = fixture(false);
    runAll(cat, db);
    const Dialect& d = dialectOf(db);
    // Looks a name up through the dialect's own condition. The condition has to be built before
    // the query runs, because the same call fills the parameters the query binds.
    const auto named = [&](const QString& typed) {
        QVariantList params;
        const QString where = d.upperKeyMatch("Name", typed, false, params);
        return one(db, "SELECT Name FROM Items WHERE " + where, params);
    };
    // Finds the catalogue's default row by a name typed in lower case.
    QCOMPARE(named("o'brien"), QString("O'Brien"));
    sql::exec(db, "INSERT INTO Items (Name) VALUES (?)", {QString::fromUtf8("Zoë")});
    // SQLite's built-in upper() changes ASCII letters only and would leave the ë as it is, so this
    // look-up needs the dialect's own handling of case.
    QCOMPARE(named(QString::fromUtf8("ZOË")), QString::fromUtf8("Zoë"));
    if (d.engine() == Engine::SQLite) {
        // The engine's own tool, which knows none of the program's functions, still
        // writes the table, copies the file and dumps the index.
        const QString file = tdb.settings().sqlitePath;
        const QString copy = QDir(tdb.folder()).filePath("copy.db");
        QProcess tool;
        tool.start("sqlite3", {file});
        // Appending a letter to each name makes the tool rewrite the index entries as well as the
        // rows, VACUUM INTO writes the whole file anew, and .dump prints the schema that is
        // searched below.
        tool.write(QStringLiteral("UPDATE Items SET Name = Name || 'x';\nVACUUM INTO '%1';\n.dump\n").arg(copy).toUtf8());
        // The tool reads commands until its input ends. Without this it would keep waiting and the
        // 30 seconds would run out.
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(30000));
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        // An error message fails the test even if the exit code is 0, and the message itself is
        // shown.
        QVERIFY2(tool.exitCode() == 0 && err.isEmpty(), qPrintable(err));
        QVERIFY2(out.contains(QLatin1String("CREATE INDEX Items_NameUpperKey")), qPrintable(out));
        QVERIFY(QFile::exists(copy));
        // Takes off the letter the tool added, so O'Brienx is O'Brien again.
        sql::exec(db, "UPDATE Items SET Name = substr(Name, 1, length(Name) - 1)");
    }
    runAll(cat, db); // Branches takes its own default once
    QCOMPARE(runAll(cat, db)->restructured, QStringList({"Diary"}));

    // In the database an index carries its table's name in front, so NameUpperKey of Items is
    // Items_NameUpperKey.
    sql::execBatch(db, {"DROP INDEX Items_NameUpperKey"});
    const auto run = runAll(cat, db);
    // The columns of Items are unchanged; the missing index alone is enough to have the table
    // restructured.
    QCOMPARE(run->restructured, QStringList({"Items", "Diary"}));
    // PostgreSQL stores the unquoted index name in lower case, so the comparison ignores case.
    const auto isUpper = [](const LiveIndex& i) { return i.name.compare(QLatin1String("Items_NameUpperKey"), Qt::CaseInsensitive) == 0; };
    const QList<LiveIndex> indexes = readTableStructure(db, d, *cat.find("Items")).indexes;
    QVERIFY(std::any_of(indexes.begin(), indexes.end(), isUpper));
}

void TestEngine::typeChanges_data()
{
    QTest::addColumn<QString>("oldType");
    QTest::addColumn<QString>("newType");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("after"); // empty: refused, the value stays as it was

    QTest::newRow("narrowed, fits") << "VARCHAR(50)" << "VARCHAR(20)" << QVariant("short") << "short";
    // 30 characters do not fit in 20. The change is refused rather than the text cut.
    QTest::newRow("narrowed, too long") << "VARCHAR(50)" << "VARCHAR(20)" << QVariant(QString(30, 'x')) << "";
    QTest::newRow("widened") << "VARCHAR(10)" << "TEXT" << QVariant("ten chars!") << "ten chars!";
    // A REAL without a fraction converts without loss, whereas 2.5 in the next row would lose its
    // half and is refused.
    QTest::newRow("real whole into integer") << "REAL" << "INTEGER" << QVariant(3.0) << "3";
    QTest::newRow("real fraction into integer") << "REAL" << "INTEGER" << QVariant(2.5) << "";
    // SMALLINT ends at 32767.
    QTest::newRow("integer into smallint, too big") << "INTEGER" << "SMALLINT" << QVariant(70000) << "";
    QTest::newRow("number text into integer") << "VARCHAR(10)" << "INTEGER" << QVariant("42") << "42";
    QTest::newRow("word into integer") << "VARCHAR(10)" << "INTEGER" << QVariant("abc") << "";
    // Refused rather than rounded, because MONEY keeps fewer decimals than the value has.
    QTest::newRow("money into fewer decimals") << "REAL" << "MONEY" << QVariant(1.23456) << "";
    QTest::newRow("integer into text") << "INTEGER" << "VARCHAR(5)" << QVariant(123) << "123";
    // Midnight carries no time of day, so nothing is lost by keeping the date alone; 10:30 in the
    // next row would be.
    QTest::newRow("midnight into date") << "TIMESTAMP" << "DATE" << QVariant("2024-03-01 00:00:00") << "2024-03-01";
    QTest::newRow("time of day into date") << "TIMESTAMP" << "DATE" << QVariant("2024-03-01 10:30:00") << "";
    QTest::newRow("date into timestamp") << "DATE" << "TIMESTAMP" << QVariant("2024-03-01") << "2024-03-01 00:00:00";
    QTest::newRow("text into blob") << "TEXT" << "BLOB" << QVariant("abc") << "abc";
    // A date has no time of day to keep, so the whole value would be lost.
    QTest::newRow("date into time") << "DATE" << "TIME" << QVariant("2024-03-01") << "";
}

void TestEngine::typeChanges()
{
    QFETCH(QString, oldType);
    QFETCH(QString, newType);
    QFETCH(QVariant, value);
    QFETCH(QString, after);
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    // The definitions differ only in the type of V. The index on V means that the restructure has
    // to deal with an indexed column.
    auto catalogue = [](const QString& type) {
        return Catalogue::fromTexts({{"Things.tbl", QString("table Things\ncolumn \"GUID\" GUID DEFAULT NEWGUID\n"
                                                            "column RecRv RECREV\ncolumn V %1\nindex VKey (V)\n").arg(type)},
                                     {"Later.tbl", "table Later\ncolumn N INTEGER\n"}},
                                    {"Things", "Later"});
    };
    runAll(catalogue(oldType), db);
    // Later comes after Things in the order. Dropping it gives the second run something to create
    // once Things has been handled.
    sql::execBatch(db, {"DROP TABLE Later"});
    sql::exec(db, "INSERT INTO Things (V) VALUES (?)", {value});
    const TableDef things = *catalogue(oldType).find("Things");
    // Taken after the insert and before the change, so a refused change can be compared with the
    // exact structure it started from.
    const TableStructure before = readTableStructure(db, dialectOf(db), things);
    const QString valueBefore = one(db, "SELECT V FROM Things");

    const auto run = runAll(catalogue(newType), db);
    if (after.isEmpty()) {
        QVERIFY(run->problem);
        // value(0) gives an empty string if no error was logged, so the checks below fail with a
        // message instead of reading past the end of the list.
        const QString line = run->progress.log.filter("  Error ('").value(0);
        QVERIFY2(line.startsWith(QString("  Error ('%1' - column V would lose data in 1 row(s)").arg(kRestructureDataLoss)),
                 qPrintable(line));
        QVERIFY2(line.endsWith(") while restructuring table \"Things\""), qPrintable(line));
        // A refused table must be left whole: no difference in structure, and the value as it was.
        QVERIFY(readTableStructure(db, dialectOf(db), things).differences(before).isEmpty());
        QCOMPARE(one(db, "SELECT V FROM Things"), valueBefore);
    } else {
        QVERIFY2(!run->problem, qPrintable(run->progress.log.join('\n')));
        // Later was dropped, so it counts as created and does not appear in this list.
        QCOMPARE(run->restructured, QStringList{"Things"});
        const QVariant v = sql::scalar(db, "SELECT V FROM Things");
        // A BLOB comes back as bytes, which are decoded as UTF-8 before being compared; other
        // types go through text().
        QCOMPARE(v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : text(v), after);
    }
    // The run goes on after a refused table.
    QVERIFY(run->created.contains("Later"));
}

void TestEngine::counterNeverReused()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    runAll(fixture(true), db);
    // Gives the rows the numbers 1 to 5. Deleting 4 and 5 afterwards leaves 3 as the highest
    // number still present.
    for (int i = 1; i <= 5; ++i)
        sql::exec(db, "INSERT INTO Counters (Label) VALUES (?)", {QString("row %1").arg(i)});
    sql::exec(db, "DELETE FROM Counters WHERE ID > 3");

    const auto run = runAll(fixture(false), db);
    QVERIFY(run->restructured.contains("Counters"));
    QCOMPARE(one(db, "SELECT Label FROM Counters WHERE ID = 3"), QString("row 3"));
    // Existing rows receive the new column's default.
    QCOMPARE(one(db, "SELECT Extra FROM Counters WHERE ID = 3"), QString("7"));
    // RETURNING reads the number from the insert itself. A counter rebuilt from the highest
    // remaining row would hand out 4, but 4 and 5 were already used, so 6 is expected.
    const QString id = text(sql::scalar(db, "INSERT INTO Counters (Label) VALUES ('new') RETURNING ID"));
    QCOMPARE(id, QString("6"));
}

void TestEngine::screenSizeDefaults_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("expected"); // ImageLeft, ImageWidth, ImageHeight
    // 1920 / 3 is 640, doubled 1280, and less 100 it is 540; 1080 / 2 less 100 is 440.
    QTest::newRow("1920x1080") << QSize(1920, 1080) << "1280 540 440";
    // Division drops the remainder: 1366 / 3 is 455, which gives 910 and 355. The height is 768 /
    // 2 less 100, so 284.
    QTest::newRow("1366x768") << QSize(1366, 768) << "910 355 284";
}

void TestEngine::screenSizeDefaults()
{
    QFETCH(QSize, screen);
    QFETCH(QString, expected);
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    const Catalogue cat = Catalogue::fromTexts(
        {{"Layout.tbl", "table Layout\ncolumn OPTIONS VARCHAR(10)\n"
                        "column ImageLeft INT DEFAULT SCREENWIDTH / 3 * 2\n"
                        "column ImageWidth INT DEFAULT SCREENWIDTH / 3 - 100\n"
                        "column ImageHeight INT DEFAULT SCREENHEIGHT / 2 - 100\n"
                        "row INSERT INTO Layout (Options) VALUES ('OPTIONS')\n"}},
        {"Layout"});
    // The screen size is worked into the column defaults when the table is created, and the
    // catalogue's one row then takes them.
    runAll(cat, db, screen);
    QSqlQuery q = sql::exec(db, "SELECT ImageLeft, ImageWidth, ImageHeight FROM Layout");
    QVERIFY(q.next());
    QCOMPARE(QString("%1 %2 %3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt()), expected);
    // Without a screen (no GUI here) the smallest supported one is taken.
    QCOMPARE(PrimaryScreenSize().screenSize(), QSize(1024, 768));
}

namespace {

// Tables of nothing but a key (and the extra lines), in this order.
Catalogue keyOnlyCatalogue(const QStringList& order, const QString& extra)
{
    // The extra text follows the key column directly, so it must be whole lines ending in a line
    // break, or be empty. Names in the list serve both as file names and as the creation order.
    QList<QPair<QString, QString>> files;
    for (const QString& t : order)
        files.append({t + ".tbl", QString("table %1\ncolumn \"GUID\" GUID DEFAULT NEWGUID\n%2").arg(t, extra)});
    return Catalogue::fromTexts(files, order);
}

// Writes down the steps the engine calls, in sequence and with their arguments, without doing any
// work on the database.
class RecordingSteps final : public TableSteps {
public:
    bool RemoveLetterImages(QSqlDatabase&) override
    {
        calls << "RemoveLetterImages";
        return true;
    }
    // Offers stands for a step whose work is not there yet.
    bool PreProcess(const QString& table, QSqlDatabase&) override
    {
        calls << "PreProcess " + table;
        return table != "Offers";
    }
    void FillCommBranches(QSqlDatabase&) override { calls << "FillCommBranches"; }
    // The flag is recorded as 0 or 1, which shows whether the engine found the table already
    // there.
    void ConvertClassifications(QSqlDatabase&, bool existed) override
    {
        calls << QString("ConvertClassifications %1").arg(existed);
    }
    void FillSalesNotes(QSqlDatabase&) override { calls << "FillSalesNotes"; }
    QStringList calls;
};

// Sees the new tables from its first fill; fails on SalesNotes while told to.
class FailingSteps final : public TableSteps {
public:
    void FillCommBranches(QSqlDatabase& db) override
    {
        // Reads the names over the engine's own connection, so it also sees tables whose
        // transaction is still open.
        seen = dialectOf(db).tableNames(db);
        // One row per call, so a fill that ran twice and was kept twice would show as a count of
        // 2.
        sql::exec(db, "INSERT INTO Comm (\"GUID\") VALUES ('{00000000-0000-0000-0000-000000000001}')");
    }
    void FillSalesNotes(QSqlDatabase&) override
    {
        // The exception has to leave the engine's run, so that the tables made up to here are
        // undone.
        if (fail)
            throw DbError("stopped half-way");
    }
    bool fail = true;
    QStringList seen;
};

} // namespace

void TestEngine::hooksAroundEachTable()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    const QStringList order{"CustomerLetters", "Comm", "NewClasses", "SalesNotes", "Offers"};
    const Catalogue cat = keyOnlyCatalogue(order, "");

    // Each run gets a new recorder, so its list holds the calls of that run alone. The engine is
    // given its address and must not outlive it.
    auto run = [&](RecordingProgress& progress) {
        RecordingSteps steps;
        FixedScreenSize screen({1024, 768});
        CreateDB engine(cat, progress, screen, &steps);
        engine.CreateUpdateAllTables(db);
        return steps.calls;
    };
    RecordingProgress first;
    // The tables are all new here, so there is no pre-processing, and the 0 says that NewClasses
    // did not exist before.
    QCOMPARE(run(first), QStringList({"FillCommBranches", "ConvertClassifications 0", "FillSalesNotes"}));
    RecordingProgress second;
    // For existing tables the letter images are removed before CustomerLetters is pre-processed.
    // SalesNotes is filled only when it is new, so its step is absent now.
    QCOMPARE(run(second), QStringList({"RemoveLetterImages", "PreProcess CustomerLetters", "FillCommBranches",
                                       "ConvertClassifications 1", "PreProcess Offers"}));
    QCOMPARE(second.log.mid(0, 5), QStringList({"Packing CustomerLetters Table", "Pre-Processing CustomerLetters",
                                                "Finished Pre-Processing CustomerLetters", "Post-Processing CustomerLetters",
                                                "Finished Post-Processing CustomerLetters"}));
    QVERIFY(second.log.contains("Pre-Processing Offers: nothing to do yet"));
    // Offers is the one table whose step answers false, so the line appears exactly once.
    QVERIFY(second.log.filter("nothing to do yet").size() == 1);
}

// The tables a new database lacks are made together: a run stopped in the middle
// leaves none of them, and the next run makes them all, filled once. A table
// that exists ends the transaction of the new ones before it.
void TestEngine::newTablesAllOrNothing()
{
    // SalesNotes, the fourth table, is where the first run stops. Alpha, Comm and Beta come before
    // it and Gamma is never reached.
    const QStringList order{"Alpha", "Comm", "Beta", "SalesNotes", "Gamma"};
    const Catalogue cat = keyOnlyCatalogue(order, "index iGUID (\"GUID\")\n");
    FixedScreenSize screen({1024, 768});
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    // Asks the database which tables exist instead of trusting the engine's own list.
    const auto made = [&] {
        QStringList names;
        for (const QString& t : order)
            if (dialectOf(db).tableExists(db, t))
                names << t;
        return names;
    };

    FailingSteps steps;
    RecordingProgress stopped;
    QVERIFY_THROWS_EXCEPTION(DbError, CreateDB(cat, stopped, screen, &steps).CreateUpdateAllTables(db));
    // Proves that the tables were there during the run. Without it, the empty list that follows
    // could also mean that none had been created. The names are expected in lower case on both
    // engines.
    QVERIFY(steps.seen.contains("alpha") && steps.seen.contains("comm"));
    QCOMPARE(made(), QStringList());

    steps.fail = false;
    RecordingProgress rerun;
    CreateDB engine(cat, rerun, screen, &steps);
    engine.CreateUpdateAllTables(db);
    QCOMPARE(engine.createdTables(), order);
    QCOMPARE(made(), order);
    // The row inserted by the stopped run went with its table, so only the one from this run is
    // left.
    QCOMPARE(one(db, "SELECT COUNT(*) FROM Comm").toInt(), 1);
    QCOMPARE(rerun.log.mid(0, 4), QStringList({"Creating Table Alpha", "Post-Processing Alpha",
                                               "Finished Post-Processing Alpha", "Creating Table Comm"}));
    QCOMPARE(rerun.overall, order.size());

    // Beta is kept; the tables around it are made again around its update.
    sql::execBatch(db, {"DROP TABLE Alpha", "DROP TABLE Gamma"});
    RecordingProgress mixed;
    CreateDB again(cat, mixed, screen, &steps);
    again.CreateUpdateAllTables(db);
    QCOMPARE(again.createdTables(), QStringList({"Alpha", "Gamma"}));
    QCOMPARE(made(), order);
}

void TestEngine::wholeCatalogue()
{
    const Catalogue& cat = Catalogue::builtIn();
    // An incomplete catalogue skips the test instead of failing it, since the counts below assume
    // that each table is defined.
    if (!cat.missingTables().isEmpty())
        QSKIP("the catalogue is not complete yet");
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    const auto first = runAll(cat, db);
    QCOMPARE(first->created.size(), 76);
    QCOMPARE(first->created, cat.order());
    QVERIFY(first->restructured.isEmpty());
    // These tables come with default rows in the catalogue. sqlName() supplies the quotes that
    // AdminTargets needs.
    for (const char* t : {"Admin", "AdminTargets", "Carousel", "ContactClass", "SyncOptions"})
        QVERIFY2(one(db, QString("SELECT COUNT(*) FROM %1").arg(cat.find(t)->sqlName())).toInt() > 0, t);

    const auto second = runAll(cat, db);
    QVERIFY(second->created.isEmpty());
    QVERIFY(!second->problem);
    // The full catalogue settles like the small one: only these two are expected to change when
    // nothing else differs.
    QCOMPARE(second->restructured, QStringList({"Branches", "Diary"}));
}

void TestEngine::deliveredTables()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    const QStringList created = CreateDeliveredTables(db);
    QCOMPARE(created, QStringList({"Portals", "RMClasses", "RDesign", "rbTable", "rbField", "rbJoin"}));
    // A second call finds the tables in place and must report none as created.
    QVERIFY(CreateDeliveredTables(db).isEmpty());
    QCOMPARE(one(db, "SELECT CUName FROM Portals WHERE CUID = 0"), QString("Our Website"));
    QVERIFY(one(db, "SELECT COUNT(*) FROM RMClasses").toInt() > 0);
    // The rows are not looked at. The statement just has to run, which needs the named columns to
    // exist; Group is a reserved word and has to be quoted.
    sql::exec(db, "SELECT * FROM RMClasses ORDER BY \"Group\", Type");
    const QImage placeholder = QImage::fromData(sql::scalar(db, "SELECT Image FROM RDesign WHERE Name = 'Image'").toByteArray());
    // Data that cannot be decoded gives an empty image of width 0, so this also checks that the
    // stored picture is readable.
    QVERIFY(placeholder.width() >= 300 && placeholder.height() >= 240);
    for (const char* sample : {"ACCOMMODATION", "WCBULLETS", "ROOMDESC", "OVERVIEW"}) {
        const QByteArray rtf = sql::scalar(db, "SELECT Image FROM RDesign WHERE UPPER(Name) = ?", {sample}).toByteArray();
        // RTF text begins with this mark, so a sample that is missing or stored as something else
        // fails here.
        QVERIFY2(rtf.startsWith("{\\rtf1"), sample);
    }
    sql::exec(db, "SELECT TableName, FieldName, FieldAlias, DataType, Selectable, Searchable, Sortable, AutoSearch, "
                  "Mandatory FROM rbField ORDER BY TableName, FieldAlias");
    sql::exec(db, "SELECT TableName1, TableName2, JoinType, FieldNames1, FieldNames2, Operators FROM rbJoin");
    sql::exec(db, "SELECT TableName, TableAlias FROM rbTable");
}

// Starts without a GUI, which screenSizeDefaults needs: with no screen to ask, PrimaryScreenSize
// must fall back to 1024 by 768.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
