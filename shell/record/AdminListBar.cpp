/*
 * Gives a toolbar Add, Delete, Save and Cancel commands for one dataset, with hooks by which a
 * window can replace or refuse steps. SetDataSet attaches an observer whose notices make
 * UpdateActions match the commands to the dataset's state. Saving and deleting run through
 * attempt, which turns an exception into a false result. A typed row stays in editing until
 * SaveExecute or CancelExecute, and changes reported by OtherPending are saved or dropped by the
 * same two commands.
 */
#include "AdminListBar.h"

#include "RibbonIcons.h"

#include "Grid.h"
#include "HWMisc.h"

#include <QAction>
#include <QAbstractItemDelegate>
#include <QActionEvent>
#include <QApplication>
#include <QIcon>

namespace hlm {

bool IsEditing(const TDataSet* ds)
{
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

// Follows the dataset so the actions always match its state.
class TAdminListBar::Watch : public TDataSetObserver {
public:
    explicit Watch(TAdminListBar* bar) : m_bar(bar) {}
    void dataSetChanged(TDataSet& ds, Change change, int, int) override
    {
        // m_ds is cleared before UpdateActions runs below, which would otherwise query a dataset
        // that is going away.
        if (change == Change::Destroyed) {
            ds.RemoveObserver(this);
            m_bar->m_ds = nullptr;
        }
        if (change == Change::StateChanged || change == Change::Reset || change == Change::Inserted
            || change == Change::Removed || change == Change::Scrolled || change == Change::Destroyed)
            m_bar->UpdateActions();
    }

private:
    TAdminListBar* m_bar;
};

TAdminListBar::TAdminListBar(QWidget* parent, const QString& name) : QToolBar(parent), m_watch(new Watch(this))
{
    setObjectName(name.isEmpty() ? QStringLiteral("barList") : name);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    aAdd = addAction(BuiltInIcon(QStringLiteral("list-add")), QStringLiteral("Add"), this,
                     &TAdminListBar::AddExecute);
    aDelete = addAction(BuiltInIcon(QStringLiteral("list-remove")), QStringLiteral("Delete"), this,
                        &TAdminListBar::DeleteExecute);
    aSave = addAction(BuiltInIcon(QStringLiteral("document-save")), QStringLiteral("Save"), this,
                      [this] { SaveExecute(); });
    aCancel = addAction(BuiltInIcon(QStringLiteral("process-stop")), QStringLiteral("Cancel"), this,
                        &TAdminListBar::CancelExecute);
    UpdateActions();
}

void TAdminListBar::actionEvent(QActionEvent* event)
{
    // Every command of a bar shows an icon, the window's own ones too.
    if (event->type() == QEvent::ActionAdded && event->action()->icon().isNull() && !event->action()->isSeparator())
        event->action()->setIcon(CommandIcon(event->action()->text()));
    QToolBar::actionEvent(event);
}

TAdminListBar::~TAdminListBar()
{
    // Detached before it is deleted, or the dataset would go on notifying a dead observer.
    if (m_ds)
        m_ds->RemoveObserver(m_watch);
    delete m_watch;
}

void TAdminListBar::KeepRowWhileEditing(TGrid* grid)
{
    // Reads m_ds at each call, so it follows a later SetDataSet. The bar has to live as long as
    // the grid can call this.
    grid->OnCanLeaveRow = [this] {
        if (!IsEditing(m_ds))
            return true;
        QApplication::beep();
        return false;
    };
}

void TAdminListBar::SetDataSet(TDataSet* ds, TGrid* grid)
{
    if (m_ds)
        m_ds->RemoveObserver(m_watch);
    m_ds = ds;
    m_grid = grid;
    if (m_ds)
        m_ds->AddObserver(m_watch);
    // A typed cell leaves its row in editing until Save or Cancel.
    if (m_grid)
        m_grid->SetPostHandler([](TDataSet&) {});
    UpdateActions();
}

void TAdminListBar::showError(const QString& message)
{
    ShowMessageDlg(this, message, mtError, {mbOK});
}

void TAdminListBar::AddExecute()
{
    if (!m_ds || !m_ds->Active() || (CanAdd && !CanAdd()))
        return;
    // When Append or OnNewRow fails, the half-made row is cancelled rather than left in editing.
    // EAbort does this without a message.
    try {
        m_ds->Append();
        if (OnNewRow)
            OnNewRow(*m_ds);
    } catch (const EAbort&) {
        if (IsEditing(m_ds))
            m_ds->Cancel();
    } catch (const std::exception& e) {
        if (IsEditing(m_ds))
            m_ds->Cancel();
        showError(QString::fromUtf8(e.what()));
    }
    UpdateActions();
}

// EAbort is a quiet refusal; other standard exceptions are shown. Nothing is rolled back here, so
// a row whose post failed stays in editing for another try.
bool TAdminListBar::attempt(const std::function<void()>& write)
{
    try {
        write();
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
        return false;
    }
}

bool TAdminListBar::SaveExecute()
{
    // Asked once, before the post, so the later step goes by what was pending at the start.
    const bool other = OtherPending && OtherPending();
    // With nothing pending the answer is true, so a caller can read it as leave to go on.
    if (!IsEditing(m_ds)) {
        if (!other)
            return true;
        if (!attempt([this] { SaveOther(); }))
            return false;
        UpdateActions();
        return true;
    }
    // The editor still open in a cell hands its text over first.
    if (m_grid)
        m_grid->CommitEditor();
    // Comes after CommitEditor, so the check sees the text just typed in the open cell.
    if (Validate && !Validate(*m_ds)) {
        QApplication::beep();
        return false;
    }
    // The row goes first: if it fails, SaveOther is not reached and both remain pending.
    const bool posted = attempt([&] {
        if (PostRow)
            PostRow(*m_ds);
        else
            m_ds->Post();
        if (other)
            SaveOther();
    });
    if (!posted)
        return false;
    if (AfterChange)
        AfterChange();
    UpdateActions();
    return true;
}

void TAdminListBar::CancelExecute()
{
    const bool other = OtherPending && OtherPending();
    if (!IsEditing(m_ds) && !other)
        return;
    if (AskOnCancel
        && ShowMessageDlg(this, MsgDiscardChanges, mtConfirmation, {mbYes, mbNo}, 0,
                          {QStringLiteral("Discard"), QStringLiteral("Don't Discard")})
               != mrYes)
        return;
    if (IsEditing(m_ds))
        m_ds->Cancel();
    if (other)
        CancelOther();
    UpdateActions();
}

void TAdminListBar::DeleteExecute()
{
    if (!m_ds || !m_ds->Active() || m_ds->IsEmpty() || (CanDelete && !CanDelete()))
        return;
    // A row still being inserted is not stored yet, so this check is skipped for it.
    if (m_ds->State() != dsInsert && CheckDelete && !CheckDelete(*m_ds))
        return;
    if (ShowMessageDlg(this, DeleteQuestion, mtConfirmation, {mbYes, mbNo}, 0,
                       {QStringLiteral("Delete"), QStringLiteral("Don't Delete")})
        != mrYes)
        return;
    // Tells a refusal by BeforeDelete, which is no exception, from a finished delete; after a
    // refusal AfterChange does not run.
    bool kept = false;
    const bool done = attempt([&] {
        // For a new row cancelling is the whole deletion, so neither BeforeDelete nor DeleteRow is
        // called.
        if (m_ds->State() == dsInsert) {
            m_ds->Cancel();
            return;
        }
        // Pending edits are dropped first, so the hooks see the row as stored.
        if (m_ds->State() == dsEdit)
            m_ds->Cancel();
        if (BeforeDelete && !BeforeDelete(*m_ds)) {
            kept = true;
            return;
        }
        if (DeleteRow)
            DeleteRow(*m_ds);
        else
            m_ds->Delete();
    });
    if (!done || kept)
        return;
    if (AfterChange)
        AfterChange();
    UpdateActions();
}

// Add and Delete do not depend on editing; only Save and Cancel do. An unset CanAdd or CanDelete
// counts as permission.
void TAdminListBar::UpdateActions()
{
    const bool open = m_ds && m_ds->Active();
    const bool editing = IsEditing(m_ds) || (OtherPending && OtherPending());
    aAdd->setEnabled(open && (!CanAdd || CanAdd()));
    aSave->setEnabled(editing);
    aCancel->setEnabled(editing);
    aDelete->setEnabled(open && !m_ds->IsEmpty() && (!CanDelete || CanDelete()));
}

} // namespace hlm
