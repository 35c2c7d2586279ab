#pragma once

#include "platform/system/Clock.h"
#include "shell/data/DataModule.h"
#include "property/record/HouseDet.h"
#include "ShellFixture.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <memory>

namespace hlm::test {

// A client, and a property with its vendor row (a new client each unless one
// is given; postcode HM1 1AA placed at 51, -1 unless the extra columns say
// otherwise), written straight into the tables.
QString AddTestClient(QSqlDatabase& db, const QString& surname, const QString& address);
QString AddTestProperty(QSqlDatabase& db, const QString& address, const QVariantMap& extra = {},
                        const QVariantMap& vendor = {}, const QString& client = {});
// A property window over the main window, shown with its first positioning done.
std::unique_ptr<THouseDetailsForm> OpenPropertyWindow(QWidget* main, const QString& guid = {}, bool archive = false);

// The shared window fixture with the property's own helpers.
class PropertyWindowFixture : public WindowFixture {
public:
    QString addClient(const QString& surname, const QString& address) { return AddTestClient(db(), surname, address); }
    QString addProperty(const QString& address, const QVariantMap& extra = {}, const QVariantMap& vendor = {},
                        const QString& client = {})
    {
        return AddTestProperty(db(), address, extra, vendor, client);
    }
    std::unique_ptr<THouseDetailsForm> openWindow(const QString& guid = {}, bool archive = false)
    {
        return OpenPropertyWindow(mainWindow(), guid, archive);
    }
};

} // namespace hlm::test
