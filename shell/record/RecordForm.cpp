/*
 * Runs the window behind the record windows: a list beside the pages of the focused record.
 * Leaving a row, switching a key tab and refreshing all pass through CanLeaveRecord, which checks
 * and saves a record in edit before the focus may move. The derived window supplies the datasets
 * and the reading, checking and saving, and this code decides when those run. Starting is the
 * shared switch that lets the code move rows without a check; list reloads save its old value and
 * put it back, so nested calls stay quiet. LastGUID is cleared before RecordAfterScroll where the
 * same GUID must be read again.
 */
#include "shell/record/RecordForm.h"

#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/Ribbon.h"
#include "platform/db/ChangeSet.h"
#include "platform/db/Dataset.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/WaitCursor.h"
#include "shell/data/RecordUtils.h"
#include "platform/widgets/WheelGuard.h"

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

namespace hlm {

void SetLayoutItemVisible(QWidget* editor, bool visible)
{
    if (!editor)
        return;
    QWidget* parent = editor->parentWidget();
    if (auto* form = parent ? qobject_cast<QFormLayout*>(parent->layout()) : nullptr) {
        int row = -1;
        QFormLayout::ItemRole role;
        // The row stays -1 when the editor is not placed directly in this form layout, for example
        // inside a nested layout; the editor is then shown or hidden alone.
        form->getWidgetPosition(editor, &row, &role);
        if (row >= 0) {
            form->setRowVisible(row, visible);
            return;
        }
    }
    editor->setVisible(visible);
}

void HighlightEditor(QWidget* editor, bool on)
{
    // This replaces the editor's whole style sheet, so an editor with a style sheet of its own
    // would lose it, both when marked and when cleared.
    if (editor)
        editor->setStyleSheet(on ? QStringLiteral("background-color: yellow;") : QString());
}

TRecordForm::TRecordForm(bool useArchive, const QString& ribbonCaption, QWidget* parent)
    : QWidget(parent), m_useArchive(useArchive)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The ribbon is never shown here: the main window merges its tab.
    m_ribbon = new Ribbon(this);
    m_ribbon->hide();
    m_tab = m_ribbon->addTab(ribbonCaption);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_grid = new TGrid(m_splitter);
    m_grid->setObjectName(QStringLiteral("ListPanel"));
    // A false answer here is what holds the grid on its row while a record fails its check.
    m_grid->OnCanLeaveRow = [this] { return CanLeaveRecord(); };
    m_pages = new QWidget(m_splitter);
    m_pageLayout = new QVBoxLayout(m_pages);
    m_pageLayout->setContentsMargins(4, 0, 0, 0);
    m_splitter->addWidget(m_grid);
    m_splitter->addWidget(m_pages);
    // With stretch 0 for the list and 1 for the pages, the width gained when the window is resized
    // goes to the pages.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({300, 700});
    outer->addWidget(m_splitter);
}

TRecordForm::~TRecordForm() = default;

bool TRecordForm::checkAndSave()
{
    try {
        // The save runs only after the check has passed. Exceptions other than EAbort are not
        // caught here and reach the caller.
        return ValidateBeforeSave() && SaveRecord();
    } catch (const EAbort&) {
        return false; // refused, the user told why: the record stays as typed
    }
}

bool TRecordForm::CanLeaveRecord()
{
    // While Starting, the code itself moves the rows, so such a move goes through without a check
    // or a save.
    if (Starting || !IsEditing())
        return true;
    // A failed check or a refused save keeps the record being edited, and so the
    // focus on it; a save lost to another user's change leaves nothing to keep.
    checkAndSave();
    return !IsEditing();
}

bool TRecordForm::CloseQuery()
{
    // The windows this one opened are asked first, each with its own question.
    if (!CloseOwnedWindows(this))
        return false;
    if (!IsEditing())
        return true;
    return AskSaveOnClose(
        this, [this] { return checkAndSave(); },
        [this] {
            // Raised before the discard, so that row moves it causes pass unchecked. It stays
            // raised, because this answer lets the window close.
            Starting = true;
            DiscardRecord();
        });
}

bool AskSaveOnClose(QWidget* owner, const std::function<bool()>& save, const std::function<void()>& discard)
{
    switch (AskSaveChanges(owner, QStringLiteral("Save changes?"), mtConfirmation)) {
    case mrYes:
        // The save's own result decides: a refused check gives false and the window stays open.
        return save();
    case mrNo:
        discard();
        return true;
    default:
        return false;
    }
}

void TRecordForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Also the editors a window wires up without the field links.
    GuardWheel(m_pages);
}

void TRecordForm::closeEvent(QCloseEvent* event)
{
    // Once a close has been accepted, a further close event passes straight through: the question
    // is not asked twice and FormClose runs once.
    if (m_closing) {
        event->accept();
        return;
    }
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    m_closing = true;
    Starting = true;
    FormClose();
    event->accept();
}

QTabBar* TRecordForm::AddListKeyTabs(const QStringList& captions, const std::function<void(int)>& onKey)
{
    auto* panel = new QWidget(m_splitter);
    panel->setObjectName(QStringLiteral("ListPanelArea"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* tabs = new QTabBar(panel);
    tabs->setObjectName(QStringLiteral("cxTabControl1"));
    for (const QString& caption : captions)
        tabs->addTab(caption);
    tabs->setExpanding(false);
    layout->addWidget(tabs);
    // The panel takes the place before the list, then its layout takes the grid out of the
    // splitter. That leaves two panes, the panel and the pages.
    m_splitter->insertWidget(0, panel);
    layout->addWidget(m_grid, 1);
    m_keyTabs = tabs;
    m_onKey = onKey;
    // The last accepted tab, held by a shared pointer because the handler outlives this function.
    // It starts at 0, the tab a tab bar selects when its first tab is added; connecting after the
    // tabs are added keeps onKey from running for that selection.
    auto shown = std::make_shared<int>(0);
    connect(tabs, &QTabBar::currentChanged, this, [this, tabs, shown, onKey](int index) {
        // Re-sorting moves rows: a record being edited is checked and saved first.
        if (!CanLeaveRecord()) {
            // Without the block, setting the tab back would signal another change and start a
            // second check and save. After a refused switch from tab 0 to tab 2 the bar shows 0
            // again.
            const QSignalBlocker block(tabs);
            tabs->setCurrentIndex(*shown);
            return;
        }
        *shown = index;
        onKey(index);
        m_grid->View()->setFocus();
    });
    return tabs;
}

int TRecordForm::ApplyListKeying(const QStringList& shown, const QStringList& hidden, const QString& search,
                                 const QString& sort)
{
    TDataSet* list = m_grid->DataSet();
    const auto focused = [list]() -> QString {
        return list && list->Active() && list->RecNo() > 0 ? list->FieldByName(QStringLiteral("GUID")).AsString()
                                                           : QString();
    };
    // The row is remembered by GUID, since its number changes with the sorting.
    const QString keep = focused();
    m_grid->BeginUpdate();
    m_grid->ClearSorting();
    for (const QString& name : shown)
        m_grid->SetColumnVisible(name, true);
    for (const QString& name : hidden)
        m_grid->SetColumnVisible(name, false);
    m_grid->SetSearchColumn(search);
    // Stays 0 when no column has the search name. With columns Address and Ref, a search on Ref
    // gives 1.
    int index = 0;
    for (int i = 0; i < m_grid->Columns().size(); ++i)
        if (m_grid->Columns()[i].Name == search)
            index = i;
    m_grid->SortBy(sort);
    if (list && !keep.isEmpty() && focused() != keep)
        list->Locate(QStringLiteral("GUID"), keep);
    m_grid->EndUpdate();
    return index;
}

bool TRecordForm::RemoveArchivedRow(TDataSet& list, TDataSet& record, const QString& message)
{
    // Both datasets must be at rest on a row: the steps below edit and then delete the list's row,
    // which would disturb an edit already under way.
    if (!record.Active() || record.RecNo() <= 0 || list.State() != dsBrowse ||
        !record.FieldByName(QStringLiteral("Archived")).AsBoolean())
        return false;
    const bool was = Starting;
    // Covers the edit, the message and the delete, so the focus moving to the next row loads
    // nothing until the caller asks for it.
    Starting = true;
    list.Edit();
    list.FieldByName(QStringLiteral("Archived")).SetValue(true);
    list.Post();
    ShowMessageDlg(this, message, mtWarning, {mbOK});
    record.Close();
    list.Delete();
    Starting = was;
    return true;
}

QString TRecordForm::currentGUID() const
{
    const TDataSet* list = RecordList();
    if (!list || !list->Active() || list->RecNo() <= 0)
        return {};
    return list->FieldByName(QStringLiteral("GUID")).AsString();
}

void TRecordForm::LocateRecord(const QString& field, const QString& value)
{
    if (TDataSet* list = RecordList(); list && list->Locate(field, value, loCaseInsensitive))
        RecordAfterScroll();
}

bool TRecordForm::RemoveIfArchivedElsewhere()
{
    TDataSet* list = RecordList();
    TTable* row = RecordRow();
    // The removal is tested last because it acts as well as answers: it shows the message and
    // deletes the row.
    if (ArchiveMode() || Archiving || !list || !row || !RemoveArchivedRow(*list, *row, ArchivedElsewhereMessage()))
        return false;
    CloseRecordDetails();
    LastGUID.clear();
    RecordAfterScroll();
    return true;
}

void TRecordForm::LoadList()
{
    TDataSet* list = RecordList();
    if (!list)
        return;
    const bool was = Starting;
    Starting = true;
    const QString keep = currentGUID();
    CloseRecordDetails();
    if (TTable* row = RecordRow())
        row->Close();
    m_grid->BeginUpdate();
    FillList();
    // When the kept row is no longer listed, the focus stays where FillList left it.
    if (!keep.isEmpty())
        list->Locate(QStringLiteral("GUID"), keep);
    m_grid->EndUpdate();
    LastGUID.clear();
    Starting = was;
    // The record's datasets were closed with the old list: the focused row is
    // read again, so its pages never stay on a closed record.
    if (!Starting)
        RecordAfterScroll();
}

void TRecordForm::aRefreshExecute()
{
    TDataSet* list = RecordList();
    if (!list || !list->Active() || RecordEditing() || !CanLeaveRecord())
        return;
    TWaitCursor wait;
    const QString keep = currentGUID();
    m_grid->BeginUpdate();
    LoadList();
    // The keying is run directly, since the tab has not changed and would signal nothing. A tab
    // index of -1 counts as 0.
    if (m_keyTabs && m_onKey)
        m_onKey(std::max(0, m_keyTabs->currentIndex()));
    const bool was = Starting;
    Starting = true;
    if (keep.isEmpty() || !list->Locate(QStringLiteral("GUID"), keep))
        list->First();
    Starting = was;
    m_grid->EndUpdate();
    // The reload read the kept record again; another row is read here.
    RecordAfterScroll();
    updateActions();
}

bool TRecordForm::ReloadIfRowChangedElsewhere(const db::ChangeSet& changes)
{
    TDataSet* list = RecordList();
    TTable* row = RecordRow();
    const QString guid = currentGUID();
    if (!list || !row || guid.isEmpty() || !changes.touches(row->TableName(), guid) || IsEditing())
        return false;
    // Read only when the stored row version differs: a post of this window's own
    // already shows.
    if (row->Active() && row->RecNo() > 0) {
        // The table name is put into the text because a name cannot be bound; the GUID is bound as
        // a parameter.
        const QVariant stored =
            sql::scalar(row->Database(),
                        QStringLiteral("SELECT RecRv FROM %1 WHERE \"GUID\" = ?").arg(row->TableName()), {guid});
        if (stored == row->FieldByName(QStringLiteral("RecRv")).AsVariant())
            return false;
    }
    OpenRecord(guid);
    // When the reread finds no row, the list row is left as it was.
    if (row->RecNo() > 0) {
        // The list row follows the stored row.
        const bool was = Starting;
        // The list is edited by the code here, not by the user, so the move checks stay off until
        // the post is done.
        Starting = true;
        m_grid->BeginUpdate();
        list->Edit();
        CopyMatchingFields(*row, *list);
        list->Post();
        m_grid->EndUpdate();
        Starting = was;
    }
    LastGUID.clear();
    RecordAfterScroll();
    return true;
}

RibbonGroup* TRecordForm::ribbonGroup(const QString& caption)
{
    // Groups are made on first use, so they are added in the order in which the window's actions
    // first name them.
    if (RibbonGroup* g = m_tab->group(caption))
        return g;
    return m_tab->addGroup(caption);
}

QAction* TRecordForm::addRibbonAction(const QString& group, const QString& name, const QString& caption, bool large)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    RibbonGroup* g = ribbonGroup(group);
    if (large)
        g->addLargeButton(a);
    else
        g->addSmallButton(a);
    return a;
}

} // namespace hlm
