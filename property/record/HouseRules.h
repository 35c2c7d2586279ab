#pragma once

#include "shell/record/FinancialServices.h"

#include "shell/data/LogParams.h"
#include "platform/core/Money.h"
#include "shell/data/ReviewDates.h"
#include "shell/data/Settings.h"
#include "platform/db/Unit.h"
#include "platform/net/Geocode.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace hlm {

class TDataSet;
class THWDataModule;

// The rules of a property record that need no window: captions, the defaults
// of a new property, the checks before a save and what a save derives and logs.

// The address on one line: every line break as ", ", then trailing commas and
// blanks removed.
QString OneLineAddress(const QString& address);
// The window's caption: the one-line address up to and including the town (its
// first occurrence, in any case), or the whole address when the town does not
// occur, followed by " (" + reference + ")".
QString HouseWindowCaption(const QString& addressLower, const QString& town, const QString& houseRef);

// "Ask Price"/"Sale price" for a sale (sale type 1), "Rental Price"/"Let Price" otherwise.
QString AskPriceCaption(int saleType);
QString SalePriceCaption(int saleType);
// The asking price is fixed once a sale is agreed, exchanged or completed.
bool AskPriceEditable(int saleStatus);
// "Vendor" for a sale, "Landlord" otherwise; with a vendor, followed by ": "
// and the client's company with the vendor memo's first line in brackets, or
// that line alone without a company ("&" doubled, as captions show it once).
QString VendorPageCaption(int saleType, const QString& company = {}, const QString& vendorMemo = {});

// --- checks before a save ---------------------------------------------------------------

// The question asked when an existing property's asking price changed since
// editing began (myLastAskPrice above 0); empty when none is to be asked.
QString AskPriceChangeQuestion(bool inserting, Money myLastAskPrice, Money askPrice);

// One classification editor of the "Property" page.
struct TClassItem {
    QString caption; // the class name
    bool visible = false;
    QVariant value;  // the SubID chosen; null or 0 when none
};
// The index of the first visible classification without a value, or -1 when
// the check passes: always in archive mode, with the setting off, and for the
// statuses 5 Valuation, 6 Withdrawn and 8 Not Released.
int FirstMissingClassification(const QList<TClassItem>& items, int saleStatus, bool validateOn, bool archive);
// "Property Classification "<name>" must be set".
QString MissingClassificationText(const QString& className);



// --- a new property -----------------------------------------------------------------------

struct TNewHouseContext {
    QString guid;
    QString houseRef;
    QDateTime now;          // the program's clock
    QString loginGUID;      // the negotiator
    int defSaleType = 1;    // the user's default sale type
    QString localAuthority; // this branch's
    QString pipelineGUID;   // this branch's pipeline row; empty for none
    TAdminSettings admin;
};
// Fills the defaults of a Houses row being inserted.
void ApplyNewHouseDefaults(TDataSet& houses, const TNewHouseContext& c);
// Copies the client's address (Clients "Address" and the split columns) into
// the row being inserted, with its one-line and upper-case forms.
void CopyClientAddress(TDataSet& houses, const QSqlRecord& client);

// --- posting ---------------------------------------------------------------------------------

// What the save of a property needs besides its row.
struct THousePostContext {
    QDateTime now;
    bool recordNegChange = false;
    // The status editor's text for a status (the sale or letting list).
    std::function<QString(int saleType, int status)> statusText;
    // The negotiator list's text for a user GUID.
    std::function<QString(const QString&)> negotiatorText;
    // Latitude and longitude texts of a postcode ("0" when not found).
    TPostcodeLocator geocode;
    // The vendor row of the property.
    QString vendorClientGUID;
    bool signedAgreement = false;
    QDate agreementDate;
    QVariant commissionRate;
    QVariant commissionAmount;
    // The "Advanced" page: in use, changed, and the ticked item IDs.
    bool advancedVisible = false;
    bool advancedChanged = false;
    QList<int> searchTicks;
};

// What a save writes besides the row itself, in one transaction with it.
struct THousePostPlan {
    QString houseGUID;
    QList<TEventParams> events;
    std::optional<TPropStatParams> priceChange;
    bool pushReview = false; // the vendor client's review moves on (asking price or details changed)
    QString reviewClientGUID;
    bool rewriteSearch = false;
    QList<int> searchTicks;
};

// tblHousesBeforePost: derives the columns of the row being posted (in edit or
// insert state) and gathers the events and activities the save writes. Reads
// the vendor client's landlord row on db. Geocodes only when the postcode
// changed or coordinates are missing.
THousePostPlan PrepareHousePost(TDataSet& houses, QSqlDatabase& db, const THousePostContext& c);
// Writes the plan inside the save's unit of work.
void WriteHousePostPlan(db::Unit& unit, THWDataModule& dm, const THousePostPlan& plan, const QDate& today);

} // namespace hlm
