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
inline const QString DashboardTargets = QStringLiteral("DashboardTargets"); // TAdminTargetsForm
inline const QString StandardPhrases = QStringLiteral("StandardPhrases"); // TStdPhrasesForm
inline const QString PMActions = QStringLiteral("PMActions");             // TAdminPMForm
inline const QString PipelineBranches = QStringLiteral("PipelineBranches"); // TEdPipelineBranchForm
// TRefreshForm of properties and of applicants; the host saves them through their aSave.
inline const QString RefreshProperties = QStringLiteral("RefreshProperties");
inline const QString RefreshApplicants = QStringLiteral("RefreshApplicants");
} // namespace modules

// Registers the administration windows with the main window's module registry.
void RegisterAdminModules();
void UnregisterAdminModules();

} // namespace hlm
