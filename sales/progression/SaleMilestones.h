#pragma once

#include "platform/db/Unit.h"
#include "sales/progression/SalePost.h"
#include "shell/data/Settings.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace hlm {

// The milestones chased while a sale (or letting) progresses: the
// sub-classifications of class -3 (sales) or -4 (lettings), each with a date on
// the vendor's side and one on the applicant's, kept in SalesChasingDates under
// the sale's SalesChasing row. The chain window and the progression record both
// read and write them through this unit.

// A milestone kind, in SubID order. What Map means is up to the grid showing it.
struct TMilestoneRow {
    int subID = 0;
    QString name;
    int map = 0;
    // The chain's grid: Map 2 a heading, negative hidden, anything else a date row.
    bool heading() const { return map == 2; }
    bool hidden() const { return map < 0; }
};
QList<TMilestoneRow> MilestoneRows(const TClassifications& classes, bool isSale);

// The zero date that marks a milestone "N/A".
inline const QDate NotApplicableDate{1899, 12, 30};

// A stored milestone date as either engine hands it (a date-time or ISO text);
// invalid for null.
QDate StoredMilestoneDate(const QVariant& v);
// A date to bind: null when invalid.
QVariant MilestoneDateValue(const QDate& d);
// A date cell's text: "N/A" for the zero date, dd/MM/yyyy, empty for none.
QString MilestoneDateText(const QDate& d);

// The order that puts a property's SalesChasing row in use first: the one
// worked on last; rows never stamped come after the stamped ones on both
// engines. For "ORDER BY" with the table's name or alias before each column.
QString CurrentSalesChasingOrder(const QString& alias);

// --- the progression record's grid ------------------------------------------

enum TMilestoneSide { msVendor, msApplicant };

// One row of the "Sales Chasing" grid.
struct TSCDateRow {
    int id = 0; // the milestone's SubID
    QString subName;
    int map = 0; // 1 vendor side only, 2 applicant side only, else both
    QDate scDateV; // invalid: none; NotApplicableDate: "N/A"
    QDate scDateP;
    // A side the milestone lacks shows a read-only label instead of an editor.
    bool hasSide(TMilestoneSide side) const { return side == msVendor ? map != 2 : map != 1; }
    QDate date(TMilestoneSide side) const { return side == msVendor ? scDateV : scDateP; }
};

// The milestones of one property's sale: the grid rows and the SalesChasing row
// they belong to.
struct TSaleMilestones {
    QString houseGUID;
    QString salesChasingGUID; // the row the dates are read from and saved under
    bool rowExists = false;   // false: a new GUID, the row is made on the first save
    QList<TSCDateRow> rows;
    bool changed = false;     // SCDatesChanged
};

// One grid row per milestone kind, with the dates of the property's most
// recently amended SalesChasing row (a new GUID when the property has none).
// Dates of kinds no longer in the list are not shown. Other SalesChasing rows of
// the property (an older sale's, or one the chain made) are left alone.
TSaleMilestones LoadSaleMilestones(QSqlDatabase& db, const TClassifications& classes, const QString& houseGUID,
                                   bool isSale);

// Puts a date (invalid to clear, NotApplicableDate for "N/A") on a side of a
// row; false when the row has no such side or does not exist. Marks the
// milestones changed when the date differs.
bool SetMilestoneDate(TSaleMilestones& m, int row, TMilestoneSide side, const QDate& date);
// "Set as N/A".
inline bool SetMilestoneNotApplicable(TSaleMilestones& m, int row, TMilestoneSide side)
{
    return SetMilestoneDate(m, row, side, NotApplicableDate);
}

// Writes the dates inside the caller's unit (the sale record's transaction):
// makes the SalesChasing row when it does not exist yet (the property, this
// branch) and stamps it as amended now, replaces its SalesChasingDates by one
// row per milestone with at least one date ("N/A" counts). Nothing is written
// when nothing changed. No other SalesChasing row is touched. The caller clears
// changed once the transaction has committed (a rollback keeps the edits).
void SaveSaleMilestones(db::Unit& unit, const TSaleMilestones& m, const QString& branchRef, const QDateTime& now);

// PostRecords: the sale record (PostSaleRecords) and then, when they changed,
// the milestones, in one transaction. A save that records a fall through ends
// the sale's milestones: their dates are cleared, also in the grid, and none is
// written back. Afterwards the milestones are unchanged; when the save fails
// (false, or thrown) they keep their edits.
bool PostSaleWithMilestones(THWDataModule& dm, QSqlDatabase& db, TDataSet& houses, TSalePostContext context,
                            IDiaryAppointments* diary, const QList<TOwnStatusChange>& statuses, TSaleMilestones& m);

} // namespace hlm
