/*
 * Empties the listed tables through the shared fixture before each test, looks up a property's
 * vendor client, and reads back or cleans up what a ModuleRecorder collected.
 */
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
    // Factories go first, as they capture this recorder and must not outlive it.
    for (const auto& remove : std::as_const(m_removers))
        remove();
    // A window already closed and deleted leaves a null QPointer, and deleting null does nothing.
    for (const QPointer<QWidget>& w : std::as_const(m_windows))
        delete w.data();
}

QList<QVariantMap> ModuleRecorder::handed(const QString& name) const
{
    QList<QVariantMap> out;
    for (const Entry& e : m_log) {
        if (e.name == name)
            out << e.fields;
    }
    return out;
}

} // namespace hlm::test
