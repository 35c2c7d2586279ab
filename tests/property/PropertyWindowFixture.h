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

// A full database with one branch (HOL) and a logged-in user, the data module
// loaded from it, and a stand-in main window for the property windows.
class PropertyWindowFixture {
public:
    // In initTestCase / cleanupTestCase.
    bool start();
    void stop();
    // In init: empties the tables named, then settings, branch, user and module.
    bool begin(const QStringList& emptied);
    // In cleanup.
    void end();

    QSqlDatabase& db() { return m_session->db(); }
    THWDataModule& dm() { return *m_dm; }
    QWidget* mainWindow() { return m_main.get(); }
    int count(const QString& sql, const QVariantList& params = {});

    QString addClient(const QString& surname, const QString& address) { return AddTestClient(db(), surname, address); }
    QString addProperty(const QString& address, const QVariantMap& extra = {}, const QVariantMap& vendor = {},
                        const QString& client = {})
    {
        return AddTestProperty(db(), address, extra, vendor, client);
    }
    std::unique_ptr<THouseDetailsForm> openWindow(const QString& guid = {}, bool archive = false)
    {
        return OpenPropertyWindow(m_main.get(), guid, archive);
    }

private:
    std::unique_ptr<TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<QWidget> m_main;
};

} // namespace hlm::test
