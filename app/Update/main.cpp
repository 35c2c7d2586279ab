#include "DataFolder.h"
#include "Database.h"
#include "TDBWithSession.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    try {
        const QString folder = hlm::resolveDataFolder(QCoreApplication::arguments());
        hlm::checkDataFolder(folder, true);
        hlm::ConnectionSettings s = hlm::connectionSettingsFor(folder);
        s.createIfMissing = true;
        hlm::Database::configure(s);
        hlm::TDBWithSession db;
        db.db();
        std::printf("Database ready in %s\n", qPrintable(folder));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Update: %s\n", e.what());
        return 1;
    }
    return 0;
}
