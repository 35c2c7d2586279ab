/*
 * Loads a sale's or letting's milestone dates into grid rows, changes them in memory and writes
 * them back with the sale record. LoadSaleMilestones fills a TSaleMilestones, SetMilestoneDate
 * edits it and raises its changed flag, and PostSaleWithMilestones has SaveSaleMilestones write it
 * inside the sale's transaction. The flag decides whether anything is written and is cleared only
 * after a successful save. An invalid date means none, while the zero date is a real value meaning
 * "N/A", so the two must be kept apart.
 */
#include "sales/progression/SaleMilestones.h"

#include "platform/db/Dataset.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "shell/data/DataModule.h"
#include "shell/data/GuidParam.h"
#include "platform/text/UKFormat.h"

#include <QSqlQuery>
#include <algorithm>

namespace hlm {

QList<TMilestoneRow> MilestoneRows(const TClassifications& classes, bool isSale)
{
    QList<TMilestoneRow> rows;
    for (const TSubClassRow& s : classes.SubClassesOf(isSale ? -3 : -4))
        rows << TMilestoneRow{s.SubID, s.SubName, s.Map};
    // Sorted here so that the grid does not depend on the order of the classification list; a
    // stable sort keeps rows with equal SubIDs in the order they came.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TMilestoneRow& a, const TMilestoneRow& b) { return a.subID < b.subID; });
    return rows;
}

QDate StoredMilestoneDate(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return v.toDate();
    // Text is cut to its date part first: "1899-12-30T00:00:00" becomes "1899-12-30". Text that is
    // not an ISO date gives an invalid date.
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

QVariant MilestoneDateValue(const QDate& d)
{
    // Bound as midnight of the day; the null carries the date-time type too, so both cases bind
    // alike.
    return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(QMetaType(QMetaType::QDateTime));
}

QString MilestoneDateText(const QDate& d)
{
    // Has to come before the validity test, because the zero date is valid and would print as
    // 30/12/1899.
    if (d == NotApplicableDate)
        return QStringLiteral("N/A");
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString CurrentSalesChasingOrder(const QString& alias)
{
    // Databases differ in where they sort nulls, so the CASE puts unstamped rows last explicitly.
    // The GUID settles equal stamps.
    return QStringLiteral("CASE WHEN %1.AmendDateTime IS NULL THEN 1 ELSE 0 END, %1.AmendDateTime DESC, %1.\"GUID\"")
        .arg(alias);
}

TSaleMilestones LoadSaleMilestones(QSqlDatabase& db, const TClassifications& classes, const QString& houseGUID,
                                   bool isSale)
{
    TSaleMilestones m;
    m.houseGUID = houseGUID;
    for (const TMilestoneRow& r : MilestoneRows(classes, isSale))
        m.rows << TSCDateRow{r.subID, r.name.left(40), r.map, {}, {}};
    // One sale, one row: the one worked on last.
    const QVariant sc = sql::scalar(db,
                                    QStringLiteral("SELECT S.\"GUID\" FROM SalesChasing S WHERE S.HouseGUID = ? "
                                                   "ORDER BY %1 LIMIT 1")
                                        .arg(CurrentSalesChasingOrder(QStringLiteral("S"))),
                                    {GuidParam(houseGUID)});
    m.rowExists = !sc.isNull() && !sc.toString().isEmpty();
    // A new GUID exists only in memory until a save inserts its row.
    m.salesChasingGUID = m.rowExists ? sc.toString() : NewGuid();
    if (m.rowExists) {
        QSqlQuery q = sql::exec(db,
                                QStringLiteral("SELECT ID, SCDateV, SCDateP FROM SalesChasingDates "
                                               "WHERE SalesChasingGUID = ?"),
                                {GuidParam(m.salesChasingGUID)});
        while (q.next()) {
            const int id = q.value(0).toInt();
            for (TSCDateRow& r : m.rows)
                if (r.id == id) {
                    const QDate v = StoredMilestoneDate(q.value(1));
                    const QDate p = StoredMilestoneDate(q.value(2));
                    // Only a valid date is copied, so a null never blanks a cell already filled;
                    // the zero date is valid and comes through as "N/A".
                    if (v.isValid())
                        r.scDateV = v;
                    if (p.isValid())
                        r.scDateP = p;
                    break;
                }
        }
    }
    m.changed = false;
    return m;
}

bool SetMilestoneDate(TSaleMilestones& m, int row, TMilestoneSide side, const QDate& date)
{
    // Map 1 turns down the applicant's side and map 2 the vendor's, before the row is touched.
    if (row < 0 || row >= m.rows.size() || !m.rows[row].hasSide(side))
        return false;
    QDate& cell = side == msVendor ? m.rows[row].scDateV : m.rows[row].scDateP;
    // Setting the date a cell already holds succeeds without marking a change, so it causes no
    // write.
    if (cell != date) {
        cell = date;
        m.changed = true;
    }
    return true;
}

void SaveSaleMilestones(db::Unit& unit, const TSaleMilestones& m, const QString& branchRef, const QDateTime& now)
{
    if (!m.changed)
        return;
    QSqlDatabase& db = unit.db();
    const QVariant sc = GuidParam(m.salesChasingGUID);
    // Asks the database and not rowExists, so the choice between insert and update rests on what
    // is stored at the time of saving.
    const bool exists =
        sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM SalesChasing WHERE \"GUID\" = ?"), {sc}).toInt() > 0;
    if (!exists)
        sql::exec(db,
                  QStringLiteral("INSERT INTO SalesChasing (\"GUID\", HouseGUID, BranchRef, AmendDateTime) "
                                 "VALUES (?, ?, ?, ?)"),
                  {sc, GuidParam(m.houseGUID), branchRef.left(3), now});
    else
        // Stamped, so that this stays the row the record opens on.
        sql::exec(db, QStringLiteral("UPDATE SalesChasing SET AmendDateTime = ? WHERE \"GUID\" = ?"), {now, sc});
    unit.wrote(QStringLiteral("SalesChasing"), m.salesChasingGUID);
    // Deleting first lets a cleared milestone vanish, since a row with no dates is not inserted
    // again below.
    sql::exec(db, QStringLiteral("DELETE FROM SalesChasingDates WHERE SalesChasingGUID = ?"), {sc});
    QStringList written;
    for (const TSCDateRow& r : m.rows) {
        if (!r.scDateV.isValid() && !r.scDateP.isValid())
            continue;
        const QString guid = NewGuid();
        sql::exec(db,
                  QStringLiteral("INSERT INTO SalesChasingDates (\"GUID\", SalesChasingGUID, ID, SCDateV, SCDateP, "
                                 "AmendDateTime) VALUES (?, ?, ?, ?, ?, ?)"),
                  {guid, sc, r.id, MilestoneDateValue(r.scDateV), MilestoneDateValue(r.scDateP), now});
        written << guid;
    }
    unit.wrote(QStringLiteral("SalesChasingDates"), written);
}

bool PostSaleWithMilestones(THWDataModule& dm, QSqlDatabase& db, TDataSet& houses, TSalePostContext context,
                            IDiaryAppointments* diary, const QList<TOwnStatusChange>& statuses, TSaleMilestones& m)
{
    context.salesChasingGUID = m.salesChasingGUID;
    bool fellThrough = false;
    // The old and new fall-through dates are compared before posting. An empty date that gets a
    // value counts as a fall through; saving again with the same date does not, and neither does
    // the zero date.
    if (houses.State() == dsEdit || houses.State() == dsInsert) {
        const TField& f = houses.FieldByName(QStringLiteral("FallThroughDate"));
        const QDate now = f.IsNull() ? QDate() : f.AsDateTime().date();
        const auto before = FieldBefore(houses, QStringLiteral("FallThroughDate"));
        const QDate was = before && !before->isNull() ? VariantToDate(*before) : QDate();
        fellThrough = now.isValid() && now != NotApplicableDate && now != was;
    }
    const QString branchRef = dm.Branch.ThisBranchRef;
    // The callback writes the milestones through the sale record's own unit, so both are kept or
    // lost together.
    const bool saved = PostSaleRecords(dm, db, houses, context, diary, statuses, [&](db::Unit& unit) {
        if (!fellThrough)
            SaveSaleMilestones(unit, m, branchRef, context.now);
    });
    if (!saved)
        return false;
    // Has to precede the clearing of changed, which tells whether a row was written.
    if (m.changed && !fellThrough)
        m.rowExists = true;
    // Reached only after a successful save, so a failed one leaves the grid's dates as they were.
    if (fellThrough)
        for (TSCDateRow& r : m.rows)
            r.scDateV = r.scDateP = QDate();
    m.changed = false;
    return true;
}

} // namespace hlm
