/*
 * Shows the AdminTargets table in SortOrder and lets the user reorder it by dragging rows. The
 * grid's drag helper carries the dragged row's ID as text, asks CanDropTarget whether a row may
 * receive it and passes the drop to DropTarget. MoveTarget then renumbers the table in the
 * database, after which the form reloads its own copy. Rows are identified by ID throughout, as
 * row positions change with each move.
 */
#include "AdminTargetsFrm.h"

#include "AdminListFrm.h"
#include "Grid.h"
#include "GridRowDrag.h"
#include "HWMisc.h"
#include "Sql.h"
#include "Unit.h"

#include <QLabel>
#include <QVBoxLayout>

namespace hlm {

namespace {

const QString TargetMime = QStringLiteral("application/x-hollowmere-target");

} // namespace

// Negative IDs mean "no row", which is what idOfRow gives for a position below 0.
bool CanDropTarget(int draggedID, int targetID)
{
    return draggedID >= 0 && targetID >= 0 && draggedID != targetID;
}

QList<int> MoveTarget(QSqlDatabase& db, int draggedID, int targetID)
{
    hlm::db::Unit unit(db);
    QList<int> ids;
    // ID breaks ties between equal SortOrder values, so the starting order is definite.
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT ID FROM \"AdminTargets\" ORDER BY SortOrder, ID"));
    while (q.next())
        ids << q.value(0).toInt();
    const qsizetype from = ids.indexOf(draggedID);
    const qsizetype to = ids.indexOf(targetID);
    // Nothing has been written yet, so an unknown ID or a drop on itself returns the present order
    // unchanged.
    if (!CanDropTarget(draggedID, targetID) || from < 0 || to < 0)
        return ids;
    ids.removeAt(from);
    // The target's index was taken before the removal, so the dragged row lands exactly there: in
    // 1, 2, 3, 4, moving 1 onto 3 gives 2, 3, 1, 4, and moving 4 onto 2 gives 1, 4, 2, 3.
    ids.insert(to, draggedID);
    for (int i = 0; i < ids.size(); ++i)
        sql::exec(db, QStringLiteral("UPDATE \"AdminTargets\" SET SortOrder = ? WHERE ID = ?"), {i + 1, ids[i]});
    unit.commit();
    return ids;
}

TAdminTargetsForm::TAdminTargetsForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AdminTargetsForm"));
    setWindowTitle(QStringLiteral("Targets"));
    m_targets = std::make_unique<TTable>(AdminDb(), QStringLiteral("AdminTargets"));
    m_targets->SetKeyFields(QStringLiteral("ID"));
    m_targets->SetIndexFieldNames(QStringLiteral("SortOrder"));
    m_targets->Open();
    grid = new TGrid(this);
    grid->setObjectName(QStringLiteral("gTargets"));
    TGridColumn target = TGridColumn::Field(QStringLiteral("Target"), QStringLiteral("Target"), QStringLiteral("Target"));
    target.Width = 300;
    target.Sortable = false;
    TGridColumn include = TGridColumn::Field(QStringLiteral("Include"), QStringLiteral("Include"), QStringLiteral("Inc"));
    include.Width = 40;
    include.Sortable = false;
    grid->SetColumns({target, include});
    grid->SetSwallowInsertDelete(true);
    grid->SetDataSet(m_targets.get());
    // A row dragged onto another takes its place.
    auto* drag = new TGridRowDrag(grid, TargetMime);
    drag->Payload = [this](int row) { return row < 0 ? QByteArray() : QByteArray::number(idOfRow(row)); };
    drag->CanDrop = [this](const QByteArray& payload, int row) { return CanDropTarget(payload.toInt(), idOfRow(row)); };
    drag->Drop = [this](const QByteArray& payload, int row) { return DropTarget(payload.toInt(), idOfRow(row)); };
    auto* help = new QLabel(MsgTargetsHelp, this);
    help->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(help);
    layout->addWidget(grid, 1);
    resize(480, 420);
}

TAdminTargetsForm::~TAdminTargetsForm()
{
    // The grid is a child widget and outlives m_targets, so it must let go of the table first.
    grid->SetDataSet(nullptr);
}

int TAdminTargetsForm::idOfRow(int row) const
{
    return row < 0 ? -1 : m_targets->ValueAt(row, m_targets->FieldIndex(QStringLiteral("ID"))).toInt();
}

bool TAdminTargetsForm::DropTarget(int draggedID, int targetID)
{
    if (!CanDropTarget(draggedID, targetID))
        return false;
    try {
        MoveTarget(AdminDb(), draggedID, targetID);
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
        return false;
    }
    // The reload and the return to the dragged row are bracketed as one grid update.
    grid->BeginUpdate();
    m_targets->Refresh();
    m_targets->Locate(QStringLiteral("ID"), draggedID);
    grid->EndUpdate();
    return true;
}

} // namespace hlm
