#pragma once

#include "platform/db/Dataset.h"
#include "platform/db/Unit.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class QProgressBar;

namespace hlm {

class TMemTable;
class TQuery;

// Small routines the record windows use around their own tables. Database errors
// reach the caller.

// Archived of the applicant's (Prospects) or property's (Houses) row. Without a row
// (or for a text that is no GUID) the result is false and *notFound is set.
bool IsArchivedRecord(bool applicant, const QString& guid, bool* notFound = nullptr);

// Deletes the rows of table whose keyColumn holds one of the GUIDs; returns how many
// went. Table and column must be in the catalogue; every GUID must be one (DbError
// otherwise, before anything is deleted). For Prospects and Vendors, clients of the
// deleted rows that nothing refers to any more go too (with their contact entries
// and identity documents); professionals' clients are kept. A given progress bar
// moves on by one. A command deleting a record's tables one after another passes
// one unit, the same list and the same bar to each call, and commits at the end:
// all the tables go, or none.
int DeleteRecordsByGUID(db::Unit& unit, const QString& table, const QString& keyColumn, const QStringList& guids,
                        QProgressBar* progress = nullptr);
// A standalone delete of one table, in a unit of its own.
int DeleteRecordsByGUID(const QString& table, const QString& keyColumn, const QStringList& guids,
                        QProgressBar* progress = nullptr);
int DeleteRecordsByGUID(const QString& table, const QString& keyColumn, const QString& guid,
                        QProgressBar* progress = nullptr);

// One step of a record's permanent delete over the rows of one table. With
// key: DeleteRecordsByGUID by that column. With condition: the rows it selects
// (the record's key bound to every '?'), deleted, or, with clear, kept with
// that column emptied (a row of another record that loses only its link).
struct TDeleteStep {
    QString table;
    QString key;
    QString condition;
    QString clear;
};
// Runs one step for the record; returns the rows deleted. The table and the
// columns must be in the catalogue (DbError otherwise).
int RunDeleteStep(db::Unit& unit, const TDeleteStep& step, const QString& guid, QProgressBar* progress = nullptr);

// Runs a record's permanent delete (run gets the step callback) in one unit
// on db with the bar shown from 0 to maximum, moved on after each step, and
// put away afterwards whatever happens; a failure rolls everything back and
// reaches the caller.
void RunPermanentDelete(QSqlDatabase& db, QProgressBar* bar, int maximum,
                        const std::function<void(db::Unit&, const std::function<void(int)>&)>& run);

struct TAdminSettings;
struct TUserSession;
// "Permanently Delete" of a property or an applicant is offered unless
// deletions are restricted to administrators of rights 2 and the user is not one.
bool MayPermanentlyDelete(const TAdminSettings& admin, const TUserSession& session);

// Links a property and an applicant in a sales chain: the property's node (order 0,
// its vendor's client) and the applicant's node (order 1, its client). DbError and
// nothing written when the property has no vendor client or the applicant no client.
void AddChainLinks(db::Unit& unit, const QString& houseGUID, const QString& prospGUID);
void AddChainLinks(const QString& houseGUID, const QString& prospGUID);

// The same type, and not a counter.
bool FieldTypesMatch(TFieldType a, TFieldType b);
// Copies one value (null as null, large integers as 64-bit integers).
void CopyFieldValue(const TField& source, TField& target);
// Copies into the target's current record (in edit or insert state) every field of the
// source's current record with the same name and a matching type. Calculated and
// read-only target fields are left alone.
void CopyMatchingFields(const TDataSet& source, TDataSet& target);

// Diary entries of a record in a storage of Diary rows (a dataset with ParentGUID and
// AppointType). Find: moves to the last entry of that record and kind, false when
// there is none (the storage stays where it was). Delete: deletes every such entry;
// returns how many.
bool FindSchedulerEvent(TDataSet& storage, const QString& parentGUID, const QString& appointType);
int DeleteSchedulerEvents(TDataSet& storage, const QString& parentGUID, const QString& appointType);

// Closes the query; with a start date opens it again for the days from start to
// finish, bound to the parameters AStart1 and AFinish1 as dates (compared with date
// values, such as CAST(StartTime AS DATE), on both engines); without one it stays
// closed.
void OpenDateRangeQuery(TQuery& query, const QDate& start, const QDate& finish);

// Adds a field to an in-memory table (an open one keeps its rows); nothing without a
// table or a name.
void AddMemDataField(TMemTable* table, const QString& fieldName, TFieldType fieldType, int size = 0);

// GetImageComboDescription is with the pick lists (PickLists.h).

} // namespace hlm
