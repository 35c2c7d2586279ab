// Writes with the branch exchange's change capture on against the same writes with
// it off, on a database with every table of the catalogue and the capture triggers
// of one of several branch databases (every exchanged table captured): history
// events inserted, properties inserted with a dozen values, and one column of a
// property updated. Statements go through the program's own statement cache in
// transactions of 500 rows, on SQLite and, when the run provides a server
// (HLM_TEST_PG_HOST), on PostgreSQL. Each pair is run several times, alternating,
// and the middle ratio (on / off) is printed.
#include "BenchDb.h"
#include "CaptureFlag.h"
#include "Database.h"
#include "Guid.h"
#include "Sql.h"
#include "TDBWithSession.h"

#include <QCoreApplication>
#include <QDateTime>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <vector>

using namespace hlm;

namespace {

constexpr int kRows = 5000;
constexpr int kPerTransaction = 500;
constexpr int kRounds = 5;

enum Measure { Events, HouseInsert, HouseUpdate };
const char* const kMeasureNames[] = {"Events insert", "Houses insert", "Houses one-column update"};

// engine name -> measure -> ratios of the rounds
std::map<std::string, std::map<int, std::vector<double>>> g_ratios;
std::map<std::string, std::map<int, std::vector<double>>> g_offRates;

struct Keys {
    QStringList houses; // rows the updates change
};

// One pass of a measure over kRows rows; returns the rows written.
int writeRows(QSqlDatabase& db, Measure m, const Keys& keys, int round)
{
    const QDate today = QDate::currentDate();
    for (int i = 0; i < kRows; i += kPerTransaction) {
        sql::Transaction tx(db);
        for (int j = i; j < i + kPerTransaction; ++j) {
            switch (m) {
            case Events:
                sql::exec(db,
                          QStringLiteral("INSERT INTO Events (\"GUID\", HouseGUID, EventType, \"Date\", \"Time\", "
                                         "DateEntered, ProspName, Comments, Initials, BranchRef) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {NewGuid(), keys.houses.at(j % keys.houses.size()), 1, today, QTime(10, 30), today,
                           QStringLiteral("Mrs Jane Smith"), QStringLiteral("Called the vendor"), QStringLiteral("JQP"),
                           QStringLiteral("HOL")});
                break;
            case HouseInsert:
                sql::exec(db,
                          QStringLiteral("INSERT INTO Houses (\"GUID\", HouseRef, HouseAddress, Town, County, PostCode, "
                                         "AskPrice, NumBeds, NumBaths, Description, InstructionDate, Vacant) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {NewGuid(), QStringLiteral("HOL%1").arg(round * kRows + j, 7, 10, QLatin1Char('0')),
                           QStringLiteral("%1 High Street").arg(j), QStringLiteral("York"),
                           QStringLiteral("North Yorkshire"), QStringLiteral("YO1 7HH"), QStringLiteral("250000.00"),
                           3, 1, QStringLiteral("A terraced house near the station"), today, false});
                break;
            case HouseUpdate:
                sql::exec(db, QStringLiteral("UPDATE Houses SET AskPrice = ? WHERE \"GUID\" = ?"),
                          {QString::number(200000 + round * kRows + j), keys.houses.at(j % keys.houses.size())});
                break;
            }
        }
        tx.commit();
    }
    return kRows;
}

void BM_Capture(benchmark::State& state)
{
    const Engine engine = state.range(0) == 0 ? Engine::SQLite : Engine::PostgreSQL;
    const std::string engineName = engine == Engine::SQLite ? "sqlite" : "postgresql";
    const auto tdb = bench::freshDatabase(engine, state);
    if (!tdb)
        return;
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    bench::createAgencySchema(db, bench::Branches::OneOfSeveral);
    Keys keys;
    {
        sql::Transaction tx(db);
        for (int i = 0; i < 1000; ++i) {
            keys.houses << NewGuid();
            sql::exec(db, QStringLiteral("INSERT INTO Houses (\"GUID\", HouseRef, Town) VALUES (?, ?, ?)"),
                      {keys.houses.last(), QStringLiteral("KEY%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("York")});
        }
        tx.commit();
    }
    for (auto _ : state) {
        int round = 0;
        for (int r = 0; r < kRounds; ++r) {
            for (int m = Events; m <= HouseUpdate; ++m) {
                double seconds[2] = {0, 0};
                // Off first in even rounds, on first in odd ones.
                for (int k = 0; k < 2; ++k) {
                    const bool on = (k + r) % 2 == 1;
                    SetCaptureFlag(db, on);
                    seconds[on] = bench::secondsOf([&] { return writeRows(db, Measure(m), keys, ++round); });
                    SetCaptureFlag(db, false);
                    sql::exec(db, QStringLiteral("DELETE FROM SyncLocal"));
                }
                g_ratios[engineName][m].push_back(seconds[1] / seconds[0]);
                g_offRates[engineName][m].push_back(kRows / seconds[0]);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    bench::startRun(&argc, argv, 0);
    QCoreApplication app(argc, argv);
    for (const auto& [e, label] : bench::engines()) {
        const int engine = e == Engine::SQLite ? 0 : 1;
        benchmark::RegisterBenchmark((std::string("BM_Capture/") + label).c_str(), BM_Capture)
            ->Arg(engine)
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nWrites with capture on / off (%d rows, %d rounds, middle ratio; rows/s with capture off):\n", kRows,
                kRounds);
    for (const auto& [engine, measures] : g_ratios) {
        for (const auto& [m, ratios] : measures)
            std::printf("  %-10s %-26s %5.2fx   (%8.0f rows/s off)\n", engine.c_str(), kMeasureNames[m],
                        bench::median(ratios), bench::median(g_offRates[engine][m]));
    }
    return 0;
}
