// The property filter on a large agency (100,000 properties, or --rows=N): the
// filter window's "Standard" criteria turned into SQL with bound values and run,
// beside the hand-written statement of the same predicate, on each engine; the
// ratio filter/hand is printed per engine (goal: at most 1.5).
#include "BenchDb.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "shell/record/HouseFilter.h"
#include "platform/db/Sql.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace hlm;

namespace {

// Times two routes to the same rows: filterRuns builds criteria from a page state, turns them into
// SQL and runs it, while handRuns runs HandSql with its values listed in place. Both take their
// connection from databases, whose filler creates the tables and rows, and both return a median
// for runBesideYardstick to compare. The ratio means something only while pageState and the values
// bound in handRuns describe the same predicate, so change them together.
int Rows = 100000;

// Different divisors keep the columns from moving in step. Row 10 passes the whole filter: branch
// NOR (10 % 3 = 1), status 1, price 50000 + 79190 = 129190, sale type 1, 3 bedrooms (10 / 3 % 6)
// and class value 1 (10 / 7 % 4).
const char* const FillSqlite =
    "WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i + 1 < ROWCOUNT) "
    "INSERT INTO Houses (\"GUID\", HouseRef, Archived, AddressString, ManagingMnem, AskPrice, SaleTypeInt, "
    "SaleStatusInt, NumBeds, LeaseInt, ClassVal01) SELECT printf('{%08X-0000-4000-9000-%012X}', i, i), "
    "'HOL' || printf('%07d', i), 0, upper((i % 300 + 1) || ' Meadowbank Road, Bigtown'), "
    "CASE i % 3 WHEN 0 THEN 'HOL' WHEN 1 THEN 'NOR' ELSE 'SOU' END, 50000 + (i * 7919) % 900000, "
    "CASE WHEN i % 4 = 0 THEN 2 ELSE 1 END, i % 10 + 1, (i / 3) % 6, 1 + i % 2, (i / 7) % 4 FROM g";
// The bigint cast keeps the price product from overflowing a 32-bit integer, which it would from g
// = 271,182. generate_series includes both ends, hence LAST rather than a row count.
const char* const FillPostgres =
    "INSERT INTO Houses (\"GUID\", HouseRef, Archived, AddressString, ManagingMnem, AskPrice, SaleTypeInt, "
    "SaleStatusInt, NumBeds, LeaseInt, ClassVal01) SELECT '{' || upper(lpad(to_hex(g), 8, '0')) || "
    "'-0000-4000-9000-' || upper(lpad(to_hex(g), 12, '0')) || '}', 'HOL' || lpad(g::text, 7, '0'), FALSE, "
    "upper((g % 300 + 1) || ' Meadowbank Road, Bigtown'), "
    "CASE g % 3 WHEN 0 THEN 'HOL' WHEN 1 THEN 'NOR' ELSE 'SOU' END, 50000 + (g::bigint * 7919) % 900000, "
    "CASE WHEN g % 4 = 0 THEN 2 ELSE 1 END, g % 10 + 1, (g / 3) % 6, 1 + g % 2, (g / 7) % 4 FROM generate_series(0, LAST) g";

// Covers more fields than pageState sets, NumBaths and NegotiatorGUID among them.
FilterColumns listColumns()
{
    FilterColumns c;
    for (const char* f : {"ManagingMnem", "AddressString", "NegotiatorGUID"})
        c << FilterColumn{QString::fromLatin1(f), {}, ftString, {}, {}};
    for (const char* f : {"SaleStatusInt", "SaleTypeInt", "LeaseInt", "NumBeds", "NumBaths", "NumRecept",
                          "NumGarage", "ClassVal01"})
        c << FilterColumn{QString::fromLatin1(f), {}, ftInteger, {}, {}};
    c << FilterColumn{QStringLiteral("AskPrice"), {}, ftMoney, {}, {}};
    return c;
}

// Branch, address, status, price, sale, bedrooms and one class: the page's
// usual mix.
THouseFilterState pageState()
{
    THouseFilterState s;
    s.filterBranch = true;
    s.branch = QStringLiteral("NOR");
    s.filterAddress = true;
    s.address = QStringLiteral("meadow");
    // No status or sale type is named here, so the state's own defaults apply; the handwritten
    // side spells them out as statuses 1 and 7 and sale type 1.
    s.filterStatus = true;
    s.filterPrice = true;
    s.minPrice = Money::fromPounds(100000);
    s.maxPrice = Money::fromPounds(600000);
    s.filterSaleRent = true;
    s.filterAccom = true;
    s.beds = 2;
    // Values 1 and 3 of class 1, which the hand statement writes as ClassVal01 IN (1, 3).
    s.classTicked = {{1, {1, 3}}};
    return s;
}

// Ten placeholders, bound by position in handRuns. UPPER on both sides lets "meadow" match the
// stored "MEADOWBANK", and BETWEEN includes both end prices.
const QString HandSql = QStringLiteral(
    "SELECT HouseRef FROM Houses WHERE UPPER(ManagingMnem) = UPPER(?) AND UPPER(AddressString) LIKE UPPER(?) "
    "AND SaleStatusInt IN (?, ?) AND AskPrice BETWEEN ? AND ? AND SaleTypeInt = ? AND NumBeds >= ? "
    "AND ClassVal01 IN (?, ?)");

// Fetches the value of each row, so that the timing covers reading the result and not just
// starting the query.
int readAll(QSqlQuery& q)
{
    int n = 0;
    while (q.next()) {
        benchmark::DoNotOptimize(q.value(0));
        ++n;
    }
    return n;
}

// The filler reads Rows when it is called, not when this global is constructed, so main has to set
// Rows before a connection is first asked for.
bench::FilledEngines databases(QStringLiteral("bench_filter_"), [](Engine engine, QSqlDatabase& db) {
    bench::createAllTables(db);
    QString text = QString::fromLatin1(engine == Engine::SQLite ? FillSqlite : FillPostgres);
    // Each fill text holds just one of the two markers, so the other replacement changes nothing.
    text.replace(QStringLiteral("ROWCOUNT"), QString::number(Rows));
    text.replace(QStringLiteral("LAST"), QString::number(Rows - 1));
    sql::Transaction t(db);
    sql::exec(db, text);
    t.commit();
    // Gives the planner statistics on the newly loaded rows; without them it would plan both
    // statements from default guesses.
    if (engine == Engine::PostgreSQL)
        sql::execBatch(db, {QStringLiteral("ANALYZE")});
});

QSqlDatabase& connectionFor(Engine engine)
{
    return databases.connectionFor(engine);
}

double filterRuns(benchmark::State& state, Engine engine, const std::string&)
{
    QSqlDatabase& db = connectionFor(engine);
    const THouseFilterState page = pageState();
    const FilterColumns columns = listColumns();
    std::vector<double> times;
    int rows = 0;
    for (auto _ : state) {
        // Building the criteria and generating the SQL fall inside the timing, so the ratio
        // includes the cost of translation. The page state and the column list are prepared
        // outside it.
        times.push_back(bench::secondsOf([&] {
            const FilterCriteria c = StandardFilterCriteria(page, {{1, "Type", {{1, "A"}, {2, "B"}, {3, "C"}}}},
                                                            TFilterListKind::Properties);
            const SqlFragment cond = c.toSql(columns, Database::dialect());
            QSqlQuery q = sql::exec(db, QStringLiteral("SELECT HouseRef FROM Houses WHERE ") + cond.text, cond.params);
            return rows = readAll(q);
        }));
    }
    state.counters["rows"] = rows;
    return bench::median(times);
}

double handRuns(benchmark::State& state, Engine engine, const std::string&)
{
    QSqlDatabase& db = connectionFor(engine);
    std::vector<double> times;
    int rows = 0;
    for (auto _ : state) {
        times.push_back(bench::secondsOf([&] {
            QSqlQuery q = sql::exec(db, HandSql,
                                    {QStringLiteral("NOR"), QStringLiteral("%meadow%"), 1, 7, 100000, 600000, 1, 2,
                                     1, 3});
            return rows = readAll(q);
        }));
    }
    // Should equal the filter's counter; a difference means that the two statements no longer
    // select the same rows.
    state.counters["rows"] = rows;
    return bench::median(times);
}

} // namespace

int main(int argc, char** argv)
{
    Rows = bench::rowsArgument(&argc, argv, Rows);
    QCoreApplication app(argc, argv);
    const int result = bench::runBesideYardstick(&argc, argv, "FilterCriteria", filterRuns, "HandWrittenSql", handRuns, "filter/hand", 1.5);
    // databases is a global and outlives app, so its connections are closed here while the
    // application object still exists.
    databases.close();
    benchmark::Shutdown();
    return result;
}
