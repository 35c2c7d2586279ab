#pragma once

#include "update/SettingsDefaults.h"
#include "update/SettingsUpgrade.h"
#include "update/StoredGeocoding.h"
#include "update/UpdateRun.h"

namespace hlm {

class UpdateProgress;

// The steps of the run after the tables are up to date: the free-text addresses
// of older rows split, the properties' one-line addresses rebuilt, a few stored
// rows geocoded; the settings defaults and data fixes made, clear credentials
// protected, references of this branch renumbered, merge-field tokens of standard letters made fields. A run without a geocoding service set up says so and leaves
// the positions for a later run.
class UpgradeSteps : public UpdateRunSteps {
public:
    // Without geocode the installation's service is asked.
    explicit UpgradeSteps(UpdateProgress& progress, GeocodeFunction geocode = {});

    bool RestructureAddresses(QSqlDatabase& db) override;
    bool UpdateNamesAndAddresses(QSqlDatabase& db) override;
    bool GeocodeStoredRows(QSqlDatabase& db) override;
    void prepare(const QString& thisBranchRef, const QString& dataFolder) override;
    bool UpgradeSettings(QSqlDatabase& db) override;
    bool RenumberReferences(QSqlDatabase& db) override;
    bool UpgradeLetterMergeFields(QSqlDatabase& db) override;
    // Recurring series span from their first start to the finish of their last
    // occurrence (no finish for a series without end).
    bool CalculateRecurringDiaryRanges(QSqlDatabase& db) override;

private:
    SettingsDefaultsContext m_context;
    UpdateProgress& m_progress;
    GeocodeFunction m_geocode;
};

} // namespace hlm
