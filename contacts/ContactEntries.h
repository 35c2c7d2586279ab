#pragma once

#include "HLMTypes.h"
#include "Unit.h"

#include <QString>
#include <Qt>

class QWidget;

namespace hlm {

class TDataSet;

// Copies a client's contact entries (kind, number, detail, preferred time; not the
// preferred mark) to another client, inside the caller's unit.
void CopyContactEntries(db::Unit& unit, const QString& fromClientGUID, const QString& toClientGUID);

// A click on the kind picture of the current contact entry of a list (fields
// DeviceType, Address, ClientGUID): dials, writes or browses as the data module's
// ProcessTelClick does; an e-mail address goes to the desktop's mail program as a
// mailto address while the program has no mail composer of its own.
void ContactEntryClicked(QWidget* owner, TDataSet& entries, Qt::MouseButton button = Qt::LeftButton);

} // namespace hlm
