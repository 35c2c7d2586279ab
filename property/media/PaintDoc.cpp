/*
 * Holds the picture being edited and carries out the selection, pixel, transform and object
 * operations on it. Pixel tools and transforms call SaveUndo before they touch the picture,
 * because a step is a snapshot of the state before the change; DrawSquare leaves that to its
 * caller. Undo and Redo exchange the live state with a step and put the replaced state on the
 * other stack. The selection is not part of a step, so restoring one clears it.
 */
#include "property/media/PaintDoc.h"

#include "platform/imaging/Fill.h"
#include "platform/imaging/ImageFile.h"
#include "platform/imaging/Transform.h"

#include <QPainter>
#include <QTemporaryFile>

namespace hlm {

// One undo or redo step: the picture in memory or, past the budget, in a file.
struct TPaintDocument::Step {
    QImage picture;
    QList<TPaintObject> objects;
    std::unique_ptr<QTemporaryFile> file;
    // The file holds bare scan lines, so the size and format must be kept here for load() to
    // rebuild the picture.
    QSize size;
    QImage::Format format = QImage::Format_Invalid;
    // A spilled step has a null picture and so counts as 0 bytes against the budget.
    qint64 bytes() const { return picture.isNull() ? 0 : picture.sizeInBytes(); }

    // Moves the pixels to a temporary file. The picture in memory is given up last, after the
    // whole of it has been written, so a failed open or a short write returns false with the step
    // still usable. A step already in a file is left as it is.
    bool spill()
    {
        if (picture.isNull() || file)
            return true;
        auto f = std::make_unique<QTemporaryFile>();
        if (!f->open())
            return false;
        size = picture.size();
        format = picture.format();
        for (int y = 0; y < picture.height(); ++y)
            if (f->write(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.bytesPerLine())
                != picture.bytesPerLine())
                return false;
        f->flush();
        file = std::move(f);
        picture = QImage();
        return true;
    }

    QImage load()
    {
        if (!file)
            return picture;
        QImage img(size, format);
        file->seek(0);
        for (int y = 0; y < img.height(); ++y)
            file->read(reinterpret_cast<char*>(img.scanLine(y)), img.bytesPerLine());
        return img;
    }
};

// Defined here because Step is complete only in this file, and the deques of unique_ptr need the
// full type to destroy their steps.
TPaintDocument::TPaintDocument() = default;
TPaintDocument::~TPaintDocument() = default;

void TPaintDocument::SetPicture(const QImage& picture)
{
    m_picture = picture;
    m_objects.clear();
    ClearSelection();
    ClearUndo();
    m_modified = false;
}

// Taking a step is cheap: QImage and QList share their data, and the pixels are copied when the
// live picture is next painted on.
std::unique_ptr<TPaintDocument::Step> TPaintDocument::snapshot() const
{
    auto s = std::make_unique<Step>();
    s->picture = m_picture;
    s->objects = m_objects;
    return s;
}

void TPaintDocument::restore(Step& step)
{
    m_picture = step.load();
    m_objects = step.objects;
    ClearSelection();
}

// Adds up the undo steps from the newest back and spills those that pass the budget, so recent
// steps stay quick to restore. With the default 512 MB and steps of 200 MB the sums are 200, 400
// and 600, and the third newest goes to a file.
void TPaintDocument::trimToBudget()
{
    qint64 used = 0;
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it) {
        used += (*it)->bytes();
        if (used > m_budget)
            (*it)->spill();
    }
}

void TPaintDocument::SaveUndo()
{
    m_undo.push_back(snapshot());
    // A 26th step pushes out the oldest.
    while (int(m_undo.size()) > UndoLimit)
        m_undo.pop_front();
    // The redo steps lead on from a state that the coming change replaces.
    m_redo.clear();
    trimToBudget();
}

bool TPaintDocument::Undo()
{
    if (m_undo.empty())
        return false;
    // The present state is saved for Redo before restore overwrites it.
    m_redo.push_back(snapshot());
    std::unique_ptr<Step> step = std::move(m_undo.back());
    m_undo.pop_back();
    restore(*step);
    m_modified = !m_undo.empty();
    return true;
}

bool TPaintDocument::Redo()
{
    if (m_redo.empty())
        return false;
    // Pushed directly, since SaveUndo would drop the remaining redo steps. No limit test is
    // needed: Undo and Redo move one step from stack to stack, so their total does not grow.
    m_undo.push_back(snapshot());
    std::unique_ptr<Step> step = std::move(m_redo.back());
    m_redo.pop_back();
    restore(*step);
    trimToBudget();
    m_modified = !m_undo.empty();
    return true;
}

void TPaintDocument::ClearUndo()
{
    m_undo.clear();
    m_redo.clear();
}

void TPaintDocument::changed()
{
    m_modified = true;
}

// Keeps the mask and its bounds in agreement. A mask with nothing selected is stored as no
// selection, so HasSelection() also means that the bounds are not empty.
void TPaintDocument::setSelection(const QImage& mask)
{
    const QRect bounds = mask.isNull() ? QRect() : imaging::MaskBounds(mask);
    if (bounds.isEmpty()) {
        ClearSelection();
        return;
    }
    m_selection = mask;
    m_selectionBounds = bounds;
}

void TPaintDocument::SelectRect(const QRect& rect)
{
    // Normalising accepts a rectangle dragged up or to the left; clipping keeps the bounds inside
    // the picture, and without a picture leaves nothing.
    const QRect r = rect.normalized() & m_picture.rect();
    if (r.isEmpty()) {
        ClearSelection();
        return;
    }
    QImage mask(m_picture.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter p(&mask);
    p.fillRect(r, Qt::white);
    p.end();
    m_selection = mask;
    m_selectionBounds = r;
}

void TPaintDocument::SelectPolygon(const QPolygon& polygon)
{
    // Fewer than three points enclose no area.
    if (polygon.size() < 3 || !HasPicture()) {
        ClearSelection();
        return;
    }
    QImage mask(m_picture.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter p(&mask);
    // The white pen makes the pixels under the outline part of the selection too.
    p.setPen(Qt::white);
    p.setBrush(Qt::white);
    p.drawPolygon(polygon);
    p.end();
    setSelection(mask);
}

void TPaintDocument::SelectWand(const QPoint& at, int tolerance)
{
    setSelection(imaging::MagicWand(m_picture, at, tolerance));
}

void TPaintDocument::ClearSelection()
{
    m_selection = QImage();
    m_selectionBounds = QRect();
}

// Shifts the mask, not the picture's pixels. What slides past the edge is lost from the selection,
// and a mask moved right out clears it.
void TPaintDocument::MoveSelection(int dx, int dy)
{
    if (!HasSelection())
        return;
    QImage moved(m_selection.size(), QImage::Format_Grayscale8);
    moved.fill(0);
    QPainter p(&moved);
    p.drawImage(QPoint(dx, dy), m_selection);
    p.end();
    setSelection(moved);
}

// A corner dragged past the opposite one is put in order by SelectRect.
void TPaintDocument::MoveSelectionCorner(int dx, int dy)
{
    if (!HasSelection())
        return;
    QRect r = m_selectionBounds;
    r.setBottomRight(r.bottomRight() + QPoint(dx, dy));
    SelectRect(r);
}

void TPaintDocument::DrawSquare(const QPoint& topLeft, int size, const QColor& colour)
{
    if (!HasPicture())
        return;
    QPainter p(&m_picture);
    p.fillRect(QRect(topLeft, QSize(size, size)), colour);
    p.end();
    changed();
}

bool TPaintDocument::Fill(const QPoint& at, const QColor& colour)
{
    if (!m_picture.rect().contains(at))
        return false;
    SaveUndo();
    // With a selection the tolerance is the largest difference an 8-bit channel can have, so the
    // mask and not the colour bounds the fill.
    const int tolerance = HasSelection() ? 255 : FillTolerance;
    if (imaging::FloodFill(m_picture, at, colour, tolerance, m_selection) == 0) {
        // No pixel was filled, so the step just saved is taken back; otherwise an Undo would
        // appear to do nothing.
        m_undo.pop_back();
        return false;
    }
    changed();
    return true;
}

QColor TPaintDocument::ColourAt(const QPoint& at) const
{
    // A point outside the picture gives an invalid QColor. Inside, the colour comes back opaque,
    // as QColor drops the alpha of a QRgb.
    return m_picture.rect().contains(at) ? QColor(m_picture.pixel(at)) : QColor();
}

QImage TPaintDocument::CopySelection() const
{
    if (!HasSelection())
        return {};
    // A polygon or wand selection is copied as its whole bounding rectangle, while CutSelection
    // blanks just the masked pixels.
    return m_picture.copy(m_selectionBounds);
}

QImage TPaintDocument::CutSelection(const QColor& background)
{
    const QImage copied = CopySelection();
    if (copied.isNull())
        return copied;
    SaveUndo();
    imaging::FillMask(m_picture, m_selection, background);
    changed();
    return copied;
}

bool TPaintDocument::PasteIntoSelection(const QImage& picture)
{
    if (!HasSelection() || picture.isNull())
        return false;
    SaveUndo();
    const QRect r = m_selectionBounds;
    // The picture is stretched to the selection's bounds without keeping its proportions. ARGB32
    // gives it the alpha channel used to blank the unselected pixels.
    const QImage stretched = imaging::Resample(picture, r.width(), r.height(), imaging::ResampleFilter::Triangle)
                                 .convertToFormat(QImage::Format_ARGB32);
    // Only the selected pixels take the pasted picture.
    QImage clipped = stretched;
    for (int y = 0; y < r.height(); ++y) {
        const uchar* m = m_selection.constScanLine(r.top() + y) + r.left();
        QRgb* px = reinterpret_cast<QRgb*>(clipped.scanLine(y));
        for (int x = 0; x < r.width(); ++x)
            if (!m[x])
                px[x] = 0;
    }
    QPainter p(&m_picture);
    // Pixels set to 0 are fully transparent, so the picture shows through there unchanged.
    p.drawImage(r.topLeft(), clipped);
    p.end();
    changed();
    return true;
}

bool TPaintDocument::Crop()
{
    if (!HasSelection())
        return false;
    SaveUndo();
    m_picture = imaging::Crop(m_picture, m_selectionBounds);
    // Objects stay over the same detail: after a crop at (40, 30), one at (100, 50) moves to (60,
    // 20). This must come before ClearSelection, which resets the bounds.
    for (TPaintObject& o : m_objects)
        o.rect.translate(-m_selectionBounds.topLeft());
    ClearSelection();
    changed();
    return true;
}

bool TPaintDocument::Resize(int width, int height, imaging::ResampleFilter filter)
{
    // The product is taken in 64 bits because 70000 x 70000 would overflow an int.
    if (width <= 0 || height <= 0 || !HasPicture() || qint64(width) * height > imaging::MaxPicturePixels)
        return false;
    const QImage resized = imaging::Resample(m_picture, width, height, filter);
    if (resized.isNull()) // no memory for it: the picture stays
        return false;
    SaveUndo();
    m_picture = resized;
    ClearSelection();
    changed();
    return true;
}

bool TPaintDocument::Rotate(double angle, const QColor& background)
{
    if (!HasPicture())
        return false;
    // Worked out before SaveUndo, as in Resize, so that a failure leaves neither a step nor a
    // cleared redo stack.
    const QImage rotated = imaging::Rotate(m_picture, angle, background, true);
    if (rotated.isNull())
        return false;
    SaveUndo();
    m_picture = rotated;
    ClearSelection();
    changed();
    return true;
}

void TPaintDocument::Turn()
{
    if (!HasPicture())
        return;
    SaveUndo();
    m_picture = imaging::Turn(m_picture, -1);
    ClearSelection();
    changed();
}

void TPaintDocument::Flip(Qt::Orientation direction)
{
    if (!HasPicture())
        return;
    SaveUndo();
    // The size does not change, so the selection mask still fits and is kept where it was.
    m_picture = imaging::Flip(m_picture, direction);
    changed();
}

void TPaintDocument::Replace(const QImage& picture)
{
    if (picture.isNull())
        return;
    SaveUndo();
    m_picture = picture;
    // A mask must match the picture pixel for pixel, so one of another size cannot be kept.
    if (m_picture.size() != m_selection.size())
        ClearSelection();
    changed();
}

int TPaintDocument::AddObject(const TPaintObject& o)
{
    SaveUndo();
    for (TPaintObject& other : m_objects)
        other.selected = false;
    m_objects.append(o);
    m_objects.last().selected = true;
    return int(m_objects.size()) - 1;
}

int TPaintDocument::SelectedCount() const
{
    return int(std::count_if(m_objects.begin(), m_objects.end(), [](const TPaintObject& o) { return o.selected; }));
}

int TPaintDocument::FirstSelected() const
{
    for (int i = 0; i < m_objects.size(); ++i)
        if (m_objects[i].selected)
            return i;
    return -1;
}

void TPaintDocument::SelectObject(int index, bool add)
{
    if (!add)
        for (TPaintObject& o : m_objects)
            o.selected = false;
    if (index >= 0 && index < m_objects.size())
        m_objects[index].selected = true;
}

void TPaintDocument::DeleteSelected()
{
    if (SelectedCount() == 0)
        return;
    SaveUndo();
    m_objects.removeIf([](const TPaintObject& o) { return o.selected; });
}

void TPaintDocument::MergeObjects()
{
    if (m_objects.isEmpty() || !HasPicture())
        return;
    // The step holds the objects as well, so Undo brings them back as separate objects.
    SaveUndo();
    changed();
    QPainter p(&m_picture);
    // Drawn in list order, so later objects end up over earlier ones.
    for (const TPaintObject& o : m_objects)
        PaintObject(p, o);
    p.end();
    m_objects.clear();
}

void TPaintDocument::TurnObject(int index)
{
    if (index < 0 || index >= m_objects.size())
        return;
    SaveUndo();
    TPaintObject& o = m_objects[index];
    const QPointF c = o.rect.center();
    if (o.kind == TPaintObject::Line || o.kind == TPaintObject::Arrow) {
        // Both ends turn a quarter clockwise about the middle.
        auto turn = [&](QPointF pt) { return c + QPointF(-(pt.y() - c.y()), pt.x() - c.x()); };
        // The rectangle's two corners are the line's ends, so its width or height may turn
        // negative and must not be normalised. A line from (0, 0) to (40, 20) has its middle at
        // (20, 10) and becomes (30, -10) to (10, 30).
        o.rect = QRectF(turn(o.rect.topLeft()), turn(o.rect.bottomRight()));
    } else {
        // Width and height change places about the same centre: 40 x 20 becomes 20 x 40.
        o.rect = QRectF(c.x() - o.rect.height() / 2, c.y() - o.rect.width() / 2, o.rect.height(), o.rect.width());
        if (o.kind == TPaintObject::Picture)
            o.picture = imaging::Turn(o.picture, -1);
    }
}

void TPaintDocument::TransformObjectPicture(int index, const QImage& picture)
{
    if (index < 0 || index >= m_objects.size() || picture.isNull())
        return;
    SaveUndo();
    TPaintObject& o = m_objects[index];
    // For example, a picture 200 wide shown 100 wide has a scale of 0.5, so a 300 x 200
    // replacement is shown at 150 x 100 about the old centre. A picture of unchanged size keeps
    // its rectangle.
    if (picture.size() != o.picture.size() && !o.picture.isNull()) {
        // The object keeps its scale: a grown picture grows the object about its middle.
        const double scale = o.rect.width() / std::max(1, o.picture.width());
        const QPointF c = o.rect.center();
        const QSizeF s = QSizeF(picture.size()) * scale;
        o.rect = QRectF(c - QPointF(s.width() / 2, s.height() / 2), s);
    }
    o.picture = picture;
}

} // namespace hlm
