// The property window's map commands.
#include "property/map/GoogleMapsFrm.h"
#include "platform/widgets/Grid.h"
#include "property/record/HouseDet.h"
#include "platform/db/MemTable.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/HWMisc.h"

#include <QAction>

namespace hlm {

// A zero in either coordinate counts as no position, so both must be set before the commands are
// enabled. When they are disabled, waits gives the reason: no property chosen, or one without a
// position.
void THouseDetailsForm::updateMapActions()
{
    // Only a property with a position can be the map's main marker (saved first when being edited).
    const bool placed = propertyListed() && m_tblHouses->Active() && m_tblHouses->RecNo() > 0
                        && m_tblHouses->FieldByName(QStringLiteral("Latitude")).AsFloat() != 0
                        && m_tblHouses->FieldByName(QStringLiteral("Longtitude")).AsFloat() != 0;
    const QString waits = !propertyListed()
                              ? QStringLiteral("Waits for a property to be chosen")
                              : QStringLiteral("The property has no position yet: positions come from the geocoding "
                                               "service set in the options when the property is saved");
    EnableAction(aGoogleMapSelected, placed, waits);
    EnableAction(aGoogleMaps, placed, waits);
}

// The GUID is read after leaveForSubWindow has agreed, so the map opens on the record as it stands
// once any edit is settled.
void THouseDetailsForm::aGoogleMapSelectedExecute()
{
    if (aGoogleMapSelected->isEnabled() && leaveForSubWindow())
        openMap({currentGUID()});
}

void THouseDetailsForm::aGoogleMapsExecute()
{
    if (!aGoogleMaps->isEnabled() || !leaveForSubWindow())
        return;
    // The focused property goes first and is skipped in the loop, so it isn't listed twice. With B
    // focused and A, B, C shown, the map gets B, A, C.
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
    form->resize(1000, 700);
    showSubWindow(form, QString());
}

} // namespace hlm
