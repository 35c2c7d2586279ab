// Creating a new database from the whole catalogue, and restructuring a Houses table
// of 100,000 properties, or --rows=N (a column added forces the rebuild), on SQLite and, when the
// run provides a server (HLM_TEST_PG_HOST), on PostgreSQL.
#include "BenchDb.h"
#include "schema/CreateDB.h"
#include "platform/db/Database.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"
#include "schema/UpdateProgress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <vector>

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

// The yardstick: the very DDL the engine sends for a new database (every table of
// the catalogue with its indexes, row-version trigger and default rows), in one
// transaction as the engine makes a new database, sent whole as one script through
// the engine's own API (sqlite3_exec, one libpq query): the fewest round trips the
// DDL allows. Only the engine's look-ups and first fills are left out.
double rawCreateSeconds(QSqlDatabase& db, Engine e)
{
    NullUpdateProgress progress;
    const Catalogue& catalogue = Catalogue::builtIn();
    const CreateDB engine(catalogue, progress);
    QByteArray script = "BEGIN;\n";
    for (const QString& name : catalogue.order()) {
        QString actual;
        for (const QString& statement : engine.GetTableDDL(name, actual, false, dialectFor(e)))
            script += statement.toUtf8() + ";\n";
    }
    script += "COMMIT;";
    QElapsedTimer timer;
    timer.start();
    if (e == Engine::SQLite) {
        char* error = nullptr;
        if (sqlite3_exec(sqliteHandle(db), script.constData(), nullptr, nullptr, &error) != SQLITE_OK)
            qFatal("raw DDL: %s", error);
    } else {
        PGresult* r = PQexec(postgresHandle(db), script.constData());
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            qFatal("raw DDL: %s", PQresultErrorMessage(r));
        PQclear(r);
    }
    return timer.nsecsElapsed() / 1e9;
}

std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> g_create; // engine -> (engine, raw)

// The engine making a new database beside the raw DDL, each on a fresh database,
// in turns.
void BM_CreateDatabaseVsRaw(benchmark::State& state, Engine e, const std::string& name)
{
    auto& [made, raw] = g_create[name];
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            for (bool viaEngine : {true, false}) {
                const auto tdb = freshDatabase(e, state);
                if (!tdb)
                    return;
                TDBWithSession s;
                if (viaEngine) {
                    QElapsedTimer timer;
                    timer.start();
                    bench::createAllTables(s.db());
                    made.push_back(timer.nsecsElapsed() / 1e9);
                } else {
                    raw.push_back(rawCreateSeconds(s.db(), e));
                }
            }
        }
        state.SetIterationTime(bench::median(made));
    }
    state.counters["raw_ms"] = bench::median(raw) * 1000;
    state.counters["engine/raw"] = bench::median(made) / bench::median(raw);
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
        benchmark::RegisterBenchmark(("CreateDatabaseVsRaw/" + name).c_str(), BM_CreateDatabaseVsRaw, engine, name)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("RestructureHouses/" + std::to_string(kHouses) + "/" + name).c_str(), BM_RestructureHouses, engine)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_create.empty()) {
        std::printf("\nA new database, medians of 5 rounds:\n");
        for (const auto& [name, times] : g_create)
            std::printf("  %-10s engine %7.1f ms   raw DDL %7.1f ms   engine/raw %.2f\n", name.c_str(),
                        bench::median(times.first) * 1000, bench::median(times.second) * 1000,
                        bench::median(times.first) / bench::median(times.second));
        if (g_create.size() == 2)
            std::printf("  PostgreSQL/SQLite: engine %.2f   raw DDL %.2f\n",
                        bench::median(g_create["PostgreSQL"].first) / bench::median(g_create["SQLite"].first),
                        bench::median(g_create["PostgreSQL"].second) / bench::median(g_create["SQLite"].second));
    }
    return 0;
}
