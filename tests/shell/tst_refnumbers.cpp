/*
 * Tests how reference numbers are taken from the MaxRefs counters, handed back and brought level
 * with existing records, alone, inside a unit and by several processes at once. Each test makes
 * its own database, builds the schema and then sets the counter it needs; the small helpers open a
 * session of their own for each call. For the contention test the program starts copies of itself,
 * so main() first decides whether it is a child or the test run. Parent and children meet only
 * through the database folder, a start file and the children's output.
 */
#include "schema/CreateDB.h"
#include "platform/system/DataFolder.h"
#include "shell/data/RefNumbers.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "schema/StoredRoutines.h"
#include "platform/db/TDBWithSession.h"
#include "TestDb.h"

#include <QProcess>
#include <QtTest>
#include <cstdio>

using namespace hlm;

namespace {

// Creates the tables from the built-in catalogue. It must run before the other helpers, which
// expect MaxRefs and Houses to exist.
void createSchema()
{
    TDBWithSession s;
    NullUpdateProgress progress;
    CreateDB(Catalogue::builtIn(), progress).CreateUpdateAllTables(s.db());
}

// Returns -1 if the code has no row, which keeps a missing counter apart from one that stands at
// 0.
int counter(const QString& code)
{
    TDBWithSession s;
    const QVariant v = sql::scalar(s.db(), QStringLiteral("SELECT RefNo FROM MaxRefs WHERE Tbl = ?"), {code});
    return v.isValid() ? v.toInt() : -1;
}

// Deletes before inserting, so the code has one row at most. A negative value leaves the row
// missing, matching the -1 that counter() returns.
void setCounter(const QString& code, int value)
{
    TDBWithSession s;
    sql::exec(s.db(), QStringLiteral("DELETE FROM MaxRefs WHERE Tbl = ?"), {code});
    if (value >= 0)
        sql::exec(s.db(), QStringLiteral("INSERT INTO MaxRefs (Tbl, RefNo) VALUES (?, ?)"), {code, value});
}

void addHouses(const QStringList& refs)
{
    TDBWithSession s;
    for (const QString& r : refs)
        sql::exec(s.db(), QStringLiteral("INSERT INTO Houses (HouseRef) VALUES (?)"), {r});
}

// The child process of the contention test: opens the database of the data
// folder, waits for the start file, then takes count numbers, printing each on
// its own line, and between them raises the counters as the program does after
// an import (a read then a write in one transaction). Exit 0 when all were
// taken; otherwise the error goes to standard error.
constexpr const char* kTakeRefsArgument = "--take-refs";
// Eight times 60 makes 480 numbers. With 30 as the highest existing reference they run from 31 to
// 510.
constexpr int kProcesses = 8;
constexpr int kNumbersEach = 60;

QString startFile(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("start"));
}

int takeRefsChild(const QString& folder, int count)
{
    try {
        // A child has no test fixture, so it must configure the database and register the routines
        // itself before it takes the first number.
        Database::configure(connectionSettingsFor(folder));
        RegisterSqliteRoutines();
        QElapsedTimer waited;
        waited.start();
        // Polling every millisecond lets the children begin almost together. After 30 seconds a
        // child goes on without the file, so it cannot wait for ever.
        while (!QFileInfo::exists(startFile(folder)) && waited.elapsed() < 30000)
            QThread::msleep(1);
        for (int i = 0; i < count; ++i) {
            std::printf("%s\n", qPrintable(GetNextRefNo(QStringLiteral("ABC"), QStringLiteral("H"))));
            // Houses holds nothing above 30 while the counter climbs, so this call must leave the
            // higher counter alone; lowering it would hand out numbers twice.
            UpdateMaxRefs(QStringLiteral("ABC"));
        }
        std::fflush(stdout);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

} // namespace

class TstRefNumbers : public QObject {
    Q_OBJECT

private slots:
    void consecutiveNumbers();
    void returnOnlyTheLast();
    void updateMaxRefs_data();
    void updateMaxRefs();
    void missingCounterNeverRepeatsAReference();
    void unknownCodeIsRefused();
    void processesAtOnceTakeDistinctNumbers();
    void numbersFollowTheirUnit();
};

void TstRefNumbers::consecutiveNumbers()
{
    HLM_REQUIRE_TESTDB(tdb);
    createSchema();
    // The counter holds the last number taken, so 40 gives 41 next, padded to seven digits after
    // the prefix.
    setCounter(QStringLiteral("P"), 40);
    QCOMPARE(GetNextRefNo(QStringLiteral("ABC"), QStringLiteral("P")), QStringLiteral("ABC0000041"));
    QCOMPARE(GetNextRefNo(QStringLiteral("ABC"), QStringLiteral("P")), QStringLiteral("ABC0000042"));
    QCOMPARE(counter(QStringLiteral("P")), 42);
}

// A number goes back only if it is still the latest. Returning 11 with the counter at 12 changes
// nothing, since 12 would otherwise be issued twice; returning 12 sets it to 11.
void TstRefNumbers::returnOnlyTheLast()
{
    HLM_REQUIRE_TESTDB(tdb);
    createSchema();
    setCounter(QStringLiteral("H"), 10);
    GetNextRefNo(QStringLiteral("ABC"), QStringLiteral("H")); // 11
    GetNextRefNo(QStringLiteral("ABC"), QStringLiteral("H")); // 12
    ReturnRefNo(QStringLiteral("H"), 11);                      // someone took 12 since
    QCOMPARE(counter(QStringLiteral("H")), 12);
    ReturnRefNo(QStringLiteral("H"), 12);
    QCOMPARE(counter(QStringLiteral("H")), 11);
}

void TstRefNumbers::updateMaxRefs_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QStringList>("refs");
    QTest::addColumn<int>("expected");
    // A start of -1 means no counter row; the update creates it with 0.
    QTest::newRow("no row, no records") << -1 << QStringList{} << 0;
    // The highest reference counts, not the last one listed: 57 and not 3.
    QTest::newRow("behind") << 12 << QStringList{"ABC0000057", "ABC0000003"} << 57;
    QTest::newRow("ahead stays") << 90 << QStringList{"ABC0000057"} << 90;
    QTest::newRow("other branch ignored") << 5 << QStringList{"XYZ0000099", "ABC0000007"} << 7;
    // ABC1000001 is passed over, so 20 is the highest number seen.
    QTest::newRow("a million and above unseen") << 5 << QStringList{"ABC1000001", "ABC0000020"} << 20;
}

void TstRefNumbers::updateMaxRefs()
{
    QFETCH(int, start);
    QFETCH(QStringList, refs);
    QFETCH(int, expected);
    HLM_REQUIRE_TESTDB(tdb);
    createSchema();
    setCounter(QStringLiteral("H"), start);
    addHouses(refs);
    UpdateMaxRefs(QStringLiteral("ABC"));
    QCOMPARE(counter(QStringLiteral("H")), expected);
    // The test sets only H. These two would be -1 if the update had not created their rows as
    // well.
    QVERIFY(counter(QStringLiteral("P")) >= 0);
    QVERIFY(counter(QStringLiteral("C")) >= 0);
}

void TstRefNumbers::missingCounterNeverRepeatsAReference()
{
    HLM_REQUIRE_TESTDB(tdb);
    createSchema();
    // With no counter row, the first number follows the highest existing reference, 30, and the
    // second comes from the counter stored by then.
    setCounter(QStringLiteral("H"), -1);
    addHouses({QStringLiteral("ABC0000030")});
    QCOMPARE(GetNextRefNo(QStringLiteral("ABC"), QStringLiteral("H")), QStringLiteral("ABC0000031"));
    QCOMPARE(GetNextRefNo(QStringLiteral("ABC"), QStringLiteral("H")), QStringLiteral("ABC0000032"));
}

void TstRefNumbers::unknownCodeIsRefused()
{
    HLM_REQUIRE_TESTDB(tdb);
    createSchema();
    // An unknown code is refused, not treated as a missing counter that could be started afresh.
    QVERIFY_THROWS_EXCEPTION(DbError, GetNextRefNo(QStringLiteral("ABC"), QStringLiteral("X'; --")));
}

// Eight programs take numbers at once, the counter row missing at first so that
// each begins by reading and then writing it: every number is different, and
// none of them fails on the lock another holds.
void TstRefNumbers::processesAtOnceTakeDistinctNumbers()
{
    HLM_REQUIRE_TESTDB(tdb);
    createSchema();
    // The children get only the folder, so the connection settings must be written there before
    // they start.
    test::WriteConnectionSettings(tdb);
    setCounter(QStringLiteral("H"), -1);
    addHouses({QStringLiteral("ABC0000030")});
    TDBWithSession::clearPool();

    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < kProcesses; ++i) {
        auto p = std::make_unique<QProcess>();
        // These three arguments and the program name make the four that main() checks for.
        p->start(QCoreApplication::applicationFilePath(),
                 {QLatin1String(kTakeRefsArgument), tdb.folder(), QString::number(kNumbersEach)});
        children.push_back(std::move(p));
    }
    // All children must be running before the start file appears, or the early ones could finish
    // before the others compete.
    for (auto& p : children)
        QVERIFY(p->waitForStarted());
    QFile start(startFile(tdb.folder()));
    QVERIFY(start.open(QIODevice::WriteOnly));
    start.close();
    QStringList numbers;
    for (auto& p : children) {
        QVERIFY(p->waitForFinished(60000));
        const QString err = QString::fromUtf8(p->readAllStandardError());
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(err));
        numbers << QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QCOMPARE(numbers.size(), kProcesses * kNumbersEach);
    // The numbers have a fixed width, so sorting them as text also sorts them by value. An
    // unchanged size after removeDuplicates() means that none was issued twice.
    numbers.sort();
    numbers.removeDuplicates();
    QCOMPARE(numbers.size(), kProcesses * kNumbersEach);
    QCOMPARE(numbers.first(), QStringLiteral("ABC0000031"));
    // 30 plus 480 gives ABC0000510. With 480 different numbers between 31 and 510, there can be no
    // gaps either.
    QCOMPARE(numbers.last(), QStringLiteral("ABC%1").arg(30 + kProcesses * kNumbersEach, 7, 10, QLatin1Char('0')));
    QCOMPARE(counter(QStringLiteral("H")), 30 + kProcesses * kNumbersEach);
}

// A number taken in a command that fails goes back with the rest of the command;
// one taken in a committed command stays taken.
void TstRefNumbers::numbersFollowTheirUnit()
{
    HLM_REQUIRE_TESTDB(tdb);
    createSchema();
    setCounter(QStringLiteral("C"), 7);
    {
        // Nothing is committed here, so C returns to 7 and the H row that the update added
        // disappears again.
        db::Unit unit;
        QCOMPARE(GetNextRefNo(unit, QStringLiteral("ABC"), QStringLiteral("C")), QStringLiteral("ABC0000008"));
        UpdateMaxRefs(unit, QStringLiteral("ABC"));
    }
    QCOMPARE(counter(QStringLiteral("C")), 7);
    QCOMPARE(counter(QStringLiteral("H")), -1);
    {
        db::Unit unit;
        // Number 8 is issued again because the first unit was undone. Then 9 is taken and handed
        // back, so the commit stores 8.
        QCOMPARE(GetNextRefNo(unit, QStringLiteral("ABC"), QStringLiteral("C")), QStringLiteral("ABC0000008"));
        QCOMPARE(GetNextRefNo(unit, QStringLiteral("ABC"), QStringLiteral("C")), QStringLiteral("ABC0000009"));
        ReturnRefNo(unit, QStringLiteral("C"), 9);
        unit.commit();
    }
    QCOMPARE(counter(QStringLiteral("C")), 8);
}


int main(int argc, char* argv[])
{
    // This comes before the test run, as Qt Test would try to read the child's arguments as its
    // own.
    if (argc == 4 && qstrcmp(argv[1], kTakeRefsArgument) == 0) {
        QCoreApplication app(argc, argv);
        return takeRefsChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
    }
    QCoreApplication app(argc, argv);
    TstRefNumbers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_refnumbers.moc"
