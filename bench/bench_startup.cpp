// Start-up of the main program to its enabled main window on an agency of
// 100,000 properties (or --rows=N: 10000, 100000, 1000000), on SQLite and, when the run provides a server
// (HLM_TEST_PG_HOST), on PostgreSQL, beside its yardstick in the same run: a bare
// window shown and the same database opened and read once. Timed inside this
// process, a user logging in at the login dialog: the time the dialog's answer
// takes (the typing, and checking the password's hash, which is slow on purpose)
// is left out, its showing is not. With --whole-process also as whole processes
// (the HLM program launched until its main window is enabled, beside
// bench_bare_window): the program launched alone stops at its login dialog,
// which nothing answers there, so these rounds report that it never got ready.
// Goal: start-up within twice the yardstick; the medians and their ratios are
// printed at the end.
#include "BenchDb.h"
#include "ShellFixture.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/data/LoginDlgFrm.h"
#include "platform/system/DataFolder.h"
#include "shell/data/DataModule.h"
#include "platform/db/Database.h"
#include "schema/DeliveredTables.h"
#include "shell/main/Main.h"
#include "platform/db/Sql.h"
#include "shell/main/StartUp.h"
#include "platform/db/TDBWithSession.h"
#include "schema/Triggers.h"
#include "schema/UpdateProgress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QSettings>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace hlm;

namespace {

int kHouses = 100000;
bool WholeProcess = false;
const QString kUser = QStringLiteral("Bench");
const QString kPassword = QStringLiteral("bench pass");

// The settings rows the Update program leaves, a branch, and the properties,
// inserted in one statement inside one transaction; then the capture triggers.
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
    test::AddUser(db, kUser, QStringLiteral("HOL"), kPassword);
    // The capture triggers last, as Update leaves them: the program will not start
    // without them, and the agency's rows are not changes for the other branches.
    CreateRoutinesAndTriggers(db, false, 1, false, progress);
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

// The yardstick: a bare window shown, a connection of its own opened on the
// configured database and the company's name read from it.
double bareWindowSeconds()
{
    QElapsedTimer timer;
    timer.start();
    QMainWindow window;
    window.resize(1024, 768);
    window.show();
    const QString name = Database::uniqueConnectionName(QStringLiteral("bare"));
    {
        QSqlDatabase db = Database::openConnection(name);
        benchmark::DoNotOptimize(sql::scalar(db, QStringLiteral("SELECT CompanyName FROM Admin WHERE Options = ?"),
                                             {QStringLiteral("OPTIONS")}));
    }
    QCoreApplication::processEvents();
    const double seconds = timer.nsecsElapsed() / 1e9;
    Database::closeConnection(name);
    return seconds;
}

struct Timings {
    std::vector<double> startUp, bare;               // in this process
    std::vector<double> processStartUp, processBare; // whole processes, launch to ready
};
std::map<std::string, Timings> g_timings; // engine -> seconds of each round

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Seconds from launching program to its "ready" line, the whole process: loading,
// the toolkit's own start and the program's. The process is then left to end on
// its own, untimed. Negative when it never got ready.
double processSeconds(const QString& program, const QString& dataFolder)
{
    // A runtime folder of this run's own, so that the program's one-copy lock
    // meets no other copy running on the machine.
    static QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // Offscreen on a screen as large as the program needs (its own is too small).
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=" OFFSCREEN_SCREEN));
    env.insert(QStringLiteral("HLM_QUIT_WHEN_READY"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    p.start(program, {QStringLiteral("--data"), dataFolder});
    double seconds = -1;
    while (seconds < 0 && p.waitForReadyRead(30000)) {
        while (p.canReadLine()) {
            if (p.readLine().startsWith("ready")) {
                seconds = timer.nsecsElapsed() / 1e9;
                break;
            }
        }
    }
    if (!p.waitForFinished(30000))
        p.kill();
    p.waitForFinished();
    if (seconds < 0)
        std::fprintf(stderr, "%s ended (%d) without getting ready: %s\n", qPrintable(program), p.exitCode(),
                     p.readAll().constData());
    return seconds;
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
        // The user at the login dialog, whose answer is not start-up's time.
        qint64 answering = 0;
        ScriptedDialogRunner login;
        login.expect([&answering](QDialog& d) {
            QElapsedTimer typing;
            typing.start();
            auto& dlg = static_cast<TLoginDlg&>(d);
            dlg.UserName()->setText(kUser);
            dlg.Password()->setText(kPassword);
            dlg.CheckLogin();
            answering = typing.nsecsElapsed();
        });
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
        const double seconds = (timer.nsecsElapsed() - answering) / 1e9;
        if (!main.ribbonEnabled() || !main.PropertiesExist() || login.faults() || login.pending()) {
            state.SkipWithError("the main window did not become ready");
            return;
        }
        state.SetIterationTime(seconds);
        Timings& t = g_timings[e == Engine::SQLite ? "SQLite" : "PostgreSQL"];
        t.startUp.push_back(seconds);
        t.bare.push_back(bareWindowSeconds());
    }
    Timings& t = g_timings[e == Engine::SQLite ? "SQLite" : "PostgreSQL"];
    // The same start-up as whole processes, the program and its yardstick in turns.
    for (int round = 0; WholeProcess && round < 7; ++round) {
        const double program = processSeconds(QStringLiteral(HLM_PROGRAM), tdb.folder());
        const double bare = processSeconds(QStringLiteral(BARE_PROGRAM), tdb.folder());
        if (program < 0 || bare < 0) {
            state.SkipWithError("a program did not become ready");
            return;
        }
        t.processStartUp.push_back(program);
        t.processBare.push_back(bare);
    }
    state.counters["bare_ms"] = median(t.bare) * 1000;
    state.counters["startup/bare"] = median(t.startUp) / median(t.bare);
    if (WholeProcess)
        state.counters["process/bare process"] = median(t.processStartUp) / median(t.processBare);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kHouses = bench::rowsArgument(&argc, argv, kHouses);
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--whole-process") == 0) {
            WholeProcess = true;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto& [engine, name] : bench::engines()) {
        benchmark::RegisterBenchmark(("StartUp/" + std::to_string(kHouses) + "/" + name).c_str(), BM_StartUp, engine)
            ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nStart-up to the enabled main window beside a bare window opening the database (medians):\n");
    for (const auto& [engine, t] : g_timings) {
        if (!t.processStartUp.empty() && !t.processBare.empty())
            std::printf("  %-10s whole process: HLM %7.1f ms   bare program %7.1f ms   ratio %.2f (best %.1f / %.1f ms)\n",
                        engine.c_str(), median(t.processStartUp) * 1000, median(t.processBare) * 1000,
                        median(t.processStartUp) / median(t.processBare),
                        *std::min_element(t.processStartUp.begin(), t.processStartUp.end()) * 1000,
                        *std::min_element(t.processBare.begin(), t.processBare.end()) * 1000);
        std::printf("  %-10s in process:    start-up %7.1f ms   bare window %7.1f ms   ratio %.2f\n", engine.c_str(),
                    median(t.startUp) * 1000, median(t.bare) * 1000, median(t.startUp) / median(t.bare));
    }
    return 0;
}
