#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QWidget;

namespace hlm {

// What the property window hands the windows it opens for the focused property.
// Lists of records are lists of GUIDs: the window that receives them binds them
// as values, never as SQL text. Each module reads only the fields its comment
// below names; the rest keep their defaults.
struct PropertyHandOver {
    QWidget* houseForm = nullptr; // the property window that opens the module
    QString houseGUID;            // the property
    QString clientGUID;           // the vendor client, or the client the module is about
    QString prospGUID;            // an applicant (the purchaser), empty for none
    QString customerGUID;         // the letter history's customer (the vendor row's property)
    QString caption;              // the window's caption
    QString houseAddress;         // the property's address (the event history's print header)
    bool isSale = false;          // a sale, not a letting
    bool archived = false;        // read-only archive mode
    QStringList recipients;       // who a letter goes to: client GUIDs ("Vendor"), applicant GUIDs ("Applicant")
    QString recipientsCaption;    // the word naming the recipients ("Vendor", "Applicant")
    QString focusProspGUID;       // offers: the applicant whose row gets the focus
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
};
class IMatchOptionsDialog {
public:
    virtual ~IMatchOptionsDialog() = default;
    virtual MatchChoices Choices() const = 0;
};

// A diary appointment prepared from a dated note, for the diary's own event
// dialog, which stores what the user accepts.
struct DiaryEventHandOver {
    QString caption;
    QString message;
    QString resourceGUID; // the user whose diary it goes in
    QString houseGUID;
    QDateTime start;
    int durationMinutes = 30;
    bool reminder = false;
};

// The add-a-task dialog's starting values, and what it gives back on OK.
struct TaskHandOver {
    QDate date;
    QString userGUID;
    QString text;
    bool hasChanged = false;
};
class ITaskDialog {
public:
    virtual ~ITaskDialog() = default;
    virtual QDate TaskDate() const = 0;
    virtual QString TaskUserGUID() const = 0;
    virtual QString TaskText() const = 0;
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
// Opened by the property window for its focused property (PropertyHandOver
// unless said otherwise). A module's command stays disabled until it is registered.
inline const QString MatchOptions = QStringLiteral("MatchOptions");         // TProspTypeForm (modal): guid = the user's initials
inline const QString ApplicantMatch = QStringLiteral("ApplicantMatch");     // TApplicantMatchForm: MatchHandOver
inline const QString Offers = QStringLiteral("Offers");                     // TOfferForm: clientGUID, houseGUID, isSale, focusProspGUID, caption
inline const QString PropertyViewings = QStringLiteral("PropertyViewings"); // TViewingDetailsForm: the viewings of houseGUID, caption
inline const QString Chain = QStringLiteral("Chain");                       // TChain2Form: prospGUID, houseGUID, caption
inline const QString SalesProgression = QStringLiteral("SalesProgression"); // TPurchaserForm: houseForm, isSale, archived, houseGUID, caption
inline const QString PropertyLetter = QStringLiteral("PropertyLetter");     // TNewLetterForm: recipients, recipientsCaption, houseGUID, prospGUID
inline const QString EventHistory = QStringLiteral("EventHistory");         // TEventHistoryForm: houseGUID, houseAddress, caption
inline const QString AdvertLog = QStringLiteral("AdvertLog");               // TAdvertsEntryForm (modal): houseGUID, caption
inline const QString HouseAdvertising = QStringLiteral("HouseAdvertising"); // THouseAdvertisingForm: houseForm, houseGUID, clientGUID, archived, caption
inline const QString HouseParticulars = QStringLiteral("HouseParticulars"); // THouseParticularsForm: as the advertising
inline const QString SaleContacts = QStringLiteral("SaleContacts");         // TContactsForm: houseGUID, prospGUID
inline const QString DiaryEvent = QStringLiteral("DiaryEvent");             // the diary's event dialog (modal): DiaryEventHandOver
inline const QString AddTask = QStringLiteral("AddTask");                   // TAddTaskForm (modal, an ITaskDialog): TaskHandOver
inline const QString DatedNoteCopy = QStringLiteral("DatedNoteCopy");       // TAddDatedNoteForm (modal, an IDatedNoteCopyDialog)
} // namespace modules

} // namespace hlm
