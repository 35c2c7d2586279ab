#pragma once

#include <QSqlDatabase>
#include <QString>

namespace hlm {

class UpdateProgress;

// What the settings defaults need to know of the run.
struct SettingsDefaultsContext {
    QString ThisBranchRef;        // empty while the database is being created
    QString DataFolder;           // Settings.ini: exchange server, first administrator password
};

// The data fixes and default rows that keep the settings and the records of an
// upgraded database in step with this release: the agency's own website in the
// portal list, the exchange server's address, energy-graph pictures as their
// own kind, board types, obsolete users removed, the "Temp Account" diary
// resource and the branch's "Admin" user, letter modes, attachment marks,
// activity addresses. Each step is its own transaction and can run again: a run
// cut anywhere ends, run again, as an uncut run would. Steps that need this
// branch do nothing on a new database.
void UpgradeSettingsDefaults(QSqlDatabase& db, UpdateProgress& progress, const SettingsDefaultsContext& context);

// The fixes made once references are renumbered: letter descriptions that hold
// a standard letter's GUID get its description, properties without review
// dates or frequency take those of their first vendor's client, users without
// a pipeline branch get their branch's. Each its own transaction, repeatable.
void UpgradeSettingsAfterRenumbering(QSqlDatabase& db, UpdateProgress& progress);

} // namespace hlm
