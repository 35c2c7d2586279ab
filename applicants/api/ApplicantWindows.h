#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace hlm {

// The windows of the applicants and matching subsystem that the shell and the
// property side open, with what the callers hand them. The subsystem adds them
// to the module registry; until it does, the actions that open them stay
// disabled. Each opening gives the window made, not yet shown: the caller shows
// it as a tabbed document or, where said, modally (a QDialog).

// The applicant record window (TProspPurchaserForm).
struct TApplicantsRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QString applicantGUID; // the applicant to show first; empty for none
    bool archived = false; // archive mode
    // A client to register as a new applicant: the window makes the applicant
    // (its defaults from the client) and starts on it; empty: opens on
    // applicantGUID as usual.
    QString clientGUIDToInsert;
    // A new applicant registered at once (its client chosen or made in the
    // client window) with these requirements, and outline viewings of these
    // properties written with it (the portfolio's registration).
    bool registerNew = false;
    int maxPrice = 0; // whole pounds
    int numBeds = 0;
    int numBaths = 0;
    int numRecept = 0;
    int numGarage = 0;
    int saleType = 1;
    QStringList viewingHouseGUIDs;
};

// The review of open matches (TMatchesReviewForm): all of them, or those of
// one property when the property window opens it.
struct TMatchesReviewRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QWidget* houseForm = nullptr; // the property window that opens it, or none
    QString houseGUID;            // empty for every property
    QString caption;              // empty keeps the window's own
    QString prospGUID;            // only this applicant's matches; empty for every applicant
};

// The matching options dialog (TProspTypeForm, modal, an IMatchOptionsDialog).
struct TMatchOptionsRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QString userInits; // the user's initials
};

// The choices of the matching options dialog, read once it closed with OK.
struct MatchChoices {
    bool ownNegotiatorOnly = false;
    QStringList branches; // the ticked branches' texts
    bool newMatches = false;
    bool previouslyMatched = false;
    QList<int> excludedOwnStatuses; // the applicant statuses left unticked
};

class IMatchOptionsDialog {
public:
    virtual ~IMatchOptionsDialog() = default;
    virtual MatchChoices Choices() const = 0;
};

// The matching window (TApplicantMatchForm); the property window matches one property.
struct TApplicantMatchRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QWidget* callerForm = nullptr;
    QWidget* optionsDialog = nullptr; // the options dialog the user answered, alive while the window is made
    bool houseListIsProps = true;
    bool excludePreviousMatches = false;
    bool storeMatches = false;
    QStringList houseList;
    QString negotiatorGUID;         // only this negotiator's applicants; empty for all
    QStringList fixedApplicants;    // only these applicants; empty for all
    QStringList branches;           // only applicants managed by these branches; empty for all
    bool addThumbnails = true;
    int fromScreen = 0;             // 3 earlier matches of a property, 4 a property's matching
    bool forceSaleAgreed = false;
    bool disableAddViewing = false; // the window's add-viewing and add-applicant buttons
    bool disableAddApplicant = false;
    bool hideAddProperty = false;   // the window's "Property" button
};

// Money-laundering risk assessment of a record (TAMLRiskForm, modal): the
// record's GUID, the user a new assessment is made by, whether the record is a
// vendor's, and whether it must be completed before the window closes.
struct TAMLRiskRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QString parentGUID;
    QString userGUID;
    bool isVendor = false;
    bool mandatory = false;
};

// The event history of a property, or of an applicant when prospGUID is given
// (TEventHistoryForm).
struct TEventHistoryRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QWidget* houseForm = nullptr; // the property window that opens it
    QString houseGUID;
    QString houseAddress; // the print header of a property's history
    QString caption;
    QString prospGUID;    // an applicant's history instead
    QString prospNameAndAddress; // its print header
};

// The copy-a-dated-note dialog (TAddDatedNoteForm, modal, an
// IDatedNoteCopyDialog): the applicants (forApplicants) or the properties of
// the chain (forChain) of the record the note comes from, the note's text and
// the record offered first.
struct TDatedNoteCopyRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    bool forApplicants = false;
    bool forChain = false;
    QString fromGUID;
    QString note;
    QString preselectGUID;
};

class IDatedNoteCopyDialog {
public:
    virtual ~IDatedNoteCopyDialog() = default;
    virtual QString ChosenGUID() const = 0;
    virtual QString ChosenText() const = 0;
    virtual QString NoteText() const = 0;
};

} // namespace hlm
