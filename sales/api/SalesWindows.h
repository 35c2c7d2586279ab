#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

class QWidget;

namespace hlm {

// The windows of the offers, sales progression, viewings and diary subsystem that
// the shell and the property side open, with what the callers hand them. The
// subsystem registers them with the module registry; until it does, the actions
// that open them stay disabled.

// Viewings review: the user's default sale type (1 sales, else lettings).
struct ViewingsHandOver {
    int defSaleType = 0;
};

// Caller look-up: the contact entry's Detail.
struct CallerHandOver {
    QString detail;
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

namespace modules {
// The hidden global diary window, made at start-up; when it is an IDiaryWindow
// (sales/api/DiaryWindow.h), start-up loads it and filters its to-do list.
inline const QString Diary = QStringLiteral("Diary");
// TViewingDetailsForm as the review of open viewings, prepared by its factory
// from ModuleRequest::viewings: applicant and property columns, no record,
// not one property, no caption; the viewings of properties not archived that are
// not at once made, confirmed and vendor-informed, by date, then time
// descending, read whole into its in-memory table; the grid filtered to the
// statuses 0, 1 and 2 and to sale type 1 (defSaleType 1) or 2 to 5 (otherwise);
// marked loaded, and on its first row with the row-changed handler run.
inline const QString ViewingsReview = QStringLiteral("ViewingsReview");
inline const QString ViewingBook = QStringLiteral("ViewingBook");             // TViewingBookForm
inline const QString ViewingAutoEmails = QStringLiteral("ViewingAutoEmails"); // TAVErrorsForm
inline const QString SolicitorsInstructed = QStringLiteral("SolicitorsInstructed"); // TSolicitorsInstructedForm
inline const QString CallerLookup = QStringLiteral("CallerLookup");           // TCallerForm (modal)
inline const QString Offers = QStringLiteral("Offers");                     // TOfferForm: clientGUID, houseGUID, isSale, focusProspGUID, caption
inline const QString PropertyViewings = QStringLiteral("PropertyViewings"); // TViewingDetailsForm: the viewings of houseGUID, caption
inline const QString Chain = QStringLiteral("Chain");                       // TChain2Form: prospGUID, houseGUID, caption
inline const QString SalesProgression = QStringLiteral("SalesProgression"); // TPurchaserForm: houseForm, isSale, archived, houseGUID, caption
inline const QString DiaryEvent = QStringLiteral("DiaryEvent");             // the diary's event dialog (modal): DiaryEventHandOver
inline const QString AddTask = QStringLiteral("AddTask");                   // TAddTaskForm (modal, an ITaskDialog): TaskHandOver
} // namespace modules

} // namespace hlm
