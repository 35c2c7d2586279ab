#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace hlm {

// The windows of the applicants and matching subsystem that the shell and the
// property side open, with what the callers hand them. The subsystem registers
// them with the module registry; until it does, the actions that open them stay
// disabled.

// Applicants: a client to register as a new applicant. The window makes the
// applicant (its defaults from the client) and starts on it; empty: the window
// opens on ModuleRequest::guid as usual.
struct ApplicantHandOver {
    QString clientGUIDToInsert;
};

// Money-laundering risk assessment of a record (a QDialog, modal): the record's
// GUID, the user a new assessment is made by, whether the record is a vendor's,
// and whether it must be completed before the window closes.
struct AMLRiskHandOver {
    QString parentGUID;
    QString userGUID;
    bool isVendor = false;
    bool mandatory = false;
};

// The matching window's arguments (the property window matches one property).
struct MatchHandOver {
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

// The copy-a-dated-note dialog: the applicants (forApplicants) or the properties
// of the chain (forChain) of the record the note comes from, the note's text and
// the record offered first.
struct DatedNoteCopyHandOver {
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

namespace modules {
inline const QString Applicants = QStringLiteral("Applicants");               // TProspPurchaserForm
inline const QString MatchesReview = QStringLiteral("MatchesReview");         // TMatchesReviewForm
// Opened by the property window for its focused property (PropertyHandOver
// unless said otherwise). A module's command stays disabled until it is registered.
inline const QString MatchOptions = QStringLiteral("MatchOptions");         // TProspTypeForm (modal): guid = the user's initials
inline const QString ApplicantMatch = QStringLiteral("ApplicantMatch");     // TApplicantMatchForm: MatchHandOver
inline const QString AMLRisk = QStringLiteral("AMLRisk");                     // TAMLRiskForm (modal)
inline const QString EventHistory = QStringLiteral("EventHistory");         // TEventHistoryForm: houseGUID, houseAddress, caption
inline const QString DatedNoteCopy = QStringLiteral("DatedNoteCopy");       // TAddDatedNoteForm (modal, an IDatedNoteCopyDialog)
} // namespace modules

} // namespace hlm
