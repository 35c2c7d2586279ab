// The viewing lists on a large agency: 100,000 viewings (--rows=N for another
// size) of 10,000 properties and 10,000 applicants. Built twice: as
// bench_viewingreview the open-viewings review (the viewings window as the
// main window opens it) beside its bare statement, as bench_viewingbook the
// viewing book over a year holding every viewing beside its bare statement;
// each read row by row with nothing in between. The ratio window/raw is printed
// per engine (goal: at most 2).
#include "BenchDb.h"
#include "ShellFixture.h"
#include "platform/db/Dataset.h"
#include "platform/db/Sql.h"
#include "sales/viewings/ViewingBookFrm.h"
#include "sales/viewings/ViewingDetailsFrm.h"
#include "sales/viewings/ViewingListRules.h"
#include "sales/viewings/ViewingsHandOver.h"
#include "shell/data/DataModule.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

using namespace hlm;

namespace {

// The number of viewings; main replaces it before a database is filled.
int Rows = 100000;
constexpr int Parties = 10000;
// The filling spreads the viewings over i % 365 days from 1 January 2026, so the last possible day
// is 31 December and this range holds every one of them.
const QDate From(2026, 1, 1);
const QDate To(2026, 12, 31);

// Run in this order, with PARTIES and ROWCOUNT replaced by numbers first. Each series starts at 0.
// Clients 0 to 9999 belong to the vendors and 10000 to 19999 to the applicants, hence i + PARTIES
// there. Viewing 10003, for example, is of house 3 by applicant 21 (70021 % 10000), on 29 May 2026
// (day offset 148) at 13:00.
const char* const FillSqlite[] = {
    "WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i + 1 < 2 * PARTIES) "
    "INSERT INTO Clients (\"GUID\", Surname, FirstNames, Salutation, NameAndAddressString, Category) "
    "SELECT printf('{%08X-0000-4000-A000-000000000000}', i), 'Client' || i, 'Jo', 'Mx', "
    "'Client' || i || ', ' || i || ' Road', 0 FROM g",
    "WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i + 1 < PARTIES) "
    "INSERT INTO Houses (\"GUID\", HouseRef, AddressStringLower, Archived, SaleTypeInt, SaleStatusInt) "
    "SELECT printf('{%08X-0000-4000-B000-000000000000}', i), printf('HOL%07d', i), i || ' high street', 0, "
    "1 + i % 2, 1 FROM g",
    "WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i + 1 < PARTIES) "
    "INSERT INTO Vendors (\"GUID\", HouseGUID, ClientGUID, Archived) "
    "SELECT printf('{%08X-0000-4000-C000-000000000000}', i), printf('{%08X-0000-4000-B000-000000000000}', i), "
    "printf('{%08X-0000-4000-A000-000000000000}', i), 0 FROM g",
    "WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i + 1 < PARTIES) "
    "INSERT INTO Prospects (\"GUID\", ProspRef, ClientGUID, Archived, OwnStatusInt) "
    "SELECT printf('{%08X-0000-4000-D000-000000000000}', i), printf('HOL%07d', i), "
    "printf('{%08X-0000-4000-A000-000000000000}', i + PARTIES), 0, i % 5 FROM g",
    "WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i + 1 < ROWCOUNT) "
    "INSERT INTO Viewings (\"GUID\", HouseGUID, ProspGUID, \"Date\", \"Time\", DateEntered, AppointMade, "
    "AppointConfirmed, VendorInformed, Cancelled, Accompanied, Comments) "
    "SELECT printf('{%08X-0000-4000-E000-000000000000}', i), printf('{%08X-0000-4000-B000-000000000000}', i % PARTIES), "
    "printf('{%08X-0000-4000-D000-000000000000}', (i * 7) % PARTIES), date('2026-01-01', '+' || (i % 365) || ' days'), "
    "printf('%02d:00:00', 9 + i % 9), date('2026-01-01', '+' || (i % 365) || ' days'), i % 2, "
    "CASE WHEN i % 3 = 0 THEN 1 ELSE 0 END, CASE WHEN i % 5 = 0 THEN 1 ELSE 0 END, "
    "CASE WHEN i % 11 = 0 THEN 1 ELSE 0 END, 0, 'Viewing ' || i FROM g",
};

// The PostgreSQL counterpart, with generate_series in place of the recursion. Its upper bound is
// inclusive, so the viewings end at LAST, which is the row count less one. The padded upper-case
// to_hex gives the same GUID texts as printf with %08X: 255 becomes 000000FF.
const char* const FillPostgres[] = {
    "INSERT INTO Clients (\"GUID\", Surname, FirstNames, Salutation, NameAndAddressString, Category) "
    "SELECT '{' || upper(lpad(to_hex(g), 8, '0')) || '-0000-4000-A000-000000000000}', 'Client' || g, 'Jo', 'Mx', "
    "'Client' || g || ', ' || g || ' Road', 0 FROM generate_series(0, 2 * PARTIES - 1) g",
    "INSERT INTO Houses (\"GUID\", HouseRef, AddressStringLower, Archived, SaleTypeInt, SaleStatusInt) "
    "SELECT '{' || upper(lpad(to_hex(g), 8, '0')) || '-0000-4000-B000-000000000000}', 'HOL' || lpad(g::text, 7, '0'), "
    "g || ' high street', FALSE, 1 + g % 2, 1 FROM generate_series(0, PARTIES - 1) g",
    "INSERT INTO Vendors (\"GUID\", HouseGUID, ClientGUID, Archived) "
    "SELECT '{' || upper(lpad(to_hex(g), 8, '0')) || '-0000-4000-C000-000000000000}', "
    "'{' || upper(lpad(to_hex(g), 8, '0')) || '-0000-4000-B000-000000000000}', "
    "'{' || upper(lpad(to_hex(g), 8, '0')) || '-0000-4000-A000-000000000000}', FALSE FROM generate_series(0, PARTIES - 1) g",
    "INSERT INTO Prospects (\"GUID\", ProspRef, ClientGUID, Archived, OwnStatusInt) "
    "SELECT '{' || upper(lpad(to_hex(g), 8, '0')) || '-0000-4000-D000-000000000000}', 'HOL' || lpad(g::text, 7, '0'), "
    "'{' || upper(lpad(to_hex(g + PARTIES), 8, '0')) || '-0000-4000-A000-000000000000}', FALSE, g % 5 "
    "FROM generate_series(0, PARTIES - 1) g",
    "INSERT INTO Viewings (\"GUID\", HouseGUID, ProspGUID, \"Date\", \"Time\", DateEntered, AppointMade, "
    "AppointConfirmed, VendorInformed, Cancelled, Accompanied, Comments) "
    "SELECT '{' || upper(lpad(to_hex(g), 8, '0')) || '-0000-4000-E000-000000000000}', "
    "'{' || upper(lpad(to_hex(g % PARTIES), 8, '0')) || '-0000-4000-B000-000000000000}', "
    "'{' || upper(lpad(to_hex((g * 7) % PARTIES), 8, '0')) || '-0000-4000-D000-000000000000}', "
    "date '2026-01-01' + g % 365, time '09:00' + (g % 9) * interval '1 hour', date '2026-01-01' + g % 365, "
    "g % 2 = 0, g % 3 = 0, g % 5 = 0, g % 11 = 0, FALSE, 'Viewing ' || g FROM generate_series(0, LAST) g",
};

// One engine's database and the data module open on it. Members are destroyed in reverse order, so
// the module goes before the database it uses; keep dm below db.
struct EngineSetup {
    std::unique_ptr<ScratchDb> db;
    std::unique_ptr<THWDataModule> dm;
};
// Keeps each filled database between runs, so the window and the bare statement read the same rows
// and the filling is paid for once per engine.
std::map<Engine, EngineSetup> Setups;

// Makes the given engine the current one and returns its data module. The first call for an engine
// creates and fills the database; later calls only activate it and reopen the module if a switch
// had closed it.
THWDataModule& dataModuleFor(Engine engine)
{
    for (auto& [e, s] : Setups)
        if (e != engine && s.dm) {
            // Just one engine's module is kept open at a time. The module is dropped before the
            // pool is cleared, and the database itself stays for a later return to that engine.
            s.dm.reset();
            TDBWithSession::clearPool();
        }
    EngineSetup& s = Setups[engine];
    if (!s.db) {
        QString why;
        s.db = bench::freshDatabase(engine, &why);
        if (!s.db)
            qFatal("the database could not be made: %s", qPrintable(why));
        TDBWithSession session;
        test::CreateFullDatabase(session.db());
        test::ResetSettingsTables(session.db());
        test::AddBranch(session.db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true);
        // One transaction around the five inserts; without the commit below the rows would not be
        // kept.
        sql::Transaction t(session.db());
        for (const char* fill : engine == Engine::SQLite ? FillSqlite : FillPostgres) {
            QString text = QString::fromLatin1(fill);
            // The replacement is case-sensitive, so the upper-case markers do not touch the column
            // names. A marker that a statement does not contain is simply not found.
            text.replace(QStringLiteral("ROWCOUNT"), QString::number(Rows));
            text.replace(QStringLiteral("LAST"), QString::number(Rows - 1));
            text.replace(QStringLiteral("PARTIES"), QString::number(Parties));
            sql::exec(session.db(), text);
        }
        t.commit();
        // Freshly loaded tables have no planner statistics yet. Gathering them here, after the
        // commit, keeps PostgreSQL from planning the measured queries on defaults.
        if (engine == Engine::PostgreSQL)
            sql::execBatch(session.db(), {QStringLiteral("ANALYZE")});
        test::WriteConnectionSettings(*s.db);
    }
    s.db->activate();
    // Also reached when the database already exists but its module was closed by a switch of
    // engine; the module then loads its branches, users, settings and classifications again.
    if (!s.dm) {
        s.dm = std::make_unique<THWDataModule>();
        s.dm->DataModuleCreate({QStringLiteral("HLM"), QStringLiteral("--data"), s.db->folder()});
        if (!s.dm->DatabaseOpen())
            qFatal("the data module did not open the database");
        s.dm->LoadBranches();
        s.dm->LoadUserList();
        s.dm->LoadAdminSettings();
        s.dm->LoadClassifications();
    }
    // The windows reach the module through this global, so it has to follow the engine on every
    // call, not just on the first.
    HWDataModule = s.dm.get();
    return *s.dm;
}

// The statement the window is compared with. Its choice, order and dates must match those
// timedPass uses, or the ratio would compare two different lists.
SqlFragment bareStatement()
{
#ifdef HLM_VIEWING_BOOK
    return viewings::ViewingBookSelect(From, To, viewings::TBookDate::Viewing);
#else
    viewings::ViewingsHandOver h;
    h.choice = viewings::TViewingsChoice::Open;
    h.order = viewings::TViewingsOrder::DateAscendingTimeDescending;
    return viewings::ViewingsSelect(h);
#endif
}

#ifdef HLM_VIEWING_BOOK
// The book open on its default month; the pass reloads it for the whole year
// on the viewing date and shows it.
double timedPass(THWDataModule& dm, int& rows)
{
    viewings::TViewingBookForm w(nullptr, dm);
    // The window lives on the stack, so closing it must not delete it.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1024, 740);
    w.show();
    QCoreApplication::processEvents();
    // With the signals blocked, setting the dates and the combo box starts no reload of its own.
    // The one reload is the explicit call inside the timed part.
    for (QDateEdit* e : {w.edStartDate, w.edEndDate})
        e->blockSignals(true);
    w.cbAppliedTo->blockSignals(true);
    w.edStartDate->setDate(From);
    w.edEndDate->setDate(To);
    w.cbAppliedTo->setCurrentIndex(1);
    // The window was built and shown beforehand; what is timed is the reload, the handling of
    // pending events that paints it, and the record count.
    return bench::secondsOf([&] {
        w.Reload();
        QCoreApplication::processEvents();
        return rows = w.qViewings->RecordCount();
    });
}
#else
// The review opened as the main window opens it, shown with its first rows.
double timedPass(THWDataModule& dm, int& rows)
{
    // Here the building of the window belongs to the measured work. As a local of the lambda the
    // window is also destroyed before the lambda returns.
    return bench::secondsOf([&] {
        viewings::ViewingsHandOver h;
        h.choice = viewings::TViewingsChoice::Open;
        h.order = viewings::TViewingsOrder::DateAscendingTimeDescending;
        h.reviewFilter = true;
        h.defSaleType = 1;
        viewings::TViewingDetailsForm w(nullptr, dm, h);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(1024, 740);
        w.show();
        QCoreApplication::processEvents();
        return rows = w.ViewingsCount();
    });
}
#endif

// Fetching the data module comes before the loop, so creating and filling the database does not
// enter the times. The result is the median of the passes, which a single slow pass hardly moves.
double windowRuns(benchmark::State& state, Engine engine, const std::string&)
{
    THWDataModule& dm = dataModuleFor(engine);
    std::vector<double> times;
    int rows = 0;
    for (auto _ : state)
        times.push_back(timedPass(dm, rows));
    state.counters["rows"] = rows;
    return bench::median(times);
}

// The yardstick for windowRuns: the same database and connection owner, but every value of the
// bare statement read without a window.
double rawRuns(benchmark::State& state, Engine engine, const std::string&)
{
    QSqlDatabase& db = dataModuleFor(engine).dbHollowmere();
    const SqlFragment q = bareStatement();
    std::vector<double> times;
    int rows = 0;
    for (auto _ : state) {
        times.push_back(bench::secondsOf([&] { return rows = bench::readEveryValue(db, q.text, q.params); }));
    }
    state.counters["rows"] = rows;
    return bench::median(times);
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before the QApplication, which chooses its platform plugin while it is constructed,
    // and sets the row count before any filling.
    Rows = bench::startRun(&argc, argv, Rows, bench::Windows::Offscreen);
    QApplication app(argc, argv);
#ifdef HLM_VIEWING_BOOK
    const char* measured = "ViewingBook";
#else
    const char* measured = "OpenViewingsReview";
#endif
    const int result = bench::runBesideYardstick(&argc, argv, measured, windowRuns, "BareQuery", rawRuns, "window/raw", 2);
    // Teardown in order: first the modules, then the pooled connections, and the databases last,
    // so that no connection is still held when a database goes.
    for (auto& [e, s] : Setups)
        s.dm.reset();
    TDBWithSession::clearPool();
    Setups.clear();
    benchmark::Shutdown();
    return result;
}
