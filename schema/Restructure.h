#pragma once

#include "schema/Catalogue.h"

#include <QSize>
#include <QSqlDatabase>
#include <QString>

namespace hlm {

class Dialect;
class UpdateProgress;

// Error codes of a refused restructure, logged in the error line of the run.
// A value of a carried column that its new type cannot hold (a text longer than the
// new width, a fraction into an integer, a time of day into a date...).
constexpr int kRestructureDataLoss = 10100;
// A statement of the restructure failed; the engine's message is the error text.
constexpr int kRestructureFailed = 10101;

struct RestructureResult {
    int code = 0;   // 0: done
    QString text;
    bool ok() const { return code == 0; }
};

// Brings an existing table to the catalogue's layout in one transaction: a new
// table is made with the scratch copy's columns, the rows are copied by column name
// (new columns take their defaults, dropped columns go with their data), the old
// table is dropped and the new one takes its name; indexes, the row-version trigger
// and the table's other triggers are made again, dependent views (PostgreSQL) are
// made again where they still fit, and AUTOINC counters never go back. When a value
// would be lost, nothing is changed and the result says why.
RestructureResult restructureTable(QSqlDatabase& db, const Dialect& dialect, const TableDef& table, QSize screen,
                                   UpdateProgress& progress);

} // namespace hlm
