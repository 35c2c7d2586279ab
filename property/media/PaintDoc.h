#pragma once

#include "property/media/PaintObjects.h"
#include "platform/imaging/Resample.h"

#include <QImage>
#include <QList>
#include <QPolygon>
#include <QRect>
#include <deque>
#include <memory>

class QTemporaryFile;

namespace hlm {

// The photo editor's picture with its selection, its floating annotation
// objects and its undo and redo steps: every rule of the editor that needs no
// widget. Each step holds the picture and the objects as they were. Steps past
// a memory budget are kept in temporary files, so twenty-five steps of a large
// photograph do not take the machine's memory.
class TPaintDocument {
public:
    static constexpr int UndoLimit = 25;
    static constexpr int SelectTolerance = 15;
    static constexpr int FillTolerance = 15;

    TPaintDocument();
    ~TPaintDocument();
    TPaintDocument(const TPaintDocument&) = delete;
    TPaintDocument& operator=(const TPaintDocument&) = delete;

    // A new picture: no selection, objects or steps, not modified.
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }
    bool HasPicture() const { return !m_picture.isNull(); }

    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    // Undo and redo.
    void SaveUndo(); // the picture and objects as they are now; drops the redo steps
    int UndoCount() const { return int(m_undo.size()); }
    int RedoCount() const { return int(m_redo.size()); }
    bool Undo();
    bool Redo();
    void ClearUndo();
    // Bytes of steps kept in memory before older steps go to files.
    void SetUndoMemoryBudget(qint64 bytes) { m_budget = bytes; }

    // Selection: a mask of the picture's size (Grayscale8, 255 selected).
    bool HasSelection() const { return !m_selection.isNull(); }
    const QImage& SelectionMask() const { return m_selection; }
    QRect SelectionBounds() const { return m_selectionBounds; }
    void SelectRect(const QRect& rect);
    void SelectPolygon(const QPolygon& polygon);
    void SelectWand(const QPoint& at, int tolerance = SelectTolerance);
    void ClearSelection();
    void MoveSelection(int dx, int dy);
    // Moves the selection's second (bottom-right) corner; the selection becomes
    // the rectangle between its corners.
    void MoveSelectionCorner(int dx, int dy);

    // Pixel tools. DrawSquare paints without a step (the caller saves one at
    // the mouse press); Fill saves one.
    void DrawSquare(const QPoint& topLeft, int size, const QColor& colour);
    bool Fill(const QPoint& at, const QColor& colour);
    QColor ColourAt(const QPoint& at) const;

    // Clipboard work on the selection.
    QImage CopySelection() const;
    QImage CutSelection(const QColor& background = Qt::white);
    bool PasteIntoSelection(const QImage& picture);
    bool Crop();

    // Whole-picture transforms, each one step. A size of 0, or one beyond the
    // pictures the program opens (MaxPicturePixels), changes nothing; nor does a
    // result there is no memory for.
    bool Resize(int width, int height, imaging::ResampleFilter filter);
    bool Rotate(double angle, const QColor& background = Qt::white);
    void Turn(); // a quarter turn clockwise (-90 degrees)
    void Flip(Qt::Orientation direction);
    // The picture replaced by an adjusted one (the colour dialog's result).
    void Replace(const QImage& picture);

    // Annotation objects.
    const QList<TPaintObject>& Objects() const { return m_objects; }
    QList<TPaintObject>& Objects() { return m_objects; }
    int AddObject(const TPaintObject& o); // saves a step; the new object alone is selected
    int SelectedCount() const;
    int FirstSelected() const; // -1 when none
    void SelectObject(int index, bool add = false); // -1 deselects all
    void DeleteSelected();
    void MergeObjects(); // a step, then every object drawn onto the picture and removed
    // The selected object's picture turned, flipped or replaced (picture objects).
    void TurnObject(int index);
    void TransformObjectPicture(int index, const QImage& picture);

private:
    struct Step;
    std::unique_ptr<Step> snapshot() const;
    void restore(Step& step);
    void trimToBudget();
    void changed();
    void setSelection(const QImage& mask);

    QImage m_picture;
    QImage m_selection;
    QRect m_selectionBounds;
    QList<TPaintObject> m_objects;
    std::deque<std::unique_ptr<Step>> m_undo;
    std::deque<std::unique_ptr<Step>> m_redo;
    qint64 m_budget = 512LL * 1024 * 1024;
    bool m_modified = false;
};

} // namespace hlm
