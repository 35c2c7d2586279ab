/*
 * Builds the frame for the matching options dialogs: an action bar on top and an empty body layout
 * for a derived constructor to fill. That constructor ends with finish(), because the size is
 * taken from the content present at that moment.
 */
#include "applicants/matching/MatchingDialog.h"

#include "platform/widgets/Ribbon.h"
#include "platform/widgets/DialogRunner.h"

#include <QAction>
#include <QVBoxLayout>

namespace hlm {

TMatchingDialog::TMatchingDialog(QWidget* owner, int helpContext) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Matching"));
    aHelp = new QAction(QStringLiteral("Help"), this);
    aHelp->setObjectName(QStringLiteral("aHelp"));
    aHelp->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(aHelp);
    aMatch = new QAction(QStringLiteral("Match"), this);
    aMatch->setObjectName(QStringLiteral("aMatch"));
    connect(aHelp, &QAction::triggered, this, [helpContext] { ShowHelpContext(helpContext); });
    // Accepting runs through the virtual done(), so a derived dialog can still refuse to close
    // there.
    connect(aMatch, &QAction::triggered, this, &QDialog::accept);
    m_bar = new Ribbon(this);
    m_bar->addQuickAccessButton(aHelp);
    m_bar->addQuickAccessButton(aMatch);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(m_bar);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(8, 4, 8, 0);
    layout->addLayout(m_body);
}

void TMatchingDialog::finish()
{
    setFixedSize(sizeHint());
}

} // namespace hlm
