#pragma once

#include "contacts/api/ClientWindow.h"
#include "platform/db/Dataset.h"
#include "shell/clients/ClientRecord.h"
#include "platform/net/Geocode.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/DataModule.h"
#include "shell/data/RefNumbers.h"

#include <QDate>
#include <QList>
#include <QString>
#include <utility>

namespace hlm::test {

// What a stand-in for the client record window types into a new client.
struct TNewClient {
    QString surname;
    QString firstNames;
    QString salutation;
    QString initials;
    QString company;
    QString address;
    QList<std::pair<int, QString>> entries; // contact entries: device type and address
};

// Makes the client as the client record window would on OK for the request
// (with its link row when a new professional is asked for); the outcome it
// ends with.
inline TClientOutcome MakeClient(const TClientRequest& request, const TNewClient& client)
{
    PostcodeLocator() = [](const QString&, const QString&, QString& lat, QString& lng) { lat = lng = "0"; };
    TClientRecordSettings settings;
    settings.Category = request.category;
    settings.CreateRecord = request.createProfessionalLink;
    settings.Stamp.ServerDate = QDate::currentDate();
    TClientRecord record(HWDataModule->dbHollowmere(), settings);
    TClientOutcome outcome;
    outcome.newClientRef = GetNextRefNo(HWDataModule->Branch.ThisBranchRef, QStringLiteral("C"));
    outcome.clientGUID = record.OpenNew(outcome.newClientRef);
    TDataSet& c = record.qClient();
    c.FieldByName(QStringLiteral("Surname")).SetValue(client.surname);
    c.FieldByName(QStringLiteral("FirstNames")).SetValue(client.firstNames);
    c.FieldByName(QStringLiteral("Salutation")).SetValue(client.salutation);
    c.FieldByName(QStringLiteral("Initials")).SetValue(client.initials);
    c.FieldByName(QStringLiteral("Company")).SetValue(client.company);
    c.FieldByName(QStringLiteral("Address")).SetValue(client.address);
    c.FieldByName(QStringLiteral("UserCategory")).SetValue(1);
    TDataSet& t = record.qTelephones();
    for (const auto& [device, address] : client.entries) {
        t.Append();
        t.FieldByName(QStringLiteral("DeviceType")).SetValue(device);
        t.FieldByName(QStringLiteral("Address")).SetValue(address);
    }
    outcome.accepted = record.Validate().isNull() && record.Save();
    return outcome;
}

// Stands in for the client record window: each opening makes the client and
// keeps the request it was opened with.
inline void AnswerNewClient(const TNewClient& client, QList<TClientRequest>* requests)
{
    ModuleRegistry::instance().add<TClientRequest>([=](const TClientRequest& request) {
        requests->append(request);
        return MakeClient(request, client);
    });
}

// The same for a new professional: a firm of that name with an e-mail entry;
// *banner is what the window was asked to show.
inline void AnswerNewFirm(const QString& surname, const QString& company, QString* banner)
{
    ModuleRegistry::instance().add<TClientRequest>([=](const TClientRequest& request) {
        *banner = request.banner;
        return MakeClient(request, {.surname = surname, .salutation = QStringLiteral("Mr"), .initials = QStringLiteral("K"),
                                    .company = company, .address = QStringLiteral("1 Firm Street"),
                                    .entries = {{4, QStringLiteral("office@firm.example")}}});
    });
}

} // namespace hlm::test
