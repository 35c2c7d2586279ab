#pragma once

#include "HLMTypes.h"
#include "Unit.h"

#include <QString>
#include <Qt>
#include <functional>
#include <memory>

class QSqlDatabase;

class QWidget;

namespace hlm {

class TDataSet;
class TGrid;
class TQuery;

// Copies a client's contact entries (kind, number, detail, preferred time; not the
// preferred mark) to another client, inside the caller's unit.
void CopyContactEntries(db::Unit& unit, const QString& fromClientGUID, const QString& toClientGUID);

// A click on the kind picture of the current contact entry of a list (fields
// DeviceType, Address, ClientGUID): dials, writes or browses as the data module's
// ProcessTelClick does; an e-mail address goes to the desktop's mail program as a
// mailto address while the program has no mail composer of its own.
void ContactEntryClicked(QWidget* owner, TDataSet& entries, Qt::MouseButton button = Qt::LeftButton);

// A read-only grid of contact entries: the kind's picture, the number or address,
// the detail and the preferred time. A click on the picture acts on the entry
// as ContactEntryClicked does; entries() gives the list shown (or none).
TGrid* NewContactEntriesGrid(QWidget* parent, std::function<TDataSet*()> entries);
// The contact entries of one client, open; none for no client.
std::unique_ptr<TQuery> OpenContactEntries(QSqlDatabase& db, const QString& clientGUID);

} // namespace hlm
