// Building the branch exchange's archive from captured edits: --rows=N edits
// (default 100,000) of 1,000 properties, captured by the triggers as the main
// program's sessions are, are moved from the capture queue into SyncDataUp and
// written as table files into the ZIP archive that the upload sends. Timed on
// SQLite and, when the run provides a server (HLM_TEST_PG_HOST), on PostgreSQL.
// Prints the time to build the archive at the end, split into the move and the
// files.
#include "BenchDb.h"
#include "CaptureFlag.h"
#include "ChangeArchive.h"
#include "Sql.h"
#include "SyncDataUp.h"
#include "TDBWithSession.h"
#include "Triggers.h"
#include "UpdateProgress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace hlm;

namespace {

// Each engine gets one run of BM_BuildArchive: it seeds a fresh database, captures the edits
// untimed, then times the move and the archive build one after the other. The order matters, as
// the build works from the rows that the move has just added. Results leave the run through
// g_figures, which main prints once the benchmarks are over. Rows is set by main before a run
// reads it.
int Rows = 100000;
constexpr int kHouses = 1000;
constexpr int kPerTransaction = 1000;

// One engine's results. They are copied into g_figures only at the end of a run, so an engine that
// was skipped or failed has no line in the printed summary.
struct Figures {
    double moveSeconds = 0;
    double archiveSeconds = 0;
    int queueRows = 0;
    int changeRows = 0;
    qint64 archiveBytes = 0;
};
std::map<std::string, Figures> g_figures;

QStringList makeHouses(QSqlDatabase& db)
{
    QStringList houses;
    sql::Transaction t(db);
    for (int i = 0; i < kHouses; ++i) {
        // The GUID is not supplied: the database fills it in and RETURNING hands it back, which
        // saves a second query per property.
        const QString guid = sql::scalar(db, QStringLiteral("INSERT INTO Houses (HouseRef, Town, AskPrice) VALUES (?, ?, ?) "
                                                            "RETURNING \"GUID\""),
                                         {QStringLiteral("HOL%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("York"), 100000})
                                 .toString();
        houses << guid;
    }
    t.commit();
    return houses;
}

// Edit i: the asking price or the town of one of the properties.
void captureEdits(QSqlDatabase& db, const QStringList& houses)
{
    SetCaptureFlag(db, true);
    // Edits are committed in blocks, and qMin cuts the last one short: 2,500 rows give
    // transactions of 1,000, 1,000 and 500.
    for (int i = 0; i < Rows; i += kPerTransaction) {
        sql::Transaction t(db);
        for (int j = i; j < qMin(Rows, i + kPerTransaction); ++j) {
            // With an even kHouses, a property gets the same kind of edit each time: edits 1, 1001
            // and 2001 all price property 1, while property 0 only changes town. At 100,000 rows
            // each property is edited 100 times. The values contain j, so no update repeats the
            // one before it.
            const QString& house = houses.at(j % kHouses);
            if (j % 2)
                sql::execAffected(db, QStringLiteral("UPDATE Houses SET AskPrice = ? WHERE \"GUID\" = ?"), {150000 + j, house});
            else
                sql::execAffected(db, QStringLiteral("UPDATE Houses SET Town = ? WHERE \"GUID\" = ?"),
                                  {QStringLiteral("Town %1").arg(j), house});
        }
        t.commit();
    }
    SetCaptureFlag(db, false);
}

void BM_BuildArchive(benchmark::State& state)
{
    const Engine engine = state.range(0) == 0 ? Engine::SQLite : Engine::PostgreSQL;
    const auto tdb = bench::freshDatabase(engine, state);
    if (!tdb)
        return;
    TDBWithSession s;
    bench::createAgencySchema(s.db());
    sql::execAffected(s.db(), QStringLiteral("INSERT INTO Branches (BranchName, Mnem, ThisBranch) VALUES (?, ?, ?)"),
                      {QStringLiteral("Hollowmere"), QStringLiteral("HOL"), true});
    // makeHouses is an argument, so it finishes before captureEdits raises the capture flag.
    captureEdits(s.db(), makeHouses(s.db()));
    QTemporaryDir folder;
    Figures f;
    for (auto _ : state) {
        // Counted before the move takes the rows out of the queue, and before the timer starts.
        f.queueRows = sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM SyncLocal")).toInt();
        QElapsedTimer timer;
        timer.start();
        const TSyncMoveResult moved = MoveSyncLocalToSyncDataUp(s.db());
        f.moveSeconds = timer.nsecsElapsed() / 1e9;
        if (moved.failed) {
            state.SkipWithError(qPrintable(moved.error));
            return;
        }
        f.changeRows = moved.added;
        timer.restart();
        const TChangeArchive archive = BuildChangeArchive(s.db(), folder.path(), QStringLiteral("v3HOL20260116.0930.ZIP"));
        f.archiveSeconds = timer.nsecsElapsed() / 1e9;
        f.archiveBytes = archive.size;
    }
    state.counters["queue rows"] = f.queueRows;
    state.counters["change rows"] = f.changeRows;
    // The map sorts by name, so PostgreSQL is printed ahead of SQLite.
    g_figures[engine == Engine::SQLite ? "sqlite" : "postgresql"] = f;
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before QApplication, which chooses its platform plugin when it is constructed.
    Rows = bench::startRun(&argc, argv, Rows, bench::Windows::Offscreen);
    QApplication app(argc, argv);
    for (const auto& [e, label] : bench::engines()) {
        const int engine = e == Engine::SQLite ? 0 : 1;
        // A single iteration, because the edits are captured before the loop and the move uses
        // them up: a second pass would find them gone from the queue.
        benchmark::RegisterBenchmark(("BM_BuildArchive/" + label).c_str(), BM_BuildArchive)
            ->Arg(engine)
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nBuilding the exchange archive from %d captured edits:\n", Rows);
    for (const auto& [name, f] : g_figures)
        std::printf("  %-10s %7d queue rows -> %7d change rows: move %6.2f s, table files and zip %6.2f s, "
                    "total %6.2f s, archive %lld bytes\n",
                    name.c_str(), f.queueRows, f.changeRows, f.moveSeconds, f.archiveSeconds,
                    f.moveSeconds + f.archiveSeconds, static_cast<long long>(f.archiveBytes));
    return 0;
}
