#pragma once

#include "schema/Catalogue.h"
#include "schema/ScreenSize.h"
#include "schema/TableSteps.h"
#include "schema/UpdateProgress.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace hlm {

class Dialect;

// The engine that creates every table of the catalogue or brings it up to date.
// A missing table is created with its indexes, row-version trigger, default rows
// and its post-processing (the first fill of a new table) in one transaction; a run
// over every table makes the tables missing one after the other (a whole new
// database) in one transaction. An existing one is compared with a scratch copy made from
// the same catalogue entry (a temporary table of the connection, read back from the
// engine's own catalogue exactly like the real table) and, when the two differ, is
// restructured in place in one transaction (Restructure.h); Diary is restructured on
// every run. Pre- and post-processing hooks run around each table (TableSteps.h).
//
// Errors in a catalogue batch or a hook reach the caller and end the run. A refused
// or failed restructure is logged, leaves the table as it was, sets RestructureProb,
// and the run goes on.
class CreateDB {
public:
    CreateDB(const Catalogue& catalogue, UpdateProgress& progress,
             const ScreenSizeProvider& screen = defaultScreenSize(), TableSteps* steps = nullptr);

    // The statements for table TableName (ignoring case): when Exists, those that make
    // its scratch copy (ActualName is the copy's name), else those that create it with
    // its default rows (ActualName is the table's name). Throws CatalogueError for a
    // table the catalogue does not have.
    QStringList GetTableDDL(const QString& TableName, QString& ActualName, bool Exists, const Dialect& dialect) const;

    void CreateOrRestructureTable(const QString& TableName, QSqlDatabase& db);
    // Every table of the catalogue in its creation order; throws CatalogueError before
    // touching the database when a table of the order has no catalogue entry.
    void CreateUpdateAllTables(QSqlDatabase& db);
    // The overall bar of the Update window runs to TableCount() + 12.
    static int TableCount() { return 75; }

    void PreProcessTable(const QString& TableName, QSqlDatabase& db, bool Different);
    void PostProcessTable(const QString& TableName, QSqlDatabase& db, bool Existed);
    // Neither engine keeps a list of tables that need packing: always false.
    bool TableNeedsPack(const QString& TableName) const;
    // Gives the space of deleted rows back: VACUUM FULL of the table on PostgreSQL;
    // SQLite packs only whole databases, so its VACUUM packs the file.
    void PackTable(const QString& TableName, QSqlDatabase& db);

    // Run state.
    bool RestructureProb() const { return m_restructureProb; }
    bool HousesRestructured() const { return m_housesRestructured; }
    const QStringList& createdTables() const { return m_created; }
    const QStringList& restructuredTables() const { return m_restructured; }

    const Catalogue& catalogue() const { return m_catalogue; }

    // The tables whose pre-processing has a step of its own.
    static const QStringList& preProcessedTables();

private:
    // The post-processing step of a table, as a call on the steps; empty when the
    // table has none.
    using PostStep = std::function<void(TableSteps&, QSqlDatabase&)>;
    static PostStep postStepOf(const QString& TableName, bool Existed);

    const TableDef& table(const QString& name) const;
    // Logs a missing table, adds its statements to pending and runs its post-processing;
    // pending is sent first when that has a step. The caller holds the transaction.
    void createTable(const TableDef& t, QSqlDatabase& db, QStringList& pending);
    // Compares an existing table with its scratch copy, restructures it when they
    // differ, with its pre- and post-processing.
    void updateTable(const TableDef& t, QSqlDatabase& db);

    const Catalogue& m_catalogue;
    UpdateProgress& m_progress;
    const ScreenSizeProvider& m_screen;
    TableSteps m_noSteps;
    TableSteps* m_steps;
    bool m_restructureProb = false;
    bool m_housesRestructured = false;
    QStringList m_created;
    QStringList m_restructured;
};

} // namespace hlm
