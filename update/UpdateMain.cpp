/*
 * Takes the Update program from its command line to its exit code, in a window or on standard
 * output. UpdateProgramMain picks the mode, creates the matching Qt application, parses the
 * arguments and hands over to runHeadless or runWindow. Both lock the data folder first, then open
 * an UpdateRun and call RunUpdate; they differ in how progress and errors are shown. A
 * std::exception out of RunUpdate ends there as exit code 1.
 */
#include "UpdateMain.h"

#include "DataFolder.h"
#include "DbError.h"
#include "HWMisc.h"
#include "StoredRoutines.h"
#include "Unit1.h"
#include "UpdateConsole.h"
#include "UpdateLock.h"
#include "UpdateRun.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

namespace hlm {

namespace {

enum ExitCode { Ok = 0, RunFailed = 1, BadStart = 2, RestructureFailed = 3, FolderInUse = 4 };

// The data folder made if need be and locked for this run, before the log or
// the database is touched. Ok, or the code to end with (error holds why).
int lockDataFolder(const UpdateOptions& options, UpdateFolderLock& lock, QString& error)
{
    try {
        checkDataFolder(options.dataFolder, true);
        TightenDataFolder(options.dataFolder);
    } catch (const DataFolderError& e) {
        error = e.message();
        return BadStart;
    }
    // A failed tryLock has two meanings: a folder already in use gives 4, anything else gives 2.
    if (lock.tryLock())
        return Ok;
    error = lock.error();
    return lock.inUse() ? FolderInUse : BadStart;
}

int runHeadless(const UpdateOptions& options)
{
    // Declared before the console and the run, so it is destroyed after both and the folder stays
    // locked until they are gone.
    UpdateFolderLock lock(options.dataFolder);
    QString error;
    if (const int code = lockDataFolder(options, lock, error); code != Ok) {
        std::fprintf(stderr, "Update: %s\n", qPrintable(error));
        return code;
    }
    UpdateConsole console(options.dataFolder);
    UpdateRun run(options, console);
    if (!run.Open(error)) {
        std::fprintf(stderr, "%s Application will be terminated\n", qPrintable(error));
        return BadStart;
    }
    try {
        run.RunUpdate();
    } catch (const std::exception& e) {
        const UpdateFailure failure = DescribeUpdateFailure(e);
        console.WriteLog(failure.logLine());
        std::fprintf(stderr, "%s\n", qPrintable(failure.text()));
        return RunFailed;
    }
    // A restructuring problem does not throw: RunUpdate goes on to its end and the flag is read
    // afterwards, giving 3 rather than 1.
    if (run.RestructureProb()) {
        std::fprintf(stderr, "%s\n", qPrintable(UpdateRun::problemMessage()));
        return RestructureFailed;
    }
    return Ok;
}

int runWindow(const UpdateOptions& options)
{
    UpdateFolderLock lock(options.dataFolder);
    QString error;
    if (const int code = lockDataFolder(options, lock, error); code != Ok) {
        ShowMessageDlg(nullptr, error, mtError, {mbOK});
        return code;
    }
    TUpdateForm form(options.dataFolder);
    UpdateRun run(options, form);
    form.setRun(&run);
    if (!run.Open(error)) {
        ShowMessageDlg(nullptr, error + QStringLiteral(" Application will be terminated"), mtError, {mbOK});
        return BadStart;
    }
    form.show();
    int code = Ok;
    // The zero timer fires once exec() is processing events; an exit() called before that would
    // have no effect. The locals captured by reference outlive the call because exec() returns
    // before they leave scope.
    QTimer::singleShot(0, &form, [&] {
        try {
            run.RunUpdate();
            form.runFinished();
            if (run.RestructureProb())
                code = RestructureFailed;
        } catch (const std::exception& e) {
            const UpdateFailure failure = DescribeUpdateFailure(e);
            form.WriteLog(failure.logLine());
            form.hide();
            ShowMessageDlg(nullptr, failure.text(), mtError, {mbOK});
            code = RunFailed;
            QCoreApplication::exit(code);
        }
    });
    QObject::connect(&form, &TUpdateForm::continued, [&] { QCoreApplication::exit(code); });
    const int loop = QApplication::exec();
    // Closing the window can end the loop with 0 although a table had a problem: with loop 0 and
    // code 3 this returns 3. After a failed run, exit(1) makes loop 1.
    return loop != 0 ? loop : code;
}

} // namespace

bool UpdateRunsHeadless()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // These platform plugins show nothing on a screen, so they count as headless even when DISPLAY
    // is set.
    if (platform == "offscreen" || platform == "minimal")
        return true;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool UpdateAsksForConsole(int argc, char* argv[])
{
    // Reads the raw argv because no application object exists yet to supply arguments(). Index 0
    // is the program's own name.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], UpdateOptions::ConsoleArgument) == 0)
            return true;
    }
    return false;
}

int UpdateProgramMain(int argc, char* argv[])
{
    KeepNewFilesPrivate();
    // The kind of application is fixed before the command line is read in full.
    const bool headless = UpdateRunsHeadless() || UpdateAsksForConsole(argc, argv);
    std::unique_ptr<QCoreApplication> app;
    if (headless)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Update"));

    UpdateOptions options;
    QString error;
    if (!ParseUpdateArguments(QCoreApplication::arguments(), options, error)) {
        std::fprintf(stderr, "Update: %s\n", qPrintable(error));
        return BadStart;
    }
    RegisterSqliteRoutines();
    return headless ? runHeadless(options) : runWindow(options);
}

} // namespace hlm
