#pragma once

#include "property/media/PaintObjects.h"

#include <QAbstractScrollArea>
#include <QPainterPath>
#include <QPointer>
#include <QPolygon>

#include <QTextEdit>

namespace hlm {

class TPaintDocument;

// What a press in the picture does.
enum TPaintMode {
    pmNone,
    pmDraw,
    pmFill,
    pmPick,
    pmSelectRect,
    pmSelectPolygon,
    pmSelectWand,
    pmPlaceObject, // of the kind of NextObject
    pmSelectObject,
};

// The editor's picture view: the picture at a zoom on a chessboard, its
// selection, its annotation objects, and the pointer work of every mode.
class TPaintView : public QAbstractScrollArea {
    Q_OBJECT
public:
    TPaintView(TPaintDocument& doc, QWidget* parent = nullptr);

    TPaintMode Mode() const { return m_mode; }
    void SetMode(TPaintMode mode);

    // The tools' settings.
    QColor PenColor = QColor(255, 0, 0);
    int PenSize = 1;
    QColor FillColor = QColor(255, 0, 0);
    // The defaults of the next object placed (its kind included).
    TPaintObject NextObject;

    double Zoom() const { return m_zoom; } // per cent
    void SetZoom(double percent);
    void Fit();
    // Picture coordinates of a point of the viewport, and back.
    QPointF ToPicture(const QPoint& viewportPos) const;
    QPoint FromPicture(const QPointF& picturePos) const;

    // Text editing of a text object (its index), with the editor shown over it.
    void BeginTextEdit(int index);
    void EndTextEdit();
    QTextEdit* TextEditor() const { return m_textEdit; }
    int EditedObject() const { return m_editedObject; }

    // Repaint after the document changed from outside.
    void Refresh();

signals:
    void PictureChanged();      // the pixels or objects changed
    void SelectionChanged();
    void ObjectPlaced();
    void ObjectSelectionChanged();
    void PointerColour(const QColor& colour);
    void ColourPicked(const QColor& colour, Qt::MouseButton button);
    void ZoomChanged(double percent);
    void MouseReleased();
    void TextEditStarted();
    void TextEditEnded();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QPoint pixelAt(const QPoint& viewportPos) const;
    QPoint origin() const;
    void updateScrollBars();
    void updateSelectionPath();
    void placeTextEditor();

    TPaintDocument& m_doc;
    TPaintMode m_mode = pmNone;
    double m_zoom = 100.0;
    bool m_pressed = false;
    QPointF m_start;
    QPointF m_last;
    QPolygon m_polygon;
    QPainterPath m_selectionPath;
    qint64 m_selectionKey = -1;
    enum { dragNone, dragMove, dragResize } m_drag = dragNone;
    QPointer<QTextEdit> m_textEdit;
    int m_editedObject = -1;
};

} // namespace hlm
