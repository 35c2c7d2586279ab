#pragma once

#include <QSqlDatabase>
#include <QString>

namespace hlm {

// The setting of the installation (Settings.ini in the data folder) that may
// name the first administrator's password.
inline const QString FirstAdminPasswordSetting = QStringLiteral("InitialAdminPassword");

// The branch's administrator "Admin" (full rights), inside the caller's
// transaction, unless the branch has one already. passwordHash is the stored
// form of its password (empty: none yet; it is chosen at the first login).
// Returns the administrator's key, new or found; empty without a branch.
QString AddBranchAdministrator(QSqlDatabase& db, const QString& branchRef, const QString& passwordHash);

} // namespace hlm
