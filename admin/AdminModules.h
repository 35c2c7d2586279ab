#pragma once

#include <QString>

namespace hlm {

// The administration windows by module name. The options window embeds them
// (ModuleRegistry::create gives the window, not yet shown); a ModuleRequest's
// guid given to UserAdmin edits only that user.
namespace modules {
inline const QString UserAdmin = QStringLiteral("UserAdmin");             // TUserAdminForm
inline const QString BranchDetails = QStringLiteral("BranchDetails");     // TEdBranchForm
inline const QString Classifications = QStringLiteral("Classifications"); // TNewClassesForm (OpenTables by the host)
inline const QString Publications = QStringLiteral("Publications");       // TNewsPaperListForm
inline const QString AdvancedMatching = QStringLiteral("AdvancedMatching"); // TSearchDefForm
inline const QString ContactTypes = QStringLiteral("ContactTypes");       // TContactClassesForm
} // namespace modules

// Registers the administration windows with the main window's module registry.
void RegisterAdminModules();
void UnregisterAdminModules();

} // namespace hlm
