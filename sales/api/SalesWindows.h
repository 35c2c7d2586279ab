#pragma once

#include "platform/core/WindowRequest.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QWidget;

namespace hlm {

// The windows of the offers, sales progression, viewings and diary subsystem that
// the shell and the property side open, with what the callers hand them. The
// subsystem adds them to the module registry; until it does, the actions that
// open them stay disabled. Each opening gives the window made, not yet shown: a
// tabbed document or, where said, modal (a QDialog).

// The hidden global diary window, made at start-up; when it is an IDiaryWindow
// (sales/api/DiaryWindow.h), start-up loads it and filters its to-do list.
using TDiaryRequest = TOwnedWindowRequest<struct TDiaryTag>;

// TViewingDetailsForm as the review of open viewings, prepared by its factory
// from the user's default sale type: applicant and property columns, no record,
// not one property, no caption; the viewings of properties not archived that are
// not at once made, confirmed and vendor-informed, by date, then time
// descending, read whole into its in-memory table; the grid filtered to the
// statuses 0, 1 and 2 and to sale type 1 (defSaleType 1) or 2 to 5 (otherwise);
// marked loaded, and on its first row with the row-changed handler run.
struct TViewingsReviewRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    int defSaleType = 0; // the user's default sale type: 1 sales, else lettings
};

using TViewingBookRequest = TOwnedWindowRequest<struct TViewingBookTag>; // TViewingBookForm

using TViewingAutoEmailsRequest = TOwnedWindowRequest<struct TViewingAutoEmailsTag>; // TAVErrorsForm

// The solicitors instructed on the sales (TSolicitorsInstructedForm): the
// buyers' side, the vendors' side or both; with houseGUIDs the vendors' side
// only for those properties (archived ones too).
struct TSolicitorsInstructedRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    bool applicants = true;
    bool vendors = true;
    QStringList houseGUIDs;
};

// The caller look-up (TCallerForm, modal) for the client an e-mail address
// belongs to.
struct TCallerLookupRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QString clientGUID;
    int category = 0; // the client's category
    QString detail;   // the contact entry's Detail
};

// The offers of a property, or of an applicant (TOfferForm): exactly one of
// houseGUID and prospGUID. The window focuses the offer of the other party
// given (focusProspGUID for a property's, focusHouseGUID for an applicant's)
// when there is one; with addOffer and none, it adds one for the property and
// the applicant (the viewings window's New Offer), saved with the offers bar.
// The caller captions the window.
struct TOffersRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QWidget* houseForm = nullptr; // the property window that opens it
    QString houseGUID;
    QString clientGUID;     // the vendor client, or the applicant's client
    bool isSale = false;    // a sale, not a letting
    QString focusProspGUID; // the applicant whose row gets the focus
    QString caption;
    QString prospGUID;      // an applicant's offers instead of a property's
    QString focusHouseGUID; // the property whose row gets the focus
    bool addOffer = false;
};

// The viewings of a property (TViewingDetailsForm).
struct TPropertyViewingsRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QWidget* houseForm = nullptr; // the property window that opens it
    QString houseGUID;
    QString caption;
};

// The viewings window on one viewing, every column shown (TViewingDetailsForm).
struct TViewingRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QString viewingGUID;
};

// The viewings of an applicant (TViewingDetailsForm, properties shown, newest
// first) with a new viewing appended for the property and applicant given:
// the matching windows' "Add Viewing"; without a property, the applicant's
// viewings alone (the applicant window's "Viewings").
struct TApplicantViewingRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QString prospGUID;
    QString houseGUID;
    QString caption; // empty keeps the window's own
};

// The chain of a sale (TChain2Form).
struct TChainRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QWidget* houseForm = nullptr; // the property window that opens it
    QString houseGUID;
    QString prospGUID; // the purchaser
    QString caption;
};

// The sales or lettings progression of a property (TPurchaserForm).
struct TSalesProgressionRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QWidget* houseForm = nullptr; // the property window that opens it
    QString houseGUID;
    bool isSale = false;
    bool archived = false;
    QString caption;
    // Opened from the property review: the property's warning note is shown first.
    bool fromReview = false;
};

// A diary appointment prepared from a dated note, for the diary's own event
// dialog (modal), which stores what the user accepts.
struct TDiaryEventRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QString caption;
    QString message;
    QString resourceGUID; // the user whose diary it goes in
    QString houseGUID;
    QString prospGUID; // the applicant the entry is about; empty for none
    QDateTime start;
    int durationMinutes = 30;
    bool reminder = false;
};

// The add-a-task dialog (TAddTaskForm, modal, an ITaskDialog): its starting
// values; what it gives back on OK is read through ITaskDialog. With editing
// set it edits a task: the completion check shows, filled from complete.
struct TAddTaskRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QDate date;
    QString userGUID;
    QString text;
    bool hasChanged = false;
    QString houseGUID; // the property chosen at the start; empty for none
    bool editing = false;
    bool complete = false;
};

class ITaskDialog {
public:
    virtual ~ITaskDialog() = default;
    virtual QDate TaskDate() const = 0;
    virtual QString TaskUserGUID() const = 0;
    virtual QString TaskText() const = 0;
    // The property chosen (empty for none) and the completion, where the
    // dialog offers them.
    virtual QString TaskHouseGUID() const { return {}; }
    virtual bool TaskComplete() const { return false; }
};

} // namespace hlm
