#pragma once

#include "shell/data/LogParams.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace hlm {

class IDiaryAppointments;
class TDataSet;
class THWDataModule;
namespace db {
class Unit;
}

// What saving a property's sale record writes besides the Houses row: its
// history and activities, the purchaser's offer dates, the milestones a fall
// through ends, and the agreed-completion entry in the diary. Prepared from
// the row being posted (the derived columns are set on it), then written in
// the save's own transaction, so the row and everything it implies are kept
// together or not at all.

struct TSalePostContext {
    QDateTime now;   // the agency's clock
    bool isSale = true;
    // The status editor's text for a status (the sale or letting list).
    std::function<QString(int status)> statusText;
    // The vendor's client moves to this contact class when the property comes
    // back on the market (0: it stays as it is).
    int vendorContactClassID = 0;
    QString vendorClientGUID;
    QString salesChasingGUID; // the sale's milestones
    bool diary = false;       // a diary keeps the completion entries
    QString userGUID;         // whose diary the completion goes in
    bool defAlarmActive = false;
    int defAlarmBefore = 15;
};

// The agreed-completion entry of the diary.
struct TCompletionEntry {
    QDate dropOn;         // the day whose completion entries go; invalid for none
    bool post = false;    // an entry is kept on the new day
    QDateTime start;      // 09:00 of the agreed completion
    QString prospGUID;
    QString caption;      // "Agreed Completion: <number> <street>"
    QString message;      // "Agreed Completion <address>"
    bool reminder = false;
};

// An offer date of one applicant's offers on the house: set, or cleared (null).
struct TOfferDateChange {
    QString column; // AnticipatedExchDate or AnticipatedCompDate
    QString prospGUID;
    QDate date;
};

struct TSalePostPlan {
    QString houseGUID;
    QList<TEventParams> events;
    QList<TPropStatParams> activities;
    int vendorCategory = 0; // the vendor client's new contact class; 0 none
    QString vendorClientGUID;
    QList<TOfferDateChange> offerDates;
    bool clearMilestones = false;
    QString salesChasingGUID;
    std::optional<TCompletionEntry> completion;
};

// Derives the row's columns (first provisional exchange, price details, last
// asking price and when it changed) and gathers what the save writes.
TSalePostPlan PrepareSalePost(TDataSet& houses, const TSalePostContext& c);

// Writes the plan inside the save's unit of work; the completion entry goes
// through the diary when there is one.
void WriteSalePostPlan(db::Unit& unit, THWDataModule& dm, const TSalePostPlan& plan, IDiaryAppointments* diary,
                       const QString& userGUID, int alarmMinutes);

// The own statuses of the purchaser and of the vendor as an applicant, written
// only when they differ from the values read.
struct TOwnStatusChange {
    QString prospGUID;
    std::optional<int> was;
    std::optional<int> now;
};
void WriteOwnStatus(db::Unit& unit, const TOwnStatusChange& change);

// Saves the sale record in one transaction on db: the Houses row when it is
// being edited (with what it implies), the own statuses, then more (the
// milestones). False when another user changed the row meanwhile (told, and
// read again); any other failure rolls everything back and is thrown.
bool PostSaleRecords(THWDataModule& dm, QSqlDatabase& db, TDataSet& houses, const TSalePostContext& c,
                     IDiaryAppointments* diary, const QList<TOwnStatusChange>& statuses,
                     const std::function<void(db::Unit&)>& more = {});

} // namespace hlm
