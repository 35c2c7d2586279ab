#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace hlm {

class TDataSet;

// One box of an organisation chart: its key, the key of its parent (none for a
// root) and its place among its parent's children.
struct TTreeChartNode {
    int key = 0;
    std::optional<int> parent;
    int order = 0;
    QString text;
    QColor colour = QColor(0xD8, 0xE4, 0xF8);
    int image = -1; // index into the chart's images; -1 none
};

// An organisation chart: boxes hanging from their parents, top down, each with
// a colour, an optional picture and its text wrapped inside. Boxes are known by
// their key; one may be selected (click or arrow keys) and each box with
// children can be folded and unfolded (the small button under it, "+" and "-").
// The chart can draw itself to an image for printing.
class TTreeChart : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TTreeChart(QWidget* parent = nullptr);

    // Replaces every box. The selection stays on its key when that is still
    // there, else moves to the first root; folded boxes stay folded.
    void SetNodes(QList<TTreeChartNode> nodes);
    // The boxes of a dataset's rows: key, parent and order from the named
    // fields (an empty parent field makes a root); text(ds) and image(ds) of
    // each row. The dataset's position is kept.
    void LoadFromDataSet(TDataSet& ds, const QString& keyField, const QString& parentField,
                         const QString& orderField, const std::function<QString(TDataSet&)>& text,
                         const std::function<int(TDataSet&)>& image = {});
    const QList<TTreeChartNode>& Nodes() const { return m_nodes; }
    const TTreeChartNode* Node(int key) const;
    // The keys of a box's children in their order.
    QList<int> Children(int key) const;
    bool HasChildren(int key) const { return !Children(key).isEmpty(); }
    // The largest key, or -1 for an empty chart.
    int MaxKey() const;

    void SetImages(const QList<QImage>& images);

    // The selected box; none when the chart is empty.
    std::optional<int> Selected() const;
    // Selects the box (unfolding its ancestors) and scrolls to it; false when
    // there is no such key.
    bool Select(int key);

    // Adds the box as the last child of the selected box (a root when none is
    // selected), unfolds the selected box and selects the new one. The key is
    // kept as given; the order is one more than the last sibling's.
    const TTreeChartNode& InsertChild(TTreeChartNode node);
    bool RemoveNode(int key); // only a box without children

    void SetExpanded(int key, bool expanded);
    bool IsExpanded(int key) const { return !m_collapsed.contains(key); }
    void ExpandAll();

    // Whether the selection and the focus are drawn (off while printing).
    void SetDrawSelection(bool draw);
    // The whole chart on white, cropped to its boxes with a small margin; the
    // selection drawn only when withSelection.
    QImage RenderImage(bool withSelection = false) const;
    // Where a box is drawn, in chart coordinates (no scrolling); empty when
    // hidden by a folded ancestor.
    QRect NodeRect(int key) const;
    std::optional<int> NodeAt(const QPoint& viewportPos) const;

    QSize sizeHint() const override { return {320, 240}; }

    static constexpr int BoxWidth = 130;

signals:
    void SelectionChanged(int key);
    void NodeDoubleClicked(int key);
    // The chart took the keyboard focus.
    void Entered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();
    int placeSubtree(int key, int left, int top, int depth);
    void paintChart(QPainter& p, bool withSelection, const QPoint& offset) const;
    QRect toggleRect(int key) const;
    void updateScrollBars();
    void ensureVisible(int key);
    QList<int> roots() const;
    QList<int> visibleLine(int key) const; // siblings shown with key

    QList<TTreeChartNode> m_nodes;
    QList<QImage> m_images;
    QHash<int, QRect> m_rects;
    QSet<int> m_collapsed;
    std::optional<int> m_selected;
    bool m_drawSelection = true;
    QSize m_content;
    QList<int> m_levelHeights;
};

} // namespace hlm
