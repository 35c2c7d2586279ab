#pragma once

#include "platform/widgets/GridColumn.h"
#include "shell/data/HLMTypes.h"
#include "platform/db/Unit.h"

#include <QList>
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

// A new client made from a record's primary client for another person of the
// same record (an additional vendor or applicant): a new reference of the
// branch (table letter "C"), the primary's address, company, category, source
// and professionals, and copies of its contact entries, but no name (the user
// types it next) and not marked important. Inside the caller's unit. Empty
// when the primary client does not exist.
QString CopyClientForAnotherParty(db::Unit& unit, const QString& primaryClientGUID, const QString& branchRef);

// A click on the kind picture of the current contact entry of a list (fields
// DeviceType, Address, ClientGUID): dials, writes or browses as the data module's
// ProcessTelClick does, for the record origAbsRef names ("V" + a property's GUID,
// another letter + an applicant's, or empty). While the letters subsystem lends no
// composer of its own, an e-mail address goes to the registered mail editor module
// (with the property of a "V" record), else to the desktop's mail program as a
// mailto address.
void ContactEntryClicked(QWidget* owner, TDataSet& entries, Qt::MouseButton button = Qt::LeftButton,
                         const QString& origAbsRef = {});

// The columns of a read-only list of contact numbers (the rows of
// BuildContactNumbersSQL): the kind's picture, with withWhom whose number it is,
// "Number\Email", "Detail" and the preferred time's picture.
QList<TGridColumn> ContactNumberColumns(bool withWhom);
// A left or right click on the kind picture (the first column) of such a grid acts
// on that row as ContactEntryClicked does; rows gives the grid's dataset (none:
// nothing), origAbsRef the record the numbers belong to.
void ConnectContactClicks(TGrid* grid, QWidget* owner, std::function<TDataSet*()> rows,
                          std::function<QString()> origAbsRef = {});

// Whether a row of a contact-numbers list is drawn in the e-mail style: an
// e-mail entry of the primary party (primaryAppVend: 1 vendor, 3 applicant);
// when that client has a preferred e-mail entry, that one alone.
bool UsesPrimaryEmailStyle(int deviceType, int appVend, int primaryAppVend, bool isDefault, bool hasDefaultEmail);
// The client has a preferred e-mail entry.
bool ClientHasDefaultEmail(QSqlDatabase& db, const QString& clientGUID);

// A read-only grid of contact entries: the kind's picture, the number or address,
// the detail and the preferred time. A click on the picture acts on the entry
// as ContactEntryClicked does; entries() gives the list shown (or none).
TGrid* NewContactEntriesGrid(QWidget* parent, std::function<TDataSet*()> entries);
// A read-only grid of a record's contact numbers (the rows of
// BuildContactNumbersSQL, its own dataset): whose number (withWhom), the kind's
// picture that dials, writes or browses for the record origAbsRef() names, and
// the primary party's e-mail rows (primaryAppVend; 0 for none) in bold blue, only
// the preferred one when hasDefaultEmail() says there is one.
TGrid* NewContactNumbersGrid(QWidget* parent, QWidget* owner, const QString& name, bool withWhom, int primaryAppVend,
                             std::function<bool()> hasDefaultEmail, std::function<QString()> origAbsRef);
// Reopens list on the numbers of a vendor's and an applicant's client
// (BuildContactNumbersSQL, without their professionals); left closed when
// either client is missing or the list cannot be read. True when open.
bool OpenPartyNumbers(TQuery& list, const QString& vendorClientGUID, const QString& applicantClientGUID);
// The contact entries of one client, open; none for no client.
std::unique_ptr<TQuery> OpenContactEntries(QSqlDatabase& db, const QString& clientGUID);

} // namespace hlm
