#include "HLMProgram.h"

#include "CrashReporter.h"
#include "DataFolder.h"
#include "HLMApplication.h"
#include "HLMVersion.h"
#include "HWMisc.h"
#include "Main.h"
#include "SingleInstance.h"
#include "StartUp.h"

#include <QLocale>
#include <QPointer>
#include <cstdio>

namespace hlm {

int HLMProgramMain(int& argc, char** argv)
{
    KeepNewFilesPrivate();
    // Dates, times and money are written the British way whatever the machine says.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));

    HLMApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("HLM"));
    QApplication::setApplicationDisplayName(QStringLiteral("Hollowmere"));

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
    startUp.FormCreate();
    mainWindow.show();
    startUp.FormShow();
    const int code = QApplication::exec();
    CrashReporter::setClosing(true);
    return code;
}

} // namespace hlm
