#pragma once

#include "platform/core/Money.h"
#include "platform/db/Unit.h"
#include "shell/record/FinancialServices.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

namespace hlm {

class TDataSet;

// --- a new applicant ------------------------------------------------------------------------

// The branch whose mnemonic starts a new applicant's reference: the branch of the
// client's new reference when it has one, else this branch.
QString ApplicantRefPrefix(const QString& clientBranch, const QString& thisBranch);

struct TNewApplicantContext {
    QString guid;
    QString prospRef;
    QString clientGUID;
    QString loginGUID;
    QDate today;
    int defSaleType = 1;
    // The branch's name goes into the area words when the administrator asks for it.
    bool fillSearchTown = false;
    QString branchName;
    bool defInclMatching = true;
};
// The defaults of a new Prospects row being inserted.
void ApplyNewApplicantDefaults(TDataSet& p, const TNewApplicantContext& c);

// --- the pre-save check -------------------------------------------------------------------

// Where the check sends the user.
enum class TApplicantEditor {
    Client, Status, MaxPrice, Criteria, AppClass, MortgageReqd, MtgRefMade, NonReferral, Cancellation, Referrer,
    Contacts
};
enum class TApplicantPage { Primary, Criteria, FinancialServices };

// One property classification in the criteria: its name and how many of its
// values exist and are ticked.
struct TCriteriaClass {
    QString name;
    int values = 0;
    int ticked = 0;
};
// One applicant classification item: its caption as shown, whether it is shown,
// and its value (null or 0: none).
struct TAppClassItem {
    QString caption;
    bool visible = false;
    QVariant value;
};

struct TApplicantCheck {
    bool archive = false;
    QString clientGUID;
    QVariant ownStatus;
    Money maxPrice;
    Money minPrice;
    // "Disable Validation" pressed: only the first four checks run.
    bool validationDisabled = false;
    QList<TCriteriaClass> criteria;
    QList<TAppClassItem> appClasses;
    // The financial-services answers are asked for (setting on, page shown,
    // a buyer or rentals included).
    bool fsAsked = false;
    TFSValues fs;
    int contactRows = 0;
    int firstContactType = 0;
};

struct TApplicantProblem {
    QString message;
    TApplicantPage page = TApplicantPage::Primary;
    TApplicantEditor editor = TApplicantEditor::Client;
    // The criteria class or applicant classification item at fault.
    int index = -1;
    bool yellow = true;
};
// The first check the applicant fails, or none.
std::optional<TApplicantProblem> CheckApplicant(const TApplicantCheck& c);

// "Class 01" .. "Class 05" are captioned with the classification's name padded
// with blanks to 11 characters.
QString AppClassCaption(const QString& className);

// --- saving -------------------------------------------------------------------------------

// The wanted classifications and search areas as the window holds them, and
// whether each was changed since it was loaded. Unchanged ones are left as stored.
struct TApplicantCriteria {
    bool classesChanged = false;
    QList<QPair<int, int>> classTicks; // (ClassID, SubID) in tree order
    bool areasChanged = false;
    QList<int> areaTicks; // search-area numbers in list order
};
// Rewrites the applicant's ProspectsSC and ProspectsSearch rows that changed,
// inside the caller's unit (the one that posts the Prospects row).
void WriteApplicantCriteria(db::Unit& unit, const QString& prospGUID, const TApplicantCriteria& criteria);
// The wanted (ClassID, SubID) pairs stored for the applicant.
QList<QPair<int, int>> LoadApplicantClassTicks(QSqlDatabase& db, const QString& prospGUID);
QList<int> LoadApplicantAreaTicks(QSqlDatabase& db, const QString& prospGUID);

// The comment of the event that records a new negotiator.
QString NegotiatorChangeComment(const QString& newNegotiatorText, const QString& oldNegotiatorGUID);

// --- what the pages show ---------------------------------------------------------------------

// "Buying", "Buying <address>" or "Buying Multiple Properties"; "Renting..." for a tenant.
QString BuyingCaption(int saleType, int count, const QString& address);
// The financial-services page: "Financial Services" while unanswered, else
// "Mortgage Required" or "Mortgage Not Required".
QString FinancialServicesCaption(const QVariant& mortgageRequired);
// The window's caption: the name and address up to and including the town
// (found without regard to case), or the whole text when the town is not in it.
QString ApplicantWindowCaption(const QString& nameAndAddress, const QString& town);
// The last review date the list shows: the next review less the frequency.
QDate LastReviewDate(const QDate& nextReview, int reviewFreq);

} // namespace hlm
