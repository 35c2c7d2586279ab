#pragma once

#include "admin/api/AdminModules.h"
#include "platform/db/SqlDataset.h"

#include <QWidget>
#include <memory>

class QGroupBox;
class QLineEdit;
class QToolButton;

namespace hlm {

class TAdminListBar;
class TFieldLinks;
class TGrid;

// "Branch Details": the agency's branches (identity, address, default rates,
// contact details, the mail server) and each branch's commission bands by price.
// Only one branch is this branch; a mnemonic that references carry is frozen.
class TEdBranchForm : public QWidget, public IBranchDetailsWindow {
    Q_OBJECT
public:
    explicit TEdBranchForm(QWidget* owner = nullptr);
    ~TEdBranchForm() override;

    TAdminListBar* barBranch = nullptr;
    TAdminListBar* barComm = nullptr;
    TGrid* gBranches = nullptr;
    TGrid* gComm = nullptr;
    TFieldLinks* links = nullptr;
    QLineEdit* edPassword = nullptr;
    QToolButton* btnAddress = nullptr;
    QList<QGroupBox*> groups;

    TTable& tblBranch() { return *m_branch; }
    void LocateBranchByName(const QString& branchName) override;
    TTable& tblComm() { return *m_comm; }

    // Positions the window on a branch (by GUID); false when there is none.
    bool LocateBranch(const QString& guid);
    // The text of a field's line editor as typed.
    QString EditorText(const QString& field) const;
    bool aBranchSaveExecute();
    void UpdateMnemReadOnly();
    void EditBranchAddress();

private:
    void tblBranchAfterScroll();
    void tblBranchAfterInsert(TDataSet& ds);
    void tblBranchBeforePost(TDataSet& ds);
    void afterBranchPosted();

    std::unique_ptr<TTable> m_branch;
    std::unique_ptr<TTable> m_comm;
    bool m_restricted = false;
};

} // namespace hlm
