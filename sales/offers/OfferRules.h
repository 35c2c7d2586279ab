#pragma once

#include "platform/core/Money.h"
#include "platform/db/Unit.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <optional>

namespace hlm {

class THWDataModule;

// An offer ties one applicant to one property; its history is a list of dated
// entries (price and status) and dated notes. Saving an entry is what moves a
// property for sale along its sale status, and every move goes to the
// property's history (Events) and activity log (PropStat2). Each save below is
// one unit of work: the entry, the offer, the property, the history, the
// activities, the review dates and the restarted sales chasing are written
// together or not at all.

enum TOfferStatus {
    osMade = 0,
    osAccepted = 1,
    osRejected = 2,
    osFallenThru = 3,
    osNoteOfInterest = 4,
    osWithdrawn = 5,
};
inline constexpr int OfferStatusCount = 6;

// "Made", "Accepted"... as the window shows them; empty for any other value.
QString OfferStatusCaption(int status);
// "Offer made", "Offer accepted"... as the reports print them; empty otherwise.
QString OfferStatusReportText(int status);
// An offer's price as the history names it: "£250,000", whole pounds.
QString OfferPriceText(Money price);

// One entry of an offer (an OffersDet row).
struct TOfferEntry {
    QString GUID;
    QString HouseGUID;
    QString ProspGUID;
    Money Price;
    QDate OffDate;
    QTime OffTime;
    QString Detail;
    QString Init;
    bool LetterSent = false;
    QDate LetterDate;
    QDate RejectDate;
    QString ProspName;
    int Status = osMade;
};

// The entry as stored; none when there is no such row.
std::optional<TOfferEntry> ReadOfferEntry(QSqlDatabase& db, const QString& entryGUID);

// A new entry: dated now, made by the logged-in user, status Made, no letter.
TOfferEntry NewOfferEntry(const QString& houseGUID, const QString& prospGUID, const QDateTime& now,
                          const QString& initials);

// What an entry becomes as it is saved: initials upper-cased and cut to their
// column, the letter dated today once sent, the rejection dated today when the
// status has just become Rejected and cleared whenever it is not Rejected, and
// the applicant's display name. oldStatus: the status before this edit, none
// for a new entry.
void NormaliseOfferEntry(TOfferEntry& entry, std::optional<int> oldStatus, const QDate& today,
                         const QString& prospName);

// The applicant's name as offers keep it: the applicant's client's name and
// " (this branch)" when the branch has a name, cut to the 30 characters the
// column holds. Empty without an applicant.
QString OfferProspName(QSqlDatabase& db, const QString& prospGUID, const QString& thisBranch);

// Whether saving the entry with this status change would ask "Set property back
// to available?": the status has just become Rejected or Fallen Thru, the
// property is neither Available nor Available Again, and its purchaser is the
// entry's applicant.
bool FallThroughQuestionNeeded(QSqlDatabase& db, const TOfferEntry& entry, std::optional<int> oldStatus);

// The user's answer to that question, asked before the save begins.
enum class TFallThroughAnswer { NotAsked, Yes, No };

// What an entry's save did to the property.
struct TOfferSaveOutcome {
    // The property's sale status moved (Under Offer, Sale Agreed, Available).
    bool propertyMoved = false;
    int newSaleStatus = 0;
    // The applicant now taken as the property's purchaser; empty when unchanged.
    QString purchaserGUID;
    // The user said Yes to putting the property back to available, but by the
    // time of the save the property was already available or sold to another
    // applicant: only the activity was written.
    bool fallThroughOvertaken = false;
};

// Everything that follows an entry's write, in the caller's unit: the client
// review dates of vendor and applicant, the offer-made event when the price
// changed (one a day), and by a changed status the property's move with its
// activity and history. old: the entry as it was before this edit, none for a
// new one.
TOfferSaveOutcome AfterOfferEntrySaved(db::Unit& unit, THWDataModule& dm, const TOfferEntry& entry,
                                       const std::optional<TOfferEntry>& old, TFallThroughAnswer answer);

// Writes the entry (a new one gets a GUID) and runs AfterOfferEntrySaved, all
// in the caller's unit. The entry is normalised first.
TOfferSaveOutcome SaveOfferEntry(db::Unit& unit, THWDataModule& dm, TOfferEntry& entry,
                                 const std::optional<TOfferEntry>& old, TFallThroughAnswer answer);

// After an offer's write: when an estimated date changed, the property's
// estimated date follows it, but only while the offer's applicant is the
// property's purchaser (an empty date empties it).
struct TOfferDates {
    QDate exchange;
    QDate completion;
};
void AfterOfferSaved(db::Unit& unit, const QString& houseGUID, const QString& prospGUID, const TOfferDates& now,
                     const std::optional<TOfferDates>& before);

// Deleting an entry removes that day's offer-made event of the applicant and
// property (also one written for another entry of that day); the property's
// status stays as it is.
void DeleteOfferEntry(db::Unit& unit, THWDataModule& dm, const QString& entryGUID);
// Deleting an offer deletes its entries (each as above) and its dated notes.
void DeleteOffer(db::Unit& unit, THWDataModule& dm, const QString& offerGUID);

// A new offer row for a property and an applicant, its three flags off; its GUID.
QString InsertOffer(db::Unit& unit, const QString& houseGUID, const QString& prospGUID, const QString& prospName);

} // namespace hlm
