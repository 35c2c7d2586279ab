// Reading a property list (100,000 rows, or --rows=N: 10000, 100000, 1000000):
// through the dataset, through the item model (display texts of five columns, as a
// view shows them), and straight through the SQLite C API as the yardstick. Prints
// dataset/raw and model/raw at the end. With HLM_TEST_PG_HOST set, the dataset is
// also timed on PostgreSQL beside libpq reading the same rows. The list lies in an
// agency's database (every table of the catalogue, with its capture triggers): of
// one database for all branches, or with --several-branches of one of several
// branch databases (every exchanged table captured).
#include "BenchDb.h"
#include "Database.h"
#include "DatasetModel.h"
#include "Guid.h"
#include "Sql.h"
#include "SqlDataset.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace hlm;
using bench::median;
using bench::secondsOf;

namespace {

int Rows = 100000;
bench::Branches Layout = bench::Branches::InOneDatabase;

const char* const CreateHouses =
    "CREATE TABLE HouseList (\"GUID\" VARCHAR(38) NOT NULL, HouseRef VARCHAR(10), HouseAddress VARCHAR(200), "
    "Address_Town VARCHAR(40), Address_PostCode VARCHAR(10), Price NUMERIC(19,4), DateEntered DATE, "
    "AmendDateTime TIMESTAMP, NumBeds INTEGER, NumBaths INTEGER, SaleStatusInt INTEGER, Archived BOOLEAN)";

// The same rows in the catalogue's own property table (some 180 columns).
const char* const CopyToHouses =
    "INSERT INTO Houses (\"GUID\", HouseRef, HouseAddress, Town, PostCode, AskPrice, NumBeds, NumBaths, SaleStatusInt, "
    "Archived) SELECT \"GUID\", HouseRef, HouseAddress, Address_Town, Address_PostCode, Price, NumBeds, NumBaths, "
    "SaleStatusInt, Archived FROM HouseList";

QString sqliteConnection;
QString pgConnection;

QSqlDatabase connection(const QString& name)
{
    return QSqlDatabase::database(name, false);
}

void fillSqlite(QSqlDatabase& db)
{
    bench::createAgencySchema(db, Layout);
    sql::execBatch(db, {QString::fromLatin1(CreateHouses)});
    static const char* const towns[] = {"Bigtown", "Little Snoring", "Market Harborough", "St Ives", "Ashby-de-la-Zouch"};
    sql::Transaction t(db);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO HouseList VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"));
    QRandomGenerator rng(42);
    for (int i = 0; i < Rows; ++i) {
        const QString town = QString::fromLatin1(towns[i % 5]);
        q.addBindValue(NewGuid());
        q.addBindValue(QStringLiteral("HLM%1").arg(i, 7, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("%1 %2 Road, %3").arg(i % 300 + 1).arg(QStringLiteral("Meadowbank")).arg(town));
        q.addBindValue(town);
        q.addBindValue(QStringLiteral("AB%1 %2CD").arg(i % 90 + 10).arg(i % 9 + 1));
        q.addBindValue(Money::fromPounds(50000 + rng.bounded(900000)).toSqlText());
        q.addBindValue(QDate(2015, 1, 1).addDays(i % 3000).toString(Qt::ISODate));
        q.addBindValue(QDateTime(QDate(2024, 1, 1).addDays(i % 365), QTime(9, 0).addSecs(i % 30000))
                           .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        q.addBindValue(i % 6);
        q.addBindValue(i % 3 + 1);
        q.addBindValue(i % 10 + 1);
        q.addBindValue(i % 7 == 0);
        if (!q.exec())
            qFatal("insert: %s", qPrintable(q.lastError().text()));
    }
    sql::exec(db, QString::fromLatin1(CopyToHouses));
    t.commit();
}

void fillPostgres(QSqlDatabase& db)
{
    bench::createAgencySchema(db, Layout);
    sql::execBatch(db, {QString::fromLatin1(CreateHouses),
                        QStringLiteral("INSERT INTO HouseList SELECT '{' || upper(gen_random_uuid()::text) || '}', "
                                       "'HLM' || lpad(g::text, 7, '0'), (g % 300 + 1) || ' Meadowbank Road, Bigtown', "
                                       "'Bigtown', 'AB' || (g % 90 + 10) || ' ' || (g % 9 + 1) || 'CD', "
                                       "50000 + (g::bigint * 7919) % 900000, DATE '2015-01-01' + (g % 3000), "
                                       "TIMESTAMP '2024-01-01 09:00:00' + (g % 30000) * INTERVAL '1 second', "
                                       "g % 6, g % 3 + 1, g % 10 + 1, g % 7 = 0 FROM generate_series(0, %1) g")
                            .arg(Rows - 1),
                        QString::fromLatin1(CopyToHouses)});
}

// One pass of each kind reads every row once; each returns the rows it saw.

// The yardstick: every column of every row as text, straight from SQLite.
int passRaw(QSqlDatabase& db)
{
    return bench::stepSqlite(db, "SELECT * FROM HouseList");
}

// The PostgreSQL yardstick: every column of every row as text, straight from
// libpq on the same connection, the whole result at once.
int passRawPostgres(QSqlDatabase& db)
{
    PGresult* res = PQexec(postgresHandle(db), "SELECT * FROM HouseList");
    const int rows = PQresultStatus(res) == PGRES_TUPLES_OK ? PQntuples(res) : -1;
    const int cols = PQnfields(res);
    std::size_t bytes = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            bytes += std::size_t(PQgetlength(res, r, c)) + (PQgetvalue(res, r, c)[0] != 0);
    PQclear(res);
    benchmark::DoNotOptimize(bytes);
    return rows;
}

// Every field of every row, read with the accessor a window would use.
int passDataSet(QSqlDatabase& db)
{
    TTable t(db, QStringLiteral("HouseList"));
    t.Open();
    const TField& guid = t.FieldByName(QStringLiteral("GUID"));
    const TField& ref = t.FieldByName(QStringLiteral("HouseRef"));
    const TField& address = t.FieldByName(QStringLiteral("HouseAddress"));
    const TField& town = t.FieldByName(QStringLiteral("Address_Town"));
    const TField& postcode = t.FieldByName(QStringLiteral("Address_PostCode"));
    const TField& price = t.FieldByName(QStringLiteral("Price"));
    const TField& entered = t.FieldByName(QStringLiteral("DateEntered"));
    const TField& amended = t.FieldByName(QStringLiteral("AmendDateTime"));
    const TField& beds = t.FieldByName(QStringLiteral("NumBeds"));
    const TField& baths = t.FieldByName(QStringLiteral("NumBaths"));
    const TField& status = t.FieldByName(QStringLiteral("SaleStatusInt"));
    const TField& archived = t.FieldByName(QStringLiteral("Archived"));
    qint64 sum = 0;
    int rows = 0;
    while (!t.Eof()) {
        sum += guid.AsString().size() + ref.AsString().size() + address.AsString().size() + town.AsString().size()
               + postcode.AsString().size();
        sum += price.AsMoney().units() + entered.AsDate().day() + amended.AsDateTime().time().second();
        sum += beds.AsInteger() + baths.AsInteger() + status.AsInteger() + (archived.AsBoolean() ? 1 : 0);
        ++rows;
        t.Next();
    }
    benchmark::DoNotOptimize(sum);
    return rows;
}

// What a grid does: display texts of five columns for every row, fetching more
// rows whenever it reaches the end of those it has.
int passModel(QSqlDatabase& db)
{
    TTable t(db, QStringLiteral("HouseList"));
    t.Open();
    DataSetModel model(&t);
    model.setColumns({QStringLiteral("HouseRef"), QStringLiteral("HouseAddress"), QStringLiteral("Price"),
                      QStringLiteral("DateEntered"), QStringLiteral("NumBeds")});
    qint64 chars = 0;
    int row = 0;
    for (;; ++row) {
        if (row == model.rowCount()) {
            if (!model.canFetchMore())
                break;
            model.fetchMore();
        }
        for (int c = 0; c < 5; ++c)
            chars += model.data(model.index(row, c)).toString().size();
    }
    benchmark::DoNotOptimize(chars);
    return row;
}

template <typename Pass>
void runPasses(benchmark::State& state, const QString& connectionName, Pass pass)
{
    QSqlDatabase db = connection(connectionName);
    for (auto _ : state)
        if (pass(db) != Rows)
            state.SkipWithError("wrong row count");
    state.counters["rows/s"] = benchmark::Counter(double(Rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RawSqlite(benchmark::State& state)
{
    runPasses(state, sqliteConnection, passRaw);
}

void BM_DataSet(benchmark::State& state)
{
    runPasses(state, sqliteConnection, passDataSet);
}

void BM_Model(benchmark::State& state)
{
    runPasses(state, sqliteConnection, passModel);
}

void BM_RawPostgres(benchmark::State& state)
{
    runPasses(state, pgConnection, passRawPostgres);
}

void BM_DataSetPostgres(benchmark::State& state)
{
    runPasses(state, pgConnection, passDataSet);
}

// Opening shows the first rows without reading the rest.
void BM_OpenFirstPage(benchmark::State& state)
{
    QSqlDatabase db = connection(state.range(0) ? pgConnection : sqliteConnection);
    for (auto _ : state) {
        TTable t(db, QStringLiteral("HouseList"));
        t.Open();
        benchmark::DoNotOptimize(t.FieldByName(QStringLiteral("HouseRef")).AsString());
        state.counters["rows read"] = t.LoadedRowCount();
    }
}

// The list opened and its first page shown, as a window opens it.
int openFirstPage(QSqlDatabase& db, const QString& table = QStringLiteral("HouseList"))
{
    TTable t(db, table);
    t.Open();
    benchmark::DoNotOptimize(t.FieldByName(QStringLiteral("HouseRef")).AsString());
    return t.LoadedRowCount();
}

struct ListMemory {
    double firstPageMb = 0, allRowsMb = 0;
};

// What a list costs in memory: the peak resident size above what the process
// held before, once its first page is shown and once every row is read. Freed
// heap goes back to the system first and the peak is reset, so each list is
// measured on its own.
ListMemory listMemory(QSqlDatabase& db)
{
    malloc_trim(0);
    bench::resetPeakMemory();
    const long before = bench::statusKiB("VmRSS:");
    ListMemory m;
    TTable t(db, QStringLiteral("HouseList"));
    t.Open();
    m.firstPageMb = double(bench::statusKiB("VmHWM:") - before) / 1024;
    int rows = 0;
    for (; !t.Eof(); t.Next())
        ++rows;
    m.allRowsMb = double(bench::statusKiB("VmHWM:") - before) / 1024;
    if (rows != Rows)
        std::fprintf(stderr, "listMemory: %d rows read of %d\n", rows, Rows);
    return m;
}

// The growth figures: the first page of each engine in rounds one beside the
// other, and the memory of the whole list.
void printGrowth(bool withPostgres)
{
    QSqlDatabase lite = connection(sqliteConnection);
    QSqlDatabase pg = connection(pgConnection);
    const ListMemory memLite = listMemory(lite);
    const ListMemory memPg = withPostgres ? listMemory(pg) : ListMemory();
    std::vector<double> first, firstPg, ratio;
    for (int round = 0; round < 200; ++round) {
        first.push_back(secondsOf([&] { return openFirstPage(lite); }));
        if (withPostgres) {
            firstPg.push_back(secondsOf([&] { return openFirstPage(pg); }));
            ratio.push_back(firstPg.back() / first.back());
        }
    }
    std::printf("\nA list of %d rows:\n", Rows);
    std::printf("  first page   SQLite %6.2f ms (best %.2f)", median(first) * 1000,
                *std::min_element(first.begin(), first.end()) * 1000);
    if (withPostgres)
        std::printf("   PostgreSQL %6.2f ms (best %.2f)   PostgreSQL/SQLite %.2f", median(firstPg) * 1000,
                    *std::min_element(firstPg.begin(), firstPg.end()) * 1000, median(ratio));
    std::printf("\n  memory       SQLite %.1f MB at the first page, %.1f MB with every row", memLite.firstPageMb,
                memLite.allRowsMb);
    if (withPostgres)
        std::printf("   PostgreSQL %.1f MB, %.1f MB", memPg.firstPageMb, memPg.allRowsMb);
    std::printf("\n");

    // The first page beside the engine reading the same rows with nothing in
    // between, in rounds one after the other.
    std::printf("  first page against the engine reading its rows (median of 200 rounds):\n");
    for (const char* table : {"HouseList", "Houses"}) {
        const QString name = QString::fromLatin1(table);
        const QByteArray select = QByteArrayLiteral("SELECT * FROM ") + table;
        std::vector<double> ds, raw, dsPg, rawPg, r, rPg;
        int pageRows = 0;
        for (int round = 0; round < 200; ++round) {
            ds.push_back(secondsOf([&] { return pageRows = openFirstPage(lite, name); }));
            raw.push_back(secondsOf([&] { return bench::stepSqlite(lite, select.constData(), pageRows); }));
            r.push_back(ds.back() / raw.back());
            if (withPostgres) {
                dsPg.push_back(secondsOf([&] { return pageRows = openFirstPage(pg, name); }));
                rawPg.push_back(secondsOf([&] { return bench::stepPostgres(pg, select.constData(), pageRows); }));
                rPg.push_back(dsPg.back() / rawPg.back());
            }
        }
        std::printf("    %-10s %3d rows  SQLite %6.3f ms / %6.3f ms = %5.2f", table, pageRows, median(ds) * 1000,
                    median(raw) * 1000, median(r));
        if (withPostgres)
            std::printf("   PostgreSQL %6.3f ms / %6.3f ms = %5.2f", median(dsPg) * 1000, median(rawPg) * 1000, median(rPg));
        std::printf("\n");
    }
}

// The ratios to raw, from rounds that run the three passes one after the other,
// so that each ratio compares passes made under the same load.
void printRatios(bool withPostgres)
{
    QSqlDatabase lite = connection(sqliteConnection);
    QSqlDatabase pg = connection(pgConnection);
    std::vector<double> raw, ds, model, rawPg, dsPg, ratioDs, ratioModel, ratioPg;
    for (int round = 0; round < 7; ++round) {
        raw.push_back(secondsOf([&] { return passRaw(lite); }));
        ds.push_back(secondsOf([&] { return passDataSet(lite); }));
        model.push_back(secondsOf([&] { return passModel(lite); }));
        if (withPostgres) {
            rawPg.push_back(secondsOf([&] { return passRawPostgres(pg); }));
            dsPg.push_back(secondsOf([&] { return passDataSet(pg); }));
            ratioPg.push_back(dsPg.back() / rawPg.back());
        }
        ratioDs.push_back(ds.back() / raw.back());
        ratioModel.push_back(model.back() / raw.back());
    }
    std::printf("\nReading %d rows, median of 7 rounds:\n", Rows);
    std::printf("  raw sqlite3      %7.1f ms\n", median(raw) * 1000);
    std::printf("  dataset          %7.1f ms   dataset/raw %.2f\n", median(ds) * 1000, median(ratioDs));
    std::printf("  model            %7.1f ms   model/raw   %.2f\n", median(model) * 1000, median(ratioModel));
    if (withPostgres) {
        std::printf("  raw libpq (PG)   %7.1f ms\n", median(rawPg) * 1000);
        std::printf("  dataset (PG)     %7.1f ms   dataset/raw %.2f\n", median(dsPg) * 1000, median(ratioPg));
    }
}

} // namespace

int main(int argc, char** argv)
{
    Rows = bench::startRun(&argc, argv, Rows);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--several-branches") == 0) {
            Layout = bench::Branches::OneOfSeveral;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    }
    QCoreApplication app(argc, argv);
    sqliteConnection = QStringLiteral("bench-sqlite");
    const auto lite = bench::filledDatabase(Engine::SQLite, sqliteConnection, fillSqlite);

    benchmark::RegisterBenchmark("BM_RawSqlite", BM_RawSqlite)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DataSet", BM_DataSet)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Model", BM_Model)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OpenFirstPage/sqlite", BM_OpenFirstPage)->Arg(0)->Unit(benchmark::kMicrosecond);
    pgConnection = QStringLiteral("bench-pg");
    const auto pgDb = bench::filledDatabase(Engine::PostgreSQL, pgConnection, fillPostgres);
    const bool pg = pgDb != nullptr;
    if (pg) {
        benchmark::RegisterBenchmark("BM_RawPostgres", BM_RawPostgres)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_DataSetPostgres", BM_DataSetPostgres)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_OpenFirstPage/postgresql", BM_OpenFirstPage)->Arg(1)->Unit(benchmark::kMicrosecond);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printGrowth(pg);
    printRatios(pg);
    if (pg)
        Database::closeConnection(pgConnection);
    Database::closeConnection(sqliteConnection);
    return 0;
}
