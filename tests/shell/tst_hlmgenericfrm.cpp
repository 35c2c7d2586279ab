/*
 * Checks that THLMGenericForm borrows the contents of a group while it exists and puts them back
 * afterwards. Constructing the form empties the source layout or tab widget into the form's own
 * group; done() or the destructor returns the items. The tests cover a box layout with a nested
 * layout, a grid with a spanning cell, and a tab widget, and compare order, stretch, cells and
 * captions before and after. Each form lives in an inner block so that it is gone before the
 * source is looked at again.
 */
#include "platform/widgets/DialogRunner.h"
#include "shell/main/HLMGenericFrm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace hlm;

namespace {

// The widgets of a layout in order, nested layouts flattened.
QList<QWidget*> widgetsOf(QLayout* layout)
{
    QList<QWidget*> out;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // An item that is neither widget nor layout, such as a stretch, is passed over, so the
        // result says nothing about spacers.
        if (item->widget())
            out << item->widget();
        else if (item->layout())
            out << widgetsOf(item->layout());
    }
    return out;
}

} // namespace

class TestHLMGenericFrm : public QObject {
    Q_OBJECT

private slots:
    void boxGroupMovesAndReturns();
    void gridGroupKeepsCells();
    void tabbedGroupShowsItsTab_data();
    void tabbedGroupShowsItsTab();
};

void TestHLMGenericFrm::boxGroupMovesAndReturns()
{
    // Owns the group and, through it, the widgets. It is declared before the forms and so outlives
    // them, which leaves the items a place to return to.
    QWidget owner;
    auto* group = new QGroupBox(QStringLiteral("Dated Notes"), &owner);
    auto* layout = new QVBoxLayout(group);
    auto* title = new QLabel(QStringLiteral("Notes"));
    auto* edit = new QLineEdit;
    auto* add = new QPushButton(QStringLiteral("Add"));
    auto* remove = new QPushButton(QStringLiteral("Remove"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    layout->addWidget(title);
    // The stretch of 2 is a marker: it is read back at the end to show that more than the bare
    // widget returns.
    layout->addWidget(edit, 2);
    layout->addLayout(buttons);
    layout->addStretch(1);
    const QList<QWidget*> order{title, edit, add, remove};

    {
        THLMGenericForm form(&owner, group, 0);
        QCOMPARE(form.windowTitle(), QStringLiteral("Dated Notes"));
        // The source is already empty after construction, before the form is shown.
        QCOMPARE(layout->count(), 0);
        QCOMPARE(widgetsOf(form.layGenericGroup1()->layout()), order);
        QVERIFY(form.layGenericGroup1()->isAncestorOf(add));
        ScriptedDialogRunner runner;
        // Queued before RunModal, which would otherwise wait for a user to close the form.
        runner.answer(QDialog::Rejected);
        RunModal(form);
    }
    QCOMPARE(widgetsOf(layout), order);
    // Title, edit, the nested button layout and the stretch make four items. widgetsOf would not
    // notice a lost stretch or a flattened button row.
    QCOMPARE(layout->count(), 4);
    QCOMPARE(layout->stretch(1), 2);
    QVERIFY(group->isAncestorOf(remove));

    // Freed without being closed: the items still go back.
    {
        THLMGenericForm form(&owner, group, 0);
        QCOMPARE(layout->count(), 0);
    }
    QCOMPARE(widgetsOf(layout), order);
}

void TestHLMGenericFrm::gridGroupKeepsCells()
{
    QWidget group;
    auto* grid = new QGridLayout(&group);
    auto* a = new QLabel(QStringLiteral("a"));
    auto* b = new QLabel(QStringLiteral("b"));
    auto* c = new QLabel(QStringLiteral("c"));
    grid->addWidget(a, 0, 0);
    grid->addWidget(b, 0, 1);
    // Row 1, column 0, one row high and two columns wide: the cell {1, 0, 1, 2} expected both in
    // the form and after the return.
    grid->addWidget(c, 1, 0, 1, 2);
    {
        THLMGenericForm form(nullptr, &group);
        // The group has no title to lend, so the form uses its default caption.
        QCOMPARE(form.windowTitle(), QStringLiteral("Generic"));
        auto* moved = qobject_cast<QGridLayout*>(form.layGenericGroup1()->layout());
        QVERIFY(moved);
        int r, col, rs, cs;
        moved->getItemPosition(moved->indexOf(c), &r, &col, &rs, &cs);
        QCOMPARE(QList<int>({r, col, rs, cs}), QList<int>({1, 0, 1, 2}));
        // The form was never shown; done() has to return the items all the same.
        form.done(QDialog::Accepted);
    }
    int r, col, rs, cs;
    grid->getItemPosition(grid->indexOf(b), &r, &col, &rs, &cs);
    QCOMPARE(QList<int>({r, col, rs, cs}), QList<int>({0, 1, 1, 1}));
    grid->getItemPosition(grid->indexOf(c), &r, &col, &rs, &cs);
    QCOMPARE(QList<int>({r, col, rs, cs}), QList<int>({1, 0, 1, 2}));
}

void TestHLMGenericFrm::tabbedGroupShowsItsTab_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("shown");
    QTest::newRow("first") << 0 << 0;
    QTest::newRow("the active tab") << 2 << 2;
    // Only tabs 0 to 2 exist, so index 7 shows the first one.
    QTest::newRow("beyond the tabs") << 7 << 0;
}

void TestHLMGenericFrm::tabbedGroupShowsItsTab()
{
    QFETCH(int, index);
    QFETCH(int, shown);
    QTabWidget tabs;
    tabs.setWindowTitle(QStringLiteral("Statistics"));
    const QStringList captions{QStringLiteral("Diary"), QStringLiteral("Notes"), QStringLiteral("Figures")};
    QList<QWidget*> pages;
    for (const QString& caption : captions) {
        // addTab makes the tab widget the page's parent, so the pages need no delete. The list
        // keeps the pointers for the comparison after the return.
        pages << new QLabel(caption);
        tabs.addTab(pages.last(), caption);
    }
    tabs.setCurrentIndex(index < 3 ? index : 0);
    {
        THLMGenericForm form(nullptr, &tabs, index);
        // For a tab widget the form's group is itself a tab widget, not a box with a layout as in
        // the other tests.
        auto* host = qobject_cast<QTabWidget*>(form.layGenericGroup1());
        QVERIFY(host);
        QCOMPARE(tabs.count(), 0);
        form.show();
        QCOMPARE(host->currentIndex(), shown);
        QCOMPARE(host->tabText(1), QStringLiteral("Notes"));
        form.done(QDialog::Accepted);
    }
    QCOMPARE(tabs.count(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(tabs.tabText(i), captions.at(i));
        // The same page objects must come back in their old order, not copies under the same
        // captions.
        QCOMPARE(tabs.widget(i), pages.at(i));
    }
}

QTEST_MAIN(TestHLMGenericFrm)
#include "tst_hlmgenericfrm.moc"
