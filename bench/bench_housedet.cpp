// The property record window on a large agency (100,000 properties, or
// --rows=N, each with its vendor and vendor client): opening the window (the
// list read into memory, the first property's pages loaded and shown) beside
// the engine running the list's statement with nothing in between (SQLite
// stepping it through the C API; PostgreSQL, when HLM_TEST_PG_HOST names a
// server, libpq fetching it through a cursor), window/raw printed per engine;
// then moving through 1,000 records, each move loading the property's pages,
// beside the engine reading the same 1,000 rows of Houses and Vendors by key.
#include "WindowBench.h"
#include "shell/data/DataModule.h"
#include "platform/db/Database.h"
#include "property/record/HouseDet.h"
#include "property/record/HouseList.h"
#include "platform/db/MemTable.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"

#include <QApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace hlm;
using bench::median;

namespace {


// The same rows on both engines, made by the engine itself: a client, a
// property and its vendor row per number.
const QStringList FillSqlite = {
    "WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i + 1 < ROWCOUNT) "
    "INSERT INTO Clients (\"GUID\", Surname, NameAndAddressString) SELECT printf('{%08X-0000-4000-8000-%012X}', i, i), "
    "'Vendor' || i, 'Mr Vendor' || i || ', ' || (i % 300 + 1) || ' Meadowbank Road' FROM g",
    "WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i + 1 < ROWCOUNT) "
    "INSERT INTO Houses (\"GUID\", HouseRef, Archived, HouseAddress, AddressString, AddressStringLower, AskPrice, "
    "SaleTypeInt, SaleStatusInt, NumBeds, Address_PostCode, Address_Town, InstructionDate) "
    "SELECT printf('{%08X-0000-4000-9000-%012X}', i, i), 'HOL' || printf('%07d', i), i % 10 = 0, "
    "(i % 300 + 1) || ' Meadowbank Road', upper((i % 300 + 1) || ' Meadowbank Road, Bigtown'), "
    "(i % 300 + 1) || ' Meadowbank Road, Bigtown ' || i, 50000 + (i * 7919) % 900000, 1, i % 10 + 1, i % 6, "
    "'HM' || (i % 9 + 1) || ' 1AA', 'Bigtown', date('2015-01-01', '+' || (i % 3000) || ' days') FROM g",
    "WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i + 1 < ROWCOUNT) "
    "INSERT INTO Vendors (\"GUID\", HouseGUID, ClientGUID) SELECT printf('{%08X-0000-4000-A000-%012X}', i, i), "
    "printf('{%08X-0000-4000-9000-%012X}', i, i), printf('{%08X-0000-4000-8000-%012X}', i, i) FROM g",
};
const QStringList FillPostgres = {
    "INSERT INTO Clients (\"GUID\", Surname, NameAndAddressString) SELECT '{' || upper(lpad(to_hex(g), 8, '0')) || "
    "'-0000-4000-8000-' || upper(lpad(to_hex(g), 12, '0')) || '}', 'Vendor' || g, 'Mr Vendor' || g || ', ' || "
    "(g % 300 + 1) || ' Meadowbank Road' FROM generate_series(0, LAST) g",
    "INSERT INTO Houses (\"GUID\", HouseRef, Archived, HouseAddress, AddressString, AddressStringLower, AskPrice, "
    "SaleTypeInt, SaleStatusInt, NumBeds, Address_PostCode, Address_Town, InstructionDate) "
    "SELECT '{' || upper(lpad(to_hex(g), 8, '0')) || '-0000-4000-9000-' || upper(lpad(to_hex(g), 12, '0')) || '}', "
    "'HOL' || lpad(g::text, 7, '0'), g % 10 = 0, (g % 300 + 1) || ' Meadowbank Road', "
    "upper((g % 300 + 1) || ' Meadowbank Road, Bigtown'), (g % 300 + 1) || ' Meadowbank Road, Bigtown ' || g, "
    "50000 + (g::bigint * 7919) % 900000, 1, g % 10 + 1, g % 6, 'HM' || (g % 9 + 1) || ' 1AA', 'Bigtown', "
    "DATE '2015-01-01' + (g % 3000) FROM generate_series(0, LAST) g",
    "INSERT INTO Vendors (\"GUID\", HouseGUID, ClientGUID) SELECT '{' || upper(lpad(to_hex(g), 8, '0')) || "
    "'-0000-4000-A000-' || upper(lpad(to_hex(g), 12, '0')) || '}', '{' || upper(lpad(to_hex(g), 8, '0')) || "
    "'-0000-4000-9000-' || upper(lpad(to_hex(g), 12, '0')) || '}', '{' || upper(lpad(to_hex(g), 8, '0')) || "
    "'-0000-4000-8000-' || upper(lpad(to_hex(g), 12, '0')) || '}' FROM generate_series(0, LAST) g",
};

// The list's statement with the current mode written in, for the raw engine.
QByteArray rawListSql(Engine engine)
{
    QString text = HouseListSql();
    text.replace(QStringLiteral("H.Archived = ?"),
                 engine == Engine::SQLite ? QStringLiteral("H.Archived = 0") : QStringLiteral("H.Archived = FALSE"));
    return text.toUtf8();
}

double rawList(bench::WindowBenchEngine& e)
{
    const QByteArray text = rawListSql(e.engine);
    const auto t0 = std::chrono::steady_clock::now();
    QSqlDatabase& db = e.dm->dbHollowmere();
    const int rows = e.engine == Engine::SQLite ? bench::stepSqlite(db, text.constData())
                                                : bench::stepPostgres(db, text.constData());
    const double s = bench::secondsSince(t0);
    benchmark::DoNotOptimize(rows);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    bench::WindowBench b;
    b.fillSqlite = FillSqlite;
    b.fillPostgres = FillPostgres;
    b.make = [] { return std::make_unique<THouseDetailsForm>(nullptr, QString(), false); };
    b.raw = rawList;
    b.rowReads = {QStringLiteral("SELECT * FROM Houses WHERE \"GUID\" = ?"),
                  QStringLiteral("SELECT * FROM Vendors WHERE HouseGUID = ?")};
    b.records = QStringLiteral("properties");
    b.record = QStringLiteral("property");
    return bench::RunWindowBench(argc, argv, std::move(b));
}
