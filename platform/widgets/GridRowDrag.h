#pragma once

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

class QMimeData;

namespace hlm {

class TGrid;

// Dragging rows of a grid: a drag started on a row carries what Payload gives
// for that row (its dataset row) under the mime type; the grid takes a drop of
// that type where CanDrop allows it for the row under the pointer (-1 when
// none), and Drop does it. Leave Payload empty for a grid nothing is dragged
// from, CanDrop empty for one that takes no drop. Several grids may share a
// mime type, so rows move between them.
class TGridRowDrag : public QObject {
    Q_OBJECT
public:
    TGridRowDrag(TGrid* grid, QString mimeType);

    std::function<QByteArray(int row)> Payload;
    std::function<bool(const QByteArray& payload, int row)> CanDrop;
    std::function<bool(const QByteArray& payload, int row)> Drop;

    // The dataset row at a point of the grid's viewport; -1 for none.
    int RowAt(const QPoint& viewportPos) const;
    // What a drop of these data on that row would do, and doing it.
    bool Accepts(const QMimeData* data, int row) const;
    bool DropData(const QMimeData* data, int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TGrid* m_grid;
    // Watched by itself: while the grid is destroyed, it is no TGrid to ask.
    QPointer<QWidget> m_viewport;
    QString m_mime;
    QPoint m_pressPos;
    int m_pressedRow = -1;
};

} // namespace hlm
