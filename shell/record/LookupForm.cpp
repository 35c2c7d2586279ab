/*
 * Sets up a read-only, searchable grid in a dialog and turns the user's choice into a list of row
 * keys. The button, a double-click and Enter all run SelectClick, which either fills Chosen and
 * accepts, or returns with the dialog still open. Until a choice succeeds Chosen holds no value,
 * so a caller can tell a cancelled dialog from a choice.
 */
#include "shell/record/LookupForm.h"

#include "platform/db/Dataset.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace hlm {

TLookupForm::TLookupForm(QWidget* owner, const QString& name, const QString& caption, int helpContext)
    : QDialog(owner, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(name);
    setWindowTitle(caption);
    setProperty("HelpContext", helpContext);

    m_grid = new TGrid(this);
    m_grid->SetReadOnly(true);
    m_grid->SetSwallowInsertDelete(true);
    m_grid->SetFindPanelMode(TFindPanelMode::Always);
    m_grid->SetIncrementalSearch(true);
    // Key presses in the grid go to its view, so the filter must sit there for eventFilter to
    // catch Enter.
    m_grid->View()->installEventFilter(this);
    connect(m_grid->View(), &QAbstractItemView::doubleClicked, this, [this] { SelectClick(); });

    auto* help = new QPushButton(QStringLiteral("Help"), this);
    help->setShortcut(QKeySequence::HelpContents);
    btnSelect = new QPushButton(QStringLiteral("Select"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    // Buttons in a QDialog are auto-default, so without this an Enter that reaches the dialog
    // would click one of them.
    for (QPushButton* b : {help, btnSelect})
        b->setAutoDefault(false);
    connect(help, &QPushButton::clicked, this, [helpContext] { ShowHelpContext(helpContext); });
    connect(btnSelect, &QPushButton::clicked, this, &TLookupForm::SelectClick);
    m_bar = new QHBoxLayout;
    m_bar->addWidget(help);
    m_bar->addWidget(btnSelect);
    m_bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_bar);
    layout->addWidget(m_grid, 1);
}

void TLookupForm::SelectClick()
{
    TDataSet* ds = m_grid->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    QStringList chosen;
    // Rows with a null or empty key are dropped; when no key is left, Chosen keeps its value.
    for (const QVariant& key : m_grid->SelectedKeys())
        if (!key.toString().isEmpty())
            chosen << key.toString();
    if (chosen.isEmpty())
        return;
    Chosen = chosen;
    accept();
}

bool TLookupForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->View() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            SelectClick();
            return true; // Enter never reaches the grid, chosen or not
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace hlm
