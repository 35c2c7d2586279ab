/*
 * Draws records linked by parent keys as a scrollable chart of boxes, with selection, folding and
 * keyboard moves. Nodes lie in one flat list, and the tree is worked out from it on demand. layOut
 * turns that list and the set of folded keys into content-coordinate rectangles; painting, hit
 * tests and scrolling then read those rectangles, so a change to nodes, images or folds must be
 * followed by layOut. The scroll bar values are subtracted when painting and added to mouse
 * positions. Selection changes are announced by signal, with -1 for none.
 */
#include "platform/widgets/TreeChart.h"

#include "platform/db/Dataset.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSet>
#include <algorithm>

namespace hlm {

namespace {

// Sizes in pixels. The fold mark ends 10 below its box, while the connecting bar runs kVGap / 2 =
// 14 above the children, so the mark stays clear of the bar; keep this in mind when changing kVGap
// or kToggle.
constexpr int kMargin = 12;
constexpr int kHGap = 16;
constexpr int kVGap = 28;
constexpr int kPad = 4;
constexpr int kImage = 16;
constexpr int kMinHeight = 36;
constexpr int kToggle = 9;

// Measuring and painting both take their font from here; with different fonts the text would no
// longer fit the measured boxes. A font sized in pixels reports -1 points and so ends up at the
// minimum of 7.
QFont boxFont(const QWidget* w)
{
    QFont f = w->font();
    f.setPointSizeF(std::max(7.0, f.pointSizeF() - 1));
    return f;
}

} // namespace

TTreeChart::TTreeChart(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The base colour is fixed to white because the box text and the focus frame are painted in
    // black whatever the theme.
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(pal);
}

// Replaces the whole list. Folded keys are not cleared, so a reload with the same keys keeps its
// folds, and the selection stays if its key still exists; otherwise it goes to the first root.
void TTreeChart::SetNodes(QList<TTreeChartNode> nodes)
{
    m_nodes = std::move(nodes);
    // Children and roots return keys in list order, so this sort sets the left-to-right order.
    // Being stable, it leaves nodes of equal order as they were supplied.
    std::stable_sort(m_nodes.begin(), m_nodes.end(),
                     [](const TTreeChartNode& a, const TTreeChartNode& b) { return a.order < b.order; });
    const std::optional<int> before = m_selected;
    if (!m_selected || !Node(*m_selected))
        m_selected = roots().isEmpty() ? std::nullopt : std::optional<int>(roots().first());
    layOut();
    // Sent after layOut, so a listener can already ask for the new rectangles.
    if (m_selected != before)
        emit SelectionChanged(m_selected.value_or(-1));
}

// Reads the whole dataset and hands the result to SetNodes. An inactive dataset empties the chart,
// a null parent makes a root, and a missing callback gives empty text or no image (-1).
void TTreeChart::LoadFromDataSet(TDataSet& ds, const QString& keyField, const QString& parentField,
                                 const QString& orderField, const std::function<QString(TDataSet&)>& text,
                                 const std::function<int(TDataSet&)>& image)
{
    QList<TTreeChartNode> nodes;
    if (ds.Active()) {
        // The loop moves the dataset's cursor, so the current record is remembered here and
        // restored afterwards.
        const int at = ds.RecNo();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TTreeChartNode n;
            n.key = ds.FieldByName(keyField).AsInteger();
            if (!ds.FieldByName(parentField).IsNull())
                n.parent = ds.FieldByName(parentField).AsInteger();
            n.order = ds.FieldByName(orderField).AsInteger();
            n.text = text ? text(ds) : QString();
            n.image = image ? image(ds) : -1;
            nodes << n;
        }
        if (at > 0)
            ds.SetRecNo(at);
    }
    SetNodes(std::move(nodes));
}

// Searches the list from the front, so the first of two equal keys wins. The pointer leads into
// m_nodes and must not be kept across a change to the list.
const TTreeChartNode* TTreeChart::Node(int key) const
{
    for (const TTreeChartNode& n : m_nodes)
        if (n.key == key)
            return &n;
    return nullptr;
}

QList<int> TTreeChart::Children(int key) const
{
    QList<int> keys;
    for (const TTreeChartNode& n : m_nodes)
        if (n.parent && *n.parent == key && n.key != key)
            keys << n.key;
    return keys;
}

// A node whose parent is not in the list, or which names itself as parent, also counts as a root;
// otherwise it would never be drawn.
QList<int> TTreeChart::roots() const
{
    QList<int> keys;
    for (const TTreeChartNode& n : m_nodes)
        if (!n.parent || !Node(*n.parent) || *n.parent == n.key)
            keys << n.key;
    return keys;
}

// An empty chart gives -1, so adding one yields 0 as the first key.
int TTreeChart::MaxKey() const
{
    int max = -1;
    for (const TTreeChartNode& n : m_nodes)
        max = std::max(max, n.key);
    return max;
}

void TTreeChart::SetImages(const QList<QImage>& images)
{
    m_images = images;
    layOut();
}

std::optional<int> TTreeChart::Selected() const
{
    return m_selected;
}

// Returns false for an unknown key and leaves the selection alone. Selecting the current key again
// still scrolls to it but sends no signal.
bool TTreeChart::Select(int key)
{
    if (!Node(key))
        return false;
    // A box inside a folded branch comes into view.
    bool unfolded = false;
    for (const TTreeChartNode* n = Node(key); n && n->parent; n = Node(*n->parent)) {
        if (m_collapsed.remove(*n->parent))
            unfolded = true;
        // A node that is its own parent would keep this walk going forever.
        if (*n->parent == n->key)
            break;
    }
    // This must come before ensureVisible, which needs the box's rectangle and the new scroll
    // range.
    if (unfolded)
        layOut();
    const bool changed = m_selected != key;
    m_selected = key;
    ensureVisible(key);
    viewport()->update();
    if (changed)
        emit SelectionChanged(key);
    return true;
}

// Adds the node under the selection, or as a root when nothing is selected, and selects it. The
// caller supplies the key; parent and order are overwritten. The returned reference points into
// m_nodes and lasts only until the list changes.
const TTreeChartNode& TTreeChart::InsertChild(TTreeChartNode node)
{
    node.parent = m_selected;
    int order = 0;
    for (const TTreeChartNode& n : m_nodes)
        if (n.parent == node.parent)
            order = std::max(order, n.order);
    // One past the highest sibling: orders 1 and 4 give 5, no siblings give 1. Since the new node
    // is last among its siblings, appending it keeps their order without another sort.
    node.order = order + 1;
    if (m_selected)
        m_collapsed.remove(*m_selected);
    m_nodes << node;
    layOut();
    Select(node.key);
    return *Node(node.key);
}

// Only a leaf can be removed; for an unknown key or a node with children it returns false and
// changes nothing. A removed selection passes to the parent, else to the first root, else to none.
bool TTreeChart::RemoveNode(int key)
{
    if (!Node(key) || HasChildren(key))
        return false;
    // Copied first, because the node it is read from is about to go.
    const std::optional<int> parent = Node(key)->parent;
    m_nodes.removeIf([key](const TTreeChartNode& n) { return n.key == key; });
    if (m_selected == key) {
        m_selected = parent && Node(*parent) ? parent : (roots().isEmpty() ? std::nullopt : std::optional(roots().first()));
        emit SelectionChanged(m_selected.value_or(-1));
    }
    layOut();
    return true;
}

void TTreeChart::SetExpanded(int key, bool expanded)
{
    // Unfolding goes on only if the key was folded. Folding needs children, and the comma
    // expression makes the insertion count as true.
    if (expanded ? m_collapsed.remove(key) : (HasChildren(key) && (m_collapsed.insert(key), true))) {
        // The selection never hides inside a folded branch.
        if (!expanded && m_selected) {
            // Climbs from the selection to see whether it lies below key. With 3 under 2 under 1
            // and 3 selected, folding 1 finds parent 2, then parent 1, and selects 1.
            for (const TTreeChartNode* n = Node(*m_selected); n && n->parent && *n->parent != n->key;
                 n = Node(*n->parent))
                if (*n->parent == key) {
                    m_selected = key;
                    emit SelectionChanged(key);
                    break;
                }
        }
        layOut();
    }
}

void TTreeChart::ExpandAll()
{
    m_collapsed.clear();
    layOut();
}

void TTreeChart::SetDrawSelection(bool draw)
{
    m_drawSelection = draw;
    viewport()->update();
}

// Works in two passes: the first measures text to get the level heights, the second places the
// boxes, because a row's top depends on the tallest box in the rows above. Branches under a folded
// node are not measured and get no rectangle, which is how the other methods know they are hidden.
void TTreeChart::layOut()
{
    m_rects.clear();
    m_levelHeights.clear();
    const QFontMetrics fm(boxFont(this));
    // Each level is as high as its tallest box.
    QHash<int, int> heights;
    // The seen set ends the recursion if parent links form a loop.
    std::function<void(int, int, QSet<int>&)> measure = [&](int key, int depth, QSet<int>& seen) {
        if (seen.contains(key))
            return;
        seen.insert(key);
        const TTreeChartNode* n = Node(key);
        const int textWidth = BoxWidth - 2 * kPad - (n->image >= 0 ? kImage + kPad : 0);
        const QRect r = fm.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, n->text);
        // Text 50 high gives a box of 58; text 14 high would give 22 and is raised to 36.
        heights[key] = std::max(kMinHeight, r.height() + 2 * kPad);
        while (m_levelHeights.size() <= depth)
            m_levelHeights << kMinHeight;
        m_levelHeights[depth] = std::max(m_levelHeights[depth], heights[key]);
        if (IsExpanded(key))
            for (int c : Children(key))
                measure(c, depth + 1, seen);
    };
    QSet<int> seen;
    for (int r : roots())
        measure(r, 0, seen);
    int left = kMargin;
    int bottom = 0;
    for (int r : roots())
        left += placeSubtree(r, left, kMargin, 0) + kHGap;
    for (auto it = m_rects.begin(); it != m_rects.end(); ++it) {
        // Placement used the minimum height. Boxes keep their own height, so a short box in a tall
        // row leaves free space below it.
        it->setHeight(heights.value(it.key(), kMinHeight));
        bottom = std::max(bottom, it->bottom() + (HasChildren(it.key()) ? kToggle + 4 : 0));
    }
    // The gap added after the last root is replaced by the margin: one lone box gives BoxWidth +
    // 24.
    m_content = QSize(std::max(left - kHGap + kMargin, 0), bottom + kMargin);
    updateScrollBars();
    viewport()->update();
}

// Places a node and its shown descendants from left onwards and returns the width they take,
// without a trailing gap. Zero means nothing was placed, and the caller then adds no gap.
int TTreeChart::placeSubtree(int key, int left, int top, int depth)
{
    if (m_rects.contains(key))
        return 0; // a loop in the parents: drawn once
    m_rects.insert(key, QRect(left, top, BoxWidth, kMinHeight));
    const QList<int> children = IsExpanded(key) ? Children(key) : QList<int>{};
    if (children.isEmpty())
        return BoxWidth;
    // Uses the level's height, not this box's own, so that all boxes of a level share one top. A
    // first row 36 high puts the second at 12 + 36 + 28 = 76.
    const int childTop = top + m_levelHeights.value(depth, kMinHeight) + kVGap;
    int x = left;
    for (int c : children) {
        const int w = placeSubtree(c, x, childTop, depth + 1);
        if (w > 0)
            x += w + kHGap;
    }
    const int span = std::max(BoxWidth, x - kHGap - left);
    // Centres the parent once the children's span is known. Three leaves span 3 * BoxWidth + 32,
    // which moves the parent right by BoxWidth + 16, exactly above the middle one.
    m_rects[key].moveLeft(left + (span - BoxWidth) / 2);
    return span;
}

// In content coordinates, without the scroll offset; empty for an unknown key or a box inside a
// folded branch.
QRect TTreeChart::NodeRect(int key) const
{
    return m_rects.value(key);
}

QRect TTreeChart::toggleRect(int key) const
{
    const QRect r = m_rects.value(key);
    return QRect(r.center().x() - kToggle / 2, r.bottom() + 2, kToggle, kToggle);
}

std::optional<int> TTreeChart::NodeAt(const QPoint& viewportPos) const
{
    const QPoint p = viewportPos + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    for (auto it = m_rects.cbegin(); it != m_rects.cend(); ++it)
        if (it->contains(p))
            return it.key();
    return std::nullopt;
}

// Serves both the screen and RenderImage; offset is the content point that lands at the painter's
// origin. Without withSelection the fold marks are left out along with the highlight.
void TTreeChart::paintChart(QPainter& p, bool withSelection, const QPoint& offset) const
{
    p.save();
    p.translate(-offset);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QFont font = boxFont(this);
    p.setFont(font);
    const QPen linePen(QColor(0x60, 0x60, 0x60), 1);
    // Lines first: from each parent's foot down to a bar over its children.
    for (auto it = m_rects.cbegin(); it != m_rects.cend(); ++it) {
        if (!IsExpanded(it.key()))
            continue;
        const QList<int> children = Children(it.key());
        QList<QRect> shown;
        for (int c : children)
            if (m_rects.contains(c))
                shown << m_rects.value(c);
        if (shown.isEmpty())
            continue;
        p.setPen(linePen);
        const int barY = shown.first().top() - kVGap / 2;
        p.drawLine(it->center().x(), it->bottom() + 1, it->center().x(), barY);
        // Starting from the parent's centre makes the bar reach the parent's line even where
        // rounding puts the children slightly to one side.
        int minX = it->center().x(), maxX = it->center().x();
        for (const QRect& c : shown) {
            p.drawLine(c.center().x(), barY, c.center().x(), c.top());
            minX = std::min(minX, c.center().x());
            maxX = std::max(maxX, c.center().x());
        }
        p.drawLine(minX, barY, maxX, barY);
    }
    for (auto it = m_rects.cbegin(); it != m_rects.cend(); ++it) {
        const TTreeChartNode* n = Node(it.key());
        const QRect r = *it;
        const bool selected = withSelection && m_selected == it.key();
        p.setPen(QPen(selected ? palette().color(QPalette::Highlight) : QColor(0x80, 0x80, 0x80), selected ? 2 : 1));
        p.setBrush(n->colour);
        // An outline drawn with a one-pixel pen covers one pixel more than the rectangle's size,
        // hence the -1.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        QRect textRect = r.adjusted(kPad, kPad, -kPad, -kPad);
        // An index beyond the image list draws no picture, and the text then starts at the left
        // edge.
        if (n->image >= 0 && n->image < m_images.size()) {
            p.drawImage(QRect(textRect.left(), textRect.top(), kImage, kImage), m_images.at(n->image));
            textRect.setLeft(textRect.left() + kImage + kPad);
        }
        p.setPen(Qt::black);
        p.drawText(textRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, n->text);
        if (selected && hasFocus()) {
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(2, 2, -3, -3));
        }
        if (withSelection && HasChildren(it.key())) {
            const QRect t = toggleRect(it.key());
            p.setPen(QColor(0x60, 0x60, 0x60));
            p.setBrush(Qt::white);
            p.drawRect(t.adjusted(0, 0, -1, -1));
            p.drawLine(t.left() + 2, t.center().y(), t.right() - 2, t.center().y());
            // The upright stroke turns the minus into a plus for a folded node.
            if (!IsExpanded(it.key()))
                p.drawLine(t.center().x(), t.top() + 2, t.center().x(), t.bottom() - 2);
        }
    }
    p.restore();
}

void TTreeChart::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    paintChart(p, m_drawSelection, QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
}

// Paints the laid-out boxes whatever the scroll position; folded branches are absent. An empty
// chart gives a null image.
QImage TTreeChart::RenderImage(bool withSelection) const
{
    QRect bounds;
    for (const QRect& r : m_rects)
        bounds |= r;
    if (bounds.isEmpty())
        return {};
    bounds.adjust(-4, -4, 4, 4);
    QImage image(bounds.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paintChart(p, withSelection, bounds.topLeft());
    return image;
}

void TTreeChart::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint() + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // Fold marks are tested before boxes because their click area, widened by 2 to 13 by 13,
    // touches the last pixel row of the box above.
    for (auto it = m_rects.cbegin(); it != m_rects.cend(); ++it)
        if (HasChildren(it.key()) && toggleRect(it.key()).adjusted(-2, -2, 2, 2).contains(p)) {
            SetExpanded(it.key(), !IsExpanded(it.key()));
            // SetExpanded may have rebuilt m_rects, so the iterator must not be used again.
            return;
        }
    if (const std::optional<int> key = NodeAt(event->position().toPoint()))
        Select(*key);
    QAbstractScrollArea::mousePressEvent(event);
}

void TTreeChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (const std::optional<int> key = NodeAt(event->position().toPoint()))
        emit NodeDoubleClicked(*key);
}

// The nodes that Left and Right step through: the siblings, or the roots when the parent is
// absent.
QList<int> TTreeChart::visibleLine(int key) const
{
    const TTreeChartNode* n = Node(key);
    if (!n || !n->parent || !Node(*n->parent))
        return roots();
    return Children(*n->parent);
}

// Handled keys return without reaching the base class, so the arrows move the selection instead of
// scrolling. Other keys, and all keys while nothing is selected, go to the base class.
void TTreeChart::keyPressEvent(QKeyEvent* event)
{
    if (!m_selected) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int key = *m_selected;
    const QList<int> line = visibleLine(key);
    const int at = line.indexOf(key);
    switch (event->key()) {
    case Qt::Key_Left:
        if (at > 0)
            Select(line.at(at - 1));
        return;
    case Qt::Key_Right:
        if (at >= 0 && at + 1 < line.size())
            Select(line.at(at + 1));
        return;
    case Qt::Key_Up:
        if (const TTreeChartNode* n = Node(key); n->parent && Node(*n->parent))
            Select(*n->parent);
        return;
    case Qt::Key_Down:
        // Children are found even when the branch is folded; Select then unfolds it.
        if (const QList<int> c = Children(key); !c.isEmpty())
            Select(c.first());
        return;
    case Qt::Key_Plus:
        SetExpanded(key, true);
        return;
    case Qt::Key_Minus:
        SetExpanded(key, false);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit NodeDoubleClicked(key);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TTreeChart::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Repaints so that the selected box gets its dotted focus frame.
    viewport()->update();
    emit Entered();
}

// Box positions do not depend on the viewport's size, so new scroll ranges are enough.
void TTreeChart::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TTreeChart::updateScrollBars()
{
    const QSize view = viewport()->size();
    // Content 500 wide in a view of 300 scrolls from 0 to 200; content that fits gives the range 0
    // to 0.
    horizontalScrollBar()->setRange(0, std::max(0, m_content.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, m_content.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
}

// Scrolls only as far as needed, plus a margin. A right edge at 500 in a view of 300 gives 500 -
// 300 + 12 = 212; the scroll bar itself limits values outside its range.
void TTreeChart::ensureVisible(int key)
{
    const QRect r = m_rects.value(key);
    if (r.isEmpty())
        return;
    const QSize view = viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    if (r.left() < h->value())
        h->setValue(r.left() - kMargin);
    else if (r.right() > h->value() + view.width())
        h->setValue(r.right() - view.width() + kMargin);
    if (r.top() < v->value())
        v->setValue(r.top() - kMargin);
    else if (r.bottom() > v->value() + view.height())
        v->setValue(r.bottom() - view.height() + kMargin);
}

} // namespace hlm
