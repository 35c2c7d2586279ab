// The applicant record window on a large agency (100,000 applicants, or
// --rows=N, each with its client and two wanted classification values):
// opening the window (the list with its classification columns read into
// memory, the first applicant's pages loaded and shown) beside the engine
// running the same statements with nothing in between (the temporary tables
// and the pivot, then the list's query stepped through the C API on SQLite, or
// through a cursor on PostgreSQL when HLM_TEST_PG_HOST names a server),
// window/raw printed per engine; then moving through 1,000 records, each move
// loading the applicant's pages, beside the engine reading the same rows by key.
#include "WindowBench.h"
#include "ShellFixture.h"
#include "applicants/record/ApplicantList.h"
#include "applicants/record/ProspectDet.h"
#include "platform/db/Database.h"
#include "platform/db/MemTable.h"
#include "platform/db/Sql.h"
#include "shell/data/DataModule.h"
#include "shell/data/SqlFragments.h"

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


// The same rows on both engines, made by the engine itself: a client, an
// applicant and two wanted classification values per number.
const QStringList FillSqlite = {
    "WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i + 1 < ROWCOUNT) "
    "INSERT INTO Clients (\"GUID\", Surname, NameAndAddressString, Address_Town, NextReviewDate, ReviewFreq) "
    "SELECT printf('{%08X-0000-4000-8000-%012X}', i, i), 'Buyer' || i, 'Mr Buyer' || i || ', ' || (i % 300 + 1) || "
    "' Meadowbank Road, Bigtown', 'Bigtown', date('2026-01-01', '+' || (i % 300) || ' days'), 30 FROM g",
    "WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i + 1 < ROWCOUNT) "
    "INSERT INTO Prospects (\"GUID\", ProspRef, ClientGUID, Archived, MaxPrice, MinPrice, OwnStatusInt, SaleTypeInt, "
    "NumBeds) SELECT printf('{%08X-0000-4000-9000-%012X}', i, i), 'HOL' || printf('%07d', i), "
    "printf('{%08X-0000-4000-8000-%012X}', i, i), i % 10 = 0, 100000 + (i * 7919) % 900000, 50000, i % 4 + 1, 1, "
    "i % 6 FROM g",
    "WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i + 1 < ROWCOUNT) "
    "INSERT INTO ProspectsSC (\"GUID\", ProspGUID, ClassID, SubID) SELECT printf('{%08X-0000-4000-A000-%012X}', i, i), "
    "printf('{%08X-0000-4000-9000-%012X}', i, i), 1, i % 3 + 1 FROM g",
    "WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i + 1 < ROWCOUNT) "
    "INSERT INTO ProspectsSC (\"GUID\", ProspGUID, ClassID, SubID) SELECT printf('{%08X-0000-4000-B000-%012X}', i, i), "
    "printf('{%08X-0000-4000-9000-%012X}', i, i), 2, i % 2 + 1 FROM g",
};
const QStringList FillPostgres = {
    "INSERT INTO Clients (\"GUID\", Surname, NameAndAddressString, Address_Town, NextReviewDate, ReviewFreq) "
    "SELECT '{' || upper(lpad(to_hex(g), 8, '0')) || '-0000-4000-8000-' || upper(lpad(to_hex(g), 12, '0')) || '}', "
    "'Buyer' || g, 'Mr Buyer' || g || ', ' || (g % 300 + 1) || ' Meadowbank Road, Bigtown', 'Bigtown', "
    "DATE '2026-01-01' + (g % 300), 30 FROM generate_series(0, LAST) g",
    "INSERT INTO Prospects (\"GUID\", ProspRef, ClientGUID, Archived, MaxPrice, MinPrice, OwnStatusInt, SaleTypeInt, "
    "NumBeds) SELECT '{' || upper(lpad(to_hex(g), 8, '0')) || '-0000-4000-9000-' || upper(lpad(to_hex(g), 12, '0')) || "
    "'}', 'HOL' || lpad(g::text, 7, '0'), '{' || upper(lpad(to_hex(g), 8, '0')) || '-0000-4000-8000-' || "
    "upper(lpad(to_hex(g), 12, '0')) || '}', g % 10 = 0, 100000 + (g::bigint * 7919) % 900000, 50000, g % 4 + 1, 1, "
    "g % 6 FROM generate_series(0, LAST) g",
    "INSERT INTO ProspectsSC (\"GUID\", ProspGUID, ClassID, SubID) SELECT '{' || upper(lpad(to_hex(g), 8, '0')) || "
    "'-0000-4000-A000-' || upper(lpad(to_hex(g), 12, '0')) || '}', '{' || upper(lpad(to_hex(g), 8, '0')) || "
    "'-0000-4000-9000-' || upper(lpad(to_hex(g), 12, '0')) || '}', 1, g % 3 + 1 FROM generate_series(0, LAST) g",
    "INSERT INTO ProspectsSC (\"GUID\", ProspGUID, ClassID, SubID) SELECT '{' || upper(lpad(to_hex(g), 8, '0')) || "
    "'-0000-4000-B000-' || upper(lpad(to_hex(g), 12, '0')) || '}', '{' || upper(lpad(to_hex(g), 8, '0')) || "
    "'-0000-4000-9000-' || upper(lpad(to_hex(g), 12, '0')) || '}', 2, g % 2 + 1 FROM generate_series(0, LAST) g",
};

// Two property classifications of three and two values: five list columns.
void addClassifications(QSqlDatabase& db)
{
    for (const auto& [cls, name] : {std::pair{1, "Type"}, std::pair{2, "Style"}}) {
        test::InsertRow(db, QStringLiteral("NewClasses"), {{"ClassID", cls}, {"ClassName", name}});
        for (int sub = 1; sub <= 4 - cls; ++sub)
            test::InsertRow(db, QStringLiteral("SubClasses"),
                            {{"ClassID", cls}, {"SubID", sub}, {"SubName", QStringLiteral("Value %1").arg(sub)}});
    }
}

double rawList(bench::WindowBenchEngine& e)
{
    QList<SqlFragment> statements = ApplicantListStatements(false, e.dm->Classifications);
    const QByteArray last = statements.takeLast().text.toUtf8();
    QSqlDatabase& db = e.dm->dbHollowmere();
    const auto t0 = std::chrono::steady_clock::now();
    ExecSqlFragments(db, statements);
    const int rows = e.engine == Engine::SQLite ? bench::stepSqlite(db, last.constData())
                                                : bench::stepPostgres(db, last.constData());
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
    b.prepare = addClassifications;
    b.make = [] { return std::make_unique<TProspPurchaserForm>(nullptr, QString(), false); };
    b.raw = rawList;
    b.rowReads = {QStringLiteral("SELECT * FROM Prospects WHERE \"GUID\" = ?"),
                  QStringLiteral("SELECT * FROM ProspectsSC WHERE ProspGUID = ?")};
    b.records = QStringLiteral("applicants");
    b.record = QStringLiteral("applicant");
    return bench::RunWindowBench(argc, argv, std::move(b));
}
