#pragma once

#include "Clock.h"
#include "DataModule.h"
#include "HouseDet.h"
#include "ShellFixture.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <memory>

namespace hlm::test {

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

    QString addClient(const QString& surname, const QString& address);
    // A property with its vendor row (a new client each); postcode HM1 1AA placed at 51, -1.
    QString addProperty(const QString& address, const QVariantMap& extra = {}, const QVariantMap& vendor = {},
                        const QString& client = {});
    std::unique_ptr<THouseDetailsForm> openWindow(const QString& guid = {}, bool archive = false);

private:
    std::unique_ptr<TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<QWidget> m_main;
};

} // namespace hlm::test
