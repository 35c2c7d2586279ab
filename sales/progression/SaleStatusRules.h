#pragma once

#include "platform/core/Money.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

namespace hlm {

// Whether a property's sale (or letting) record may be saved: the status
// against the prices, the purchaser and the dates, the changes kept for
// administrators, the resets when a property goes back on the market or is
// withdrawn, and the money-laundering assessments when a sale is agreed. The
// check is a plain function of the values being saved, the status as read,
// the user's rights and the settings; its questions and the assessment reads
// come through the context, so a window and a test drive it alike.

// The Houses values the check reads, and the resets it may apply.
struct TSaleDetails {
    bool inserting = false;
    std::optional<int> oldStatus; // SaleStatusInt as read from the database
    std::optional<int> status;    // as being saved
    QString houseGUID;
    QString prospGUID; // the purchaser (lettee)
    QString taxBand;
    std::optional<int> lease;
    std::optional<Money> askPrice;
    std::optional<Money> salePrice;
    QDate instructionDate;
    QDate saleAgreedDate;
    QDate estExchangeDate;
    QDate estCompletionDate;
    QDate exchangeDate;
    QDate completionDate;
    QDate paidDate;
    QDate withdrawnDate;
    QDate fallThroughDate;
    // The valuation, cleared on request when the property goes back to Valuation.
    QDate valuationDate;
    QTime valuationTime;
    QDate valuationBookedDate;
    QString valuersResourceID;
    bool valuationCancelled = false;
    std::optional<Money> valuationAmount;
    std::optional<Money> minEstimate;
    std::optional<Money> maxEstimate;
    QString valuationStatus;
    QString valuationDescription;
    QString valuationComments;
};

// The fields the check can point the user at.
enum class TSaleField {
    None,
    Status,
    TaxBand,
    Tenure,
    FallThrough,
    Purchaser,
    AskPrice,
    Instruction,
    AgreedPrice,
    EstExchange,
    EstCompletion,
    Exchange,
    Completion,
    Paid,
    Agreed,
    Withdrawn,
    VendorStatus,
};

struct TSaleCheckContext {
    bool isSale = true;      // a letting otherwise
    int adminRights = 0;     // the user's administrator level
    bool restrictWithdrawnDateAccess = false;
    bool amlMandatory = false;
    bool vendorStatusEnabled = false; // the vendor (also an applicant) status box
    bool vendorStatusEmpty = false;
    QDate today;
    // The reset questions; true for "Re-set". None answers "Re-set".
    std::function<bool(const QString& question)> ask;
    // Whether the assessment of a party (the house for the vendor, the
    // purchaser's applicant) is complete. None counts every one incomplete.
    std::function<bool(const QString& parentGUID)> amlComplete;
};

struct TSaleCheckResult {
    bool ok = true;
    int rule = 0;      // the rule that ended the check; 0 when every rule passed
    QString message;   // shown with OK when the check fails
    TSaleField focus = TSaleField::None;
    QList<TSaleField> marked; // painted as needing attention
    bool alert = true; // beep, switch to the details tab and mark the fields
};

// Runs the rules in order on details, applying their resets to it. The first
// failing rule ends the check.
TSaleCheckResult ValidateSaleDetails(TSaleDetails& details, const TSaleCheckContext& context);

// Whether the party's assessment exists with every question answered.
bool AMLAssessmentComplete(QSqlDatabase& db, const QString& parentGUID);

} // namespace hlm
