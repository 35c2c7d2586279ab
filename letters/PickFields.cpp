/*
 * Shows a list of names in a dialog and lets the opener take the one chosen. The opener adds
 * names, many at once between BeginUpdate and EndUpdate, then runs the dialog and reads
 * SelectedField after it closes with OK. The button, a double click and activating a row all
 * trigger aSelect, so the check for a chosen name stands in one place. updateActions keeps aSelect
 * in step with the list's current row.
 */
#include "letters/PickFields.h"

#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/RibbonIcons.h"

#include <QAction>
#include <QListWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm::letters {

namespace {
constexpr int HelpContext = 5122;
}

TPickFields::TPickFields(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("PickFields"));
    setWindowTitle(QStringLiteral("Insert Field"));

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("barQuick"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    aHelp = bar->addAction(BuiltInIcon(QStringLiteral("help-browser")), QStringLiteral("Help"));
    aHelp->setShortcut(QKeySequence(Qt::Key_F1));
    aHelp->setShortcutContext(Qt::WindowShortcut);
    connect(aHelp, &QAction::triggered, this, [] { ShowHelpContext(HelpContext); });
    aSelect = bar->addAction(BuiltInIcon(QStringLiteral("dialog-ok")), QStringLiteral("Select"));
    connect(aSelect, &QAction::triggered, this, [this] {
        // With no current row SelectedField is empty and the window stays open, so OK means that a
        // row was chosen.
        if (!SelectedField().isEmpty())
            accept();
    });

    gPicklist = new QListWidget(this);
    gPicklist->setObjectName(QStringLiteral("gPicklist"));
    gPicklist->setSortingEnabled(true);
    gPicklist->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gPicklist->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    gPicklist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gPicklist->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(gPicklist, &QListWidget::itemDoubleClicked, this, [this] { aSelect->trigger(); });
    connect(gPicklist, &QListWidget::currentItemChanged, this, [this] { updateActions(); });
    connect(gPicklist, &QListWidget::itemActivated, this, [this] { aSelect->trigger(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(gPicklist, 1);
    // Room for a score of names: the dialog takes the size its layout asks for.
    gPicklist->setMinimumSize(320, 420);
    CentreFormOnControl(this, owner);
    updateActions();
}

void TPickFields::AddItem(const QString& name)
{
    gPicklist->addItem(name);
}

// Must be paired with EndUpdate and does not nest: no depth is counted, so an inner EndUpdate
// already turns sorting and painting back on.
void TPickFields::BeginUpdate()
{
    gPicklist->setSortingEnabled(false);
    gPicklist->setUpdatesEnabled(false);
}

void TPickFields::EndUpdate()
{
    gPicklist->setSortingEnabled(true);
    gPicklist->sortItems(Qt::AscendingOrder);
    // Equal neighbours show once.
    for (int i = gPicklist->count() - 1; i > 0; --i) {
        // Going from the bottom up, a removal shifts only rows already compared: A, B, B, C loses
        // row 2 and leaves A, B, C. takeItem gives up ownership, so the item is deleted here.
        if (gPicklist->item(i)->text() == gPicklist->item(i - 1)->text())
            delete gPicklist->takeItem(i);
    }
    gPicklist->setUpdatesEnabled(true);
    updateActions();
}

int TPickFields::Count() const
{
    return gPicklist->count();
}

QStringList TPickFields::Names() const
{
    QStringList out;
    for (int i = 0; i < gPicklist->count(); ++i)
        out << gPicklist->item(i)->text();
    return out;
}

QString TPickFields::SelectedField() const
{
    const QListWidgetItem* item = gPicklist->currentItem();
    return item ? item->text() : QString();
}

void TPickFields::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus goes to the list so that typed letters move through the names at once.
    gPicklist->setFocus();
    updateActions();
}

void TPickFields::updateActions()
{
    aSelect->setEnabled(gPicklist->currentItem() != nullptr);
}

} // namespace hlm::letters
