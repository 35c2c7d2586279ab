#include "HouseWindowFixture.h"

#include "HouseRules.h"
#include "Sql.h"

#include <QCoreApplication>
#include <QtTest>

namespace hlm::test {

void HouseWindowFixture::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    WriteConnectionSettings(*m_tdb);
}

void HouseWindowFixture::cleanupTestCase()
{
    m_session.reset();
    m_tdb.reset();
}

void HouseWindowFixture::init(const QDateTime& now)
{
    cleanup(); // a test may start again at another time
    for (const char* t : {"Events", "PropStat2", "Houses", "Vendors", "Clients", "Telephones", "MaxRefs", "Branches",
                          "Users", "NewClasses", "SubClasses", "UserDefaults", "CSVNotes", "CSPNotes", "ToDo",
                          "Chain", "Prospects", "Viewings", "OffersDet", "Solicitors"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    ResetSettingsTables(db());
    AddBranch(db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true);
    m_user = AddUser(db(), QStringLiteral("JANE"), QStringLiteral("HOL"), {});
    m_clock = std::make_unique<FixedClock>(now);
    m_dm = std::make_unique<THWDataModule>();
    m_dm->DataModuleCreate({QStringLiteral("HLM"), QStringLiteral("--data"), m_tdb->folder()});
    QVERIFY(m_dm->DatabaseOpen());
    m_dm->Session.LoginGUID = m_user;
    m_dm->Session.LoginInits = QStringLiteral("JQP");
    m_dm->LoadBranches();
    m_dm->LoadUserList();
    m_dm->LoadAdminSettings();
    m_dm->LoadClassifications();
    m_dm->LoadSalesStatusColours();
    m_main = std::make_unique<QWidget>();
    m_main->resize(1280, 900);
}

void HouseWindowFixture::cleanup()
{
    m_main.reset();
    m_dm.reset();
    m_clock.reset();
}

QString HouseWindowFixture::addClient(const QString& surname, const QString& address)
{
    return InsertRow(db(), QStringLiteral("Clients"),
                     {{"Surname", surname},
                      {"Address", address},
                      {"Address_PostCode", "HM1 1AA"},
                      {"ReviewFreq", 30},
                      {"NameAndAddressString", surname + QStringLiteral(", ") + address.section(QStringLiteral("\r\n"), 0, 0)}});
}

QString HouseWindowFixture::addProperty(const QString& address, const QVariantMap& extra, const QVariantMap& vendor)
{
    const QString client = addClient(QStringLiteral("Owner"), address);
    QVariantMap row = extra;
    row.insert(QStringLiteral("HouseAddress"), address);
    row.insert(QStringLiteral("AddressStringLower"), OneLineAddress(address));
    row.insert(QStringLiteral("AddressString"), OneLineAddress(address).toUpper());
    row.insert(QStringLiteral("SaleTypeInt"), row.value(QStringLiteral("SaleTypeInt"), 1));
    row.insert(QStringLiteral("Address_PostCode"), QStringLiteral("HM1 1AA"));
    if (!row.contains(QStringLiteral("Latitude")))
        row.insert(QStringLiteral("Latitude"), 51.0);
    if (!row.contains(QStringLiteral("Longtitude")))
        row.insert(QStringLiteral("Longtitude"), -1.0);
    if (!row.contains(QStringLiteral("HouseRef")))
        row.insert(QStringLiteral("HouseRef"), QStringLiteral("HOL0000900"));
    const QString house = InsertRow(db(), QStringLiteral("Houses"), row);
    QVariantMap v = vendor;
    v.insert(QStringLiteral("HouseGUID"), house);
    v.insert(QStringLiteral("ClientGUID"), client);
    InsertRow(db(), QStringLiteral("Vendors"), v);
    return house;
}

QString HouseWindowFixture::vendorClientOf(const QString& house)
{
    return sql::scalar(db(), QStringLiteral("SELECT ClientGUID FROM Vendors WHERE HouseGUID = ?"), {house}).toString();
}

std::unique_ptr<THouseDetailsForm> HouseWindowFixture::openWindow(const QString& guid, bool archive)
{
    auto w = std::make_unique<THouseDetailsForm>(m_main.get(), guid, archive);
    w->resize(1200, 850);
    w->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return w;
}

int HouseWindowFixture::count(const QString& sql, const QVariantList& params)
{
    return sql::scalar(db(), sql, params).toInt();
}

ModuleRecorder::~ModuleRecorder()
{
    for (const QString& name : m_names)
        ModuleRegistry::instance().unregisterModule(name);
}

void ModuleRecorder::addWindow(const QString& module)
{
    m_names << module;
    ModuleRegistry::instance().registerModule(module, [this, module](const ModuleRequest& r) -> QWidget* {
        m_requests[module] << r;
        auto* w = new QWidget;
        w->setObjectName(module);
        return w;
    });
}

void ModuleRecorder::addDialog(const QString& module, std::function<void(AnswerDialog&)> prepare)
{
    m_names << module;
    ModuleRegistry::instance().registerModule(module, [this, module, prepare](const ModuleRequest& r) -> QWidget* {
        m_requests[module] << r;
        auto* d = new AnswerDialog;
        d->setObjectName(module);
        if (prepare)
            prepare(*d);
        return d;
    });
}

const QList<ModuleRequest>& ModuleRecorder::requests(const QString& module) const
{
    static const QList<ModuleRequest> none;
    const auto it = m_requests.find(module);
    return it == m_requests.end() ? none : *it;
}

int ModuleRecorder::total() const
{
    int n = 0;
    for (const auto& list : m_requests)
        n += int(list.size());
    return n;
}

} // namespace hlm::test
