/*
 * Drives the filter editor, its dialog and the filter bar as real widgets and compares what comes
 * out with criteria built by hand. The helpers supply one set of columns and one sample tree, and
 * rowAt reaches the row widget of a given node, whose parts are then found by object name. A tree
 * goes in through setCriteria or is built by commands, is changed through the child widgets, and
 * is read back with criteria(). Each test makes its own widgets, so none depends on another having
 * run.
 */
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/FilterBar.h"
#include "platform/widgets/FilterEditor.h"
#include "platform/widgets/HWMisc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace hlm;

namespace {

FilterColumns columns()
{
    auto col = [](const char* field, const char* caption, TFieldType type) {
        FilterColumn c;
        c.field = QString::fromLatin1(field);
        c.caption = QString::fromLatin1(caption);
        c.type = type;
        return c;
    };
    FilterColumns cols{col("Price", "Price", ftMoney), col("HouseAddress", "Address", ftString),
                       col("SaleStatus", "Status", ftInteger), col("Date", "Instructed", ftDate),
                       col("Archived", "Archived", ftBoolean), col("NumBeds", "Bedrooms", ftInteger)};
    // Index 2 is SaleStatus, so the order of the list above matters. Codes 1, 4 and 6 stand at
    // positions 0, 1 and 2, which keeps a position from passing for a code.
    cols[2].pickList = {{1, QStringLiteral("Available")}, {4, QStringLiteral("Sale Agreed")}, {6, QStringLiteral("Withdrawn")}};
    return cols;
}

FilterNode cond(const char* field, FilterOp op, const QVariantList& values = {}, const QString& text = {})
{
    return FilterNode::condition(QString::fromLatin1(field), op, values, text);
}

// The tests address this tree by child position: 0 is the price range, 1 the status list, 2 the OR
// group with four conditions, 3 the empty address. Moving a condition means changing the paths
// given to rowAt.
FilterCriteria sample()
{
    return FilterCriteria(FilterNode::group(
        FilterNode::And,
        {cond("Price", FilterOp::Between, {QVariant::fromValue(Money::fromPounds(100000)),
                                           QVariant::fromValue(Money::fromPence(25000050))}),
         cond("SaleStatus", FilterOp::InList, {1, 4}, QStringLiteral("Available, Sale Agreed")),
         FilterNode::group(FilterNode::Or, {cond("HouseAddress", FilterOp::Contains, {QStringLiteral("100%_ 'x'")}),
                                            cond("Date", FilterOp::Less, {QDate(2024, 2, 29)}),
                                            cond("Archived", FilterOp::Equal, {false}),
                                            cond("NumBeds", FilterOp::NotInList, {2, 3})}),
         cond("HouseAddress", FilterOp::IsEmpty)}));
}

// The row widget of the tree's item at a path of child positions from the root.
QWidget* rowAt(FilterEditor& ed, std::initializer_list<int> path)
{
    // The single top-level item is the root group, so an empty path would give the root's own row.
    // Each step must name an existing child: QTreeWidgetItem::child gives null when out of range,
    // and the next step would use it.
    QTreeWidgetItem* item = ed.tree()->topLevelItem(0);
    for (int i : path)
        item = item->child(i);
    return ed.tree()->itemWidget(item, 0);
}

} // namespace

class TestFilterWidgets : public QObject {
    Q_OBJECT

private slots:
    void editorShowsAndGivesBackCriteria();
    void editorBuildsTreeFromCommands();
    void dialogRefusesWhatCannotBeApplied();
    void barShowsFilterAndSignals();
};

void TestFilterWidgets::editorShowsAndGivesBackCriteria()
{
    FilterEditor ed;
    ed.setColumns(columns());
    ed.setCriteria(sample());
    ed.resize(700, 400);
    ed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ed));

    // Columns are offered by caption, sorted.
    auto* column = rowAt(ed, {0})->findChild<QComboBox*>(QStringLiteral("column"));
    QStringList captions;
    for (int i = 0; i < column->count(); ++i)
        captions << column->itemText(i);
    // "Instructed" is the caption of the field Date, so a list of field names would fail here.
    QCOMPARE(captions, QStringList({"Address", "Archived", "Bedrooms", "Instructed", "Price", "Status"}));
    QCOMPARE(column->currentText(), QStringLiteral("Price"));
    // A money value is edited as the list shows it; a date with a date editor; a coded list as ticks.
    QCOMPARE(rowAt(ed, {0})->findChild<QLineEdit*>(QStringLiteral("value2"))->text(), QStringLiteral("£250,000.50"));
    // Path {2, 1} is the OR group, then its second condition, the one on the date.
    QCOMPARE(rowAt(ed, {2, 1})->findChild<QDateEdit*>(QStringLiteral("value1"))->date(), QDate(2024, 2, 29));
    auto* ticks = rowAt(ed, {1})->findChild<QListWidget*>();
    QVERIFY(ticks);
    // The sample lists codes 1 and 4. Position 0 is code 1 and so ticked; position 2 is code 6 and
    // so not.
    QCOMPARE(ticks->item(0)->checkState(), Qt::Checked);
    QCOMPARE(ticks->item(2)->checkState(), Qt::Unchecked);

    // What comes back is the same tree, the builder's words included.
    const FilterCriteria back = ed.criteria();
    QCOMPARE(back.check(columns()), QString());
    // Both sides go through typedFor, so a value the editor holds as text, such as "£250,000.50",
    // is compared as the column's own type.
    QVERIFY(back.typedFor(columns()) == sample().typedFor(columns()));

    // Changing the ticks drops the builder's words, which would no longer be true.
    ticks->item(2)->setCheckState(Qt::Checked);
    const FilterNode status = ed.criteria().root().children[1];
    QCOMPARE(status.displayText, QString());
    QCOMPARE(status.values, QVariantList({1, 4, 6}));
}

void TestFilterWidgets::editorBuildsTreeFromCommands()
{
    FilterEditor ed;
    ed.setColumns(columns());
    ed.show();
    // The spy is made after the columns are set, so signals from the setup are not counted.
    QSignalSpy changed(&ed, &FilterEditor::criteriaChanged);

    ed.addCondition(); // Address equals ...
    auto* value = rowAt(ed, {0})->findChild<QLineEdit*>(QStringLiteral("value1"));
    QTest::keyClicks(value, QStringLiteral("'; DROP TABLE Houses; --"));
    auto* op = rowAt(ed, {0})->findChild<QComboBox*>(QStringLiteral("operator"));
    // The operators are found by the enum value kept as item data, not by their wording. The text
    // was typed before this change and is still expected afterwards, so switching the operator
    // must keep the value.
    op->setCurrentIndex(op->findData(int(FilterOp::Contains)));
    ed.addGroup(); // an OR group under the root, made current
    ed.addCondition();
    auto* column = rowAt(ed, {1, 0})->findChild<QComboBox*>(QStringLiteral("column"));
    column->setCurrentIndex(column->findText(QStringLiteral("Archived")));
    ed.addCondition();
    // Takes away the condition added just before, which is the current one. The expected group
    // keeps its Archived condition, whose value is true although none was chosen.
    ed.removeCurrent();
    QVERIFY(changed.count() > 0);

    const FilterCriteria c = ed.criteria();
    const FilterCriteria expected(FilterNode::group(
        FilterNode::And, {cond("HouseAddress", FilterOp::Contains, {QStringLiteral("'; DROP TABLE Houses; --")}),
                          FilterNode::group(FilterNode::Or, {cond("Archived", FilterOp::Equal, {true})})}));
    QVERIFY2(c == expected, c.toText().constData());

    // The root itself cannot be removed; Clear empties it.
    ed.tree()->setCurrentItem(ed.tree()->topLevelItem(0));
    ed.removeCurrent();
    // The criteria must still hold something here, or the check after Clear would prove nothing.
    QVERIFY(!ed.criteria().isEmpty());
    for (QPushButton* b : ed.findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Clear"))
            b->click();
    QVERIFY(ed.criteria().isEmpty());
}

void TestFilterWidgets::dialogRefusesWhatCannotBeApplied()
{
    // "lots" is no amount of money, yet the dialog opens with it; the refusal comes at accept.
    const FilterCriteria bad(FilterNode::group(FilterNode::And, {cond("Price", FilterOp::Less, {QStringLiteral("lots")})}));
    FilterEditorDialog dlg(columns(), bad);
    dlg.show();
    ScriptedDialogRunner runner;
    // The answer is queued before accept, because the refusal shows a message that waits for one.
    runner.answer(mrOk);
    dlg.accept();
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY2(runner.seen()[0].text.contains(QStringLiteral("\"lots\" does not suit the column \"Price\"")),
             qPrintable(runner.seen()[0].text));
    QVERIFY(dlg.isVisible());
    // Rejected is also the result a new QDialog starts with, so it counts together with the dialog
    // still being visible.
    QCOMPARE(dlg.result(), int(QDialog::Rejected));

    auto* value = rowAt(*dlg.editor(), {0})->findChild<QLineEdit*>(QStringLiteral("value1"));
    value->setText(QStringLiteral("£1,000"));
    dlg.accept();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // Still one message in all: the corrected value was accepted without another.
    QCOMPARE(runner.seen().size(), 1);
    QCOMPARE(dlg.criteria().typedFor(columns()).root().children[0].values,
             QVariantList({QVariant::fromValue(Money::fromPounds(1000))}));
}

void TestFilterWidgets::barShowsFilterAndSignals()
{
    QWidget host;
    FilterBar bar(&host);
    host.show();
    // isVisibleTo asks whether the bar itself is hidden, whatever the state of the host on screen.
    QVERIFY(!bar.isVisibleTo(&host)); // nothing to show yet

    bar.setCriteria(sample(), columns());
    QVERIFY(bar.isVisibleTo(&host));
    QVERIFY(bar.isActive());
    QCOMPARE(bar.text(), sample().describe(columns()));
    QVERIFY(bar.text().startsWith(QStringLiteral("Price is between £100,000.00 and £250,000.50 AND Status is one of "
                                                 "Available, Sale Agreed AND (Address contains '100%_ 'x'' OR")));

    QSignalSpy active(&bar, &FilterBar::activeChanged);
    QSignalSpy edit(&bar, &FilterBar::editRequested);
    QSignalSpy cleared(&bar, &FilterBar::clearRequested);
    QTest::mouseClick(bar.activeSwitch(), Qt::LeftButton);
    QCOMPARE(active.count(), 1);
    // First emission, first argument: the new state of the switch.
    QCOMPARE(active[0][0].toBool(), false);
    QVERIFY(!bar.isActive());
    bar.editButton()->click();
    bar.clearButton()->click();
    QCOMPARE(edit.count(), 1);
    QCOMPARE(cleared.count(), 1);

    // New criteria come in switched on, without telling the owner what it just set.
    bar.setCriteria(sample(), columns());
    QVERIFY(bar.isActive());
    // The bar was switched off by the click and is on again, yet the count stays at 1, so
    // setCriteria changed it silently.
    QCOMPARE(active.count(), 1);
    bar.setCriteria(FilterCriteria(), columns());
    QVERIFY(!bar.isVisibleTo(&host));
}

// QTEST_MAIN creates the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class lives in a source file.
QTEST_MAIN(TestFilterWidgets)
#include "tst_filterwidgets.moc"
