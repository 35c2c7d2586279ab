// Creating a new database from the whole catalogue, and restructuring a Houses table
// of 100,000 properties, or --rows=N (a column added forces the rebuild), on SQLite and, when the
// run provides a server (HLM_TEST_PG_HOST), on PostgreSQL.
#include "BenchDb.h"
#include "CreateDB.h"
#include "Database.h"
#include "Sql.h"
#include "TDBWithSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>

using namespace hlm;

namespace {

int kHouses = 100000;

// A fresh empty database on the engine, made the configured one; none when the run
// has no server for it (the benchmark is then skipped).
std::unique_ptr<ScratchDb> freshDatabase(Engine e, benchmark::State& state)
{
    QString why;
    auto db = bench::freshDatabase(e, &why);
    if (!db)
        state.SkipWithError(qPrintable(why));
    return db;
}

// Properties with the columns a list shows filled; the rest take their defaults.
void fillHouses(QSqlDatabase& db, Engine e)
{
    const QString ref = e == Engine::SQLite ? QStringLiteral("'ABC' || substr('0000000' || i, -7)")
                                            : QStringLiteral("'ABC' || lpad(CAST(i AS TEXT), 7, '0')");
    sql::execBatch(db, {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                       "INSERT INTO Houses (HouseRef, HouseAddress, Address_Town, Address_PostCode, AskPrice, "
                                       "NumBeds, SaleTypeInt, SaleStatusInt) "
                                       "SELECT %2, i || ' High Street, Hollowmere', 'Hollowmere', 'HM1 ' || (i % 9) || 'AB', "
                                       "100000 + i, 1 + i % 5, 1, 1 + i % 10 FROM n")
                            .arg(kHouses)
                            .arg(ref)});
}

Catalogue housesWithOneMoreColumn()
{
    QFile f(QStringLiteral(":/schema/catalogue/Houses.tbl"));
    f.open(QIODevice::ReadOnly);
    QString text = QString::fromUtf8(f.readAll());
    // Columns come before the indexes in a catalogue file.
    text.replace(text.indexOf(QStringLiteral("\nindex ")), 1, QStringLiteral("\ncolumn BenchExtra INTEGER DEFAULT 0\n"));
    return Catalogue::fromTexts({{QStringLiteral("Houses.tbl"), text}}, {QStringLiteral("Houses")});
}

void BM_CreateDatabase(benchmark::State& state, Engine e)
{
    for (auto _ : state) {
        const auto tdb = freshDatabase(e, state);
        if (!tdb)
            return;
        TDBWithSession s;
        QElapsedTimer timer;
        timer.start();
        bench::createAllTables(s.db());
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}

void BM_RestructureHouses(benchmark::State& state, Engine e)
{
    for (auto _ : state) {
        const auto tdb = freshDatabase(e, state);
        if (!tdb)
            return;
        TDBWithSession s;
        QSqlDatabase& db = s.db();
        bench::createAllTables(db);
        fillHouses(db, e);

        const Catalogue next = housesWithOneMoreColumn();
        NullUpdateProgress progress;
        CreateDB engine(next, progress);
        QElapsedTimer timer;
        timer.start();
        engine.CreateOrRestructureTable(QStringLiteral("Houses"), db);
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (engine.RestructureProb() || !engine.restructuredTables().contains(QStringLiteral("Houses")) ||
            sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Houses WHERE BenchExtra = 0")).toInt() != kHouses) {
            state.SkipWithError("Houses was not restructured with every row");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["rows_per_second"] = kHouses / seconds;
    }
}

} // namespace

int main(int argc, char** argv)
{
    kHouses = bench::rowsArgument(&argc, argv, kHouses);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto& [engine, name] : bench::engines()) {
        benchmark::RegisterBenchmark(("CreateDatabase/" + name).c_str(), BM_CreateDatabase, engine)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("RestructureHouses/" + std::to_string(kHouses) + "/" + name).c_str(), BM_RestructureHouses, engine)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
