#pragma once

// A database with one branch and a logged-in user, a data module loaded from it,
// and quick ways to add properties with their vendors: what the property
// windows' tests start from.
#include "Clock.h"
#include "DataModule.h"
#include "HouseRules.h"
#include "ShellFixture.h"
#include "Sql.h"
#include "UKFormat.h"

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
        dm = std::make_unique<THWDataModule>();
        dm->DataModuleCreate({QStringLiteral("HLM"), QStringLiteral("--data"), m_tdb->folder()});
        QVERIFY(dm->DatabaseOpen());
        dm->Session.LoginGUID = user;
        dm->Session.LoginInits = QStringLiteral("JQP");
        dm->LoadBranches();
        dm->LoadUserList();
        dm->LoadAdminSettings();
        dm->LoadClassifications();
        dm->LoadSalesStatusColours();
    }
    void stop()
    {
        dm.reset();
        clock.reset();
    }

    // The test's own connection: another user, as far as the windows can tell.
    QSqlDatabase& db() { return m_session->db(); }

    QString addClient(const QString& surname, const QString& address)
    {
        return InsertRow(db(), QStringLiteral("Clients"),
                         {{"Surname", surname},
                          {"Address", address},
                          {"Address_PostCode", "HM1 1AA"},
                          {"NameAndAddressString", surname + QStringLiteral(", ") + address}});
    }
    // A property on a one-line address with a vendor client of that surname.
    QString addProperty(const QString& address, QVariantMap row = {}, const QString& vendor = QStringLiteral("Owner"))
    {
        const QString client = addClient(vendor, address);
        row.insert(QStringLiteral("HouseAddress"), address);
        row.insert(QStringLiteral("AddressStringLower"), OneLineAddress(address));
        row.insert(QStringLiteral("AddressString"), OneLineAddress(address).toUpper());
        if (!row.contains(QStringLiteral("SaleTypeInt")))
            row.insert(QStringLiteral("SaleTypeInt"), 1);
        if (!row.contains(QStringLiteral("HouseRef")))
            row.insert(QStringLiteral("HouseRef"), QStringLiteral("HOL0000900"));
        const QString house = InsertRow(db(), QStringLiteral("Houses"), row);
        InsertRow(db(), QStringLiteral("Vendors"), {{"HouseGUID", house}, {"ClientGUID", client}});
        return house;
    }

    std::unique_ptr<THWDataModule> dm;
    std::unique_ptr<FixedClock> clock;
    QString user;

private:
    std::unique_ptr<TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
};

} // namespace hlm::test
