#pragma once

#include "StoredGeocoding.h"
#include "UpdateRun.h"

namespace hlm {

class UpdateProgress;

// The steps of the run after the tables are up to date: the free-text addresses
// of older rows split, the properties' one-line addresses rebuilt, a few stored
// rows geocoded. A run without a geocoding service set up says so and leaves
// the positions for a later run.
class UpgradeSteps : public UpdateRunSteps {
public:
    // Without geocode the installation's service is asked.
    explicit UpgradeSteps(UpdateProgress& progress, GeocodeFunction geocode = {});

    bool RestructureAddresses(QSqlDatabase& db) override;
    bool UpdateNamesAndAddresses(QSqlDatabase& db) override;
    bool GeocodeStoredRows(QSqlDatabase& db) override;

private:
    UpdateProgress& m_progress;
    GeocodeFunction m_geocode;
};

} // namespace hlm
