#pragma once

#include <QSqlDatabase>
#include <QString>

namespace hlm {

// The per-table data migrations that run around the compare and restructure of a
// table: the pre-processing steps while the old columns still exist, and the
// post-processing steps after the table is up to date. The engine decides when each
// runs and writes the log lines around them; a subclass does the work. Every hook
// is empty here, so the engine alone only creates and restructures tables.
class TableSteps {
public:
    virtual ~TableSteps() = default;

    // CustomerLetters, before its packing decision: strips pictures from an
    // oversized letter history; true when letters were changed (the table is packed).
    virtual bool RemoveLetterImages(QSqlDatabase& db) { (void)db; return false; }

    // The pre-processing step of an existing table (columns added and filled from
    // the old reference columns). Called only for the tables in preProcessedTables();
    // true when it did its work, false when it has none yet (the run says so).
    virtual bool PreProcess(const QString& table, QSqlDatabase& db) { (void)table; (void)db; return false; }

    // Just before an existing table is restructured (the old layout still in place).
    virtual void BeforeRestructure(const QString& table, QSqlDatabase& db) { (void)table; (void)db; }

    // Post-processing, one hook per step.
    virtual void FixMaxRefs(QSqlDatabase& db) { (void)db; }                 // MaxRefs
    virtual void FillCommBranches(QSqlDatabase& db) { (void)db; }           // Comm
    virtual void ConvertClassifications(QSqlDatabase& db, bool existed)     // NewClasses
    { (void)db; (void)existed; }
    virtual void UnpackProspectsSC(QSqlDatabase& db) { (void)db; }          // ProspectsSC
    virtual void UnpackProspectsSearch(QSqlDatabase& db) { (void)db; }      // ProspectsSearch
    virtual void UnpackHousesSearch(QSqlDatabase& db) { (void)db; }         // HousesSearch
    virtual void UnpackSalesChasingDates(QSqlDatabase& db) { (void)db; }    // SalesChasingDates
    virtual void FillSalesNotes(QSqlDatabase& db) { (void)db; }             // SalesNotes, new table only
    virtual void FillPLBranches(QSqlDatabase& db) { (void)db; }             // PLBranches, new table only
};

} // namespace hlm
