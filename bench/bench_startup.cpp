// Start-up of the main program to its enabled main window on an agency of
// 100,000 properties, on SQLite and, when the run provides a server
// (HLM_TEST_PG_HOST), on PostgreSQL. Goal: under one second.
#include "BenchDb.h"
#include "DataFolder.h"
#include "DataModule.h"
#include "Database.h"
#include "DeliveredTables.h"
#include "Main.h"
#include "Sql.h"
#include "StartUp.h"
#include "TDBWithSession.h"
#include "UpdateProgress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <benchmark/benchmark.h>

using namespace hlm;

namespace {

constexpr int kHouses = 100000;

// The settings rows the Update program leaves, a branch, and the properties,
// inserted in one statement inside one transaction.
void fillAgency(QSqlDatabase& db, Engine e)
{
    bench::createAllTables(db);
    NullUpdateProgress progress;
    CreateDeliveredTables(db, &progress);
    sql::Transaction tx(db);
    sql::exec(db, QStringLiteral("INSERT INTO Admin (Options, CompanyName) VALUES ('OPTIONS', 'Hollowmere Homes')"));
    sql::exec(db, QStringLiteral("INSERT INTO SyncOptions (RecType) VALUES ('TIMING')"));
    sql::exec(db, QStringLiteral("INSERT INTO Branches (\"GUID\", BranchName, Mnem, ThisBranch) VALUES "
                                 "('{00000000-0000-0000-0000-000000000001}', 'Hollowmere', 'HOL', TRUE)"));
    const QString ref = e == Engine::SQLite ? QStringLiteral("'HOL' || substr('0000000' || i, -7)")
                                            : QStringLiteral("'HOL' || lpad(CAST(i AS TEXT), 7, '0')");
    sql::exec(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                 "INSERT INTO Houses (HouseRef, HouseAddress, Address_Town, Address_PostCode, AskPrice, "
                                 "NumBeds, SaleTypeInt, SaleStatusInt, Archived) "
                                 "SELECT %2, i || ' High Street, Hollowmere', 'Hollowmere', 'HM1 ' || (i % 9) || 'AB', "
                                 "100000 + i, 1 + i % 5, 1, 1 + i % 10, i % 7 = 0 FROM n")
                      .arg(kHouses)
                      .arg(ref));
    tx.commit();
}

// The data folder names the server database, as an office's installation does.
void writeConnectionSettings(const ScratchDb& tdb)
{
    if (tdb.engine() != Engine::PostgreSQL)
        return;
    const ConnectionSettings& s = tdb.settings();
    QSettings ini(connectionSettingsFile(tdb.folder()), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Database"));
    ini.setValue(QStringLiteral("Engine"), QStringLiteral("PostgreSQL"));
    ini.setValue(QStringLiteral("Host"), s.host);
    ini.setValue(QStringLiteral("Port"), s.port);
    ini.setValue(QStringLiteral("Name"), s.databaseName);
    ini.setValue(QStringLiteral("User"), s.userName);
}

void BM_StartUp(benchmark::State& state, Engine e)
{
    QString why;
    const auto scratch = bench::freshDatabase(e, &why);
    if (!scratch) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    const ScratchDb& tdb = *scratch;
    {
        TDBWithSession s;
        fillAgency(s.db(), e);
    }
    writeConnectionSettings(tdb);
    const QStringList args{QStringLiteral("HLM"), QStringLiteral("--data"), tdb.folder()};

    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        THollowmere main;
        TStartUp startUp(main, args);
        startUp.setScreenSize([] { return QSize(1280, 1024); });
        startUp.setStopper([] {});
        startUp.FormCreate();
        main.show();
        startUp.FormShow();
        while (!startUp.Finished() && !startUp.Stopped())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!main.ribbonEnabled() || !main.PropertiesExist()) {
            state.SkipWithError("the main window did not become ready");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto& [engine, name] : bench::engines()) {
        benchmark::RegisterBenchmark(("StartUp100k/" + name).c_str(), BM_StartUp, engine)
            ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
