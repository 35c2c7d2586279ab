/*
 * Sets up the database, session and data module for matching tests, and adds rows through short
 * helpers. createDatabase() has to come first, because the helpers reach the database through the
 * session it opens; start() then empties the tables, seeds the basics and logs in, stop() undoes
 * the login, and dropDatabase() closes everything. property() and applicant() return the GUID of
 * the new row, which a test uses to link further rows or to recognise a match.
 */
#pragma once

// A database with one branch, a logged-in user, two named property classes and
// quick ways to add properties (with a vendor) and applicants (with a client):
// what the matching tests start from.
#include "applicants/matching/MatchEngine.h"
#include "platform/db/Sql.h"
#include "platform/system/Clock.h"
#include "shell/data/DataModule.h"
#include "ShellFixture.h"

#include <QtTest>
#include <memory>

namespace hlm::test {

class MatchFixture {
public:
    void createDatabase()
    {
        // Nothing else in the class sets these two members, so db() and all that uses it depend on
        // this call.
        HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
        WriteConnectionSettings(*m_tdb);
    }
    void dropDatabase()
    {
        // The module was made from the test database, so it goes first. Leaving this to the
        // destructor would reverse that: members are destroyed from the last declared to the
        // first, and dm is declared first.
        dm.reset();
        m_session.reset();
        m_tdb.reset();
    }
    // The matching tables emptied; branch HOL, user JANE logged in on 15/06/2026;
    // class -1 (statuses 1..4), class 1 "Type" (1 House, 2 Flat, 3 Bungalow, 4
    // Cottage) and class 2 "Style" (1 Modern, 2 Period).
    void start()
    {
        for (const char* t : {"Events", "Matches", "Houses", "Vendors", "Clients", "Telephones", "Prospects",
                              "ProspectsSC", "ProspectsSearch", "HousesSearch", "StandardLetters"})
            sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        ResetSettingsTables(db());
        AddBranch(db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true);
        user = AddUser(db(), QStringLiteral("JANE"), QStringLiteral("HOL"), {});
        addClass(-1, QStringLiteral("Sale Status"), {1, 2, 3, 4});
        addClass(1, QStringLiteral("Type"), {1, 2, 3, 4});
        addClass(2, QStringLiteral("Style"), {1, 2});
        // Created before the login and, in stop(), released after the module, so the module lives
        // wholly within the fixed time.
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
        dm = LoggedInDataModule(*m_tdb, user, QStringLiteral("JQP"));
        // QVERIFY merely returns from start() on failure; the calling test function runs on unless
        // it checks for itself.
        QVERIFY(dm);
    }
    void stop()
    {
        dm.reset();
        clock.reset();
    }

    // Sub-values are stored under generated names, such as "Value 2" for SubID 2, so tests should
    // go by number and not by a descriptive name.
    void addClass(int id, const QString& name, const QList<int>& subs)
    {
        InsertRow(db(), QStringLiteral("NewClasses"), {{"ClassID", id}, {"ClassName", name}});
        for (int s : subs)
            InsertRow(db(), QStringLiteral("SubClasses"),
                      {{"ClassID", id}, {"SubID", s}, {"SubName", QStringLiteral("Value %1").arg(s)}});
    }

    QString client(const QString& surname, const QString& address = QStringLiteral("1 Home Road"))
    {
        // client("Smith") stores the first name S and the combined text "Smith, 1 Home Road".
        return InsertRow(db(), QStringLiteral("Clients"),
                         {{"Surname", surname},
                          {"Salutation", "Mr"},
                          {"FirstNames", surname.left(1)},
                          {"Address", address},
                          {"NameAndAddressString", surname + QStringLiteral(", ") + address}});
    }
    void contact(const QString& client, int kind, const QString& address, bool isDefault = false)
    {
        InsertRow(db(), QStringLiteral("Telephones"),
                  {{"ClientGUID", client}, {"DeviceType", kind}, {"Address", address}, {"Default", isDefault}});
    }
    // A property for sale (status 1) with a vendor client of its own unless one is given.
    QString property(const QString& address, QVariantMap row = {}, const QString& vendorClient = {})
    {
        // The address columns are always taken from the argument, replacing any in row, whereas
        // sale type and status become 1 only if row lacks them.
        row.insert(QStringLiteral("AddressStringLower"), address.toLower());
        row.insert(QStringLiteral("AddressString"), address.toUpper());
        for (const char* k : {"SaleTypeInt", "SaleStatusInt"})
            if (!row.contains(QLatin1String(k)))
                row.insert(QLatin1String(k), 1);
        const QString house = InsertRow(db(), QStringLiteral("Houses"), row);
        // A generated vendor is called Owner and lives at the property's address. Passing an
        // applicant's client here makes that person a seller as well.
        const QString owner = vendorClient.isEmpty() ? client(QStringLiteral("Owner"), address) : vendorClient;
        InsertRow(db(), QStringLiteral("Vendors"), {{"HouseGUID", house}, {"ClientGUID", owner}});
        return house;
    }
    // An applicant included in matching, buying, with a client of its own unless one is given.
    QString applicant(const QString& surname, QVariantMap row = {}, const QList<QPair<int, int>>& classes = {},
                      const QString& ofClient = {})
    {
        // Passing ofClient lets several applicants share one client, or ties an applicant to a
        // vendor.
        row.insert(QStringLiteral("ClientGUID"), ofClient.isEmpty() ? client(surname) : ofClient);
        if (!row.contains(QStringLiteral("IncInSearch")))
            row.insert(QStringLiteral("IncInSearch"), true);
        if (!row.contains(QStringLiteral("SaleTypeInt")))
            row.insert(QStringLiteral("SaleTypeInt"), 1);
        if (!row.contains(QStringLiteral("ProspRef")))
            row.insert(QStringLiteral("ProspRef"), QStringLiteral("HOL0000001"));
        const QString prosp = InsertRow(db(), QStringLiteral("Prospects"), row);
        // Each pair is a ClassID and a SubID: {1, 2} asks for value 2 of class 1.
        for (const auto& c : classes)
            InsertRow(db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", prosp}, {"ClassID", c.first}, {"SubID", c.second}});
        return prosp;
    }

    // Mirrors what start() seeds, the branch HOL and classes 1 and 2 with their values, so a
    // change there is needed here too. The search areas are bare numbers; start() adds no rows for
    // them. The result is a copy a test may alter freely.
    TMatchSettings settings(int minTolerance = 0, int maxTolerance = 0) const
    {
        TMatchSettings s;
        s.minTolerance = minTolerance;
        s.maxTolerance = maxTolerance;
        s.thisBranchRef = QStringLiteral("HOL");
        s.namedClasses = {{1, {1, 2, 3, 4}}, {2, {1, 2}}};
        s.salesSearchAreas = {1, 2, 3};
        return s;
    }

    int count(const QString& sqlText, const QVariantList& params = {})
    {
        // A result that is null or not a number turns into 0, so a mistaken query can look like an
        // empty table.
        return sql::scalar(db(), sqlText, params).toInt();
    }

    // Usable only between createDatabase() and dropDatabase(), as the session pointer is not
    // checked.
    QSqlDatabase& db() { return m_session->db(); }

    std::unique_ptr<THWDataModule> dm;
    std::unique_ptr<FixedClock> clock;
    QString user;

private:
    std::unique_ptr<TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
};

} // namespace hlm::test
