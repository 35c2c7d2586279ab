/*
 * Three helpers write test rows straight into Clients, Houses and Vendors and open a property
 * window on them. AddTestProperty calls AddTestClient when it is given no owner, then joins house
 * and client through a Vendors row. The id it returns is the one OpenPropertyWindow takes to show
 * that property.
 */
#include "PropertyWindowFixture.h"

#include "shell/clients/ClientRules.h"
#include "property/record/HouseRules.h"
#include "platform/db/Sql.h"

#include <QCoreApplication>

namespace hlm::test {

QString AddTestClient(QSqlDatabase& db, const QString& surname, const QString& address)
{
    // With surname "Owner" and address "1 Mill Lane\r\nHollowmere", NameAndAddressString becomes
    // "Owner, 1 Mill Lane".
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
    // Columns built from the address replace whatever extra holds; those read back through
    // row.value are defaults that extra can override.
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
    // The archived state is taken from the house row, even if vendor holds another.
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
    // Handling the first events can queue more, so a second pass runs them.
    QCoreApplication::processEvents();
    return w;
}

} // namespace hlm::test
