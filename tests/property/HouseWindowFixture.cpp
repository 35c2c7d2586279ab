#include "HouseWindowFixture.h"

#include "platform/db/Sql.h"

namespace hlm::test {

void HouseWindowTest::init()
{
    QVERIFY(f.begin({"Events", "PropStat2", "Houses", "Vendors", "Clients", "Telephones", "MaxRefs", "Branches",
                     "Users", "NewClasses", "SubClasses", "UserDefaults", "CSVNotes", "CSPNotes", "ToDo", "Chain",
                     "Prospects", "Viewings", "OffersDet", "Solicitors"}));
}

QString HouseWindowTest::vendorClientOf(const QString& house)
{
    return sql::scalar(f.db(), QStringLiteral("SELECT ClientGUID FROM Vendors WHERE HouseGUID = ?"), {house})
        .toString();
}

ModuleRecorder::~ModuleRecorder()
{
    for (const QString& name : m_names)
        ModuleRegistry::instance().unregisterModule(name);
    for (const QPointer<QWidget>& w : std::as_const(m_windows))
        delete w.data();
}

void ModuleRecorder::addWindow(const QString& module)
{
    m_names << module;
    ModuleRegistry::instance().registerModule(module, [this, module](const ModuleRequest& r) -> QWidget* {
        m_requests[module] << r;
        auto* w = new QWidget;
        w->setObjectName(module);
        m_windows << w;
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
        m_windows << d;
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
