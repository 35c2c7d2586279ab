// Writing history rows through THWDataModule::SQLStoreEvent: every tenth a match
// (looked up, replaced for the day, with its Matches row), the rest plain events.
// Timed on one connection in transactions of 1,000 (100,000 events), and as the
// windows call it, a database session of its own per call (5,000 events: each call
// opens a connection), on SQLite and, when the run provides a server
// (HLM_TEST_PG_HOST), on PostgreSQL. Prints events per second at the end.
#include "BenchDb.h"
#include "DataModule.h"
#include "Guid.h"
#include "Sql.h"
#include "TDBWithSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace hlm;

namespace {

constexpr int kEvents = 100000;
// A session per call opens a connection per call; a smaller run gives its rate.
constexpr int kEventsOwnSession = 5000;
constexpr int kHouses = 1000;
constexpr int kApplicants = 100;
constexpr int kPerTransaction = 1000;

std::map<std::string, double> g_rates; // name -> events per second

// The run's database on the engine with every table of the catalogue; null with the
// reason in *why when the run provides no server for the engine.
std::unique_ptr<ScratchDb> databaseWithAllTables(Engine e, QString* why)
{
    auto db = bench::freshDatabase(e, why);
    if (db) {
        TDBWithSession s;
        bench::createAllTables(s.db());
    }
    return db;
}

struct Keys {
    QStringList houses;
    QStringList applicants;
};

Keys makeKeys()
{
    Keys k;
    for (int i = 0; i < kHouses; ++i)
        k.houses << NewGuid();
    for (int i = 0; i < kApplicants; ++i)
        k.applicants << NewGuid();
    return k;
}

// Event i of the run: a match of a property and an applicant, or a note on a property.
void storeEvent(THWDataModule& dm, db::Unit* unit, const Keys& k, int i)
{
    const QString& house = k.houses.at(i % kHouses);
    const bool match = i % 10 == 0;
    const QString prosp = match ? k.applicants.at((i / 10) % kApplicants) : QString();
    const int type = match ? etMatch : etGeneral;
    const QString comment = match ? QString() : QStringLiteral("Called the vendor; O'Brien will ring back");
    const TEventParams event{.HouseGUID = house,
                             .ProspGUID = prosp,
                             .PName = QStringLiteral("Mrs Jane Smith (Hollowmere)"),
                             .EventType = type,
                             .Comments = comment,
                             .FromScreen = stHousesMatch};
    if (unit)
        dm.SQLStoreEvent(*unit, event);
    else
        dm.SQLStoreEvent(event);
}

void BM_StoreEvent(benchmark::State& state)
{
    const Engine engine = state.range(0) == 0 ? Engine::SQLite : Engine::PostgreSQL;
    const bool ownSession = state.range(1) == 0;
    QString why;
    const auto tdb = databaseWithAllTables(engine, &why);
    if (!tdb) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    THWDataModule dm;
    dm.Branch.ThisBranch = QStringLiteral("Hollowmere");
    dm.Branch.ThisBranchRef = QStringLiteral("HOL");
    dm.Session.LoginInits = QStringLiteral("JQP");
    const Keys keys = makeKeys();
    const int events = ownSession ? kEventsOwnSession : kEvents;
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (ownSession) {
            for (int i = 0; i < events; ++i)
                storeEvent(dm, nullptr, keys, i);
        } else {
            TDBWithSession s;
            for (int i = 0; i < kEvents; i += kPerTransaction) {
                db::Unit unit(s.db());
                for (int j = i; j < i + kPerTransaction; ++j)
                    storeEvent(dm, &unit, keys, j);
                unit.commit();
            }
        }
        seconds = timer.nsecsElapsed() / 1e9;
    }
    state.counters["events/s"] = benchmark::Counter(events / seconds);
    g_rates[std::string(engine == Engine::SQLite ? "sqlite" : "postgresql")
            + (ownSession ? ", a session per call (5,000 events)" : ", one connection (100,000 events)")] =
        events / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "Europe/London");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const auto& [e, label] : bench::engines()) {
        const int engine = e == Engine::SQLite ? 0 : 1;
        const char* name = engine == 0 ? "sqlite" : "postgresql";
        benchmark::RegisterBenchmark((std::string("BM_StoreEvent/") + name + "/own-session").c_str(), BM_StoreEvent)
            ->Args({engine, 0})
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark((std::string("BM_StoreEvent/") + name + "/one-connection").c_str(),
                                     BM_StoreEvent)
            ->Args({engine, 1})
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nSQLStoreEvent (one event in ten a match):\n");
    for (const auto& [name, rate] : g_rates)
        std::printf("  %-52s %9.0f events/s\n", name.c_str(), rate);
    return 0;
}
