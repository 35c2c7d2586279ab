#pragma once

#include "platform/system/Clock.h"
#include "platform/db/Unit.h"

#include <QDate>
#include <QList>
#include <QString>

namespace hlm {

struct TAdminSettings;

// Every client has a review frequency in days (Clients.ReviewFreq) and a next review
// date. Events on a client's records push the review forward, for the kinds of event
// the administrator enabled. These routines and the client review window are the only
// writers of the review columns. "today" is the agency's local date (the clock of
// the machine the program runs on); tests pass their own.

// Why a review date moves; the numbers are stored in Admin.AutomaticReviews.
enum TReviewTypes {
    rvwReviewFreqChange = 0,
    rvwSetFromClientReview = 1,
    rvwSetFromProgressReview = 2,
    rvwSetFromMatchesReview = 3,
    rvwAppDetailsChanged = 4,
    rvwAppOffer = 5,
    rvwAppSalesChasing = 6,
    rvwAppViewing = 7,
    rvwAppData = 8,
    rvwAppDatedNote = 9,
    rvwAppLetterSent = 10,
    rvwVendOffer = 11,
    rvwVendSalesChasing = 12,
    rvwVendViewing = 13,
    rvwVendAskPrice = 14,
    rvwVendData = 15,
    rvwVendDatedNote = 16,
    rvwVendLetterSent = 17,
};
inline constexpr int ReviewTypeCount = 18;

// The caption the options window shows for a reason ("Client Review"...).
QString ReviewTypeCaption(TReviewTypes reason);

// The administrator's switches for automatic reviews, as the data module loaded
// them (AutoReviewClients, AutomaticReviews).
struct TAutoReviewSettings {
    bool AutoReviewClients = false;
    QList<int> AutomaticReviews;
};

// The switches as the administrator set them.
TAutoReviewSettings AutoReviewSettingsOf(const TAdminSettings& admin);

// One change of a client's review dates.
struct TReviewUpdate {
    QString ClientGUID;
    // Write whatever the settings and the current next review date.
    bool Force = false;
    // The next review is today plus the client's ReviewFreq days, not Date.
    bool FromFrequency = false;
    QDate Date;
    TReviewTypes Reason = rvwReviewFreqChange;
};

// Sets LastReviewDate to today and NextReviewDate to today plus the client's
// ReviewFreq days (FromFrequency) or to Date. Nothing for an empty GUID. Unless
// forced: nothing when automatic reviews are off or the reason is not enabled, and
// the row changes only when its next review date is earlier than the new one (an
// empty one never is), so an automatic update only moves a review later.
// Writes inside the caller's unit of work; the form without one in its own.
void UpdateClientReviewDates(db::Unit& unit, const TReviewUpdate& update, const TAutoReviewSettings& settings,
                             const QDate& today = ServerDate());
void UpdateClientReviewDates(const TReviewUpdate& update, const TAutoReviewSettings& settings,
                             const QDate& today = ServerDate());

// The automatic, unforced move of a client's reviews after something was done
// for the client: the next review counted from the client's frequency, as the
// administrator's switches allow.
void PushClientReview(db::Unit& unit, const TAdminSettings& admin, const QString& clientGUID, TReviewTypes reason,
                      const QDate& today);

// Clients.ReviewFreq; 0 when there is none.
int GetClientReviewFreq(const QString& clientGUID);

// Sets ReviewFreq and, in the same unit, recomputes the dates as a forced update
// from the frequency (reason rvwReviewFreqChange).
void SetClientReviewFreq(db::Unit& unit, const QString& clientGUID, int days, const QDate& today = ServerDate());
void SetClientReviewFreq(const QString& clientGUID, int days, const QDate& today = ServerDate());

// Clients.NextReviewDate; an invalid date when there is none.
QDate GetClientNextReviewDate(const QString& clientGUID);

// Sets NextReviewDate (an invalid date empties it). A failure leaves the row as it
// was and is not raised; the result tells whether the statement ran. Always a unit
// of its own: a failed statement must not spoil a caller's transaction.
bool SetClientNextReviewDate(const QString& clientGUID, const QDate& date);

} // namespace hlm
