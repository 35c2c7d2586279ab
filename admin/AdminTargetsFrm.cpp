#include "AdminTargetsFrm.h"

#include "AdminListFrm.h"
#include "Grid.h"
#include "HWMisc.h"
#include "Sql.h"
#include "Unit.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace hlm {

namespace {

const QString TargetMime = QStringLiteral("application/x-hollowmere-target");

} // namespace

bool CanDropTarget(int draggedID, int targetID)
{
    return draggedID >= 0 && targetID >= 0 && draggedID != targetID;
}

QList<int> MoveTarget(QSqlDatabase& db, int draggedID, int targetID)
{
    hlm::db::Unit unit(db);
    QList<int> ids;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT ID FROM \"AdminTargets\" ORDER BY SortOrder, ID"));
    while (q.next())
        ids << q.value(0).toInt();
    const qsizetype from = ids.indexOf(draggedID);
    const qsizetype to = ids.indexOf(targetID);
    if (!CanDropTarget(draggedID, targetID) || from < 0 || to < 0)
        return ids;
    ids.removeAt(from);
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
    grid->View()->viewport()->installEventFilter(this);
    grid->View()->viewport()->setAcceptDrops(true);
    auto* help = new QLabel(MsgTargetsHelp, this);
    help->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(help);
    layout->addWidget(grid, 1);
    resize(480, 420);
}

TAdminTargetsForm::~TAdminTargetsForm()
{
    grid->SetDataSet(nullptr);
}

int TAdminTargetsForm::idAt(const QPoint& viewportPos) const
{
    const QModelIndex index = grid->View()->indexAt(viewportPos);
    if (!index.isValid())
        return -1;
    const int row = grid->Model()->sourceRow(index);
    if (row < 0)
        return -1;
    return m_targets->ValueAt(row, m_targets->FieldIndex(QStringLiteral("ID"))).toInt();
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
    grid->BeginUpdate();
    m_targets->Refresh();
    m_targets->Locate(QStringLiteral("ID"), draggedID);
    grid->EndUpdate();
    return true;
}

bool TAdminTargetsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != grid->View()->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        m_pressPos = e->position().toPoint();
        m_pressedID = e->button() == Qt::LeftButton ? idAt(m_pressPos) : -1;
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_pressedID < 0 || !(e->buttons() & Qt::LeftButton)
            || (e->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            break;
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setData(TargetMime, QByteArray::number(m_pressedID));
        drag->setMimeData(mime);
        m_pressedID = -1;
        drag->exec(Qt::MoveAction);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        const bool ok = e->mimeData()->hasFormat(TargetMime)
            && CanDropTarget(e->mimeData()->data(TargetMime).toInt(), idAt(e->position().toPoint()));
        if (ok)
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (e->mimeData()->hasFormat(TargetMime)
            && DropTarget(e->mimeData()->data(TargetMime).toInt(), idAt(e->position().toPoint())))
            e->acceptProposedAction();
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace hlm
