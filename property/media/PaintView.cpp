/*
 * Shows the document's picture, objects and selection in a zoomable, scrollable viewport and turns
 * mouse and keyboard input into changes to that document. Input positions pass through ToPicture
 * or pixelAt, the current mode decides which document call they lead to, and signals then report
 * the change. Painting goes the other way, reading the document afresh and mapping it with the
 * same origin and zoom. The press, drag and polygon members carry a gesture from one mouse event
 * to the next. After the document's picture size or selection changes, Refresh brings the scroll
 * bars, outline and text editor back in step.
 */
#include "property/media/PaintView.h"

#include "property/media/PaintDoc.h"
#include "property/media/PictureView.h"

#include <QBitmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QTextEdit>

namespace hlm {

namespace {
// Pixels of the picture are outlined from this zoom up.
constexpr double PixelGridZoom = 400.0;
// A press and release closer than this (view pixels) places an object of its default size.
constexpr int MinDrag = 4;
// Measured in picture pixels, unlike MinDrag, so a clicked object looks larger at a higher zoom.
const QSizeF DefaultObjectSize(160, 80);
} // namespace

TPaintView::TPaintView(TPaintDocument& doc, QWidget* parent) : QAbstractScrollArea(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("ImageEnView1"));
    // Moves must arrive without a button held, because the colour under the pointer and the
    // polygon's loose segment both follow the bare pointer.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
}

// Abandons a gesture in progress: an unfinished polygon is dropped without reaching the document,
// while the existing selection and objects stay as they are.
void TPaintView::SetMode(TPaintMode mode)
{
    m_mode = mode;
    m_pressed = false;
    m_polygon.clear();
    m_drag = dragNone;
    viewport()->update();
}

void TPaintView::SetZoom(double percent)
{
    m_zoom = std::clamp(percent, 1.0, 5000.0);
    // The scroll ranges depend on the zoom and the editor's position depends on the scroll values,
    // so the bars are updated first.
    updateScrollBars();
    placeTextEditor();
    viewport()->update();
    // Emitted on every call, even when the zoom stays the same, so a slot that calls SetZoom again
    // needs its own guard.
    emit ZoomChanged(m_zoom);
}

void TPaintView::Fit()
{
    const QImage& pic = m_doc.Picture();
    if (pic.isNull())
        return;
    const double zx = double(viewport()->width()) / pic.width();
    const double zy = double(viewport()->height()) / pic.height();
    // The smaller ratio lets the whole picture fit: 800 by 600 in a 400 by 400 viewport gives 0.5
    // and 0.67, hence 50 percent. Pictures smaller than the viewport are enlarged.
    SetZoom(std::max(0.01, std::min(zx, zy)) * 100.0);
}

void TPaintView::Refresh()
{
    updateSelectionPath();
    updateScrollBars();
    placeTextEditor();
    viewport()->update();
}

// Gives the viewport position of the picture's top-left corner, and both coordinate conversions
// rely on it. Each axis is decided separately: a picture shown 200 wide in a viewport of 300 is
// centred at x = 50, while one shown 400 wide starts at minus the scroll value, from 0 to -100.
QPoint TPaintView::origin() const
{
    const QSize shown = (QSizeF(m_doc.Picture().size()) * m_zoom / 100.0).toSize();
    const int x = shown.width() < viewport()->width() ? (viewport()->width() - shown.width()) / 2
                                                      : -horizontalScrollBar()->value();
    const int y = shown.height() < viewport()->height() ? (viewport()->height() - shown.height()) / 2
                                                        : -verticalScrollBar()->value();
    return QPoint(x, y);
}

QPointF TPaintView::ToPicture(const QPoint& pos) const
{
    return QPointF(pos - origin()) * 100.0 / m_zoom;
}

QPoint TPaintView::FromPicture(const QPointF& pt) const
{
    return (pt * m_zoom / 100.0).toPoint() + origin();
}

QPoint TPaintView::pixelAt(const QPoint& pos) const
{
    const QPointF p = ToPicture(pos);
    // Rounding down matters left of and above the picture: -0.5 becomes pixel -1, which lies
    // outside, where a plain cast would give pixel 0.
    return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
}

void TPaintView::updateScrollBars()
{
    const QSize shown = (QSizeF(m_doc.Picture().size()) * m_zoom / 100.0).toSize();
    horizontalScrollBar()->setRange(0, std::max(0, shown.width() - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, shown.height() - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
}

// Rebuilds the outline only when the mask's cache key differs from the last one seen, with -1
// standing for no mask. This keeps it cheap enough to call on every paint. The path is in picture
// coordinates, so zooming and scrolling do not invalidate it.
void TPaintView::updateSelectionPath()
{
    const QImage& mask = m_doc.SelectionMask();
    const qint64 key = mask.isNull() ? -1 : mask.cacheKey();
    if (key == m_selectionKey)
        return;
    m_selectionKey = key;
    m_selectionPath = QPainterPath();
    if (mask.isNull())
        return;
    // Threshold conversion puts each mask pixel wholly in or out, where the default dithering
    // would scatter intermediate values into specks.
    QImage mono = mask.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    mono.invertPixels(); // set bits are the selected pixels
    m_selectionPath.addRegion(QRegion(QBitmap::fromImage(mono)));
}

void TPaintView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
    placeTextEditor();
}

// The offsets are not needed, since origin() reads the scroll bars directly. The text editor is a
// child widget and has to be moved along with the picture.
void TPaintView::scrollContentsBy(int, int)
{
    placeTextEditor();
    viewport()->update();
}

void TPaintView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().dark());
    const QImage& pic = m_doc.Picture();
    if (pic.isNull())
        return;
    updateSelectionPath();
    const QPoint o = origin();
    const QRect shown(o, (QSizeF(pic.size()) * m_zoom / 100.0).toSize());
    // At high zoom the shown rectangle can be far larger than the window, so it is cut to the
    // viewport plus a margin of 16 pixels.
    PaintChessboard(p, shown & viewport()->rect().adjusted(-16, -16, 16, 16));
    p.save();
    p.translate(o);
    p.scale(m_zoom / 100.0, m_zoom / 100.0);
    // Smoothing is used only when shrinking. From 100 percent up the pixels stay sharp-edged.
    p.setRenderHint(QPainter::SmoothPixmapTransform, m_zoom < 100.0);
    p.drawImage(0, 0, pic);
    for (int i = 0; i < m_doc.Objects().size(); ++i)
        if (i != m_editedObject)
            PaintObject(p, m_doc.Objects()[i]);
    if (m_zoom >= PixelGridZoom) {
        // Pen width 0 is always one device pixel wide, whatever the painter's scale, and the other
        // guide lines below rely on this too.
        p.setPen(QPen(QColor(128, 128, 128, 90), 0));
        const QRectF vis = QRectF(ToPicture(QPoint(0, 0)), ToPicture(viewport()->rect().bottomRight())) & QRectF(pic.rect());
        for (int x = int(vis.left()); x <= int(vis.right()) + 1; ++x)
            p.drawLine(QLineF(x, vis.top(), x, vis.bottom() + 1));
        for (int y = int(vis.top()); y <= int(vis.bottom()) + 1; ++y)
            p.drawLine(QLineF(vis.left(), y, vis.right() + 1, y));
    }
    // The selection's outline, black and white dashes.
    if (!m_selectionPath.isEmpty()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 0));
        p.drawPath(m_selectionPath);
        p.setPen(QPen(Qt::black, 0, Qt::DashLine));
        p.drawPath(m_selectionPath);
    }
    // Selected objects: a dashed frame with a sizing grip at the lower right.
    for (const TPaintObject& obj : m_doc.Objects()) {
        if (!obj.selected)
            continue;
        const QRectF r = obj.rect.normalized();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 120, 215), 0, Qt::DashLine));
        p.drawRect(r);
        // The painter is scaled, so the size is divided by the zoom to stay 6 pixels on screen: at
        // 300 percent g is 2 picture units.
        const double g = 6 * 100.0 / m_zoom;
        p.fillRect(QRectF(r.bottomRight() - QPointF(g / 2, g / 2), QSizeF(g, g)), QColor(0, 120, 215));
    }
    // Work in progress: a rubber band or the polygon so far.
    p.setPen(QPen(QColor(0, 120, 215), 0, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    if (m_pressed && (m_mode == pmSelectRect || m_mode == pmPlaceObject))
        p.drawRect(QRectF(m_start, m_last).normalized());
    if (m_mode == pmSelectPolygon && !m_polygon.isEmpty()) {
        p.drawPolyline(m_polygon);
        p.drawLine(QLineF(m_polygon.last(), m_last));
    }
    p.restore();
}

void TPaintView::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    if (!m_doc.HasPicture())
        return;
    const QPoint px = pixelAt(e->position().toPoint());
    m_start = m_last = ToPicture(e->position().toPoint());
    switch (m_mode) {
    case pmDraw:
        if (e->button() != Qt::LeftButton)
            return;
        // Called once at the press and not during the moves, so the whole stroke shares one undo
        // point.
        m_doc.SaveUndo();
        m_doc.DrawSquare(px, PenSize, PenColor);
        m_pressed = true;
        viewport()->update();
        emit PictureChanged();
        return;
    case pmFill:
        if (m_doc.Fill(px, FillColor)) {
            viewport()->update();
            emit PictureChanged();
        }
        return;
    case pmPick:
        if (m_doc.Picture().rect().contains(px))
            emit ColourPicked(m_doc.ColourAt(px), e->button());
        return;
    case pmSelectRect:
        m_pressed = true;
        return;
    case pmSelectPolygon:
        // Each press adds a corner. The polygon becomes a selection only on a double click.
        m_polygon << px;
        viewport()->update();
        return;
    case pmSelectWand:
        m_doc.SelectWand(px);
        Refresh();
        emit SelectionChanged();
        return;
    case pmPlaceObject:
        m_pressed = true;
        return;
    case pmSelectObject: {
        // Stores the text being edited before the click can change which object is selected.
        EndTextEdit();
        const QPointF pt = ToPicture(e->position().toPoint());
        int hit = -1;
        // Objects are painted in list order, so searching from the end finds the topmost one
        // first.
        for (int i = int(m_doc.Objects().size()) - 1; i >= 0 && hit < 0; --i)
            if (ObjectHit(m_doc.Objects()[i], pt, 3 * 100.0 / m_zoom))
                hit = i;
        const bool add = e->modifiers() & Qt::ShiftModifier;
        // Pressing on an object that is already selected leaves the selection alone, so several
        // selected objects can be dragged together. A miss passes -1 on to SelectObject.
        if (hit < 0 || !m_doc.Objects()[hit].selected)
            m_doc.SelectObject(hit, add);
        m_drag = dragNone;
        if (hit >= 0) {
            const QRectF r = m_doc.Objects()[hit].rect.normalized();
            // The grip reacts within 8 screen pixels of the corner, which is 4 picture units at
            // 200 percent.
            const double g = 8 * 100.0 / m_zoom;
            m_drag = QLineF(pt, r.bottomRight()).length() <= g ? dragResize : dragMove;
            m_pressed = true;
        }
        viewport()->update();
        emit ObjectSelectionChanged();
        return;
    }
    case pmNone:
        return;
    }
}

void TPaintView::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_doc.HasPicture())
        return;
    const QPointF pt = ToPicture(e->position().toPoint());
    const QPointF delta = pt - m_last;
    // Updated before the early returns, so that each delta covers just one move and the rubber
    // band and polygon segment end at the pointer.
    m_last = pt;
    if (m_mode == pmPick) {
        const QPoint px = pixelAt(e->position().toPoint());
        if (m_doc.Picture().rect().contains(px))
            emit PointerColour(m_doc.ColourAt(px));
        return;
    }
    if (m_mode == pmSelectPolygon && !m_polygon.isEmpty()) {
        viewport()->update();
        return;
    }
    if (!m_pressed)
        return;
    if (m_mode == pmDraw) {
        // Only the square under the pointer: fast strokes leave gaps.
        m_doc.DrawSquare(pixelAt(e->position().toPoint()), PenSize, PenColor);
        emit PictureChanged();
    } else if (m_mode == pmSelectObject && m_drag != dragNone) {
        // A drag applies to every selected object, not only the one under the pointer. Resizing
        // shifts the bottom-right corner and keeps the top-left one fixed.
        for (TPaintObject& o : m_doc.Objects()) {
            if (!o.selected)
                continue;
            if (m_drag == dragMove)
                o.rect.translate(delta);
            else
                o.rect.setBottomRight(o.rect.bottomRight() + delta);
        }
        emit PictureChanged();
    }
    viewport()->update();
}

void TPaintView::mouseReleaseEvent(QMouseEvent* e)
{
    const bool was = m_pressed;
    m_pressed = false;
    if (was && m_mode == pmSelectRect) {
        const QPointF end = ToPicture(e->position().toPoint());
        // toAlignedRect rounds outwards, so partly covered pixels count: a drag from (1.2,1.2) to
        // (3.5,3.5) selects pixels 1 to 3 on both axes.
        m_doc.SelectRect(QRectF(m_start, end).normalized().toAlignedRect());
        Refresh();
        emit SelectionChanged();
    } else if (was && m_mode == pmPlaceObject) {
        TPaintObject o = NextObject;
        const QPointF end = ToPicture(e->position().toPoint());
        // The distance is measured on screen, so what counts as a click does not depend on the
        // zoom.
        const bool dragged = QLineF(FromPicture(m_start), e->position()).length() >= MinDrag;
        if (o.kind == TPaintObject::Line || o.kind == TPaintObject::Arrow)
            o.rect = QRectF(m_start, dragged ? end : m_start + QPointF(DefaultObjectSize.width(), 0));
        else
            o.rect = dragged ? QRectF(m_start, end).normalized() : QRectF(m_start, DefaultObjectSize);
        const int index = m_doc.AddObject(o);
        viewport()->update();
        emit PictureChanged();
        // Slots run before the editor opens, and index is used afterwards, so they must not remove
        // or reorder objects.
        emit ObjectPlaced();
        if (o.kind == TPaintObject::Text)
            BeginTextEdit(index);
    } else if (was && m_mode == pmSelectObject && m_drag != dragNone) {
        m_drag = dragNone;
    }
    emit MouseReleased();
}

void TPaintView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double click arrives here instead of in mousePressEvent, so the last
    // corner is added only once. Fewer than three corners make no area, and the polygon stays
    // open.
    if (m_mode == pmSelectPolygon && m_polygon.size() >= 3) {
        m_doc.SelectPolygon(m_polygon);
        m_polygon.clear();
        Refresh();
        emit SelectionChanged();
        return;
    }
    if (m_mode == pmSelectObject) {
        const int i = m_doc.FirstSelected();
        if (i >= 0 && m_doc.Objects()[i].kind == TPaintObject::Text)
            BeginTextEdit(i);
        return;
    }
    QAbstractScrollArea::mouseDoubleClickEvent(e);
}

void TPaintView::keyPressEvent(QKeyEvent* e)
{
    QPoint step;
    switch (e->key()) {
    case Qt::Key_Left: step = QPoint(-1, 0); break;
    case Qt::Key_Up: step = QPoint(0, -1); break;
    case Qt::Key_Right: step = QPoint(1, 0); break;
    case Qt::Key_Down: step = QPoint(0, 1); break;
    default: QAbstractScrollArea::keyPressEvent(e); return;
    }
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    // Selected objects take the arrow keys ahead of the pixel selection. With Shift only the first
    // selected object is resized, to no less than 1 by 1; without it all selected objects move by
    // one picture pixel.
    if (m_doc.SelectedCount() > 0) {
        if (shift) {
            TPaintObject& o = m_doc.Objects()[m_doc.FirstSelected()];
            o.rect.setWidth(std::max(1.0, o.rect.width() + step.x()));
            o.rect.setHeight(std::max(1.0, o.rect.height() + step.y()));
        } else {
            for (TPaintObject& o : m_doc.Objects())
                if (o.selected)
                    o.rect.translate(step);
        }
        viewport()->update();
        emit PictureChanged();
        return;
    }
    if (!m_doc.HasSelection())
        return;
    if (shift)
        m_doc.MoveSelectionCorner(step.x(), step.y());
    if (m_doc.HasSelection())
        m_doc.MoveSelection(step.x(), step.y());
    Refresh();
    emit SelectionChanged();
}

void TPaintView::BeginTextEdit(int index)
{
    // Only one editor exists at a time. Closing the previous one first also stores its text before
    // m_editedObject is overwritten.
    EndTextEdit();
    if (index < 0 || index >= m_doc.Objects().size())
        return;
    const TPaintObject& o = m_doc.Objects()[index];
    m_editedObject = index;
    m_textEdit = new QTextEdit(viewport());
    m_textEdit->setObjectName(QStringLiteral("TextAnnotationEditor"));
    m_textEdit->setFrameShape(QFrame::NoFrame);
    m_textEdit->document()->setDefaultFont(o.font);
    QPalette pal = m_textEdit->palette();
    pal.setColor(QPalette::Base, o.solid ? o.fillColor : QColor(0, 0, 0, 0));
    pal.setColor(QPalette::Text, o.fontColor);
    m_textEdit->setPalette(pal);
    m_textEdit->setAutoFillBackground(o.solid);
    m_textEdit->setTextColor(o.fontColor);
    if (!o.html.isEmpty())
        m_textEdit->setHtml(o.html);
    placeTextEditor();
    m_textEdit->show();
    m_textEdit->setFocus();
    viewport()->update();
    emit TextEditStarted();
}

// Does nothing when no editor is open, so it can be called unconditionally.
void TPaintView::EndTextEdit()
{
    if (!m_textEdit)
        return;
    // The index is checked again because the object list may have shrunk during editing. Empty
    // text is stored as an empty string, since toHtml returns a full document's markup even when
    // there is no text.
    if (m_editedObject >= 0 && m_editedObject < m_doc.Objects().size())
        m_doc.Objects()[m_editedObject].html = m_textEdit->toPlainText().isEmpty() ? QString() : m_textEdit->toHtml();
    m_textEdit->hide();
    // Deletion waits for the event loop, as the editor may still be handling an event. The pointer
    // is cleared before the signals, so a slot that calls back in finds no open editor.
    m_textEdit->deleteLater();
    m_textEdit = nullptr;
    m_editedObject = -1;
    viewport()->update();
    emit PictureChanged();
    emit TextEditEnded();
}

// Has to run after each change of zoom, scroll position or viewport size, since the editor's
// geometry is in viewport pixels while the object's rectangle is in picture coordinates.
void TPaintView::placeTextEditor()
{
    if (!m_textEdit || m_editedObject < 0 || m_editedObject >= m_doc.Objects().size())
        return;
    const QRectF r = m_doc.Objects()[m_editedObject].rect.normalized();
    m_textEdit->setGeometry(QRect(FromPicture(r.topLeft()), FromPicture(r.bottomRight())));
}

} // namespace hlm
