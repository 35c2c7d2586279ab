#include "PropertyWindowFixture.h"

#include "ClientRules.h"
#include "Geocode.h"
#include "HouseRules.h"
#include "Sql.h"

#include <QCoreApplication>

namespace hlm::test {

bool PropertyWindowFixture::start()
{
    m_tdb = std::make_unique<TestDb>();
    if (!m_tdb->available())
        return false;
    m_tdb->activate();
    m_session = std::make_unique<TDBWithSession>();
    CreateFullDatabase(m_session->db());
    WriteConnectionSettings(*m_tdb);
    // The client window locates postcodes; here it finds none.
    PostcodeLocator() = [](const QString&, const QString&, QString& lat, QString& lng) { lat = lng = "0"; };
    return true;
}

void PropertyWindowFixture::stop()
{
    m_session.reset();
    m_tdb.reset();
}

bool PropertyWindowFixture::begin(const QStringList& emptied)
{
    for (const QString& t : emptied)
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(sql::ident(t)));
    for (const char* t : {"MaxRefs", "Branches", "Users"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    ResetSettingsTables(db());
    AddBranch(db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true);
    const QString user = AddUser(db(), QStringLiteral("JANE"), QStringLiteral("HOL"), {});
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
    m_dm = LoggedInDataModule(*m_tdb, user, QStringLiteral("JQP"));
    if (!m_dm)
        return false;
    m_main = std::make_unique<QWidget>();
    m_main->resize(1280, 900);
    return true;
}

void PropertyWindowFixture::end()
{
    m_main.reset();
    m_dm.reset();
    m_clock.reset();
}

int PropertyWindowFixture::count(const QString& sql, const QVariantList& params)
{
    return sql::scalar(db(), sql, params).toInt();
}

QString AddTestClient(QSqlDatabase& db, const QString& surname, const QString& address)
{
    return InsertRow(db, QStringLiteral("Clients"),
                     {{"Surname", surname},
                      {"Address", address},
                      {"Address_PostCode", "HM1 1AA"},
                      {"NameAndAddressString", surname + QStringLiteral(", ") + address.section(QStringLiteral("\r\n"), 0, 0)}});
}

QString AddTestProperty(QSqlDatabase& db, const QString& address, const QVariantMap& extra, const QVariantMap& vendor,
                        const QString& client)
{
    const QString owner = client.isEmpty() ? AddTestClient(db, QStringLiteral("Owner"), address) : client;
    QVariantMap row = extra;
    row.insert(QStringLiteral("HouseAddress"), address);
    row.insert(QStringLiteral("AddressStringLower"), OneLineAddress(address));
    row.insert(QStringLiteral("AddressString"), OneLineAddress(address).toUpper());
    row.insert(QStringLiteral("SaleTypeInt"), row.value(QStringLiteral("SaleTypeInt"), 1));
    row.insert(QStringLiteral("Address_PostCode"), row.value(QStringLiteral("Address_PostCode"), "HM1 1AA"));
    row.insert(QStringLiteral("Latitude"), row.value(QStringLiteral("Latitude"), 51.0));
    row.insert(QStringLiteral("Longtitude"), row.value(QStringLiteral("Longtitude"), -1.0));
    row.insert(QStringLiteral("HouseRef"), row.value(QStringLiteral("HouseRef"), "HOL0000900"));
    const QString house = InsertRow(db, QStringLiteral("Houses"), row);
    QVariantMap v = vendor;
    v.insert(QStringLiteral("HouseGUID"), house);
    v.insert(QStringLiteral("ClientGUID"), owner);
    v.insert(QStringLiteral("Archived"), row.value(QStringLiteral("Archived"), false));
    InsertRow(db, QStringLiteral("Vendors"), v);
    return house;
}

std::unique_ptr<THouseDetailsForm> OpenPropertyWindow(QWidget* main, const QString& guid, bool archive)
{
    auto w = std::make_unique<THouseDetailsForm>(main, guid, archive);
    w->resize(1200, 850);
    w->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return w;
}

} // namespace hlm::test
