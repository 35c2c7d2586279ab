/*
 * Times how long a record window takes to open and to step through its records, beside the engine
 * reading rows directly. RunWindowBench publishes the caller's description through Bench and
 * registers two benchmarks per engine. Both go through ensure, which builds the database and data
 * module in Current on first use and retires the engine before it. The printed report is measured
 * afresh by report, not taken from the benchmark library's timings, and runs while that engine's
 * data module is still alive.
 */
#include "WindowBench.h"

#include "ShellFixture.h"
#include "platform/db/Dataset.h"
#include "platform/db/Sql.h"
#include "platform/widgets/Grid.h"

#include <QApplication>
#include <QSqlQuery>
#include <cstdio>
#include <vector>

namespace hlm::bench {

namespace {

// Points at RunWindowBench's own parameter, so it is valid only while that call runs.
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
        // Each statement is copied, which leaves the templates in Bench unchanged. With 100000
        // rows, ROWCOUNT becomes 100000 and LAST becomes 99999. The replacement is plain text, so
        // a fill statement cannot use LAST in capitals for anything else.
        for (QString text : engine == Engine::SQLite ? Bench->fillSqlite : Bench->fillPostgres) {
            text.replace(QStringLiteral("ROWCOUNT"), QString::number(Bench->rows));
            text.replace(QStringLiteral("LAST"), QString::number(Bench->rows - 1));
            sql::exec(s.db(), text);
        }
        t.commit();
        // Runs after the commit so that PostgreSQL plans with statistics of the filled tables.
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

// The report divides by this, so its per-move figure needs a list of more than 1000 records.
constexpr int Moves = 1000;

// Opens the window and waits for its first record to be shown.
double openWindow(std::unique_ptr<TRecordForm>* keep = nullptr)
{
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<TRecordForm> w = Bench->make();
    w->resize(1280, 900);
    w->show();
    QCoreApplication::processEvents();
    // Taken before the check below and before the window is destroyed, so neither is in the
    // returned time. BM_OpenWindow's own loop does include both.
    const double s = secondsSince(t0);
    TDataSet* list = w->ListGrid()->DataSet();
    if (!list || list->RecNo() <= 0)
        qFatal("the window showed no record");
    if (keep)
        *keep = std::move(w);
    return s;
}

double moveThrough(TRecordForm& w)
{
    TDataSet& list = *w.ListGrid()->DataSet();
    // Rewinding is left out of the timing.
    list.First();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < Moves; ++i)
        list.Next();
    return secondsSince(t0);
}

// The engine reading the rows a move loads, by key, with nothing in between.
double rawMoves(WindowBenchEngine& e, TRecordForm& w)
{
    QStringList guids;
    TDataSet& list = *w.ListGrid()->DataSet();
    // Starts at row 1 because moveThrough starts on row 0 and its first Next lands on row 1. The
    // keys are collected before the clock starts.
    for (int i = 1; i <= Moves && i < list.RecordCount(); ++i)
        guids << list.VariantAt(i, list.FieldIndex(QStringLiteral("GUID"))).toString();
    QSqlDatabase& db = e.dm->dbHollowmere();
    const auto t0 = std::chrono::steady_clock::now();
    for (const QString& g : guids) {
        for (const QString& read : Bench->rowReads) {
            QSqlQuery q = sql::exec(db, read, {g});
            while (q.next())
                benchmark::DoNotOptimize(q.value(0));
        }
    }
    return secondsSince(t0);
}

void report(WindowBenchEngine& e)
{
    std::vector<double> win, raw, ratio;
    for (int round = 0; round < 5; ++round) {
        win.push_back(openWindow());
        raw.push_back(Bench->raw(e));
        // Each ratio pairs two runs made one after the other, so a slow spell that hits both
        // mostly cancels out: 120 ms over 80 ms gives 1.5.
        ratio.push_back(win.back() / raw.back());
    }
    std::unique_ptr<TRecordForm> w;
    openWindow(&w);
    const int listed = w->ListGrid()->DataSet()->RecordCount();
    std::vector<double> moves, rawM;
    for (int round = 0; round < 3; ++round) {
        moves.push_back(moveThrough(*w));
        rawM.push_back(rawMoves(e, *w));
    }
    const QByteArray records = Bench->records.toUtf8();
    const QByteArray shown = (QStringLiteral("open the window, first ") + Bench->record + QStringLiteral(" shown"))
                                 .leftJustified(42)
                                 .toUtf8();
    std::printf("\n%s, %d %s (%d listed as current), median (ms)   window      raw\n", e.name.c_str(), e.rows,
                records.constData(), listed);
    std::printf("  %s %8.1f %8.1f   window/raw %.2f\n", shown.constData(), median(win) * 1000, median(raw) * 1000,
                median(ratio));
    std::printf("  move through %d records                 %8.1f %8.1f   per move %.2f ms\n", Moves,
                median(moves) * 1000, median(rawM) * 1000, median(moves) * 1000 / Moves);
}

// One engine at a time: the program has one data module and one database. The
// engine measured last is reported and dropped when the next one is wanted.
void finishCurrent()
{
    if (!Current)
        return;
    report(*Current);
    Current->dm.reset();
    // The pooled connections go before their database is dropped.
    TDBWithSession::clearPool();
    Current.reset();
}

WindowBenchEngine* ensure(Engine engine, const std::string& name)
{
    // The benchmark library may call a benchmark several times to settle its iteration count, and
    // the engine is then reused. An engine's two benchmarks are registered side by side;
    // interleaving engines would rebuild a database at each switch.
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
    // The lambdas copy engine and name because they run after this loop has ended. They call
    // ensure ahead of the timed loop, so the set-up is not measured.
    for (const auto& [engine, name] : engines()) {
        benchmark::RegisterBenchmark(("BM_OpenWindow" + name).c_str(),
                                     [engine = engine, name = name](benchmark::State& s) {
                                         ensure(engine, name);
                                         for (auto _ : s)
                                             benchmark::DoNotOptimize(openWindow());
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
    // The last engine has no successor to trigger its report. It must finish here, while app
    // exists and Bench is still set, since the report opens windows.
    finishCurrent();
    benchmark::Shutdown();
    Bench = nullptr;
    return 0;
}

} // namespace hlm::bench
