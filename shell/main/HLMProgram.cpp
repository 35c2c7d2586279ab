#include "HLMProgram.h"

#include "AFDData.h"
#include "CrashReporter.h"
#include "DataFolder.h"
#include "WindowRules.h"
#include "HLMApplication.h"
#include "HLMVersion.h"
#include "HWMisc.h"
#include "Main.h"
#include "SingleInstance.h"
#include "StartUp.h"
#include "DataModule.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QPointer>
#include <cstdio>

namespace hlm {

namespace {

// For timing the start-up from outside: once the main window is enabled, "ready"
// and the milliseconds since main() began go to standard output, and the program
// ends as soon as the dictionaries loading behind it have been handed over.
void quitWhenReady(TStartUp& startUp, const QElapsedTimer& clock)
{
    QObject::connect(&startUp, &TStartUp::finished, &startUp, [&clock] {
        std::printf("ready %.1f\n", double(clock.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
        // exit(), not quit(): quit() would close the main window, which asks first.
        const auto end = [] { QCoreApplication::exit(0); };
        if (HWDataModule && HWDataModule->SpellingLoading())
            QObject::connect(HWDataModule, &THWDataModule::SpellingLoaded, qApp, end, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(qApp, end, Qt::QueuedConnection);
    });
    QObject::connect(&startUp, &TStartUp::stopped, qApp, [] { QCoreApplication::exit(3); }, Qt::QueuedConnection);
}

} // namespace

int HLMProgramMain(int& argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    KeepNewFilesPrivate();
    // Dates, times and money are written the British way whatever the machine says.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));

    HLMApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("HLM"));
    QApplication::setApplicationDisplayName(QStringLiteral("Hollowmere"));
    TWindowRules::install();

    // "--data ''" must not quietly open the default folder's database.
    if (const QString error = dataFolderArgumentError(QApplication::arguments()); !error.isEmpty()) {
        ShowMessageDlg(nullptr, error, mtError, {mbOK});
        return 2;
    }

    // One running copy per user; the lock goes with the process.
    TSingleInstance single;
    if (!single.tryLock()) {
        ShowMessageDlg(nullptr, AlreadyRunningText, mtError, {mbOK});
        return 1;
    }

    // The crash reporter as early as the data folder is known. Without one the
    // data module reports the missing database and the program ends.
    try {
        const QString folder = resolveDataFolder(QApplication::arguments());
        checkDataFolder(folder, false);
        CrashReporter::install(folder, QStringLiteral("HLM"), programVersion());
        // The address look-up reads the address data file of the data folder.
        UseAddressDataFile(AddressDataFilePath(folder));
        SetPostcodeKitProbe([](const QString& postcode, const QString&) { return AFDProbe(postcode); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "HLM: no error reports: %s\n", e.what());
    }

    THollowmere mainWindow;
    QPointer<THollowmere> window(&mainWindow);
    CrashReporter::setMessagePresenter([window](const QString& text) {
        ShowMessageDlg(window, text, mtError, {mbOK});
    });
    CrashReporter::setEventHandler([window](const ExceptionEvent& event) {
        if (window)
            window->ExceptionNotify(event);
    });
    CrashReporter::setProgramEnder([window](int code) {
        if (window)
            window->Terminate();
        QCoreApplication::exit(code);
    });

    TStartUp startUp(mainWindow, QApplication::arguments());
    if (qEnvironmentVariableIsSet("HLM_QUIT_WHEN_READY"))
        quitWhenReady(startUp, clock);
    startUp.FormCreate();
    mainWindow.show();
    startUp.FormShow();
    const int code = QApplication::exec();
    CrashReporter::setClosing(true);
    return code;
}

} // namespace hlm
