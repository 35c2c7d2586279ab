/*
 * Asks which applicants take part in a match and turns the ticks into a MatchChoices. The
 * constructor fills the branch and status check lists and keeps, in the same order, the mnemonic
 * or value behind each box. done() stops an OK that selects neither kind of match, and Choices()
 * reads the boxes back by position. Branches are reported as those ticked, statuses as those left
 * unticked.
 */
#include "applicants/matching/ProspTypeFrm.h"

#include "platform/widgets/HWMisc.h"
#include "shell/common/CheckListEdit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hlm {

namespace {
constexpr int HelpContextProspType = 1411;
}

TProspTypeForm::TProspTypeForm(QWidget* owner, const QString& initials, bool storeMatches,
                               const QList<QPair<QString, QString>>& branches,
                               const QList<QPair<QString, int>>& statuses)
    : TMatchingDialog(owner, HelpContextProspType)
{
    setObjectName(QStringLiteral("ProspTypeForm"));
    auto* against = new QGroupBox(QStringLiteral("Applicants to Match Against"), this);
    auto* againstLayout = new QVBoxLayout(against);
    cbNew = new QCheckBox(QStringLiteral("New"), against);
    cbNew->setObjectName(QStringLiteral("cbNew"));
    cbNew->setChecked(true);
    cbPreviouslyMatched = new QCheckBox(QStringLiteral("Previously Matched"), against);
    cbPreviouslyMatched->setObjectName(QStringLiteral("cbPreviouslyMatched"));
    // When matches are not stored this box stays unticked and disabled, so New has to be ticked
    // for the dialog to be accepted.
    cbPreviouslyMatched->setEnabled(storeMatches);
    againstLayout->addWidget(cbNew);
    againstLayout->addWidget(cbPreviouslyMatched);
    body()->addWidget(against);

    cbOwnNegOnly = new QCheckBox(QStringLiteral("Only Match Applicants belonging to:") + QLatin1Char(' ') + initials, this);
    cbOwnNegOnly->setObjectName(QStringLiteral("cbOwnNegOnly"));
    // The box starts unticked, so disabling it for empty initials also keeps the own-applicants
    // condition off.
    cbOwnNegOnly->setEnabled(!initials.isEmpty());
    body()->addWidget(cbOwnNegOnly);

    layBranches = new QWidget(this);
    auto* branchLine = new QHBoxLayout(layBranches);
    branchLine->setContentsMargins(0, 0, 0, 0);
    branchLine->addWidget(new QLabel(QStringLiteral("Match Applicants Registered at"), layBranches));
    cbBranchesCheck = new TCheckListEdit(TCheckListStore::IndexText, layBranches);
    cbBranchesCheck->setObjectName(QStringLiteral("cbBranchesCheck"));
    QList<QPair<QString, int>> branchItems;
    // Each item carries its own index, and m_mnems grows in step: box 2 stands for m_mnems.at(2).
    // Reordering one without the other would make Choices() return the wrong branches.
    for (const auto& b : branches) {
        branchItems.append({b.first, int(m_mnems.size())});
        m_mnems << b.second;
    }
    cbBranchesCheck->setItems(branchItems);
    cbBranchesCheck->setDropDown(QStringLiteral("<All Branches>"), m_mnems);
    branchLine->addWidget(cbBranchesCheck, 1);
    layBranches->setVisible(branches.size() > 1);
    body()->addWidget(layBranches);

    auto* statusGroup = new QGroupBox(QStringLiteral("Statuses to Include"), this);
    auto* statusLayout = new QVBoxLayout(statusGroup);
    StatusCheckList = new TCheckListEdit(TCheckListStore::IndexText, statusGroup);
    StatusCheckList->setObjectName(QStringLiteral("StatusCheckList"));
    QList<QPair<QString, int>> statusItems;
    for (const auto& s : statuses) {
        // The same pairing by position as for the branches, here with the status value.
        statusItems.append({s.first, int(m_statuses.size())});
        m_statuses << s.second;
    }
    StatusCheckList->setItems(statusItems, 2);
    // All statuses start ticked, so an untouched list excludes none.
    for (int i = 0; i < StatusCheckList->count(); ++i)
        StatusCheckList->box(i)->setChecked(true);
    statusLayout->addWidget(StatusCheckList);
    auto* tickLine = new QHBoxLayout;
    btnTickAll = new QPushButton(QStringLiteral("Tick All"), statusGroup);
    btnTickAll->setObjectName(QStringLiteral("btnTickAll"));
    btnUntickAll = new QPushButton(QStringLiteral("Untick All"), statusGroup);
    btnUntickAll->setObjectName(QStringLiteral("btnUntickAll"));
    tickLine->addWidget(btnTickAll);
    tickLine->addWidget(btnUntickAll);
    tickLine->addStretch(1);
    statusLayout->addLayout(tickLine);
    // Captured by value in both connections below, since this local is gone by the time a button
    // is clicked.
    auto tickAll = [this](bool on) {
        for (int i = 0; i < StatusCheckList->count(); ++i)
            StatusCheckList->box(i)->setChecked(on);
    };
    connect(btnTickAll, &QPushButton::clicked, this, [tickAll] { tickAll(true); });
    connect(btnUntickAll, &QPushButton::clicked, this, [tickAll] { tickAll(false); });
    body()->addWidget(statusGroup);
    finish();
}

// Closing by OK or Cancel passes through here. Returning before the base call keeps the dialog
// open with its ticks intact; a cancel is let through whatever is ticked.
void TProspTypeForm::done(int result)
{
    if (result == QDialog::Accepted && !cbNew->isChecked() && !cbPreviouslyMatched->isChecked()) {
        ShowMessageDlg(this, QStringLiteral("Either New or Previously Matched must be ticked"), mtError, {mbOK});
        return;
    }
    TMatchingDialog::done(result);
}

MatchChoices TProspTypeForm::Choices() const
{
    MatchChoices c;
    c.newMatches = cbNew->isChecked();
    c.previouslyMatched = cbPreviouslyMatched->isChecked();
    c.ownNegotiatorOnly = cbOwnNegOnly->isChecked();
    // With one branch or none there is no branch line, so no branch condition.
    if (m_mnems.size() > 1) {
        // With three branches and the first and third ticked, the mnemonics at 0 and 2 are
        // returned. No tick leaves the list empty.
        for (int i = 0; i < cbBranchesCheck->count(); ++i)
            if (cbBranchesCheck->box(i)->isChecked())
                c.branches << m_mnems.at(i);
    }
    // The sense is reversed here: unticking the second of four statuses returns just that one
    // value.
    for (int i = 0; i < StatusCheckList->count(); ++i)
        if (!StatusCheckList->box(i)->isChecked())
            c.excludedOwnStatuses << m_statuses.at(i);
    return c;
}

} // namespace hlm
