#include "WindowBench.h"

#include "ShellFixture.h"
#include "platform/db/Sql.h"

#include <QApplication>

namespace hlm::bench {

namespace {

WindowBench* Bench = nullptr;
std::unique_ptr<WindowBenchEngine> Current;

std::unique_ptr<WindowBenchEngine> setUp(Engine engine, const std::string& name)
{
    auto e = std::make_unique<WindowBenchEngine>();
    e->engine = engine;
    e->name = name;
    e->rows = Bench->rows;
    QString why;
    e->db = freshDatabase(engine, &why);
    if (!e->db)
        return nullptr;
    {
        TDBWithSession s;
        test::CreateFullDatabase(s.db());
        test::ResetSettingsTables(s.db());
        test::AddBranch(s.db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true);
        if (Bench->prepare)
            Bench->prepare(s.db());
        sql::Transaction t(s.db());
        for (QString text : engine == Engine::SQLite ? Bench->fillSqlite : Bench->fillPostgres) {
            text.replace(QStringLiteral("ROWCOUNT"), QString::number(Bench->rows));
            text.replace(QStringLiteral("LAST"), QString::number(Bench->rows - 1));
            sql::exec(s.db(), text);
        }
        t.commit();
        if (engine == Engine::PostgreSQL)
            sql::execBatch(s.db(), {QStringLiteral("ANALYZE")});
    }
    test::WriteConnectionSettings(*e->db);
    e->dm = std::make_unique<THWDataModule>();
    e->dm->DataModuleCreate({QStringLiteral("HLM"), QStringLiteral("--data"), e->db->folder()});
    if (!e->dm->DatabaseOpen())
        qFatal("%s: the data module did not open the database", name.c_str());
    e->dm->LoadBranches();
    e->dm->LoadUserList();
    e->dm->LoadAdminSettings();
    e->dm->LoadClassifications();
    return e;
}

// One engine at a time: the program has one data module and one database. The
// engine measured last is reported and dropped when the next one is wanted.
void finishCurrent()
{
    if (!Current)
        return;
    Bench->report(*Current);
    Current->dm.reset();
    // The pooled connections go before their database is dropped.
    TDBWithSession::clearPool();
    Current.reset();
}

WindowBenchEngine* ensure(Engine engine, const std::string& name)
{
    if (Current && Current->engine == engine)
        return Current.get();
    finishCurrent();
    Current = setUp(engine, name);
    if (!Current)
        qFatal("%s: the database could not be made", name.c_str());
    HWDataModule = Current->dm.get();
    Current->db->activate();
    return Current.get();
}

} // namespace

double secondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int RunWindowBench(int argc, char** argv, WindowBench bench)
{
    Bench = &bench;
    bench.rows = startRun(&argc, argv, bench.rows, Windows::Offscreen);
    QApplication app(argc, argv);
    for (const auto& [engine, name] : engines()) {
        benchmark::RegisterBenchmark(("BM_OpenWindow" + name).c_str(),
                                     [engine = engine, name = name](benchmark::State& s) {
                                         ensure(engine, name);
                                         for (auto _ : s)
                                             benchmark::DoNotOptimize(Bench->open());
                                     })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_RawList" + name).c_str(),
                                     [engine = engine, name = name](benchmark::State& s) {
                                         WindowBenchEngine* e = ensure(engine, name);
                                         for (auto _ : s)
                                             benchmark::DoNotOptimize(Bench->raw(*e));
                                     })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    finishCurrent();
    benchmark::Shutdown();
    Bench = nullptr;
    return 0;
}

} // namespace hlm::bench
