#pragma once

#include "TableSteps.h"

#include <QSqlDatabase>
#include <QString>

namespace hlm {

class UpdateProgress;

// What the Update run knows of the database before the tables are processed:
// this branch's mnemonic (empty for a new database), the number of branches and
// whether every branch works in this one database.
struct UpdateRunState {
    QString ThisBranchRef;
    int BranchCount = 0;
    bool AllBranchesInOneDatabase = false;
    // From this size on, the pictures are taken out of the letter history.
    qint64 LetterImageLimit = 6LL * 1024 * 1024 * 1024;
};

// The post-processing steps of an Update run: counters raised to the numbers in
// use, commission bands given their branch, the old classification table converted
// (or the default classifications of a new database added), the per-row columns of
// older parent tables unpacked into their child tables, and the first fill of the
// sales notes and pipeline branches.
//
// Each step looks first whether it has anything to do and does its work in one
// transaction, so a run that stops half-way is finished by running again, and a
// second run adds nothing. The first fill of a new table runs inside the
// transaction that creates the table, so the two stand or fall together. Rows already converted are never appended twice, even
// when a parent table keeps its old columns because its restructure failed.
class UpdateSteps : public TableSteps {
public:
    UpdateSteps(UpdateProgress& progress, UpdateRunState state);

    const UpdateRunState& runState() const { return m_state; }

    bool PreProcess(const QString& table, QSqlDatabase& db) override;
    // Before Houses is rebuilt the exchange is told this branch's references, so
    // the other branches receive them. Done before rather than after, and never
    // twice for one property, so a run cut between the rebuild and the telling
    // cannot lose it: the next run finds nothing left to rebuild.
    void BeforeRestructure(const QString& table, QSqlDatabase& db) override;
    // A letter history grown to LetterImageLimit loses the pictures of its
    // letters (StripLetterImages); true then, so the table is packed.
    bool RemoveLetterImages(QSqlDatabase& db) override;
    void FixMaxRefs(QSqlDatabase& db) override;
    void FillCommBranches(QSqlDatabase& db) override;
    void ConvertClassifications(QSqlDatabase& db, bool existed) override;
    void UnpackProspectsSC(QSqlDatabase& db) override;
    void UnpackProspectsSearch(QSqlDatabase& db) override;
    void UnpackHousesSearch(QSqlDatabase& db) override;
    void UnpackSalesChasingDates(QSqlDatabase& db) override;
    void FillSalesNotes(QSqlDatabase& db) override;
    void FillPLBranches(QSqlDatabase& db) override;

private:
    void convertOldClasses(QSqlDatabase& db);
    void addDefaultClasses(QSqlDatabase& db);
    // Search001..Search100 of parent into child (keyColumn, ID).
    void unpackSearchAreas(QSqlDatabase& db, const QString& parent, const QString& child,
                           const QString& keyColumn, bool backup);

    UpdateProgress& m_progress;
    UpdateRunState m_state;
};

// The column names of a table in lower case: PostgreSQL folds the unquoted names
// of older layouts.
QStringList LowerColumnNames(QSqlDatabase& db, const QString& table);

// The highest reference number in use in column of table: the greatest number
// part (characters 4 to 10 of the reference, compared as text), 0 when none.
int HighestRefInUse(QSqlDatabase& db, const QString& table, const QString& column);

} // namespace hlm
