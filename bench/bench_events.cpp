// Writing history rows through THWDataModule::SQLStoreEvent: every tenth a match
// (looked up, replaced for the day, with its Matches row), the rest plain events.
// Timed on one connection in transactions of 1,000 (100,000 events), and as the
// windows call it, a database session of its own per call (5,000 events: each call
// opens a connection), on SQLite and, when the run provides a server
// (HLM_TEST_PG_HOST), on PostgreSQL; each beside the same statements prepared
// once through the engine's own API. Prints events per second and the ratios.
#include "BenchDb.h"
#include "RawStatements.h"
#include "shell/data/DataModule.h"
#include "platform/db/Database.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <vector>

using namespace hlm;
using hlm::bench::RawStatements;

namespace {

// Must be a multiple of kPerTransaction, as the inner loops always run a full transaction without
// checking for the end: 100,000 / 1,000 gives 100 commits.
constexpr int kEvents = 100000;
// A session per call opens a connection per call; a smaller run gives its rate.
constexpr int kEventsOwnSession = 5000;
constexpr int kHouses = 1000;
constexpr int kApplicants = 100;
constexpr int kPerTransaction = 1000;

// Both benchmarks fill this and main looks the names up again, so the texts must agree to the
// letter in all three places.
std::map<std::string, double> g_rates; // name -> events per second

// The run's database on the engine with every table of the catalogue; null with the
// reason in *why when the run provides no server for the engine.
std::unique_ptr<ScratchDb> databaseWithAllTables(Engine e, QString* why)
{
    // The session below is not told which database to use, so the new one has to exist first. The
    // caller keeps the returned object for as long as it measures.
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

// New keys for each benchmark, made before its clock starts. No property or applicant rows are
// inserted for them.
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
    // Event 1230 is a match of house 230 and applicant 23, and so was event 230. Matches thus run
    // through just 100 pairs, and from event 1000 on each one meets a pair already used.
    const QString& house = k.houses.at(i % kHouses);
    const bool match = i % 10 == 0;
    // Divided by ten first because matches fall on multiples of ten; i % kApplicants alone would
    // reach only ten of the 100 applicants.
    const QString prosp = match ? k.applicants.at((i / 10) % kApplicants) : QString();
    const int type = match ? etMatch : etGeneral;
    const QString comment = match ? QString() : QStringLiteral("Called the vendor; O'Brien will ring back");
    const TEventParams event{.HouseGUID = house,
                             .ProspGUID = prosp,
                             .PName = QStringLiteral("Mrs Jane Smith (Hollowmere)"),
                             .EventType = type,
                             .Comments = comment,
                             .FromScreen = stHousesMatch};
    // With a unit the event joins the caller's transaction and the caller commits; without one the
    // call sees to its own session.
    if (unit)
        dm.SQLStoreEvent(*unit, event);
    else
        dm.SQLStoreEvent(event);
}

// The first argument picks the engine (0 is SQLite), the second the way of calling (0 is a session
// per call, 1 one connection).
void BM_StoreEvent(benchmark::State& state)
{
    const Engine engine = state.range(0) == 0 ? Engine::SQLite : Engine::PostgreSQL;
    const bool ownSession = state.range(1) == 0;
    QString why;
    const auto tdb = databaseWithAllTables(engine, &why);
    // Leaves no entry in g_rates, so the ratios that need this run print as 0.00.
    if (!tdb) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    THWDataModule dm;
    // The branch reference and initials are the ones storeEventRaw binds as constants, so both
    // ways write the same values.
    dm.Branch.ThisBranch = QStringLiteral("Hollowmere");
    dm.Branch.ThisBranchRef = QStringLiteral("HOL");
    dm.Session.LoginInits = QStringLiteral("JQP");
    const Keys keys = makeKeys();
    const int events = ownSession ? kEventsOwnSession : kEvents;
    double seconds = 0;
    // Registered with one iteration: seconds keeps only the last pass, and a second pass would
    // find the matches of the first.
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
    // Already a rate by wall-clock time, so the counter is passed without a rate flag. That way
    // the time spent waiting for the server counts too.
    state.counters["events/s"] = benchmark::Counter(events / seconds);
    g_rates[std::string(engine == Engine::SQLite ? "sqlite" : "postgresql")
            + (ownSession ? ", a session per call (5,000 events)" : ", one connection (100,000 events)")] =
        events / seconds;
}

// Event i through the raw statements, as SQLStoreEvent writes it.
void storeEventRaw(RawStatements& raw, const int ids[5], const Keys& k, int i)
{
    // The same choice of house, applicant and kind as in storeEvent; a change to one must be made
    // in the other, or the ratio compares different work.
    const QByteArray house = k.houses.at(i % kHouses).toLatin1();
    const bool match = i % 10 == 0;
    const QByteArray prosp = match ? k.applicants.at((i / 10) % kApplicants).toLatin1() : QByteArray();
    // Read once per event, so the date, time and amendment stamp of a row agree even when midnight
    // passes in between.
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray today = now.date().toString(Qt::ISODate).toLatin1();
    if (match) {
        // A true result of the lookup ends the event here, before its deletes and inserts.
        if (raw.run(ids[0], {house, prosp, today}))
            return;
        raw.run(ids[1], {house, prosp, today});
        raw.run(ids[2], {house, prosp, today});
    }
    // The values follow the column list of the fourth statement; today is bound twice, for "Date"
    // and for DateEntered.
    raw.run(ids[3], {house, prosp, QByteArray::number(match ? etMatch : etGeneral), today,
                     now.time().toString(QStringLiteral("HH:mm:ss")).toLatin1(), today,
                     QByteArrayLiteral("Mrs Jane Smith (Hollowmere)"),
                     now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1(), QByteArrayLiteral("HOL"),
                     match ? QByteArray() : QByteArrayLiteral("Called the vendor; O'Brien will ring back"),
                     QByteArrayLiteral("JQP")});
    if (match)
        raw.run(ids[4], {house, prosp, today, QByteArray::number(int(stHousesMatch))});
}

// Even the per-call variant keeps one connection open and only commits after each event. Its ratio
// to SQLStoreEvent therefore includes what a session per call costs.
void BM_StoreEventRaw(benchmark::State& state)
{
    const Engine engine = state.range(0) == 0 ? Engine::SQLite : Engine::PostgreSQL;
    const bool perCall = state.range(1) == 0;
    QString why;
    const auto tdb = databaseWithAllTables(engine, &why);
    if (!tdb) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    const Keys keys = makeKeys();
    const int events = perCall ? kEventsOwnSession : kEvents;
    const QString name = Database::uniqueConnectionName(QStringLiteral("raw"));
    double seconds = 0;
    {
        // Opened and prepared before the clock starts. The enclosing block destroys the statements
        // and this handle before closeConnection, since Qt wants no handle left in use when a
        // connection is removed.
        QSqlDatabase db = Database::openConnection(name);
        RawStatements raw(db);
        // storeEventRaw relies on this order: lookup, the two deletes, then the inserts into
        // Events and Matches. The lookup and the first delete find the rows written with etMatch
        // only while its value is 8.
        const int ids[5] = {
            raw.prepare("SELECT 1 FROM Events WHERE EventType = 8 AND HouseGUID = ? AND ProspGUID = ? AND \"Date\" = ? LIMIT 1"),
            raw.prepare("DELETE FROM Events WHERE EventType = 8 AND HouseGUID = ? AND ProspGUID = ? AND \"Date\" = ?"),
            raw.prepare("DELETE FROM Matches WHERE HouseGUID = ? AND ProspGUID = ? AND MatchDate = ?"),
            raw.prepare("INSERT INTO Events (HouseGUID, ProspGUID, EventType, \"Date\", \"Time\", DateEntered, "
                        "ProspName, AmendDateTime, BranchRef, Comments, Initials) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            raw.prepare("INSERT INTO Matches (HouseGUID, ProspGUID, MatchDate, FromScreen) VALUES (?, ?, ?, ?)")};
        // IMMEDIATE takes SQLite's write lock at the start instead of upgrading from a read lock
        // after the lookup. PostgreSQL does not know the word.
        const char* begin = engine == Engine::SQLite ? "BEGIN IMMEDIATE" : "BEGIN";
        const int perTransaction = perCall ? 1 : kPerTransaction;
        for (auto _ : state) {
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < events; i += perTransaction) {
                raw.exec(begin);
                for (int j = i; j < i + perTransaction; ++j)
                    storeEventRaw(raw, ids, keys, j);
                raw.exec("COMMIT");
            }
            seconds = timer.nsecsElapsed() / 1e9;
        }
    }
    Database::closeConnection(name);
    state.counters["events/s"] = benchmark::Counter(events / seconds);
    g_rates[std::string(engine == Engine::SQLite ? "sqlite" : "postgresql")
            + (perCall ? ", raw, a transaction per call (5,000 events)" : ", raw, one connection (100,000 events)")] =
        events / seconds;
}

} // namespace

// Zero is passed as the row count because the numbers of events are fixed constants here. Both
// engines' benchmarks are registered from the same list, and one without a server reports its
// reason when it runs.
int main(int argc, char** argv)
{
    bench::startRun(&argc, argv, 0, bench::Windows::Offscreen);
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
        benchmark::RegisterBenchmark((std::string("BM_StoreEventRaw/") + name + "/per-call").c_str(), BM_StoreEventRaw)
            ->Args({engine, 0})
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark((std::string("BM_StoreEventRaw/") + name + "/one-connection").c_str(),
                                     BM_StoreEventRaw)
            ->Args({engine, 1})
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nSQLStoreEvent (one event in ten a match):\n");
    for (const auto& [name, rate] : g_rates)
        std::printf("  %-58s %9.0f events/s\n", name.c_str(), rate);
    // The ratios the goals speak of: time per event, PostgreSQL over SQLite, and
    // each engine's SQLStoreEvent over its raw statements.
    const auto ratio = [](const std::string& slow, const std::string& fast) {
        // Time per event is the inverse of the rate, so the fast rate is divided by the slow one:
        // 2,000 against 6,000 events/s gives 3.00. A name with no rate, as after a skipped or
        // filtered benchmark, gives 0.
        const auto a = g_rates.find(slow), b = g_rates.find(fast);
        return a == g_rates.end() || b == g_rates.end() ? 0.0 : b->second / a->second;
    };
    // The endings of the names stored in g_rates; the engine name is put in front of them below.
    const std::string one = ", one connection (100,000 events)", call = ", a session per call (5,000 events)";
    const std::string rawOne = ", raw, one connection (100,000 events)", rawCall = ", raw, a transaction per call (5,000 events)";
    std::printf("  PostgreSQL/SQLite: one connection %.2f (raw %.2f)   a session per call %.2f (raw %.2f)\n",
                ratio("postgresql" + one, "sqlite" + one), ratio("postgresql" + rawOne, "sqlite" + rawOne),
                ratio("postgresql" + call, "sqlite" + call), ratio("postgresql" + rawCall, "sqlite" + rawCall));
    for (const char* e : {"sqlite", "postgresql"})
        std::printf("  %-10s SQLStoreEvent/raw: one connection %.2f   a session per call %.2f\n", e,
                    ratio(e + one, e + rawOne), ratio(e + call, e + rawCall));
    return 0;
}
