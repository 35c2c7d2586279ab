// The property window's map commands.
#include "GoogleMapsFrm.h"
#include "GridRows.h"
#include "HouseDet.h"
#include "Main.h"
#include "MemTable.h"
#include "SqlDataset.h"

#include <QAction>

namespace hlm {

void THouseDetailsForm::updateMapActions()
{
    // Only a saved property with a position can be the map's main marker.
    const bool placed = savedPropertyIdle() && m_tblHouses->FieldByName(QStringLiteral("Latitude")).AsFloat() != 0
                        && m_tblHouses->FieldByName(QStringLiteral("Longtitude")).AsFloat() != 0;
    aGoogleMapSelected->setEnabled(placed);
    aGoogleMaps->setEnabled(placed);
}

void THouseDetailsForm::aGoogleMapSelectedExecute()
{
    if (aGoogleMapSelected->isEnabled() && CanLeaveRecord())
        openMap({currentGUID()});
}

void THouseDetailsForm::aGoogleMapsExecute()
{
    if (!aGoogleMaps->isEnabled() || !CanLeaveRecord())
        return;
    const QString focused = currentGUID();
    QStringList guids{focused};
    for (const QString& guid : GridKeysShown(*ListGrid())) {
        if (guid != focused)
            guids.append(guid);
    }
    openMap(guids);
}

void THouseDetailsForm::openMap(const QStringList& houseGUIDs)
{
    auto* form = new TGoogleMapsForm(this, this, houseGUIDs, QString(), m_dm);
    // A tabbed document of the main window; a window of its own without one.
    if (auto* main = qobject_cast<THollowmere*>(m_owner.data())) {
        main->addDocument(form);
        return;
    }
    form->setWindowFlag(Qt::Window);
    form->resize(1000, 700);
    form->show();
}

} // namespace hlm
