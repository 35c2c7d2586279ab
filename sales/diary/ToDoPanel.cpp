/*
 * Builds the to-do list widget and carries the user's actions from it to the database. Filter sets
 * the day and user, refilter reads the tasks and their addresses, and showTasks copies them into
 * the memory table the grid shows. Adding, editing, deleting and ticking go through write, which
 * runs the work in one unit and reports a refusal; refilter then reads the list again, so the
 * screen follows what is stored. Each row carries its RecRv, which the store functions need to
 * notice a change by someone else. A valid day must be set before the list is read.
 */
#include "sales/diary/ToDoPanel.h"

#include "platform/db/DbError.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "sales/diary/AddTaskFrm.h"
#include "shell/data/DataModule.h"
#include "shell/main/HLMGenericFrm.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace hlm::diary {

namespace {

// Needs HWDataModule to be set; refilter, AddTask and EditTask return early when it is not.
QSqlDatabase& database()
{
    return HWDataModule->dbHollowmere();
}

const QString kNoTasks = QStringLiteral("There are no items to show in this view");

} // namespace

TToDoPanel::TToDoPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ToDoPanel"));
    qToDo.SetName(QStringLiteral("qToDo"));
    qToDo.AddField(QStringLiteral("GUID"), ftString, 38);
    // Has no grid column, but rowTask needs it: an update or delete names the RecRv that was read.
    qToDo.AddField(QStringLiteral("RecRv"), ftLargeint);
    qToDo.AddField(QStringLiteral("Complete"), ftBoolean);
    qToDo.AddField(QStringLiteral("ToDo"), ftString);
    qToDo.AddField(QStringLiteral("ResourceID"), ftString, 38);
    qToDo.AddField(QStringLiteral("CreateDate"), ftDate);
    qToDo.AddField(QStringLiteral("HouseGUID"), ftString, 38);
    qToDo.CreateDataSet();

    m_group = new QWidget(this);
    auto* groupLayout = new QVBoxLayout(m_group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(2);

    // Two rows, so that every button shows in the narrow panel.
    m_bar = new QToolBar(m_group);
    m_bar->setObjectName(QStringLiteral("ToDoBar"));
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* edits = new QToolBar(m_group);
    edits->setObjectName(QStringLiteral("ToDoEditBar"));
    edits->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The bar is chosen by how many actions the first one holds already, so the order of the calls
    // below decides the layout: at 0, 1 and 2 Add, Edit and Delete go to m_bar, and from 3 on the
    // rest go to the second row.
    auto action = [this, edits](const QString& name, const QString& caption, std::function<void()> run) {
        QAction* a = (m_bar->actions().size() < 3 ? m_bar : edits)->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    aAdd = action(QStringLiteral("aToDoAdd"), QStringLiteral("Add"), [this] { AddTask(false); });
    aEdit = action(QStringLiteral("aToDoEdit"), QStringLiteral("Edit"), [this] { EditTask(); });
    aDelete = action(QStringLiteral("aToDoDelete"), QStringLiteral("Delete"), [this] { DeleteTask(); });
    aSave = action(QStringLiteral("aToDoSave"), QStringLiteral("Save"), [this] { SaveTask(); });
    aCancel = action(QStringLiteral("aToDoCancel"), QStringLiteral("Cancel"), [this] { CancelTask(); });
    aZoom = action(QStringLiteral("aToDoZoom"), QStringLiteral("Zoom"), [this] { Zoom(); });
    groupLayout->addWidget(m_bar);
    groupLayout->addWidget(edits);

    // The new-item row: typing into it is refused in place and opens the dialog.
    edNewItem = new QLineEdit(m_group);
    edNewItem->setObjectName(QStringLiteral("edNewItem"));
    edNewItem->setPlaceholderText(QStringLiteral("Type a new task"));
    edNewItem->installEventFilter(this);
    groupLayout->addWidget(edNewItem);

    gToDo = new TGrid(m_group);
    gToDo->setObjectName(QStringLiteral("gToDoDBTableView1"));
    auto complete = TGridColumn::Field(QStringLiteral("Complete"), QStringLiteral("Complete"));
    complete.Width = 66; // room for the group's indent and the box
    complete.Sortable = false;
    auto text = TGridColumn::Field(QStringLiteral("ToDo"), QStringLiteral("ToDo"), QStringLiteral("Tasks"));
    text.ReadOnly = true;
    text.Width = 220;
    auto init = TGridColumn::Field(QStringLiteral("ResourceID"), QStringLiteral("ResourceID"), QStringLiteral("Init"));
    init.Visible = false;
    auto date = TGridColumn::Field(QStringLiteral("CreateDate"), QStringLiteral("CreateDate"), QStringLiteral("Date"));
    date.Visible = false;
    auto house = TGridColumn::Field(QStringLiteral("HouseGUID"), QStringLiteral("HouseGUID"), QStringLiteral("Property"));
    house.Visible = false;
    // The grid gets only the GUID, so a temporary task carrying just that is enough for the
    // caption. The addresses are looked up through this at each call, so a reloaded m_addresses
    // takes effect without setting the columns again.
    house.OnGetText = [this](const QVariant& guid) {
        return TaskGroupCaption(TToDoTask{.HouseGUID = guid.toString()}, m_addresses);
    };
    gToDo->SetColumns({complete, text, init, date, house});
    gToDo->SetKeyField(QStringLiteral("GUID"));
    gToDo->SetNoRowsText(kNoTasks);
    gToDo->SetFindPanelMode(TFindPanelMode::Never);
    gToDo->SetSwallowInsertDelete(true);
    gToDo->OnCellStyle = [](const TGridRow& row, const TGridColumn&, TGridCellStyle& style) {
        style.StrikeOut = row.Value(QStringLiteral("Complete")).toBool(); // done tasks struck through
    };
    // Posting a row is handed to postCurrent, which writes to the database first and only then
    // posts or cancels the row in the table.
    gToDo->SetPostHandler([this](TDataSet& ds) { postCurrent(ds); });
    gToDo->SetDataSet(&qToDo);
    gToDo->GroupBy(QStringLiteral("HouseGUID"));
    groupLayout->addWidget(gToDo, 1);
    connect(gToDo, &TGrid::FocusedRowChanged, this, [this] { updateActions(); });
    // Column 0 is the Complete box, where a double click is two ticks rather than a wish to edit,
    // so the dialog opens from the other columns only.
    connect(gToDo->View(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && gToDo->FocusedRow() >= 0 && index.column() != 0)
            EditTask();
    });
    // Save and Cancel depend on the table's state, so the actions are refreshed whenever an edit
    // starts, is posted or is cancelled.
    qToDo.AfterEdit = qToDo.AfterPost = qToDo.AfterCancel = [this](TDataSet&) { updateActions(); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_group);
    updateActions();
}

void TToDoPanel::Filter(const QDate& day, const QString& userGUID)
{
    m_day = day;
    m_user = userGUID;
    refilter();
}

// Does nothing until Filter has given a valid day. The order matters: the addresses are read for
// the tasks just loaded, and both must be in place before showTasks, because the group captions
// are taken from m_addresses.
void TToDoPanel::refilter()
{
    if (!HWDataModule || !m_day.isValid())
        return;
    m_tasks = LoadToDoList(database(), m_day, m_user);
    m_addresses = TaskAddresses(database(), m_tasks);
    showTasks();
}

// Rebuilds the table from m_tasks and returns to the task that was current, found by its GUID
// since its row number may have changed. If that task is no longer in the list, no row is focused
// here.
void TToDoPanel::showTasks()
{
    // Must be read before the table is emptied, as CurrentTask takes its values from the table.
    const QString current = CurrentTask() ? CurrentTask()->GUID : QString();
    gToDo->BeginUpdate();
    // An edit still open is cancelled first, so that the table is not emptied in the middle of it.
    if (qToDo.State() == dsEdit || qToDo.State() == dsInsert)
        qToDo.Cancel();
    qToDo.EmptyTable();
    for (const TToDoTask& t : m_tasks) {
        qToDo.Append();
        qToDo.FieldByName(QStringLiteral("GUID")).SetAsString(t.GUID);
        qToDo.FieldByName(QStringLiteral("RecRv")).SetAsInteger(t.RecRv);
        qToDo.FieldByName(QStringLiteral("Complete")).SetAsBoolean(t.Complete);
        qToDo.FieldByName(QStringLiteral("ToDo")).SetAsString(t.ToDo);
        qToDo.FieldByName(QStringLiteral("ResourceID")).SetAsString(t.ResourceID);
        qToDo.FieldByName(QStringLiteral("CreateDate")).SetAsDate(t.CreateDate);
        qToDo.FieldByName(QStringLiteral("HouseGUID")).SetAsString(t.HouseGUID);
        qToDo.Post();
    }
    gToDo->EndUpdate();
    gToDo->GroupBy(QStringLiteral("HouseGUID"));
    gToDo->ExpandAll();
    // Rows were appended in the order of m_tasks, so an index in the list is also the row number
    // in the table.
    for (int row = 0; row < m_tasks.size(); ++row)
        if (m_tasks.at(row).GUID == current)
            gToDo->FocusRow(row);
    updateActions();
}

// Builds a task from the table's row, not from m_tasks, so it carries the RecRv the row holds now.
// The row must be in range; CurrentTask checks that for the focused row.
TToDoTask TToDoPanel::rowTask(int row) const
{
    // The cast is needed because this method is const while the table is read through a non-const
    // reference; nothing is changed through it.
    auto& table = const_cast<TMemTable&>(qToDo);
    auto value = [&](const char* field) { return table.VariantAt(row, table.FieldIndex(QLatin1String(field))); };
    TToDoTask t;
    t.GUID = value("GUID").toString();
    t.RecRv = value("RecRv").toLongLong();
    t.Complete = value("Complete").toBool();
    t.ToDo = value("ToDo").toString();
    t.ResourceID = value("ResourceID").toString();
    t.CreateDate = value("CreateDate").toDate();
    t.HouseGUID = value("HouseGUID").toString();
    return t;
}

// The row is checked against the record count as well as for being negative, so a focused row
// beyond the table's end gives no task instead of a read out of range.
std::optional<TToDoTask> TToDoPanel::CurrentTask() const
{
    const int row = gToDo ? gToDo->FocusedRow() : -1;
    if (row < 0 || row >= const_cast<TMemTable&>(qToDo).RecordCount())
        return std::nullopt;
    return rowTask(row);
}

// Sets every action from the present state rather than from what just happened, so it can be
// called at any time and as often as needed. The text given with each action is the reason for its
// being disabled.
void TToDoPanel::updateActions()
{
    const bool open = HWDataModule && m_day.isValid();
    const bool current = CurrentTask().has_value();
    const bool editing = qToDo.State() == dsEdit || qToDo.State() == dsInsert;
    EnableAction(aAdd, open, QStringLiteral("Waits for the diary to load"));
    EnableAction(aEdit, current, QStringLiteral("Select a task"));
    EnableAction(aDelete, current, QStringLiteral("Select a task"));
    EnableAction(aSave, editing, QStringLiteral("Nothing is being changed"));
    EnableAction(aCancel, editing, QStringLiteral("Nothing is being changed"));
    EnableAction(aZoom, !m_zoomed, QStringLiteral("The list is shown enlarged already"));
    edNewItem->setEnabled(open);
}

// Runs the work and commits. An exception from the work skips the commit and is turned into a
// message and false, so callers need no handling of their own for these two types. The unit is
// local to the try block and is therefore gone before the message box opens and waits for the
// user.
bool TToDoPanel::write(const std::function<void(db::Unit&)>& work)
{
    bool ok = true;
    try {
        db::Unit unit(database());
        work(unit);
        unit.commit();
    } catch (const EDataSetError& e) {
        ShowMessageDlg(this, e.message(), mtWarning, {mbOK});
        ok = false;
    } catch (const DbError& e) {
        ShowMessageDlg(this, e.message(), mtError, {mbOK});
        ok = false;
    }
    return ok;
}

// A tick (or any edit made in the grid) is posted at once with the optimistic
// check; refused, the list shows what is stored.
void TToDoPanel::postCurrent(TDataSet& ds)
{
    TToDoTask task = rowTask(ds.CurrentIndex());
    // The new tick is taken from the record being edited and replaces whatever rowTask read for
    // the row.
    task.Complete = ds.FieldByName(QStringLiteral("Complete")).AsBoolean();
    const bool ok = write([&](db::Unit& unit) {
        UpdateTask(unit, task);
        unit.wrote(QStringLiteral("ToDo"), task.GUID);
    });
    if (ok) {
        // UpdateTask has put the row's new RecRv into task. It is stored in the row before
        // posting, as a later write with the old number would be refused as a conflict.
        ds.FieldByName(QStringLiteral("RecRv")).SetAsInteger(task.RecRv);
        ds.Post();
    } else {
        ds.Cancel();
    }
    // Put off until control is back in the event loop: refilter empties the table, which must not
    // happen while the grid is still inside the post of one of its rows.
    QTimer::singleShot(0, this, [this] { refilter(); });
}

// The new task starts on the day shown and for the user shown, and the dialog may change both.
// InsertTask gives it its GUID, so unit.wrote has to come after it.
void TToDoPanel::AddTask(bool fromNewItemRow)
{
    if (!HWDataModule || !m_day.isValid())
        return;
    TAddTaskForm dlg({.owner = this, .date = m_day, .userGUID = m_user}, TaskUserChoices(database()),
                     TaskPropertyChoices(database()));
    if (RunModal(dlg) != QDialog::Accepted)
        return;
    TToDoTask task;
    TTaskChoice choice = dlg.Choice();
    choice.Complete = false;
    // The new-item row keeps no property, whatever was chosen.
    if (fromNewItemRow)
        choice.HouseGUID.clear();
    ApplyTaskChoice(task, choice);
    write([&](db::Unit& unit) {
        InsertTask(unit, task);
        unit.wrote(QStringLiteral("ToDo"), task.GUID);
    });
    refilter();
}

void TToDoPanel::EditTask()
{
    std::optional<TToDoTask> current = CurrentTask();
    if (!current || !HWDataModule)
        return;
    TAddTaskForm dlg({.owner = this,
                      .date = current->CreateDate,
                      .userGUID = current->ResourceID,
                      .text = current->ToDo,
                      .houseGUID = current->HouseGUID,
                      .editing = true,
                      .complete = current->Complete},
                     TaskUserChoices(database()), TaskPropertyChoices(database()));
    if (RunModal(dlg) != QDialog::Accepted)
        return;
    // The copy keeps the GUID and RecRv read before the dialog opened, and ApplyTaskChoice leaves
    // them alone. If someone changes the row while the dialog is open, UpdateTask therefore
    // refuses the save. The list is read again either way, so a refused edit shows the stored
    // task.
    TToDoTask task = *current;
    ApplyTaskChoice(task, dlg.Choice());
    write([&](db::Unit& unit) {
        UpdateTask(unit, task);
        unit.wrote(QStringLiteral("ToDo"), task.GUID);
    });
    refilter();
}

void TToDoPanel::DeleteTask()
{
    const std::optional<TToDoTask> current = CurrentTask();
    if (!current)
        return;
    if (ShowMessageDlg(this, QStringLiteral("Do you wish to delete this entry?"), mtConfirmation, {mbYes, mbNo}, 0,
                       {QStringLiteral("Delete"), QStringLiteral("Don't Delete")})
        != mrYes)
        return;
    write([&](db::Unit& unit) {
        // The namespace is required: inside this method the plain name finds the member
        // DeleteTask, which takes no arguments, and hides the store's function.
        diary::DeleteTask(unit, *current);
        unit.wrote(QStringLiteral("ToDo"), current->GUID);
    });
    refilter();
}

// Posts through the grid rather than through qToDo, as the grid is where the post handler was set.
void TToDoPanel::SaveTask()
{
    gToDo->PostRow();
    updateActions();
}

// Only the table's open edit is discarded. Nothing has to be undone in the database, since an edit
// is not written before it is posted.
void TToDoPanel::CancelTask()
{
    if (qToDo.State() != dsEdit && qToDo.State() != dsInsert)
        return;
    if (ShowMessageDlg(this, QStringLiteral("Are you sure you want to discard changes?"), mtConfirmation,
                       {mbYes, mbNo}, 0, {QStringLiteral("Discard"), QStringLiteral("Don't Discard")})
        != mrYes)
        return;
    qToDo.Cancel();
    updateActions();
}

// The flag is set for as long as the modal form runs, because m_group can be shown enlarged only
// once; updateActions disables Zoom meanwhile and enables it again afterwards.
void TToDoPanel::Zoom()
{
    if (m_zoomed)
        return;
    m_zoomed = true;
    updateActions();
    THLMGenericForm generic(this, m_group);
    generic.resize(500, 700);
    RunModal(generic);
    m_zoomed = false;
    updateActions();
}

bool TToDoPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edNewItem && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Control characters are not printable, so Tab, Backspace or Ctrl+A pass through as usual,
        // while "a" or a space opens the dialog. Return and Enter yield a control character too
        // and are therefore tested by key.
        const bool typing = !key->text().isEmpty() && key->text().at(0).isPrint();
        if (typing || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Refused in place: nothing is typed into the row itself.
            edNewItem->clear();
            // Opened from the event loop, so that the modal dialog does not run inside the
            // handling of the key press.
            QTimer::singleShot(0, this, [this] { AddTask(true); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace hlm::diary
