#pragma once

#include "schema/Catalogue.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>

namespace hlm {

// The outgoing change rows of the branch exchange (SyncDataUp), built from the
// capture queue (SyncLocal). The exchange server reads FieldType as the field-type
// code of the column and Data as its value in a fixed text form.

// Field-type codes of SyncDataUp.FieldType, as the exchange server numbers them.
enum TExchangeFieldType {
    ftUnknown = 0, ftString = 1, ftSmallint = 2, ftInteger = 3, ftBoolean = 5, ftFloat = 6, ftCurrency = 7,
    ftDate = 9, ftTime = 10, ftDateTime = 11, ftAutoInc = 14, ftBlob = 15, ftMemo = 16, ftGraphic = 17,
    ftGuid = 35,
};

// The code of a catalogue column type.
int ExchangeFieldType(ColumnType type);
// A value as the exchange sends it: dates "YYYY-MM-DD", times "HH:NN:SS", date
// and time "YYYY-MM-DD HH:NN:SS" (empty for none), blobs, pictures and memos as
// their bytes (memos in UTF-8), Booleans "True"/"False", money and numbers as plain
// decimal text, anything else as its text; null is empty.
QByteArray ExchangeFieldData(ColumnType type, const QVariant& value);

// The columns of a table that leave this database, in the database's column
// order: those of both the catalogue and the database, except the row version
// and credential columns.
QList<const ColumnDef*> ExchangeColumns(QSqlDatabase& db, const TableDef& table);

// What a move of the queue did.
struct TSyncMoveResult {
    int queued = 0;   // SyncLocal rows there were to move
    int moved = 0;    // queue rows taken off the queue (their SyncDataUp rows written)
    int added = 0;    // SyncDataUp rows written
    int skipped = 0;  // queue rows dropped: they name no table or column of this database
    bool failed = false; // stopped by a database error; the rows not yet moved stay queued
    QString error;
};

// Moves the queue into SyncDataUp in capture order: a 'U' row becomes a row with
// the column's type and current value (nothing when the record has gone since), an
// 'F' row one 'U' row per column of the record in column order, any other action
// (D) a copy of itself. The row versions and credential columns are never sent.
// Table and column names are checked against the catalogue and the database
// first: a queue row naming anything else is dropped and reported through log.
// Rows move in transactions of a few hundred, each with its removal from the
// queue, so a run cut short at any moment can simply run again. Only the rows
// queued when the move starts are taken. progress gets (rows done, rows queued).
TSyncMoveResult MoveSyncLocalToSyncDataUp(QSqlDatabase& db, const std::function<void(int, int)>& progress = {},
                                          const std::function<void(const QString&)>& log = {});

} // namespace hlm
