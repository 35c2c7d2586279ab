// The yardstick of the start-up measured as a whole process: a bare Qt program
// that opens the same database as the main program (found the same way, from the
// data folder), reads the company's name, shows an empty main window and prints
// "ready" with the milliseconds since main() began, then ends.
#include "platform/system/DataFolder.h"
#include "platform/db/Database.h"
#include "platform/db/Sql.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

using namespace hlm;

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    try {
        const QString folder = resolveDataFolder(QApplication::arguments());
        Database::configure(connectionSettingsFor(folder));
        const QString name = QStringLiteral("bare");
        {
            QSqlDatabase db = Database::openConnection(name);
            const QVariant company =
                sql::scalar(db, QStringLiteral("SELECT CompanyName FROM Admin WHERE Options = ?"), {QStringLiteral("OPTIONS")});
            if (!company.isValid()) {
                std::fprintf(stderr, "bench_bare_window: no company in %s\n", qPrintable(folder));
                return 4;
            }
        }
        QMainWindow window;
        window.resize(1024, 768);
        window.show();
        QTimer::singleShot(0, &app, [&] {
            std::printf("ready %.1f\n", double(clock.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
        const int code = QApplication::exec();
        Database::closeConnection(name);
        return code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_bare_window: %s\n", e.what());
        return 2;
    }
}
