#include "CreateDB.h"
#include "RefNumbers.h"
#include "Sql.h"
#include "TDBWithSession.h"
#include "TestDb.h"

#include <QtTest>

using namespace hlm;

namespace {

void createSchema()
{
    TDBWithSession s;
    NullUpdateProgress progress;
    CreateDB(Catalogue::builtIn(), progress).CreateUpdateAllTables(s.db());
}

int counter(const QString& code)
{
    TDBWithSession s;
    const QVariant v = sql::scalar(s.db(), QStringLiteral("SELECT RefNo FROM MaxRefs WHERE Tbl = ?"), {code});
    return v.isValid() ? v.toInt() : -1;
}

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
};

void TstRefNumbers::consecutiveNumbers()
{
    HLM_REQUIRE_TESTDB(tdb);
    createSchema();
    setCounter(QStringLiteral("P"), 40);
    QCOMPARE(GetNextRefNo(QStringLiteral("ABC"), QStringLiteral("P")), QStringLiteral("ABC0000041"));
    QCOMPARE(GetNextRefNo(QStringLiteral("ABC"), QStringLiteral("P")), QStringLiteral("ABC0000042"));
    QCOMPARE(counter(QStringLiteral("P")), 42);
}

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
    QTest::newRow("no row, no records") << -1 << QStringList{} << 0;
    QTest::newRow("behind") << 12 << QStringList{"ABC0000057", "ABC0000003"} << 57;
    QTest::newRow("ahead stays") << 90 << QStringList{"ABC0000057"} << 90;
    QTest::newRow("other branch ignored") << 5 << QStringList{"XYZ0000099", "ABC0000007"} << 7;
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
    QVERIFY(counter(QStringLiteral("P")) >= 0);
    QVERIFY(counter(QStringLiteral("C")) >= 0);
}

void TstRefNumbers::missingCounterNeverRepeatsAReference()
{
    HLM_REQUIRE_TESTDB(tdb);
    createSchema();
    setCounter(QStringLiteral("H"), -1);
    addHouses({QStringLiteral("ABC0000030")});
    QCOMPARE(GetNextRefNo(QStringLiteral("ABC"), QStringLiteral("H")), QStringLiteral("ABC0000031"));
    QCOMPARE(GetNextRefNo(QStringLiteral("ABC"), QStringLiteral("H")), QStringLiteral("ABC0000032"));
}

void TstRefNumbers::unknownCodeIsRefused()
{
    HLM_REQUIRE_TESTDB(tdb);
    createSchema();
    QVERIFY_THROWS_EXCEPTION(DbError, GetNextRefNo(QStringLiteral("ABC"), QStringLiteral("X'; --")));
}

QTEST_GUILESS_MAIN(TstRefNumbers)
#include "tst_refnumbers.moc"
