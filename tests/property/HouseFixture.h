#pragma once

// A database with one branch and a logged-in user, a data module loaded from it,
// and quick ways to add properties with their vendors: what the property
// windows' tests start from.
#include "platform/system/Clock.h"
#include "shell/data/DataModule.h"
#include "property/record/HouseRules.h"
#include "PropertyWindowFixture.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "platform/text/UKFormat.h"

#include <QtTest>
#include <memory>

namespace hlm::test {

class HouseFixture {
public:
    // In initTestCase (a fresh database of every table on the test's engine).
    void createDatabase()
    {
        HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
        WriteConnectionSettings(*m_tdb);
    }
    void dropDatabase()
    {
        m_session.reset();
        m_tdb.reset();
    }
    // In init: the property tables emptied, one branch "HOL", the user JANE logged in.
    void start()
    {
        for (const char* t : {"Events", "Houses", "Vendors", "Clients", "Telephones", "MaxRefs", "Branches", "Users",
                              "NewClasses", "SubClasses", "UserDefaults", "Portals"})
            sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        ResetSettingsTables(db());
        AddBranch(db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true);
        user = AddUser(db(), QStringLiteral("JANE"), QStringLiteral("HOL"), {});
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
        loadDataModule();
    }
    // The data module again (after settings, branches or classes changed).
    void loadDataModule()
    {
        dm.reset();
        dm = LoggedInDataModule(*m_tdb, user, QStringLiteral("JQP"));
        QVERIFY(dm);
    }
    void stop()
    {
        dm.reset();
        clock.reset();
    }

    // The test's own connection: another user, as far as the windows can tell.
    QSqlDatabase& db() { return m_session->db(); }

    QString addClient(const QString& surname, const QString& address) { return AddTestClient(db(), surname, address); }
    // A property on a one-line address with a vendor client of that surname.
    QString addProperty(const QString& address, const QVariantMap& row = {}, const QString& vendor = QStringLiteral("Owner"))
    {
        return AddTestProperty(db(), address, row, {}, addClient(vendor, address));
    }

    std::unique_ptr<THWDataModule> dm;
    std::unique_ptr<FixedClock> clock;
    QString user;

private:
    std::unique_ptr<TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
};

} // namespace hlm::test
