/*
 * Starts drags of dataset rows from a grid and takes drops on it, by filtering the events of the
 * grid's viewport. A left press notes the row, and a later move past the start distance asks
 * Payload for its bytes and runs the drag. Drag moves and drops both go through Accepts, so
 * hovering and dropping obey the same test.
 */
#include "platform/widgets/GridRowDrag.h"

#include "platform/widgets/Grid.h"
#include "platform/widgets/GridModel.h"
#include "platform/widgets/GridView.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace hlm {

TGridRowDrag::TGridRowDrag(TGrid* grid, QString mimeType) : QObject(grid), m_grid(grid), m_mime(std::move(mimeType))
{
    m_viewport = grid->View()->viewport();
    m_viewport->installEventFilter(this);
    m_viewport->setAcceptDrops(true);
}

// A group row gives -1 just as empty space does, so CanDrop and Drop cannot tell the two apart.
int TGridRowDrag::RowAt(const QPoint& viewportPos) const
{
    const QModelIndex index = m_grid->View()->indexAt(viewportPos);
    return index.isValid() ? m_grid->Model()->sourceRow(index) : -1;
}

bool TGridRowDrag::Accepts(const QMimeData* data, int row) const
{
    return CanDrop && data && data->hasFormat(m_mime) && CanDrop(data->data(m_mime), row);
}

bool TGridRowDrag::DropData(const QMimeData* data, int row)
{
    return Accepts(data, row) && Drop && Drop(data->data(m_mime), row);
}

bool TGridRowDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_viewport.data())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        m_pressPos = e->position().toPoint();
        // Without the left button or a Payload no row is armed; the press still goes on to the
        // view, so selection works as usual.
        m_pressedRow = e->button() == Qt::LeftButton && Payload ? RowAt(m_pressPos) : -1;
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_pressedRow < 0 || !(e->buttons() & Qt::LeftButton)
            || (e->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            break;
        const QByteArray payload = Payload(m_pressedRow);
        // Forgotten before exec, which runs its own event loop: one press starts at most one drag,
        // and after an empty payload the row is not asked for again.
        m_pressedRow = -1;
        if (payload.isEmpty())
            break;
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setData(m_mime, payload);
        drag->setMimeData(mime);
        drag->exec(Qt::MoveAction);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (Accepts(e->mimeData(), RowAt(e->position().toPoint())))
            e->acceptProposedAction();
        else
            e->ignore();
        // Returning true keeps the view's own drag handling from changing the answer.
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (DropData(e->mimeData(), RowAt(e->position().toPoint())))
            e->acceptProposedAction();
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace hlm
