#pragma once

#include "platform/core/WindowRequest.h"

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
using TBranchDetailsRequest = TOwnedWindowRequest<struct TBranchDetailsTag>; // TEdBranchForm (an IBranchDetailsWindow)
using TClassificationsRequest = TOwnedWindowRequest<struct TClassificationsTag>; // TNewClassesForm (an IClassificationsWindow: OpenTables by the host)
using TPublicationsRequest = TOwnedWindowRequest<struct TPublicationsTag>; // TNewsPaperListForm
using TAdvancedMatchingRequest = TOwnedWindowRequest<struct TAdvancedMatchingTag>; // TSearchDefForm (an IAdvancedMatchingWindow)
using TContactTypesRequest = TOwnedWindowRequest<struct TContactTypesTag>; // TContactClassesForm
using TDashboardTargetsRequest = TOwnedWindowRequest<struct TDashboardTargetsTag>; // TAdminTargetsForm
using TStandardPhrasesRequest = TOwnedWindowRequest<struct TStandardPhrasesTag>; // TStdPhrasesForm
using TPMActionsRequest = TOwnedWindowRequest<struct TPMActionsTag>; // TAdminPMForm
using TPipelineBranchesRequest = TOwnedWindowRequest<struct TPipelineBranchesTag>; // TEdPipelineBranchForm
// TRefreshForm of properties and of applicants (IRefreshWindow); the host
// saves them through their aSave.
using TRefreshPropertiesRequest = TOwnedWindowRequest<struct TRefreshPropertiesTag>;
using TRefreshApplicantsRequest = TOwnedWindowRequest<struct TRefreshApplicantsTag>;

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
