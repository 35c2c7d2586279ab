#pragma once

#include <QString>

class QCheckBox;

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

// What the options window asks of the administration windows it hosts.
// The refresh windows: whether they hold rows to save, and their save.
class IRefreshWindow {
public:
    virtual ~IRefreshWindow() = default;
    virtual bool HasRefreshRows() = 0;
    virtual void SaveRefresh() = 0;
};
// The branch details: moves to a branch by name.
class IBranchDetailsWindow {
public:
    virtual ~IBranchDetailsWindow() = default;
    virtual void LocateBranchByName(const QString& branchName) = 0;
};
// Advanced matching: its switch, which the host saves with its own settings.
class IAdvancedMatchingWindow {
public:
    virtual ~IAdvancedMatchingWindow() = default;
    virtual QCheckBox* AdvancedMatchingSwitch() = 0;
};
// The classifications: opens the classes from rStart to rEnd under a caption.
class IClassificationsWindow {
public:
    virtual ~IClassificationsWindow() = default;
    virtual void OpenTables(int rStart, int rEnd, const QString& cName) = 0;
};

// Registers the administration windows with the main window's module registry.
void RegisterAdminModules();
void UnregisterAdminModules();

} // namespace hlm
