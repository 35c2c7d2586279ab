// Matching on a generated agency of N applicants and N properties (--rows=N,
// 10,000 by default; 100,000 for the figures of record): applicants for 1,000
// properties, and properties for one applicant, each beside one hand-written
// join of the same rules stepped through the raw C API; and applicants for 20
// properties with the matches recorded. Ratios engine/hand per engine (goal: at
// most 2).
#include "BenchDb.h"
#include "MatchAgency.h"
#include "applicants/matching/MatchEngine.h"
#include "applicants/matching/MatchPrices.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"
#include "platform/system/Clock.h"
#include "schema/Catalogue.h"
#include "shell/data/DataModule.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace hlm;

namespace {

// Applicants and properties both get this many rows. main replaces the default before any set-up
// is built, as setupFor reads it only once per engine.
int Rows = 10000;
// Caps the property list in setupFor and the same subquery in handApplicantsSql, so engine and
// hand-written join cover the same properties.
constexpr int Listed = 1000;

// The hand-written SQL repeats these values as literals: tolerances 10 and 5 appear as the factors
// 90 and 105, and the sub-values of classes 1 and 2 as its NOT IN lists. Change one side without
// the other and the ratio compares different work.
TMatchSettings settings()
{
    TMatchSettings s;
    s.minTolerance = 10;
    s.maxTolerance = 5;
    s.namedClasses = {{1, {1, 2, 3, 4}}, {2, {1, 2}}};
    s.salesSearchAreas = {1, 2, 3};
    s.thisBranchRef = QStringLiteral("HOL");
    return s;
}

// Everything the passes need for one engine, built once and shared by all of that engine's
// benchmarks.
struct Setup {
    std::unique_ptr<ScratchDb> db;
    QSqlDatabase conn;
    QStringList houses;      // the first Listed properties by key
    QString applicant;       // a buyer included in matching
    TPropertyCriteria wants; // its saved requirements
};
// References into a std::map survive later insertions, so what setupFor returns stays valid when
// the other engine is added.
std::map<Engine, Setup> setups;
// Median seconds per pass, keyed by benchmark name plus engine name. timed fills it and main reads
// it after the run.
std::map<std::string, double> medians;

void addClass(QSqlDatabase& db, int id, const QList<int>& subs)
{
    // Adding 10 keeps the key two digits wide without a minus sign: class -1 ends in 09, class 1
    // in 11 and class 2 in 12.
    sql::exec(db, QStringLiteral("INSERT INTO NewClasses (\"GUID\", ClassID, ClassName) VALUES (?, ?, ?)"),
              {QStringLiteral("{00000000-0000-0000-0000-0000000000%1}").arg(id + 10, 2, 10, QLatin1Char('0')), id,
               QStringLiteral("Class")});
    for (int s : subs)
        sql::exec(db, QStringLiteral("INSERT INTO SubClasses (ClassID, SubID, SubName) VALUES (?, ?, ?)"),
                  {id, s, QStringLiteral("Value")});
}

// Builds the database on the first request for an engine and returns the kept one afterwards.
// Callers ask for it before their timing loop, so generating the rows is not measured.
Setup& setupFor(Engine engine)
{
    Setup& s = setups[engine];
    if (!s.db) {
        const QString name = QStringLiteral("bench_matching_%1").arg(int(engine));
        s.db = bench::filledDatabase(engine, name, [engine](QSqlDatabase& db) {
            bench::createAllTables(db);
            addClass(db, -1, {1, 2, 3, 4});
            addClass(db, 1, {1, 2, 3, 4});
            addClass(db, 2, {1, 2});
            test::GenerateMatchAgency(db, Rows, Rows, 42);
            // Gives the planner statistics on the rows just loaded; without them PostgreSQL could
            // choose its plans from default estimates.
            if (engine == Engine::PostgreSQL)
                sql::execBatch(db, {QStringLiteral("ANALYZE")});
        });
        s.conn = QSqlDatabase::database(name);
        s.houses = sql::firstColumn(s.conn, QStringLiteral("SELECT \"GUID\" FROM Houses ORDER BY \"GUID\" LIMIT %1").arg(Listed));
        // Ordering by key makes the choice of buyer repeatable from run to run on the same data.
        const QSqlRecord r = sql::firstRow(
            s.conn,
            QStringLiteral("SELECT \"GUID\", MinPrice, MaxPrice, NumBeds FROM Prospects WHERE Archived = FALSE "
                           "AND IncInSearch = TRUE AND SaleTypeInt = 1 ORDER BY \"GUID\" LIMIT 1"),
            {});
        s.applicant = r.value(0).toString();
        s.wants.minPrice = Money::fromVariant(r.value(1));
        s.wants.maxPrice = Money::fromVariant(r.value(2));
        s.wants.beds = r.value(3).toInt();
    }
    // Also needed for a set-up that already exists, because the set-ups of several engines are
    // alive in one run and RunMatching is handed no connection.
    s.db->activate();
    return s;
}

// The rules of matching applicants for the listed properties, written by hand.
QString handApplicantsSql()
{
    // Brings prices of different sale types to a common basis before they are compared: 300 at
    // type 2 gives 300 * 52 = 15,600, the same as 1,300 at type 3, which gives 1,300 * 12.
    const QString yearH = QStringLiteral("CASE H.SaleTypeInt WHEN 2 THEN 52 WHEN 3 THEN 12 WHEN 4 THEN 4 ELSE 1 END");
    const QString yearP = QStringLiteral("CASE P.SaleTypeInt WHEN 2 THEN 52 WHEN 3 THEN 12 WHEN 4 THEN 4 ELSE 1 END");
    QString rooms;
    // A wish of 0 accepts any count. A wish of 3 accepts only 3 when ExactMatch is set, and 3 or
    // more otherwise.
    for (const char* r : {"NumBeds", "NumBaths", "NumRecept", "NumGarage"})
        rooms += QStringLiteral(" AND (P.%1 = 0 OR (P.ExactMatch = TRUE AND H.%1 = P.%1) OR "
                                "(P.ExactMatch = FALSE AND H.%1 >= P.%1))")
                     .arg(QLatin1String(r));
    // The factors 100, 90 and 105 keep percentages out of the division: a buyer asking for 200,000
    // to 300,000 meets prices from 180,000 to 315,000. A price of 0 or less passes, and so does an
    // unset or unlisted class value. The unary plus stops SQLite from using an index on ClassID,
    // leaving the search to the other terms.
    return QStringLiteral("SELECT H.\"GUID\", P.\"GUID\" FROM Houses H JOIN Vendors V ON V.HouseGUID = H.\"GUID\" "
                          "JOIN Prospects P ON P.Archived = FALSE AND P.IncInSearch = TRUE AND P.ClientGUID <> V.ClientGUID "
                          "AND ((H.SaleTypeInt = 1 AND P.SaleTypeInt = 1) OR (H.SaleTypeInt > 1 AND P.SaleTypeInt > 1)) "
                          "AND (H.AskPrice <= 0 OR (H.AskPrice * %1 * 100 >= P.MinPrice * %2 * 90 "
                          "AND H.AskPrice * %1 * 100 <= P.MaxPrice * %2 * 105))%3 "
                          "AND (COALESCE(H.ClassVal01, 0) NOT IN (1, 2, 3, 4) OR EXISTS (SELECT 1 FROM ProspectsSC S "
                          "WHERE S.ProspGUID = P.\"GUID\" AND +S.ClassID = 1 AND S.SubID = H.ClassVal01)) "
                          "AND (COALESCE(H.ClassVal02, 0) NOT IN (1, 2) OR EXISTS (SELECT 1 FROM ProspectsSC S "
                          "WHERE S.ProspGUID = P.\"GUID\" AND +S.ClassID = 2 AND S.SubID = H.ClassVal02)) "
                          "JOIN Clients C ON C.\"GUID\" = P.ClientGUID "
                          "WHERE H.Archived = FALSE AND H.SaleStatusInt IN (1, 7, 10) AND H.\"GUID\" IN "
                          "(SELECT \"GUID\" FROM Houses ORDER BY \"GUID\" LIMIT %4)")
        .arg(yearH, yearP, rooms)
        .arg(Listed);
}

// Tests only price and bedrooms, the two wishes that setupFor copies from the applicant.
QString handPropertiesSql(const TPropertyCriteria& c)
{
    const TPriceBand band = WindowPriceBand(c.minPrice, c.maxPrice, 1, 10, 5);
    // The bounds are set against AskPrice * 100, so a lower limit of 180,000 has to read
    // 18000000.00. The 'f' format matters: the default would write a number that large with an
    // exponent.
    return QStringLiteral("SELECT H.\"GUID\", VC.Surname FROM Houses H JOIN Vendors V ON V.HouseGUID = H.\"GUID\" "
                          "JOIN Clients VC ON VC.\"GUID\" = V.ClientGUID WHERE H.Archived = FALSE "
                          "AND H.SaleStatusInt IN (1, 7) AND H.SaleTypeInt = 1 AND H.AskPrice * 100 BETWEEN %1 AND %2 "
                          "AND H.NumBeds >= %3")
        .arg(double(band.low) / Money::Scale, 0, 'f', 2)
        .arg(double(band.high) / Money::Scale, 0, 'f', 2)
        .arg(c.beds);
}

int step(Engine engine, QSqlDatabase& db, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return engine == Engine::SQLite ? bench::stepSqlite(db, utf8.constData()) : bench::stepPostgres(db, utf8.constData());
}

// Times each pass itself, since a median needs the single times and not the framework's total. The
// rows counter shows the result of the last pass.
void timed(benchmark::State& state, const std::string& key, const std::function<int()>& pass)
{
    std::vector<double> times;
    int rows = 0;
    for (auto _ : state)
        times.push_back(bench::secondsOf([&] { return rows = pass(); }));
    state.counters["rows"] = rows;
    medians[key] = bench::median(times);
}

void registerAll(Engine engine, const std::string& name)
{
    auto add = [&](const std::string& what, std::function<int(Setup&)> pass) {
        // The benchmark runs after registerAll has returned, so engine, key and pass are captured
        // by value.
        benchmark::RegisterBenchmark((what + name).c_str(),
                                     [engine, key = what + name, pass](benchmark::State& s) {
                                         Setup& setup = setupFor(engine);
                                         timed(s, key, [&] { return pass(setup); });
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    };
    add("BM_ApplicantsFor1000Properties", [](Setup& s) {
        TMatchArgs args;
        args.houseList = s.houses;
        return int(FindMatches(s.conn, args, settings()).rows.size());
    });
    add("BM_HandApplicantsFor1000Properties", [engine](Setup& s) { return step(engine, s.conn, handApplicantsSql()); });
    add("BM_PropertiesForOneApplicant", [](Setup& s) {
        TMatchArgs args;
        // With this off, houseList carries the applicant's key, and the wishes travel in passed.
        args.houseListIsProps = false;
        args.houseList = {s.applicant};
        args.passed = s.wants;
        return int(FindMatches(s.conn, args, settings()).rows.size());
    });
    add("BM_HandPropertiesForOneApplicant", [engine](Setup& s) { return step(engine, s.conn, handPropertiesSql(s.wants)); });
    // Recording: the history of the matched pairs emptied before every pass.
    add("BM_ApplicantsFor20PropertiesStored", [](Setup& s) {
        // main fixes the clock at 15 June 2026, so events dated by it fall after this cut-off
        // while older history stays. Both deletes belong to the measured pass.
        sql::execBatch(s.conn, {QStringLiteral("DELETE FROM Events WHERE EventType = 8 AND \"Date\" > '2026-06-01'"),
                                QStringLiteral("DELETE FROM Matches")});
        TMatchArgs args;
        args.houseList = s.houses.mid(0, 20);
        args.storeMatches = true;
        args.fromScreen = stHousesMatch;
        return int(RunMatching(args, settings()).rows.size());
    });
}

} // namespace

// The order matters: the row count and the fixed clock come before any set-up, and the ratios are
// printed only once all passes have filled medians.
int main(int argc, char** argv)
{
    Rows = bench::startRun(&argc, argv, Rows);
    QCoreApplication app(argc, argv);
    THWDataModule dm; // records matches with the empty branch and initials
    FixedClock clock(QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
    const auto engines = bench::engines();
    for (const auto& [engine, name] : engines)
        registerAll(engine, name);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [engine, name] : engines) {
        for (const char* what : {"ApplicantsFor1000Properties", "PropertiesForOneApplicant"}) {
            const std::string hand = std::string("BM_Hand") + what + name;
            const std::string mine = std::string("BM_") + what + name;
            // A hand-written pass left out by a filter has no entry and prints nothing; the second
            // test avoids dividing by zero. 30 ms against 20 ms prints 1.50.
            if (medians.count(hand) && medians[hand] > 0)
                std::printf("%s%s engine/hand: %.2f (goal: at most 2)\n", what, name.c_str(), medians[mine] / medians[hand]);
        }
    }
    // The copied connection handle is let go before its scratch database is destroyed, as Qt
    // expects no handle to remain when a connection is removed.
    for (auto& [engine, s] : setups) {
        s.conn = QSqlDatabase();
        s.db.reset();
    }
    TDBWithSession::clearPool();
    benchmark::Shutdown();
    return 0;
}
