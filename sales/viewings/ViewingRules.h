#pragma once

#include "platform/db/Unit.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <optional>

namespace hlm {

class IDiaryAppointments;
class THWDataModule;
struct TAdminSettings;

namespace viewings {

// A viewing is one appointment for an applicant to see a property. How far it
// has been arranged is told by three flags (the vendor confirmed, the applicant
// confirmed, the vendor was given the feedback) and by its cancellation; the
// status shown for it follows from them and is never stored.
enum TViewingStatus {
    vsProvisional = 0,
    vsTentative = 1,
    vsConfirmed = 2,
    vsCompleted = 3,
    vsCancelled = 4,
};
inline constexpr int ViewingStatusCount = 5;

// "Provisional", "Tentative"... as the status column and the legend show them;
// empty for any other value.
QString ViewingStatusCaption(int status);

// Where the party meets: "", "At Property", "At Office", "See Comments".
QStringList WhereToMeetItems();

// One Viewings row, whole.
struct TViewing {
    QString GUID;
    qint64 RecRv = 0;
    QString HouseGUID;
    QString ProspGUID;
    QDate Date;
    QTime Time;
    QString Comments;
    bool Accompanied = false;
    bool EnterinDiary = false;
    QDate DateEntered;
    bool AppointMade = false;
    bool AppointConfirmed = false;
    bool VendorInformed = false;
    QString WhereToMeet;
    QString ProspName;
    QString ResourceID;
    bool Cancelled = false;
    QString AppMadeBy;
    bool AutoEmailSent = true;
    bool ConfEmailSent = true;

    bool BothConfirmed() const { return AppointMade && AppointConfirmed; }
};

int ViewingStatusOf(const TViewing& v);

// The colour bar of a viewing in lists: black cancelled, red completed, lime
// both confirmed, yellow one side confirmed; the lists' group colour otherwise.
QColor ViewingStatusColour(int status);

// The row as stored; none when there is no such row.
std::optional<TViewing> ReadViewing(QSqlDatabase& db, const QString& guid);

// A new viewing of the property by the applicant (either may be empty): a new
// GUID, made by the logged-in user, entered and dated today at 12:00, nothing
// confirmed, nothing asked of the e-mail sender.
TViewing NewViewing(const THWDataModule& dm, const QString& houseGUID, const QString& prospGUID);

// The applicant's name as a viewing keeps it: salutation, first names (or the
// initials when there are none) and surname of the applicant's client, joined
// by single blanks. Empty without an applicant or client.
QString ViewingProspName(QSqlDatabase& db, const QString& prospGUID);

// The error a save without a date or a time gets; empty when both are there.
QString MissingDateTimeError(const TViewing& v);

// Whether the save must look for a clash: the check is on, the date or the time
// changed in this edit (a new viewing's always did), and the viewing does not
// lie before now (the program's clock).
bool ClashCheckDue(const TViewing& v, const std::optional<TViewing>& old, bool checkOn, const QDateTime& now);

// Another viewing (cancelled ones too) of the same applicant or of the same
// property on the same day within 59 minutes either side, both bounds included,
// the window cut at the ends of the day: the warning to show for it, or empty.
QString ClashWarning(QSqlDatabase& db, const TViewing& v);

// The automatic e-mail flags after a save: lowered (asking for a confirmation)
// when a viewing not cancelled and not in the past is confirmed by both sides
// and its confirmations, date or time changed in this edit; kept when it stays
// confirmed unchanged; raised otherwise. True when a confirmation is asked for.
bool ApplyEmailFlags(TViewing& v, const std::optional<TViewing>& old, const QDate& today);

// What a save did besides the row.
struct TViewingSaveOutcome {
    bool sendAutoLetter = false; // a confirmation is asked for
    bool vendorNoteWritten = false;
};

// The save of a viewing, in the caller's unit, after the questions were asked:
// the viewing events of the earlier date go, the applicant's name is taken
// anew, the vendor-feedback note is written when that flag was just ticked, the
// vendor-informed event replaces its earlier one, the e-mail flags are set, the
// row is written (a changed one only while nobody else changed it since it was
// read: ERecordChanged or ERecordDeleted otherwise), the viewing event of its
// date is recorded unless it was cancelled, and the two clients' reviews move
// on. old: the row as it was read before this edit; none for a new viewing.
TViewingSaveOutcome SaveViewing(db::Unit& unit, THWDataModule& dm, TViewing& v, const std::optional<TViewing>& old);

// The diary's side of a saved viewing, for a unit after the save's commit: its
// entry goes when it is not accompanied or is cancelled; otherwise, with a
// user, a date and time, an applicant and a property, it is posted. Nothing
// without a diary.
void SyncViewingDiary(db::Unit& unit, IDiaryAppointments* diary, const THWDataModule& dm, const TViewing& v);

// Creates or moves the one diary entry of a viewing: an entry kept keeps its
// length and its users (the given one is added); without one, any stray rows
// of the viewing go and a new entry of the given length is made. True when an
// existing entry was updated.
bool PostViewingToDiary(db::Unit& unit, IDiaryAppointments& diary, const THWDataModule& dm, const TViewing& v,
                        const QDateTime& start, const QDateTime& finish, const QString& message);

// The text of a viewing's diary entry: where to meet, the applicant's name and
// the property's address, on lines of their own.
QString DiaryMessage(const TViewing& v, const QString& address);

// What follows a save that asked for a confirmation.
enum class TConfirmationStep { Nothing, AskForLetter, Notice };
struct TConfirmation {
    TConfirmationStep step = TConfirmationStep::Nothing;
    QString text;
};
TConfirmation ConfirmationAfterSave(const TViewing& v, bool sendAutoLetter, const TAdminSettings& admin);

// Deletes the viewing with its automatic e-mail results, its viewing events of
// its date and its diary entries, in the caller's unit.
void DeleteViewing(db::Unit& unit, THWDataModule& dm, const TViewing& v);

} // namespace viewings
} // namespace hlm
