/*
 * Edits a filter as a tree of widgets: group rows choose AND or OR, and condition rows choose a
 * column, an operator and values. The tree is the working state: setCriteria() builds items and
 * rows from filter nodes, and criteria() walks the items and reads the nodes back out of the rows.
 * Rows report the user's edits through a callback that emits criteriaChanged, while a loading flag
 * keeps a condition row quiet as it is being filled. The dialog wraps the editor and lets Apply
 * through only when the check finds no problem.
 */
#include "platform/widgets/FilterEditor.h"

#include "platform/system/Clock.h"
#include "platform/widgets/HWMisc.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace hlm {

namespace {

// Stored on each tree item; nodeOf() relies on it to cast the item's widget to the right row
// class.
enum ItemKind { GroupItem = 0, ConditionItem = 1 };
constexpr int KindRole = Qt::UserRole;

// --- value editors ------------------------------------------------------------------

QString editText(const FilterColumn& c, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    QVariant typed;
    try {
        typed = coerceToFieldType(c.type, v, c.field);
    } catch (const EDataSetError&) {
        return v.toString(); // shown as it was, for the user to correct
    }
    switch (c.type) {
    case ftMoney:
        return fieldDisplayText(ftMoney, typed);
    // Fifteen significant digits hide binary rounding: 0.1 shows as 0.1, where 17 digits would
    // show 0.10000000000000001.
    case ftFloat:
        return QString::number(typed.toDouble(), 'g', 15);
    default:
        return typed.toString();
    }
}

// A pick list takes precedence over the column's type, so a boolean column with its own list shows
// that list's captions instead of True and False. Combo items carry the value as data, which is
// what editorValue() returns.
QWidget* makeEditor(const FilterColumn& c, QWidget* parent)
{
    if (!c.pickList.isEmpty()) {
        auto* combo = new QComboBox(parent);
        for (const auto& [value, text] : c.pickList)
            combo->addItem(text, value);
        return combo;
    }
    switch (c.type) {
    case ftDate: {
        auto* e = new QDateEdit(ServerNow().date(), parent);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setCalendarPopup(true);
        return e;
    }
    case ftDateTime: {
        auto* e = new QDateTimeEdit(QDateTime(ServerNow().date(), QTime(0, 0)), parent);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
        e->setCalendarPopup(true);
        return e;
    }
    case ftTime: {
        auto* e = new QTimeEdit(QTime(0, 0), parent);
        e->setDisplayFormat(QStringLiteral("HH:mm"));
        return e;
    }
    case ftBoolean: {
        auto* combo = new QComboBox(parent);
        combo->addItem(QStringLiteral("True"), true);
        combo->addItem(QStringLiteral("False"), false);
        return combo;
    }
    default:
        return new QLineEdit(parent);
    }
}

QVariant editorValue(QWidget* w)
{
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentData();
    // QDateEdit and QTimeEdit derive from QDateTimeEdit, so they are tested before it; otherwise a
    // date column would yield a date with a time.
    if (auto* d = qobject_cast<QDateEdit*>(w))
        return d->date();
    if (auto* t = qobject_cast<QTimeEdit*>(w))
        return t->time();
    if (auto* dt = qobject_cast<QDateTimeEdit*>(w))
        return dt->dateTime();
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    return {};
}

void setEditorValue(QWidget* w, const FilterColumn& c, const QVariant& v)
{
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        for (int i = 0; i < combo->count(); ++i)
            if (fieldValuesEqual(c.type, combo->itemData(i), v)) {
                combo->setCurrentIndex(i);
                return;
            }
        // With no matching item the combo keeps its present selection, which is the first item in
        // a newly built editor.
        return;
    }
    // Called only for the date and time editors, since the line edit gets its text from
    // editText(). A value that can't be converted becomes an invalid date or time, which Qt's
    // setters ignore, so the editor keeps its starting value.
    auto typed = [&]() -> QVariant {
        try {
            return coerceToFieldType(c.type, v, c.field);
        } catch (const EDataSetError&) {
            return {};
        }
    };
    if (auto* d = qobject_cast<QDateEdit*>(w))
        d->setDate(typed().toDate());
    else if (auto* t = qobject_cast<QTimeEdit*>(w))
        t->setTime(typed().toTime());
    else if (auto* dt = qobject_cast<QDateTimeEdit*>(w))
        dt->setDateTime(typed().toDateTime());
    else if (auto* line = qobject_cast<QLineEdit*>(w))
        line->setText(editText(c, v));
}

// --- rows of the tree -----------------------------------------------------------------

class GroupRow : public QWidget {
public:
    GroupRow(FilterNode::Join join, const std::function<void()>& changed)
    {
        auto* lay = new QHBoxLayout(this);
        lay->setContentsMargins(2, 1, 2, 1);
        m_join = new QComboBox(this);
        m_join->setObjectName(QStringLiteral("join"));
        m_join->addItem(QStringLiteral("AND: all of these"), int(FilterNode::And));
        m_join->addItem(QStringLiteral("OR: any of these"), int(FilterNode::Or));
        // The index follows the order of the two addItem calls above: AND is 0, OR is 1.
        m_join->setCurrentIndex(join == FilterNode::Or ? 1 : 0);
        lay->addWidget(m_join);
        lay->addStretch();
        // Connected after the starting choice is set, so building the row does not report a
        // change.
        connect(m_join, &QComboBox::currentIndexChanged, this, [changed] { changed(); });
    }
    FilterNode::Join join() const { return FilterNode::Join(m_join->currentData().toInt()); }

private:
    QComboBox* m_join;
};

// One condition of the filter. Changing the column refills the operators and starts with fresh
// value editors; changing the operator rebuilds the editors and carries over the values that fit.
// The first matters when columns differ in type, the second when only the test changes.
class ConditionRow : public QWidget {
public:
    ConditionRow(const FilterColumns& sortedColumns, const std::function<void()>& changed)
        : m_columns(sortedColumns), m_changed(changed)
    {
        auto* lay = new QHBoxLayout(this);
        lay->setContentsMargins(2, 1, 2, 1);
        m_column = new QComboBox(this);
        m_column->setObjectName(QStringLiteral("column"));
        for (const FilterColumn& c : m_columns)
            m_column->addItem(c.label(), c.field);
        m_op = new QComboBox(this);
        m_op->setObjectName(QStringLiteral("operator"));
        // Rows line up whatever the captions' lengths.
        m_column->setMinimumWidth(140);
        m_op->setMinimumWidth(190);
        m_values = new QWidget(this);
        m_valuesLayout = new QHBoxLayout(m_values);
        m_valuesLayout->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(m_column);
        lay->addWidget(m_op);
        lay->addWidget(m_values, 1);
        connect(m_column, &QComboBox::currentIndexChanged, this, [this] {
            fillOperators();
            userChanged();
        });
        connect(m_op, &QComboBox::currentIndexChanged, this, [this] {
            // Another test of the same column keeps what was typed.
            const bool wasLoading = m_loading;
            m_loading = true;
            // Read before the old editors are deleted. The operator has already changed here, so
            // node() reads the old widgets by the new operator's rules. After an operator without
            // values there are no widgets, and a list operator would then reach for a null editor,
            // hence the check.
            const QVariantList typed = m_values->findChildren<QWidget*>().isEmpty() ? QVariantList() : node().values;
            buildValueEditors();
            // Surplus values are dropped: going from two values, 1 and 5, to an operator with one
            // leaves 1.
            setValues(typed);
            m_loading = wasLoading;
            userChanged();
        });
        fillOperators();
    }

    void setNode(const FilterNode& n)
    {
        // Setting the combos below fires the same handlers as a user's click; the flag stops them
        // from calling m_changed or clearing the display text.
        m_loading = true;
        int at = -1;
        for (int i = 0; i < m_column->count(); ++i)
            if (m_column->itemData(i).toString().compare(n.field, Qt::CaseInsensitive) == 0)
                at = i;
        if (at < 0) { // a column this list no longer offers: kept visible, refused on applying
            m_column->addItem(n.field, n.field);
            at = m_column->count() - 1;
        }
        m_column->setCurrentIndex(at);
        // Called directly because setCurrentIndex() emits nothing when the index stays the same,
        // as it does for the first column in a new row.
        fillOperators();
        // findData() gives -1 for an operator that the column's type does not offer; the row then
        // falls back to the first one.
        m_op->setCurrentIndex(std::max(0, m_op->findData(int(n.op))));
        buildValueEditors();
        setValues(n.values);
        // Set last of all, after the handlers have run, so the node's own wording goes back out
        // through node() until the user edits something.
        m_displayText = n.displayText;
        m_loading = false;
    }

    // Callers set m_loading first: ticking list items or setting combos and dates emits change
    // signals that would otherwise count as edits by the user.
    void setValues(const QVariantList& values)
    {
        const FilterColumn c = column();
        if (auto* list = m_values->findChild<QListWidget*>()) {
            for (int i = 0; i < list->count(); ++i) {
                QListWidgetItem* item = list->item(i);
                const bool on = std::any_of(values.begin(), values.end(), [&](const QVariant& v) {
                    return fieldValuesEqual(c.type, item->data(Qt::UserRole), v);
                });
                item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            }
        } else if (filterOpArity(op()) < 0) {
            QStringList texts;
            for (const QVariant& v : values)
                texts << editText(c, v);
            // The list operator's only editor is a line edit held as a plain QWidget, so its text
            // is reached through the property. Values 10 and 20 show as "10; 20", which node()
            // splits again.
            m_editors.value(0)->setProperty("text", texts.join(QStringLiteral("; ")));
        } else {
            for (int i = 0; i < m_editors.size() && i < values.size(); ++i)
                setEditorValue(m_editors[i], c, values[i]);
        }
    }

    // Reads the widgets in the same three forms that setValues() writes. Text from line edits is
    // returned as strings, not converted to the column's type.
    FilterNode node() const
    {
        QVariantList values;
        if (auto* list = m_values->findChild<QListWidget*>()) {
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->checkState() == Qt::Checked)
                    values << list->item(i)->data(Qt::UserRole);
        } else if (filterOpArity(op()) < 0) {
            const QString text = m_editors.value(0)->property("text").toString();
            // Blank parts are dropped and the rest trimmed: "10; ;20 " gives "10" and "20".
            for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                if (!part.trimmed().isEmpty())
                    values << part.trimmed();
        } else {
            for (QWidget* e : m_editors)
                values << editorValue(e);
        }
        return FilterNode::condition(m_column->currentData().toString(), op(), values, m_displayText);
    }

private:
    FilterColumn column() const
    {
        const FilterColumn* c = findFilterColumn(m_columns, m_column->currentData().toString());
        if (c)
            return *c;
        FilterColumn unknown;
        unknown.field = m_column->currentData().toString();
        return unknown;
    }
    FilterOp op() const { return FilterOp(m_op->currentData().toInt()); }

    void userChanged()
    {
        if (m_loading)
            return;
        // Cleared before the callback, so that a listener reading the criteria does not get the
        // outdated wording.
        m_displayText.clear(); // the builder's words no longer describe the values
        m_changed();
    }

    void fillOperators()
    {
        // The old state is restored at the end, not simply set to false, because setNode() calls
        // this while it is still loading.
        const bool wasLoading = m_loading;
        m_loading = true;
        const QVariant before = m_op->currentData();
        m_op->clear();
        for (FilterOp op : filterOpsFor(column().type))
            m_op->addItem(filterOpCaption(op), int(op));
        // The operator survives a change of column when the new type offers it too; on the first
        // fill there is none, and the first operator is taken.
        const int keep = before.isValid() ? m_op->findData(before) : -1;
        m_op->setCurrentIndex(std::max(0, keep));
        m_loading = wasLoading;
        // Runs even if the operator's index did not change, as the new column may need another
        // kind of editor. Values carried over by the operator's handler during the refill are
        // discarded here.
        buildValueEditors();
    }

    void buildValueEditors()
    {
        // Deleted at once, not later: setValues() and node() search for a QListWidget child, and a
        // leftover one would be mistaken for the current editor.
        qDeleteAll(m_values->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        m_editors.clear();
        const FilterColumn c = column();
        const int arity = filterOpArity(op());
        // This form leaves m_editors empty; the tick boxes are found through the list widget
        // instead.
        if (arity < 0 && !c.pickList.isEmpty()) {
            auto* list = new QListWidget(m_values);
            for (const auto& [value, text] : c.pickList) {
                auto* item = new QListWidgetItem(text, list);
                item->setData(Qt::UserRole, value);
                item->setCheckState(Qt::Unchecked);
            }
            // Room for about four rows: with rows of 20 pixels the limit is 84. The items must
            // exist first, as the height is taken from row 0.
            list->setMaximumHeight(list->sizeHintForRow(0) * 4 + 4);
            connect(list, &QListWidget::itemChanged, this, [this] { userChanged(); });
            m_valuesLayout->addWidget(list);
            return;
        }
        if (arity < 0) {
            auto* line = new QLineEdit(m_values);
            line->setPlaceholderText(QStringLiteral("values separated by ;"));
            // textEdited fires for the user's typing but not for setText(), so filling the line
            // does not count as an edit.
            connect(line, &QLineEdit::textEdited, this, [this] { userChanged(); });
            m_editors << line;
            m_valuesLayout->addWidget(line);
            return;
        }
        for (int i = 0; i < arity; ++i) {
            // The word between two editors is not put in m_editors, so positions there match
            // positions in the value list.
            if (i > 0)
                m_valuesLayout->addWidget(new QLabel(QStringLiteral("and"), m_values));
            QWidget* e = makeEditor(c, m_values);
            e->setObjectName(QStringLiteral("value%1").arg(i + 1));
            if (auto* line = qobject_cast<QLineEdit*>(e))
                connect(line, &QLineEdit::textEdited, this, [this] { userChanged(); });
            else if (auto* combo = qobject_cast<QComboBox*>(e))
                connect(combo, &QComboBox::currentIndexChanged, this, [this] { userChanged(); });
            else if (auto* dt = qobject_cast<QDateTimeEdit*>(e))
                connect(dt, &QDateTimeEdit::dateTimeChanged, this, [this] { userChanged(); });
            m_editors << e;
            m_valuesLayout->addWidget(e, 1);
        }
    }

    // A reference to the editor's sorted list, not a copy, so that list must outlive the row.
    const FilterColumns& m_columns;
    std::function<void()> m_changed;
    QComboBox* m_column;
    QComboBox* m_op;
    QWidget* m_values;
    QHBoxLayout* m_valuesLayout;
    // The widgets belong to m_values; these pointers are valid until the next buildValueEditors().
    QList<QWidget*> m_editors;
    QString m_displayText;
    bool m_loading = false;
};

} // namespace

FilterEditor::FilterEditor(QWidget* parent) : QWidget(parent)
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    lay->addWidget(m_tree, 1);
    auto* buttons = new QHBoxLayout;
    m_addCondition = new QPushButton(QStringLiteral("Add Condition"), this);
    m_addGroup = new QPushButton(QStringLiteral("Add Group"), this);
    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    m_clear = new QPushButton(QStringLiteral("Clear"), this);
    for (QPushButton* b : {m_addCondition, m_addGroup, m_remove, m_clear})
        buttons->addWidget(b);
    buttons->addStretch();
    lay->addLayout(buttons);
    connect(m_addCondition, &QPushButton::clicked, this, &FilterEditor::addCondition);
    connect(m_addGroup, &QPushButton::clicked, this, &FilterEditor::addGroup);
    connect(m_remove, &QPushButton::clicked, this, &FilterEditor::removeCurrent);
    connect(m_clear, &QPushButton::clicked, this, &FilterEditor::clear);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });
    // Creates the root item, which criteria() needs; setColumns() calls it before anything else.
    setCriteria(FilterCriteria());
}

void FilterEditor::setColumns(const FilterColumns& columns)
{
    // Taken first, while the rows still match the old columns; the rows are then rebuilt against
    // the new list.
    const FilterCriteria kept = criteria();
    m_columns = columns;
    m_sortedColumns = columns;
    // Only the copy offered in the rows is sorted by caption; m_columns keeps the caller's order
    // and is what checkCriteria() uses.
    std::stable_sort(m_sortedColumns.begin(), m_sortedColumns.end(), [](const FilterColumn& a, const FilterColumn& b) {
        return QString::localeAwareCompare(a.label(), b.label()) < 0;
    });
    setCriteria(kept);
}

// Replaces the whole tree, so earlier item pointers are no longer valid. criteriaChanged is
// emitted for calls from code as well as for the Clear button.
void FilterEditor::setCriteria(const FilterCriteria& criteria)
{
    m_tree->clear();
    m_root = addNode(nullptr, criteria.root());
    m_tree->expandAll();
    m_tree->setCurrentItem(m_root);
    updateButtons();
    emit criteriaChanged();
}

// Adds a node and, for a group, its children by recursion; a null parent makes a top-level item.
// It emits nothing itself, so callers signal once when the tree is complete.
QTreeWidgetItem* FilterEditor::addNode(QTreeWidgetItem* parent, const FilterNode& node)
{
    // The item is created inside the tree because setItemWidget() works only on an item that
    // already belongs to it.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    const auto changed = [this] { emit criteriaChanged(); };
    if (node.isGroup()) {
        item->setData(0, KindRole, GroupItem);
        m_tree->setItemWidget(item, 0, new GroupRow(node.join, changed));
        for (const FilterNode& child : node.children)
            addNode(item, child);
    } else {
        item->setData(0, KindRole, ConditionItem);
        auto* row = new ConditionRow(m_sortedColumns, changed);
        row->setNode(node);
        m_tree->setItemWidget(item, 0, row);
    }
    return item;
}

// The reverse of addNode(): conditions come from their row, groups from their join and their child
// items in tree order.
FilterNode FilterEditor::nodeOf(QTreeWidgetItem* item) const
{
    QWidget* w = m_tree->itemWidget(item, 0);
    if (item->data(0, KindRole).toInt() == ConditionItem)
        return static_cast<ConditionRow*>(w)->node();
    FilterNode g = FilterNode::group(static_cast<GroupRow*>(w)->join());
    for (int i = 0; i < item->childCount(); ++i)
        g.children.push_back(nodeOf(item->child(i)));
    return g;
}

FilterCriteria FilterEditor::criteria() const
{
    return FilterCriteria(nodeOf(m_root));
}

QString FilterEditor::checkCriteria() const
{
    return criteria().check(m_columns);
}

// The group that new rows go into: the current one, or the group around the current condition, so
// an added row becomes its sibling.
QTreeWidgetItem* FilterEditor::currentGroup() const
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return m_root;
    return item->data(0, KindRole).toInt() == GroupItem ? item : item->parent();
}

void FilterEditor::addCondition()
{
    if (m_sortedColumns.isEmpty())
        return;
    const FilterColumn& first = m_sortedColumns.first();
    // Starts with the first column by caption and its first operator, with no values given; the
    // row's editors then show their own defaults.
    QTreeWidgetItem* item = addNode(currentGroup(), FilterNode::condition(first.field, filterOpsFor(first.type).value(0)));
    m_tree->expandItem(item->parent());
    m_tree->setCurrentItem(item);
    emit criteriaChanged();
}

void FilterEditor::addGroup()
{
    // The new group becomes current below, so the next added condition goes inside it.
    QTreeWidgetItem* item = addNode(currentGroup(), FilterNode::group(FilterNode::Or));
    m_tree->expandItem(item->parent());
    m_tree->setCurrentItem(item);
    emit criteriaChanged();
}

void FilterEditor::removeCurrent()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item || item == m_root)
        return;
    // Fetched before the delete, which also removes all the children of a group. The root is
    // refused above, so there is a parent to select.
    QTreeWidgetItem* parent = item->parent();
    delete item;
    m_tree->setCurrentItem(parent);
    emit criteriaChanged();
}

void FilterEditor::clear()
{
    setCriteria(FilterCriteria());
}

void FilterEditor::updateButtons()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    m_remove->setEnabled(item && item != m_root);
    m_addCondition->setEnabled(!m_sortedColumns.isEmpty());
}

FilterEditorDialog::FilterEditorDialog(const FilterColumns& columns, const FilterCriteria& criteria, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Filter"));
    auto* lay = new QVBoxLayout(this);
    m_editor = new FilterEditor(this);
    // Columns go in before the criteria: without them a row could not tell its field's type, and
    // an operator not offered for the default type would be replaced by the first one.
    m_editor->setColumns(columns);
    m_editor->setCriteria(criteria);
    lay->addWidget(m_editor, 1);
    auto* box = new QDialogButtonBox(this);
    box->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    lay->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &FilterEditorDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &FilterEditorDialog::reject);
    resize(640, 360);
}

// Apply ends up here. A problem is shown and the dialog stays open with the entries intact; an
// empty text from the check means the criteria can be accepted.
void FilterEditorDialog::accept()
{
    const QString problem = m_editor->checkCriteria();
    if (!problem.isEmpty()) {
        ShowMessageDlg(this, problem, mtError, {mbOK});
        return;
    }
    QDialog::accept();
}

} // namespace hlm
