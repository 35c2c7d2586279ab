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
    // Only a property with a position can be the map's main marker (saved first when being edited).
    const bool placed = propertyListed() && m_tblHouses->Active() && m_tblHouses->RecNo() > 0
                        && m_tblHouses->FieldByName(QStringLiteral("Latitude")).AsFloat() != 0
                        && m_tblHouses->FieldByName(QStringLiteral("Longtitude")).AsFloat() != 0;
    aGoogleMapSelected->setEnabled(placed);
    aGoogleMaps->setEnabled(placed);
}

// Leaving for the window can be refused, and then no map opens. The GUID is read only after that
// step.
void THouseDetailsForm::aGoogleMapSelectedExecute()
{
    if (aGoogleMapSelected->isEnabled() && leaveForSubWindow())
        openMap({currentGUID()});
}

void THouseDetailsForm::aGoogleMapsExecute()
{
    if (!aGoogleMaps->isEnabled() || !leaveForSubWindow())
        return;
    // The focused property goes first because the map takes the first GUID as its main marker. It
    // is skipped in the loop to avoid a second marker: with B focused, A, B, C becomes B, A, C.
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
    // The callback holds a guarded pointer, which turns null if this window is destroyed first.
    QPointer<THouseDetailsForm> self(this);
    form->OnLocationSaved = [self](const QString& guid) {
        // Reloads only while the saved property is still the current one and not being edited, so
        // typed changes are left alone.
        if (self && self->currentGUID() == guid && !self->IsEditing())
            self->reloadHouseRow();
    };
    form->resize(1000, 700);
    showSubWindow(form, QString());
}

} // namespace hlm
