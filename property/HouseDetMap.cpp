// The property window's map commands.
#include "GoogleMapsFrm.h"
#include "Grid.h"
#include "GridModel.h"
#include "HouseDet.h"
#include "MemTable.h"
#include "SqlDataset.h"

#include <QAction>

namespace hlm {

namespace {

// The keys of the rows the grid shows, in the order shown (inside groups too).
QStringList keysShown(TGrid& grid)
{
    QStringList keys;
    TGridModel* model = grid.Model();
    auto add = [&](const QModelIndex& index) {
        const int row = model->sourceRow(index);
        if (row >= 0)
            keys.append(model->rowKey(row).toString());
    };
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex top = model->index(r, 0);
        const int children = model->rowCount(top);
        if (children == 0)
            add(top);
        for (int c = 0; c < children; ++c)
            add(model->index(c, 0, top));
    }
    return keys;
}

} // namespace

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
    for (const QString& guid : keysShown(*ListGrid())) {
        if (guid != focused)
            guids.append(guid);
    }
    openMap(guids);
}

void THouseDetailsForm::openMap(const QStringList& houseGUIDs)
{
    auto* form = new TGoogleMapsForm(this, this, houseGUIDs, QString(), m_dm);
    form->setWindowFlag(Qt::Window);
    QPointer<THouseDetailsForm> self(this);
    form->OnLocationSaved = [self](const QString& guid) {
        if (self && self->currentGUID() == guid && !self->IsEditing())
            self->reloadHouseRow();
    };
    form->resize(1000, 700);
    form->show();
}

} // namespace hlm
