#include "DataFolder.h"
#include "Database.h"
#include "CaptureFlag.h"
#include "StoredRoutines.h"
#include "TDBWithSession.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("HLM"));
    try {
        const QString folder = hlm::resolveDataFolder(QApplication::arguments());
        hlm::checkDataFolder(folder, false);
        hlm::Database::configure(hlm::connectionSettingsFor(folder));
        // Every change made here reaches the other branches.
        hlm::SetCaptureDefault(true);
        hlm::RegisterSqliteRoutines();
        hlm::TDBWithSession probe;
        probe.db();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "HLM: %s\n", e.what());
        return 1;
    }
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Hollowmere"));
    w.setCentralWidget(new QLabel(QStringLiteral("Hollowmere")));
    w.resize(1024, 768);
    w.show();
    return QApplication::exec();
}
