// A property list in the shared grid (100,000 rows, or --rows=N): open it, scroll
// to the end, sort by another column, then narrow it by a three-condition filter,
// each time showing a screen of rows as a view would. Timed beside the engine
// doing the same statements with nothing in between (SQLite: the sqlite3 C API
// stepping them; PostgreSQL, when HLM_TEST_PG_HOST names a server: libpq
// fetching them through a cursor, a page at a time), with
// grid/raw printed per engine at the end. The grid never holds more than the rows
// read: the sort and the filter run in the query, and after them only their first
// page is read. The list lies in an agency's database (every table of the
// catalogue, with its capture triggers), so opening a connection costs what it
// costs the program.
#include "BenchDb.h"
#include "Database.h"
#include "Grid.h"
#include "GridView.h"
#include "Sql.h"
#include "SqlDataset.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace hlm;

namespace {

int Rows = 100000;
constexpr int Screen = 40; // rows a view shows at once

const char* const CreateHouses =
    "CREATE TABLE HouseList (\"GUID\" VARCHAR(38) NOT NULL, HouseRef VARCHAR(10), HouseAddress VARCHAR(200), "
    "Address_Town VARCHAR(40), Price NUMERIC(19,4), InstructionDate DATE, NumBeds INTEGER, SaleStatusInt INTEGER, "
    "Archived BOOLEAN)";
// The same rows on both engines, made by the engine itself.
const char* const FillSqlite =
    "WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i + 1 < ROWCOUNT) "
    "INSERT INTO HouseList SELECT printf('{%08X-0000-4000-8000-%012X}', i, i), 'HLM' || printf('%07d', i), "
    "(i % 300 + 1) || ' Meadowbank Road, ' || (CASE i % 5 WHEN 0 THEN 'Bigtown' WHEN 1 THEN 'St Ives' "
    "WHEN 2 THEN 'Market Harborough' WHEN 3 THEN 'Little Snoring' ELSE 'Ashby' END), "
    "CASE i % 5 WHEN 0 THEN 'Bigtown' WHEN 1 THEN 'St Ives' WHEN 2 THEN 'Market Harborough' "
    "WHEN 3 THEN 'Little Snoring' ELSE 'Ashby' END, 50000 + (i * 7919) % 900000, date('2015-01-01', '+' || (i % 3000) || ' days'), "
    "i % 6, i % 10 + 1, i % 7 = 0 FROM g";
const char* const FillPostgres =
    "INSERT INTO HouseList SELECT '{' || upper(lpad(to_hex(g), 8, '0')) || '-0000-4000-8000-' || upper(lpad(to_hex(g), 12, '0')) || '}', "
    "'HLM' || lpad(g::text, 7, '0'), (g % 300 + 1) || ' Meadowbank Road, ' || (CASE g % 5 WHEN 0 THEN 'Bigtown' "
    "WHEN 1 THEN 'St Ives' WHEN 2 THEN 'Market Harborough' WHEN 3 THEN 'Little Snoring' ELSE 'Ashby' END), "
    "CASE g % 5 WHEN 0 THEN 'Bigtown' WHEN 1 THEN 'St Ives' WHEN 2 THEN 'Market Harborough' "
    "WHEN 3 THEN 'Little Snoring' ELSE 'Ashby' END, 50000 + (g::bigint * 7919) % 900000, DATE '2015-01-01' + (g % 3000), "
    "g % 6, g % 10 + 1, g % 7 = 0 FROM generate_series(0, %1) g";

// The list's statement, the sort, and the three conditions of the filter.
const char* const ListSql = "SELECT * FROM HouseList";
const char* const SortedSql = "SELECT * FROM HouseList ORDER BY Price DESC";
FilterCriteria threeConditions()
{
    return FilterCriteria(FilterNode::group(
        FilterNode::And, {FilterNode::condition(QStringLiteral("NumBeds"), FilterOp::GreaterEqual, {3}),
                          FilterNode::condition(QStringLiteral("Price"), FilterOp::Less, {400000}),
                          FilterNode::condition(QStringLiteral("Address_Town"), FilterOp::Contains, {QStringLiteral("town")})}));
}
const char* const FilteredSql =
    "SELECT * FROM HouseList WHERE NumBeds >= 3 AND Price < 400000 AND UPPER(Address_Town) LIKE UPPER('%town%') ESCAPE '\\' "
    "ORDER BY Price DESC";

QString sqliteConnection;
QString pgConnection;

TGridColumn hidden(TGridColumn c)
{
    c.Visible = false;
    return c;
}

QList<TGridColumn> columns()
{
    return {TGridColumn::Strip(QStringLiteral("Colour")),
            TGridColumn::Field(QStringLiteral("Address"), QStringLiteral("HouseAddress"), QStringLiteral("Address")),
            TGridColumn::Field(QStringLiteral("Price"), QStringLiteral("Price"), QStringLiteral("Price - Asking")),
            TGridColumn::Field(QStringLiteral("Ref"), QStringLiteral("HouseRef"), QStringLiteral("Reference")),
            TGridColumn::Field(QStringLiteral("Instructed"), QStringLiteral("InstructionDate"), QStringLiteral("Instructed")),
            TGridColumn::Field(QStringLiteral("Beds"), QStringLiteral("NumBeds"), QStringLiteral("Bedrooms")),
            hidden(TGridColumn::Field(QStringLiteral("Town"), QStringLiteral("Address_Town"), QStringLiteral("Town")))};
}

// The texts of a screen of rows from row first, as the view paints them.
qint64 paintScreen(TGridModel& model, int first)
{
    qint64 chars = 0;
    for (int r = first; r < std::min(first + Screen, model.rowCount()); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            chars += model.data(model.index(r, c)).toString().size();
    return chars;
}

struct Steps {
    double open = 0, scroll = 0, sort = 0, filter = 0;
    double total() const { return open + scroll + sort + filter; }
};

double since(std::chrono::steady_clock::time_point& t0)
{
    const auto now = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(now - t0).count();
    t0 = now;
    return s;
}

// The grid: open, scroll to the end, sort, filter. Returns the rows it read.
Steps passGrid(QSqlDatabase& db, int* rowsRead = nullptr, int* rowsFiltered = nullptr)
{
    Steps st;
    auto t0 = std::chrono::steady_clock::now();
    TQuery q(db, QString::fromLatin1(ListSql));
    TGrid grid;
    grid.SetColumns(columns());
    grid.SetKeyField(QStringLiteral("GUID"));
    grid.OnStripColour = [](const TGridRow& r) { return r.Value(QStringLiteral("SaleStatusInt")).toInt() > 5 ? QColor(Qt::red) : QColor(Qt::green); };
    q.Open();
    grid.SetDataSet(&q);
    TGridModel& model = *grid.Model();
    qint64 chars = paintScreen(model, 0);
    st.open = since(t0);
    // Scrolling to the end: the view asks for more rows until there are none.
    while (model.canFetchMore({}))
        model.fetchMore({});
    chars += paintScreen(model, model.rowCount() - Screen);
    if (rowsRead)
        *rowsRead = q.LoadedRowCount();
    st.scroll = since(t0);
    grid.SortBy(QStringLiteral("Price DESC"));
    chars += paintScreen(model, 0);
    st.sort = since(t0);
    applyFilterCriteria(q, threeConditions(), grid.FilterColumnList());
    chars += paintScreen(model, 0);
    st.filter = since(t0);
    if (rowsFiltered)
        *rowsFiltered = q.LoadedRowCount();
    benchmark::DoNotOptimize(chars);
    return st;
}

// The four steps of the grid done by a yardstick that runs a statement for up
// to so many rows.
Steps rawSteps(const std::function<void(const char* sql, int rows)>& run)
{
    Steps st;
    auto t0 = std::chrono::steady_clock::now();
    run(ListSql, Screen);
    st.open = since(t0);
    run(ListSql, Rows);
    st.scroll = since(t0);
    run(SortedSql, Screen);
    st.sort = since(t0);
    run(FilteredSql, Screen);
    st.filter = since(t0);
    return st;
}

// SQLite stepping the same statements: the first screen, every row of the list,
// then the first screen of the sorted and of the filtered list.
Steps passRawSqlite(QSqlDatabase& db)
{
    return rawSteps([&db](const char* sql, int rows) { bench::stepSqlite(db, sql, rows); });
}

Steps passRawPostgres(QSqlDatabase& db)
{
    return rawSteps([&db](const char* sql, int rows) { bench::stepPostgres(db, sql, rows); });
}

void gridRuns(benchmark::State& state, const QString& connectionName)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    for (auto _ : state) {
        int read = 0;
        passGrid(db, &read);
        if (read != Rows)
            state.SkipWithError("wrong row count");
    }
}

void rawRuns(benchmark::State& state, const QString& connectionName, Steps (*pass)(QSqlDatabase&))
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    for (auto _ : state)
        pass(db);
}

// Rounds of grid and raw one after the other, so each ratio compares passes
// made under the same load.
void printRatios(const char* engine, QSqlDatabase db, const std::function<Steps(QSqlDatabase&)>& raw)
{
    std::vector<Steps> grid, base;
    std::vector<double> ratio;
    int read = 0, filtered = 0;
    for (int round = 0; round < 5; ++round) {
        grid.push_back(passGrid(db, &read, &filtered));
        base.push_back(raw(db));
        ratio.push_back(grid.back().total() / base.back().total());
    }
    auto med = [](const std::vector<Steps>& v, double Steps::*m) {
        std::vector<double> x;
        for (const Steps& s : v)
            x.push_back(s.*m);
        return bench::median(x) * 1000;
    };
    std::printf("\n%s, %d rows, median of 5 rounds (ms)    grid      raw\n", engine, Rows);
    std::printf("  open, first screen                   %8.1f %8.1f\n", med(grid, &Steps::open), med(base, &Steps::open));
    std::printf("  scroll to the end                    %8.1f %8.1f\n", med(grid, &Steps::scroll), med(base, &Steps::scroll));
    std::printf("  sort by price, first screen          %8.1f %8.1f\n", med(grid, &Steps::sort), med(base, &Steps::sort));
    std::printf("  three-condition filter, first screen %8.1f %8.1f\n", med(grid, &Steps::filter), med(base, &Steps::filter));
    std::vector<double> gt, bt;
    for (size_t i = 0; i < grid.size(); ++i) {
        gt.push_back(grid[i].total());
        bt.push_back(base[i].total());
    }
    std::printf("  all four                             %8.1f %8.1f   grid/raw %.2f\n", bench::median(gt) * 1000,
                bench::median(bt) * 1000, bench::median(ratio));
    std::printf("  rows in the grid after the filter: %d (of %d read while scrolling)\n", filtered, read);
}

void fillSqlite(QSqlDatabase& db)
{
    bench::createAgencySchema(db);
    sql::execBatch(db, {QString::fromLatin1(CreateHouses)});
    sql::Transaction t(db);
    sql::execBatch(db, {QString::fromLatin1(FillSqlite).replace(QStringLiteral("ROWCOUNT"), QString::number(Rows))});
    t.commit();
}

void fillPostgres(QSqlDatabase& db)
{
    bench::createAgencySchema(db);
    sql::execBatch(db, {QString::fromLatin1(CreateHouses), QString::fromLatin1(FillPostgres).arg(Rows - 1),
                        QStringLiteral("ANALYZE HouseList")});
}

} // namespace

int main(int argc, char** argv)
{
    Rows = bench::startRun(&argc, argv, Rows, bench::Windows::Offscreen);
    QApplication app(argc, argv);
    sqliteConnection = QStringLiteral("bench-grid-sqlite");
    pgConnection = QStringLiteral("bench-grid-pg");
    const auto lite = bench::filledDatabase(Engine::SQLite, sqliteConnection, fillSqlite);
    benchmark::RegisterBenchmark("BM_GridSqlite", [](benchmark::State& st) { gridRuns(st, sqliteConnection); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RawSqlite", [](benchmark::State& st) { rawRuns(st, sqliteConnection, passRawSqlite); })
        ->Unit(benchmark::kMillisecond);
    const auto pgDb = bench::filledDatabase(Engine::PostgreSQL, pgConnection, fillPostgres);
    if (pgDb) {
        benchmark::RegisterBenchmark("BM_GridPostgres", [](benchmark::State& st) { gridRuns(st, pgConnection); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_RawPostgres", [](benchmark::State& st) { rawRuns(st, pgConnection, passRawPostgres); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios("SQLite", QSqlDatabase::database(sqliteConnection, false), passRawSqlite);
    if (pgDb) {
        printRatios("PostgreSQL", QSqlDatabase::database(pgConnection, false), passRawPostgres);
        Database::closeConnection(pgConnection);
    }
    Database::closeConnection(sqliteConnection);
    return 0;
}
