#pragma once

#include <QString>

class QCheckBox;
class QWidget;

namespace hlm {

// The administration windows. The options window embeds them (opening one
// gives the window, not yet shown); each request's owner is the window that
// hosts it.
struct TUserAdminRequest { // TUserAdminForm
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QString userGUID; // edits only this user; empty for all
};
struct TBranchDetailsRequest { // TEdBranchForm (an IBranchDetailsWindow)
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
struct TClassificationsRequest { // TNewClassesForm (an IClassificationsWindow: OpenTables by the host)
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
struct TPublicationsRequest { // TNewsPaperListForm
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
struct TAdvancedMatchingRequest { // TSearchDefForm (an IAdvancedMatchingWindow)
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
struct TContactTypesRequest { // TContactClassesForm
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
struct TDashboardTargetsRequest { // TAdminTargetsForm
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
struct TStandardPhrasesRequest { // TStdPhrasesForm
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
struct TPMActionsRequest { // TAdminPMForm
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
struct TPipelineBranchesRequest { // TEdPipelineBranchForm
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
// TRefreshForm of properties and of applicants (IRefreshWindow); the host
// saves them through their aSave.
struct TRefreshPropertiesRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
};
struct TRefreshApplicantsRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
};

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

// Adds the administration windows to the module registry, and takes them back.
void RegisterAdminModules();
void UnregisterAdminModules();

} // namespace hlm
