#pragma once

#include "shell/clients/ContactEntries.h"
#include "shell/data/LogParams.h"
#include "platform/core/Money.h"
#include "shell/data/ReviewDates.h"
#include "shell/data/Settings.h"
#include "platform/db/Unit.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace hlm {

class TDataSet;
class THWDataModule;

// The rules of a property's owners (its Vendors row, its additional vendors in
// AddVendors and their clients) that need no window.

// The agency types of a vendor row (Vendors.AgencyType).
QList<QPair<QString, int>> AgencyTypeItems();

// --- the vendor row -------------------------------------------------------------------------

struct TNewVendorContext {
    QString houseGUID;
    QString clientGUID;      // the client chosen for the new property
    double soleCommRate = 0; // this branch's sole-agency rate
    bool reviewWhenArchived = false;
};
// The defaults of a vendor row being inserted.
void ApplyNewVendorDefaults(TDataSet& vendors, const TNewVendorContext& c);

struct TVendorPostContext {
    QString houseGUID;
    bool archived = false;
    Money askPrice;    // the property's asking price
    QDateTime now;     // the program's clock
};

// What the post of a vendor row writes besides the row, in the save's transaction.
struct TVendorPostPlan {
    QList<TEventParams> events;
    std::optional<TPropStatParams> feeChange;
    QString reviewClientGUID; // the vendor client whose review moves on; empty: none
    // A new vendor row whose referral is still unanswered: the insert leaves a null
    // out and the column's default would answer "no", so it is emptied after the post.
    QString unansweredReferralGUID;
};

// tblVendorsBeforePost: for a vendor row being edited or inserted of a property
// that has a GUID and is not archived, dates a signed agreement or returned
// misdescriptions questionnaire that has no date yet (clearing the date when
// unticked), gathers their events, a fee change, and the client's review; clears
// a solicitor that reads as empty. Nothing otherwise.
TVendorPostPlan PrepareVendorPost(TDataSet& vendors, const TVendorPostContext& c);
void WriteVendorPostPlan(db::Unit& unit, THWDataModule& dm, const TVendorPostPlan& plan, const QDate& today);

// Moves the vendor client's review on from its frequency, for the reason, as the
// administrator's automatic reviews allow; inside the caller's unit.
void PushVendorReview(db::Unit& unit, THWDataModule& dm, const QString& clientGUID, TReviewTypes reason,
                      const QDate& today);

// The rate the branch's commission scale gives a property: none with a fixed
// commission or no bands. The sale price when above 0, else the asking price; the
// rate of the last band whose threshold is below that price (the thresholds are
// exclusive). None as well when that rate is 0 or already the vendor's.
std::optional<double> CommissionScaleRate(const QList<TCommissionBand>& bands, bool fixedComm, Money salePrice,
                                          Money askPrice, double currentRate);

// The referrer after "Referred" changed while editing: the user when it is now
// ticked, nobody otherwise.
QString ReferrerAfterReferralChange(bool referred, const QString& loginGUID);

// --- contact numbers --------------------------------------------------------------------------

// The client's applicants that are not archived: how many, and the first one.
int ClientApplicantCount(QSqlDatabase& db, const QString& clientGUID);
QString ClientApplicantGUID(QSqlDatabase& db, const QString& clientGUID);

// --- owners -----------------------------------------------------------------------------------

// "The vendor was changed from <previous> (<initials>)".
QString VendorChangedComment(const QString& previousVendor, const QString& initials);

// A new client made from the primary vendor's client for another owner of the
// property: a new reference of the branch, the primary's address, position,
// company, category, source and professionals, and copies of its contact entries,
// but no name; with an additional-vendor row of the property for it. All in the
// caller's unit. Empty when the primary client does not exist.
struct TCopiedVendor {
    QString clientGUID;
    QString addVendorGUID;
};
std::optional<TCopiedVendor> AddVendorFromPrimary(db::Unit& unit, const QString& vendorClientGUID,
                                                  const QString& houseGUID, const QString& branchRef);

// Clients.NameAndAddressString of each client of the property's additional vendors.
QHash<QString, QString> AdditionalVendorNames(QSqlDatabase& db, const QString& houseGUID);

} // namespace hlm
