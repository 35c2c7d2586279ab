#pragma once

#include "shell/data/Settings.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace hlm {

// ClassID ranges of the classifications.
inline constexpr int PropertyClassFirst = 1, PropertyClassLast = 10;
inline constexpr int ApplicantClassFirst = -11, ApplicantClassLast = -15;
inline constexpr int VendorClassFirst = -21, VendorClassLast = -25;

inline const QString MsgDeleteClassEntry =
    QStringLiteral("Do you wish to delete this entry? Respective fields in related tables will be reset!");

// A column of a record that holds a value (SubID) of a class; cleared to null
// (the numbered class columns) or to 0 (the single lists) when the value goes.
struct TClassValueColumn {
    QString Table;
    QString Column;
    bool ToNull = false;
};

// The columns that hold values of the class; none for the classes no record
// refers to (lettings chasing, marketing expenses).
QList<TClassValueColumn> ClassValueColumns(int classID);

// The number shown in the "ID" column: 1 to 5 for applicant and vendor classes,
// the ClassID otherwise.
int AbsClassID(int classID);

// How many classes a range may hold: 10 property classes, 5 applicant or vendor
// classes; 0 for the single classifications, which add no classes.
int ClassLimit(int rangeEnd);

// The first ClassID of the range not in use: from the range end downwards for
// the negative ranges, from 1 upwards for the property classes; 0 when the range
// is full or adds no classes.
int NextClassID(const TClassifications& classes, int rangeStart, int rangeEnd);

// The first SubID from 1 that the class does not use yet.
int NextSubID(const TClassifications& classes, int classID);

// Deletes a value of a class and clears every column that refers to it (and the
// sales-chasing dates or applicant requirements of it), all in one transaction:
// when any statement fails, DbError reaches the caller and nothing has changed.
void DeleteClassValue(QSqlDatabase& db, int classID, int subID, const QString& valueGUID);

// Deletes a class with its values, clearing every column that holds any of them,
// in one transaction likewise.
void DeleteClass(QSqlDatabase& db, int classID, const QString& classGUID);

// Keeps the loaded copies in step with a posted or deleted class or value
// (the next free numbers are taken from them).
void StoreClassRow(TClassifications& classes, int classID, const QString& name);
void RemoveClassRow(TClassifications& classes, int classID);
void StoreSubClassRow(TClassifications& classes, const TSubClassRow& row);
void RemoveSubClassRow(TClassifications& classes, int classID, int subID);

} // namespace hlm
