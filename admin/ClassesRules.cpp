/*
 * Holds the rules for numbering classes and values and for deleting them together with the
 * references to them. ClassValueColumns says which table columns store the values of a class;
 * clearColumns empties those columns, and DeleteClassValue and DeleteClass call it before removing
 * the rows, in the same transaction. The remaining functions work on the loaded classifications in
 * memory and never touch the database, so a caller that changes one side must change the other as
 * well.
 */
#include "ClassesRules.h"

#include "Sql.h"
#include "Unit.h"


namespace hlm {

namespace {

// Pads to two digits as the column names need: 7 becomes "07" and 10 stays "10".
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QList<TClassValueColumn> onBothClients(const char* column)
{
    const QString c = QString::fromLatin1(column);
    return {{QStringLiteral("Prospects"), c, false}, {QStringLiteral("Vendors"), c, false}};
}

QList<TClassValueColumn> onNotes(const char* column)
{
    const QString c = QString::fromLatin1(column);
    QList<TClassValueColumn> list;
    for (const char* t : {"CSHNotes", "CSVNotes", "CSPNotes", "OfferNotes"})
        list << TClassValueColumn{QString::fromLatin1(t), c, false};
    return list;
}

bool isPropertyClass(int id)
{
    return id >= PropertyClassFirst && id <= PropertyClassLast;
}

// The comparisons look reversed because these IDs are negative and count down: the first, -11, is
// the largest. The vendor test below works the same way.
bool isApplicantClass(int id)
{
    return id <= ApplicantClassFirst && id >= ApplicantClassLast;
}

bool isVendorClass(int id)
{
    return id <= VendorClassFirst && id >= VendorClassLast;
}

// Clears the columns holding subID (every non-empty value when subID < 0).
void clearColumns(QSqlDatabase& db, int classID, int subID)
{
    for (const TClassValueColumn& c : ClassValueColumns(classID)) {
        const QString table = sql::ident(c.Table);
        const QString column = sql::ident(c.Table, c.Column);
        // ToNull follows the column: the property, applicant and vendor value columns become NULL,
        // the others 0, and both stand for "no value".
        const QString cleared = c.ToNull ? QStringLiteral("NULL") : QStringLiteral("0");
        if (subID >= 0)
            sql::exec(db, QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %2 = ?").arg(table, column, cleared), {subID});
        else
            sql::exec(db, QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %2 IS NOT NULL AND %2 <> 0")
                              .arg(table, column, cleared));
    }
    // Values of property classes are also held as rows of ProspectsSC, one per ClassID and SubID,
    // so those are deleted and not blanked.
    if (isPropertyClass(classID)) {
        if (subID >= 0)
            sql::exec(db, QStringLiteral("DELETE FROM ProspectsSC WHERE ClassID = ? AND SubID = ?"), {classID, subID});
        else
            sql::exec(db, QStringLiteral("DELETE FROM ProspectsSC WHERE ClassID = ?"), {classID});
    }
    // For this class the value's number is also the ID of a SalesChasingDates row, which goes with
    // the value.
    if (classID == -3 && subID >= 0)
        sql::exec(db, QStringLiteral("DELETE FROM SalesChasingDates WHERE ID = ?"), {subID});
}

} // namespace

QList<TClassValueColumn> ClassValueColumns(int classID)
{
    if (isPropertyClass(classID))
        return {{QStringLiteral("Houses"), QStringLiteral("ClassVal") + twoDigits(classID), true}};
    // The column number is the class's place in its range: -11 gives -(-11) - 10 = 1 and so
    // ProspVal01, and -23 in the vendor range gives 3 and so VendVal03.
    if (isApplicantClass(classID))
        return {{QStringLiteral("Prospects"), QStringLiteral("ProspVal") + twoDigits(-classID - 10), true}};
    if (isVendorClass(classID))
        return {{QStringLiteral("Houses"), QStringLiteral("VendVal") + twoDigits(-classID - 20), true}};
    switch (classID) {
    case -1: return {{QStringLiteral("Prospects"), QStringLiteral("OwnStatusInt"), false}};
    case -2: return {{QStringLiteral("Clients"), QStringLiteral("SourceInt"), false}};
    case -26: return onBothClients("FSFeedBack");
    case -27: return onBothClients("FSOutcome");
    case -28: return onBothClients("FSNonReferralInt");
    case -29: return onNotes("ContactReason");
    case -30: return onNotes("ContactMethod");
    case -31: return {{QStringLiteral("CSHNotes"), QStringLiteral("ContactWhom"), false}};
    case -32: return onBothClients("FSCancellationInt");
    // A class without columns of its own gives an empty list, so clearColumns has no column to
    // update for it.
    default: return {};
    }
}

// The number shown to the user: -12 and -22 both become 2, so the result alone does not identify a
// class. IDs outside the two ranges come back unchanged, sign included.
int AbsClassID(int classID)
{
    if (isApplicantClass(classID))
        return -classID - 10;
    if (isVendorClass(classID))
        return -classID - 20;
    return classID;
}

// Tells the ranges apart by their end, and 0 means that classes cannot be added.
int ClassLimit(int rangeEnd)
{
    if (rangeEnd == PropertyClassLast)
        return 10;
    if (rangeEnd == ApplicantClassFirst || rangeEnd == VendorClassFirst)
        return 5;
    return 0;
}

int NextClassID(const TClassifications& classes, int rangeStart, int rangeEnd)
{
    const auto used = [&classes](int id) {
        for (const TClassRow& r : classes.memTblClasses)
            if (r.ClassID == id)
                return true;
        return false;
    };
    // 0 is the answer for "no number free" as well as for a range that takes no new classes.
    if (ClassLimit(rangeEnd) == 0)
        return 0;
    if (rangeEnd > 0) {
        for (int id = PropertyClassFirst; id <= PropertyClassLast; ++id)
            if (!used(id))
                return id;
        return 0;
    }
    // The negative ranges run from the range end (-11, -21) down to the start (-15, -25).
    Q_UNUSED(rangeStart);
    // Tries five numbers, as many as ClassLimit allows: for -11 these are -11 to -15. The first
    // unused one wins, so a deleted class's number is used again.
    for (int id = rangeEnd; id >= rangeEnd - 4; --id)
        if (!used(id))
            return id;
    return 0;
}

// Gives the lowest number from 1 that the class does not use: with 1, 2 and 4 taken the result is
// 3. Counting starts at 1 because 0 means "no value" in the records. Since numbers are reused,
// deletion has to clear the old references, or those records would take on the new value's
// meaning.
int NextSubID(const TClassifications& classes, int classID)
{
    for (int sub = 1;; ++sub) {
        bool used = false;
        for (const TSubClassRow& r : classes.memTblSubClasses)
            if (r.ClassID == classID && r.SubID == sub) {
                used = true;
                break;
            }
        if (!used)
            return sub;
    }
}

void DeleteClassValue(QSqlDatabase& db, int classID, int subID, const QString& valueGUID)
{
    // The commit comes after the last statement, so cleared references and the deleted value are
    // saved together.
    hlm::db::Unit unit(db);
    clearColumns(db, classID, subID);
    if (!valueGUID.isEmpty())
        sql::exec(db, QStringLiteral("DELETE FROM SubClasses WHERE \"GUID\" = ?"), {valueGUID});
    else
        sql::exec(db, QStringLiteral("DELETE FROM SubClasses WHERE ClassID = ? AND SubID = ?"), {classID, subID});
    unit.commit();
}

void DeleteClass(QSqlDatabase& db, int classID, const QString& classGUID)
{
    hlm::db::Unit unit(db);
    // -1 stands for all values of the class, which is why a real SubID must not be negative.
    clearColumns(db, classID, -1);
    sql::exec(db, QStringLiteral("DELETE FROM SubClasses WHERE ClassID = ?"), {classID});
    if (!classGUID.isEmpty())
        sql::exec(db, QStringLiteral("DELETE FROM NewClasses WHERE \"GUID\" = ?"), {classGUID});
    else
        sql::exec(db, QStringLiteral("DELETE FROM NewClasses WHERE ClassID = ?"), {classID});
    unit.commit();
}

// Replaces the name when the class is already listed, so saving it again adds no second entry.
void StoreClassRow(TClassifications& classes, int classID, const QString& name)
{
    for (TClassRow& r : classes.memTblClasses)
        if (r.ClassID == classID) {
            r.ClassName = name;
            return;
        }
    classes.memTblClasses.append(TClassRow{classID, name});
}

// The values go too; left behind, they would count as used when the class number is given out
// again.
void RemoveClassRow(TClassifications& classes, int classID)
{
    classes.memTblClasses.removeIf([classID](const TClassRow& r) { return r.ClassID == classID; });
    classes.memTblSubClasses.removeIf([classID](const TSubClassRow& r) { return r.ClassID == classID; });
}

// ClassID and SubID together are the key: a match is overwritten whole, Def and Map included.
void StoreSubClassRow(TClassifications& classes, const TSubClassRow& row)
{
    for (TSubClassRow& r : classes.memTblSubClasses)
        if (r.ClassID == row.ClassID && r.SubID == row.SubID) {
            r = row;
            return;
        }
    classes.memTblSubClasses.append(row);
}

void RemoveSubClassRow(TClassifications& classes, int classID, int subID)
{
    classes.memTblSubClasses.removeIf(
        [classID, subID](const TSubClassRow& r) { return r.ClassID == classID && r.SubID == subID; });
}

} // namespace hlm
