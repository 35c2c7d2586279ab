// The upgrade of an older database of 100,000 properties, or --rows=N: the
// properties, as many applicants and offers linked by reference texts, and
// free-text addresses. Timed: every table created or brought up to date with its
// pre- and post-processing, then the addresses split and the one-line addresses
// made, on SQLite and, when the run provides a server (HLM_TEST_PG_HOST), on
// PostgreSQL.
#include "BenchDb.h"
#include "schema/Catalogue.h"
#include "schema/CreateDB.h"
#include "schema/Migrations.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"
#include "schema/UpdateProgress.h"
#include "update/UpgradeSteps.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

using namespace hlm;

namespace {

// Set once in main before the benchmarks are registered. It is the row count of the houses, the
// prospects and the offers alike, so one number serves both checks after the upgrade.
int kHouses = 100000;

// Opens a statement with a recursive n(i) running from 1 to n inclusive. The caller appends its
// INSERT ... SELECT ... FROM n, so series(3) feeds the rows 1, 2 and 3.
QString series(int n)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(n);
}

void makeOlderLayout(QSqlDatabase& db, Engine e)
{
    // A reference text of the prefix and seven digits: i = 42 gives ABC0000042, which just fills
    // the VARCHAR(10) columns. SQLite has no lpad, so it cuts the last seven characters off a
    // zero-padded text.
    const auto num = [e](const char* prefix) {
        return e == Engine::SQLite ? QStringLiteral("'%1' || substr('0000000' || i, -7)").arg(QLatin1String(prefix))
                                   : QStringLiteral("'%1' || lpad(CAST(i AS TEXT), 7, '0')").arg(QLatin1String(prefix));
    };
    // Builds a 38-character GUID text from the block and i in twelve digits. A different block per
    // table keeps a house, a prospect and an offer of the same i apart.
    const auto guid = [e](const char* block) {
        return e == Engine::SQLite
                   ? QStringLiteral("'{%1-0000-0000-0000-' || substr('000000000000' || i, -12) || '}'").arg(QLatin1String(block))
                   : QStringLiteral("'{%1-0000-0000-0000-' || lpad(CAST(i AS TEXT), 12, '0') || '}'").arg(QLatin1String(block));
    };
    // Offer i carries the references of house i and prospect i, so each offer can be linked to
    // exactly one of each. The line breaks in the addresses are written with char() and turned
    // into chr() for PostgreSQL; the blank in "i % 9" keeps QString::arg from taking it for a
    // place marker.
    sql::execBatch(db, {
        "CREATE TABLE Houses (\"GUID\" VARCHAR(38), HouseRef VARCHAR(10), ProspRef VARCHAR(10), Negotiator VARCHAR(4), "
        "HouseAddress TEXT)",
        "CREATE TABLE Prospects (\"GUID\" VARCHAR(38), ProspRef VARCHAR(10), Negotiator VARCHAR(4))",
        "CREATE TABLE Offers (\"GUID\" VARCHAR(38), HouseRef VARCHAR(10), ProspRef VARCHAR(10), Comments TEXT)",
        "CREATE TABLE Users (\"GUID\" VARCHAR(38), UserRef VARCHAR(10), Initials VARCHAR(4), Password VARCHAR(255))",
        "INSERT INTO Users VALUES ('{77777777-0000-0000-0000-000000000001}', 'ABC0000001', 'JB', 'secret')",
        series(kHouses) + QStringLiteral("INSERT INTO Houses SELECT %1, %2, %3, 'JB', i || ' High Street' || char(13) || char(10) "
                                         "|| 'Hollowmere' || char(13) || char(10) || 'HM1 ' || (i % 9) || 'AB' FROM n")
                              .arg(guid("33333333"), num("ABC"), num("ABC"))
                              .replace(QLatin1String("char("), e == Engine::SQLite ? QLatin1String("char(") : QLatin1String("chr(")),
        series(kHouses) + QStringLiteral("INSERT INTO Prospects SELECT %1, %2, 'JB' FROM n").arg(guid("22222222"), num("ABC")),
        series(kHouses) + QStringLiteral("INSERT INTO Offers SELECT %1, %2, %3, 'offer' FROM n")
                              .arg(guid("99999999"), num("ABC"), num("ABC")),
    });
}

void BM_UpgradeOlderDatabase(benchmark::State& state, Engine e)
{
    for (auto _ : state) {
        QString why;
        // Declared before the session, so the session is destroyed first and the database after
        // it.
        const auto tdb = bench::freshDatabase(e, &why);
        if (!tdb) {
            state.SkipWithError(qPrintable(why));
            return;
        }
        TDBWithSession s;
        QSqlDatabase& db = s.db();
        makeOlderLayout(db, e);
        NullUpdateProgress quiet;
        QElapsedTimer timer;
        // Started only after the old layout is filled, so making the test data is not measured.
        timer.start();
        UpdateSteps steps(quiet, {QStringLiteral("ABC"), 1, true});
        CreateDB(Catalogue::builtIn(), quiet, FixedScreenSize(QSize(1024, 768)), &steps).CreateUpdateAllTables(db);
        // The address lookup is answered with an empty GeocodeAnswer, so the splitting works from
        // the address text alone.
        UpgradeSteps later(quiet, [](const QString&) { return GeocodeAnswer{}; });
        later.RestructureAddresses(db);
        later.UpdateNamesAndAddresses(db);
        // Read before the two counts below, which therefore stay out of the time. The benchmark is
        // registered with UseManualTime and wants seconds, hence the division of nanoseconds by
        // 1e9.
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        const int linked = sql::scalar(db, "SELECT COUNT(*) FROM Offers WHERE HouseGUID IS NOT NULL AND ProspGUID IS NOT NULL").toInt();
        const int split = sql::scalar(db, "SELECT COUNT(*) FROM Houses WHERE Address_PostCode <> ''").toInt();
        if (linked != kHouses || split != kHouses)
            state.SkipWithError("the upgrade did not link or split every row");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the registration, because the row count becomes part of the benchmark's
    // name.
    kHouses = bench::rowsArgument(&argc, argv, kHouses);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto& [engine, name] : bench::engines())
        benchmark::RegisterBenchmark(("UpgradeOlderDatabase/" + std::to_string(kHouses) + "/" + name).c_str(),
                                     BM_UpgradeOlderDatabase, engine)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
