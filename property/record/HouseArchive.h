#pragma once

#include "platform/db/Unit.h"
#include "shell/data/RecordUtils.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace hlm {

class THWDataModule;
struct TAdminSettings;
struct TUserSession;

// Properties leave daily work by being archived, come back by being restored,
// and only from the archive may they be deleted for good with everything that
// hangs off them. Each routine writes inside the caller's unit of work, so a
// command's writes are kept together or not at all.

// What archiving found out, for the follow-up of the window.
struct TArchiveOutcome {
    QString vendorClientGUID;
    QString purchaserGUID;       // the property's purchaser (applicant); empty for none
    QString purchaserClientGUID; // its client, when the purchaser was archived too
};

// Moves the property to the archive: "Property Archived" in its history, the
// property and its vendor row flagged, a board other than None or Remove taken
// down to None dated today (a None or Remove board keeps its date). With
// withPurchaser, the property's purchaser is archived as well, with "Applicant
// Archived" in the applicant's history.
TArchiveOutcome ArchiveProperty(db::Unit& unit, THWDataModule& dm, const QString& houseGUID, bool withPurchaser,
                                const QDate& today);

struct TRestoreOutcome {
    QString purchaserGUID;    // restored with the property; empty when none was
    bool queuedForSync = false; // the property was due a refresh and was queued whole
};

// Brings the property (and with withPurchaser its purchaser) back from the
// archive: only that property and that applicant are touched, each with its
// "Un-archived" event. A property flagged as needing a refresh is queued whole
// for the branch exchange.
TRestoreOutcome RestoreProperty(db::Unit& unit, THWDataModule& dm, const QString& houseGUID, bool withPurchaser);

// The archived property of a client that "Add" would restore: the one archived
// last (by its latest archive event), else the first by address. Empty when the
// client has none.
QString ArchivedPropertyOfClient(QSqlDatabase& db, const QString& clientGUID);

// The steps of a permanent delete, in the order they run (for the progress bar).
QStringList PermanentDeleteSteps();

// Deletes the property and every row that belongs to it: its vendor rows
// (with a vendor client nothing else refers to), documents, pictures, history,
// viewings, letters with their attachments, chain, offers, notes, sales
// progress, surveys with their diary entries, diary entries, matches,
// activities, marketing expenses, money-laundering checks, board changes,
// tasks and search flags. Rows of other records that merely mention the
// property (an applicant's note, a landlord's account entry, another chain's
// node, a queued e-mail) keep their row and lose the link. onStep runs after
// each step (a failure thrown there leaves the unit to be rolled back).
// Deletions of exchanged tables reach the other branches through the capture
// triggers. Returns the number of rows deleted.
int PermanentlyDeleteProperty(db::Unit& unit, const QString& houseGUID, const std::function<void(int step)>& onStep = {});

// The questions of the window, as they are asked.
QString ArchiveQuestion();
QString PermanentDeleteQuestion(const QString& addressLower);
QString OtherBranchDeleteQuestion();
QString RestoredQuestion(const QString& addressLower);
// A property of another branch: its reference does not start with this branch's mnemonic.
bool IsOtherBranchProperty(const QString& houseRef, const QString& thisBranchRef);

} // namespace hlm
