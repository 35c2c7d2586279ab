#pragma once

#include "platform/db/FilterCriteria.h"

#include <QDialog>
#include <QWidget>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace hlm {

// Builds and edits a criteria tree over a list's columns: groups joined by AND or
// OR, each holding conditions (a column, a test, its values) and further groups.
// The columns are offered sorted by caption, the tests that suit each column's
// type, and an editor for its values (a date editor for dates, a pick list for
// coded columns...). It applies nothing itself: its owner reads criteria() when
// the user applies, after checkCriteria() found nothing wrong.
class FilterEditor : public QWidget {
    Q_OBJECT
public:
    explicit FilterEditor(QWidget* parent = nullptr);

    void setColumns(const FilterColumns& columns);
    const FilterColumns& columns() const { return m_columns; }
    // Shows criteria for editing (replacing what was there).
    void setCriteria(const FilterCriteria& criteria);
    // The tree as edited. Typed texts stay texts until the criteria are applied.
    FilterCriteria criteria() const;
    // What stops the criteria from being applied (a value that does not suit its
    // column...), as the message for the user; empty when they can be applied.
    QString checkCriteria() const;

    // The editing commands, also behind the editor's buttons. A condition or
    // group goes into the current group (the group of the current condition).
    void addCondition();
    void addGroup();
    void removeCurrent();
    void clear();

    QTreeWidget* tree() const { return m_tree; }

signals:
    void criteriaChanged();

private:
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const FilterNode& node);
    QTreeWidgetItem* currentGroup() const;
    FilterNode nodeOf(QTreeWidgetItem* item) const;
    void updateButtons();

    FilterColumns m_columns;
    FilterColumns m_sortedColumns;
    QTreeWidget* m_tree;
    QTreeWidgetItem* m_root = nullptr;
    QPushButton* m_addCondition;
    QPushButton* m_addGroup;
    QPushButton* m_remove;
    QPushButton* m_clear;
};

// The editor in a dialog with "Apply" and "Cancel". On Apply it checks the
// criteria and tells what is wrong through the message dialog instead of closing.
class FilterEditorDialog : public QDialog {
    Q_OBJECT
public:
    FilterEditorDialog(const FilterColumns& columns, const FilterCriteria& criteria, QWidget* parent = nullptr);
    FilterEditor* editor() const { return m_editor; }
    FilterCriteria criteria() const { return m_editor->criteria(); }
    void accept() override;

private:
    FilterEditor* m_editor;
};

} // namespace hlm
