/*
 * Makes the user name a branch before going on. AskRoamingBranch runs the form modally and reads
 * the mnemonic from it afterwards, while Continue and reject() both go through btnContinueClick,
 * which accepts only a non-empty mnemonic.
 */
#include "shell/main/SetBranchMnemFrm.h"

#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/PickLists.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hlm {

TSetBranchMnemForm::TSetBranchMnemForm(QWidget* owner, const TPickList& branches)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SetBranchMnemForm"));
    setWindowTitle(QStringLiteral("Roaming User"));

    auto* text = new QLabel(
        QStringLiteral("As you are set as a roaming user you need to select which branch this is for"), this);
    text->setWordWrap(true);

    cbFloatingBranch = new QComboBox(this);
    cbFloatingBranch->setObjectName(QStringLiteral("cbFloatingBranch"));
    for (const TPickItem& item : branches.Items())
        cbFloatingBranch->addItem(item.Description, item.Value);
    // A combo box selects its first item when filled, so the selection is cleared to keep that
    // branch from being taken unread.
    cbFloatingBranch->setCurrentIndex(-1);

    btnContinue = new QPushButton(QStringLiteral("Continue"), this);
    btnContinue->setObjectName(QStringLiteral("btnContinue"));
    btnContinue->setDefault(true);
    connect(btnContinue, &QPushButton::clicked, this, &TSetBranchMnemForm::btnContinueClick);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(16, 16, 16, 16);
    box->addWidget(text);
    box->addWidget(cbFloatingBranch);
    box->addWidget(btnContinue, 0, Qt::AlignRight);
    setFixedWidth(360);
    adjustSize();
    CentreFormOnControl(this, nullptr);
}

QString TSetBranchMnemForm::SelectedMnem() const
{
    return cbFloatingBranch->currentIndex() < 0 ? QString() : cbFloatingBranch->currentData().toString();
}

void TSetBranchMnemForm::btnContinueClick()
{
    // An entry whose stored value is empty is refused just like no selection.
    if (SelectedMnem().isEmpty()) {
        QApplication::beep();
        return;
    }
    accept();
}

void TSetBranchMnemForm::reject()
{
    // Qt sends both Escape and the window's close request here. With a branch selected they
    // therefore accept the dialog; with none they beep and it stays open.
    btnContinueClick();
}

QString AskRoamingBranch(QWidget* owner, const TPickList& branches)
{
    TSetBranchMnemForm form(owner, branches);
    RunModal(form);
    return form.SelectedMnem();
}

} // namespace hlm
