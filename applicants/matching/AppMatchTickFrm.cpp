/*
 * Lets the user edit the inclusion ticks on a private copy of the match list, so the caller's own
 * list is untouched while the dialog is open. The constructor copies the rows, shows them in a
 * grid set up and grouped from the same match result, and wires the buttons. After an accepted run
 * the caller fetches the ticks by row position.
 */
#include "applicants/matching/AppMatchTickFrm.h"

#include "applicants/matching/MatchListGrid.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace hlm {

TAppMatchTickForm::TAppMatchTickForm(QWidget* owner, const TMatchListTable& list, const TMatchList& found)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("AppMatchTickForm"));
    setWindowTitle(QStringLiteral("Inclusions"));
    m_copy.copyFrom(list);
    gQuick = new TGrid(this);
    gQuick->setObjectName(QStringLiteral("gQuick"));
    SetUpMatchGrid(*gQuick, m_copy, found);
    GroupMatchGrid(*gQuick, found.grouping);
    gQuick->ExpandAll();
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* apply = buttons->addButton(QStringLiteral("Apply Filter"), QDialogButtonBox::AcceptRole);
    apply->setObjectName(QStringLiteral("btnApply"));
    apply->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    // The grid's current row is posted before the dialog closes, because Includes reads the copy
    // and not the grid.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        gQuick->PostRow();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gQuick, 1);
    layout->addWidget(buttons);
    resize(760, 520);
    CentreFormOnControl(this, owner);
}

QList<bool> TAppMatchTickForm::Includes() const
{
    QList<bool> out;
    // Goes by row index, not by the grouped display, so the caller can write entry i back to its
    // row i.
    for (int i = 0; i < m_copy.count(); ++i)
        out << m_copy.row(i).include;
    return out;
}

} // namespace hlm
