#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QPushButton;

namespace hlm {

class TPickList;

// "Roaming User": a user who works at several branches chooses the branch a
// new record is made for. The dialog stays open until a branch is chosen.
class TSetBranchMnemForm : public QDialog {
    Q_OBJECT

public:
    // branches: the shared BranchMnemCombo (branch names, value the mnemonic).
    TSetBranchMnemForm(QWidget* owner, const TPickList& branches);

    // The chosen branch's mnemonic; empty while none is chosen.
    QString SelectedMnem() const;
    void btnContinueClick();
    // Escape does not leave the dialog without a branch either.
    void reject() override;

    QComboBox* cbFloatingBranch = nullptr;
    QPushButton* btnContinue = nullptr;
};

// Shows the dialog modally; the chosen mnemonic, which prefixes the new
// record's reference instead of this branch's.
QString AskRoamingBranch(QWidget* owner, const TPickList& branches);

} // namespace hlm
