/*
 * Checks the tree chart widget on a small fixed tree: where boxes are laid out, how keys, clicks
 * and folding move the selection, how nodes are added and removed, what is printed, and how rows
 * of a data set become nodes. Most tests load sample() with SetNodes(), act on the chart, then
 * read its state back by node key through Selected(), Children() and NodeRect(). An empty
 * NodeRect() stands for a node that is folded away or gone.
 */
#include "platform/db/MemTable.h"
#include "platform/widgets/TreeChart.h"

#include <QSignalSpy>
#include <QtTest>

using namespace hlm;

namespace {

// Sets only these four members; the rest keep their defaults. A parent of std::nullopt makes a
// root.
TTreeChartNode node(int key, std::optional<int> parent, int order, const QString& text)
{
    TTreeChartNode n;
    n.key = key;
    n.parent = parent;
    n.order = order;
    n.text = text;
    return n;
}

// home 0 with children 1 and 2 (2 ordered first), 3 under 1.
QList<TTreeChartNode> sample()
{
    // Key 1 has order 2 and key 2 has order 1, so a chart that sorted siblings by key or by
    // position in the list would fail the tests.
    return {node(0, std::nullopt, 0, "Home"), node(1, 0, 2, "Left child with a long address that wraps"),
            node(2, 0, 1, "First"), node(3, 1, 1, "Grandchild")};
}

int whitePixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == qRgb(255, 255, 255);
    return n;
}

} // namespace

class TstTreeChart : public QObject {
    Q_OBJECT
private slots:
    void laysOutTopDownInOrder();
    void selectsAndMovesByKeyboard();
    void insertsUnderTheSelectionAndRemovesLeavesOnly();
    void foldingHidesBranchAndKeepsSelectionVisible();
    void rendersCroppedOnWhiteWithoutSelection();
    void readsKeyParentAndOrderFromADataSet();
};

void TstTreeChart::laysOutTopDownInOrder()
{
    TTreeChart chart;
    chart.resize(600, 400);
    chart.SetNodes(sample());
    const QRect home = chart.NodeRect(0), first = chart.NodeRect(2), left = chart.NodeRect(1),
                grand = chart.NodeRect(3);
    // Children below their parent, siblings by their order, the parent centred over them.
    QVERIFY(first.top() > home.bottom());
    QCOMPARE(first.top(), left.top());
    QVERIFY(first.right() < left.left());
    QVERIFY(grand.top() > left.bottom());
    // QRect::center() and the division both round to whole pixels, hence the tolerance of one.
    QVERIFY(qAbs(home.center().x() - (first.center().x() + left.center().x()) / 2) <= 1);
    // Wrapped text makes a box taller, never wider.
    QCOMPARE(left.width(), TTreeChart::BoxWidth);
    QVERIFY(left.height() >= first.height());
    QCOMPARE(chart.Children(0), (QList<int>{2, 1}));
    QCOMPARE(chart.MaxKey(), 3);
    QCOMPARE(chart.Selected(), std::optional<int>(0)); // the first root
}

void TstTreeChart::selectsAndMovesByKeyboard()
{
    TTreeChart chart;
    chart.resize(600, 400);
    chart.SetNodes(sample());
    // Made after SetNodes(), so selecting the first root is not counted; the four key presses
    // below give the four signals.
    QSignalSpy changed(&chart, &TTreeChart::SelectionChanged);
    // Down goes to the first child by order (0 to 2), Right to the next sibling (1), Down to its
    // child (3) and Up to the parent (1).
    QTest::keyClick(&chart, Qt::Key_Down);
    QCOMPARE(chart.Selected(), std::optional<int>(2));
    QTest::keyClick(&chart, Qt::Key_Right);
    QCOMPARE(chart.Selected(), std::optional<int>(1));
    QTest::keyClick(&chart, Qt::Key_Down);
    QCOMPARE(chart.Selected(), std::optional<int>(3));
    QTest::keyClick(&chart, Qt::Key_Up);
    QCOMPARE(chart.Selected(), std::optional<int>(1));
    QCOMPARE(changed.count(), 4);
    // A click picks the box under the mouse.
    chart.show();
    QTest::mouseClick(chart.viewport(), Qt::LeftButton, {}, chart.NodeRect(2).center());
    QCOMPARE(chart.Selected(), std::optional<int>(2));
    // An unknown key is refused, and the selection stays as it was.
    QVERIFY(!chart.Select(42));
    // New nodes keep the selection where its key still is.
    chart.SetNodes(sample());
    QCOMPARE(chart.Selected(), std::optional<int>(2));
}

void TstTreeChart::insertsUnderTheSelectionAndRemovesLeavesOnly()
{
    TTreeChart chart;
    chart.SetNodes(sample());
    chart.Select(0);
    // The parent and order passed in are replaced: the node goes under the selected 0, and its
    // order is one above the highest there, 2 + 1 = 3. The reference is read before RemoveNode()
    // takes nodes away.
    const TTreeChartNode& added = chart.InsertChild(node(7, std::nullopt, 0, "New"));
    QCOMPARE(added.parent, std::optional<int>(0));
    QCOMPARE(added.order, 3); // after the last sibling
    QCOMPARE(chart.Selected(), std::optional<int>(7));
    QCOMPARE(chart.Children(0), (QList<int>{2, 1, 7}));
    QVERIFY(!chart.RemoveNode(1)); // it has a child
    QVERIFY(chart.RemoveNode(7));
    QCOMPARE(chart.Selected(), std::optional<int>(0)); // back to the parent
    QVERIFY(chart.NodeRect(7).isEmpty());
}

void TstTreeChart::foldingHidesBranchAndKeepsSelectionVisible()
{
    TTreeChart chart;
    chart.SetNodes(sample());
    chart.Select(3);
    // Folding hides the selected grandchild, so the selection moves up to the folded node, the
    // nearest one still visible.
    chart.SetExpanded(1, false);
    QVERIFY(chart.NodeRect(3).isEmpty());
    QCOMPARE(chart.Selected(), std::optional<int>(1));
    // Selecting inside a folded branch opens it.
    QVERIFY(chart.Select(3));
    QVERIFY(chart.IsExpanded(1));
    QVERIFY(!chart.NodeRect(3).isEmpty());
    chart.SetExpanded(0, false);
    QTest::keyClick(&chart, Qt::Key_Plus);
    // Key 3 shows only when both 0 and 1 are open.
    chart.ExpandAll();
    QVERIFY(!chart.NodeRect(3).isEmpty());
}

void TstTreeChart::rendersCroppedOnWhiteWithoutSelection()
{
    TTreeChart chart;
    chart.resize(900, 700);
    // Callers must expect a null image from a chart without nodes.
    QVERIFY(chart.RenderImage().isNull()); // nothing to draw
    chart.SetNodes(sample());
    const QImage image = chart.RenderImage(false);
    // Uniting a null QRect with another gives the other, so the first box needs no special case.
    QRect bounds;
    for (int k : {0, 1, 2, 3})
        bounds |= chart.NodeRect(k);
    // Cropped to the boxes with a small margin, whatever the window's size.
    QCOMPARE(image.size(), bounds.adjusted(-4, -4, 4, 4).size());
    // The corner lies in the 4 px margin, outside every box.
    QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));
    QVERIFY(whitePixels(image) < image.width() * image.height());
    // Box colour inside a box.
    const QPoint inBox = chart.NodeRect(0).topLeft() - bounds.topLeft() + QPoint(4 + 6, 4 + 2); // the margin, then inside
    QCOMPARE(QColor(image.pixel(inBox)), QColor(0xD8, 0xE4, 0xF8));
    // The selection frame is not printed unless asked for.
    chart.Select(0);
    const QImage plain = chart.RenderImage(false);
    const QImage selected = chart.RenderImage(true);
    QCOMPARE(plain, image);
    QVERIFY(selected != plain);
}

void TstTreeChart::readsKeyParentAndOrderFromADataSet()
{
    TMemTable m;
    m.AddField(QStringLiteral("KeyField"), ftInteger);
    m.AddField(QStringLiteral("ParentField"), ftInteger);
    m.AddField(QStringLiteral("OrderNo"), ftInteger);
    m.AddField(QStringLiteral("Address"), ftString, 40);
    m.CreateDataSet();
    // The null QVariant of the first row must end up as a node without a parent, not as a child of
    // key 0.
    for (const auto& [key, parent, order, text] :
         QList<std::tuple<int, QVariant, int, QString>>{{0, QVariant(), 0, "Home"}, {1, 0, 1, "Buyer"}, {2, 1, 1, "Far end"}}) {
        m.Append();
        m.FieldByName("KeyField").SetAsInteger(key);
        m.FieldByName("ParentField").SetValue(parent);
        m.FieldByName("OrderNo").SetAsInteger(order);
        m.FieldByName("Address").SetAsString(text);
        m.Post();
    }
    // Loading has to visit every row, so the cursor is put on the middle one to show that it comes
    // back there.
    m.SetRecNo(2);
    TTreeChart chart;
    // The callbacks run on the current row and give the box's text and its image index; only key 1
    // gets image 0.
    chart.LoadFromDataSet(m, "KeyField", "ParentField", "OrderNo",
                          [](TDataSet& ds) { return ds.FieldByName("Address").AsString(); },
                          [](TDataSet& ds) { return ds.FieldByName("KeyField").AsInteger() == 1 ? 0 : -1; });
    QCOMPARE(m.RecNo(), 2);
    QCOMPARE(chart.Nodes().size(), 3);
    QCOMPARE(chart.Children(1), QList<int>{2});
    QCOMPARE(chart.Node(2)->text, QStringLiteral("Far end"));
    QCOMPARE(chart.Node(1)->image, 0);
    QVERIFY(!chart.Node(0)->parent);
}

QTEST_MAIN(TstTreeChart)
#include "tst_treechart.moc"
