#pragma once

#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>

class QLineEdit;
class QTimer;
class QToolButton;

namespace hlm {

class TGrid;
class TGridModel;

// The rows of a TGrid: a tree view with fixed row heights (flat lists have no
// branches), the "no rows" text, incremental search and the grid's keys.
//
// Frozen columns are drawn by a second view over the same model and selection,
// laid over the left edge of this one: it keeps still while the columns under
// and beside it scroll sideways, and scrolls up and down with this view.
class TGridView : public QTreeView {
    Q_OBJECT
public:
    TGridView(TGrid* grid, QWidget* parent = nullptr);

    // Puts the frozen columns first, keeps every column at least its MinWidth
    // and lays the frozen view over the frozen columns (none: no frozen view).
    void KeepColumnRules();
    // The view drawing the frozen columns; null while no column is frozen.
    QTreeView* FrozenView() const { return m_frozen; }
    // The width the frozen columns take at the left of the rows.
    int FrozenWidth() const;
    int RowHeightOf(const QModelIndex& index) const { return rowHeight(index); }
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Tab and Shift+Tab after a cell edit go along the row to the next cell
    // that takes typing; past the last one, to the next row.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyboardSearch(const QString& search) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void resizeEvent(QResizeEvent* e) override;
    void updateGeometries() override;

private:
    void createFrozenView();
    void placeFrozenView();
    QList<int> frozenColumns() const;

    TGrid* m_grid;
    QTreeView* m_frozen = nullptr;
    bool m_keeping = false;
};

// Paints strip cells and edits value-list cells with a combo of their texts.
class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TGridDelegate(TGridModel* model, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    TGridModel* m_model;
};

// A column's texts wrapped at its width, each row as tall as its text needs.
class TGridWrapDelegate : public TGridDelegate {
    Q_OBJECT
public:
    TGridWrapDelegate(TGridModel* model, QTreeView* view, QObject* parent = nullptr);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QTreeView* m_view;
};

// The footer under the rows: each column's summary under it, following the
// header as columns are resized, moved or scrolled.
class TGridFooter : public QWidget {
    Q_OBJECT
public:
    TGridFooter(QTreeView* view, TGridModel* model, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The footer texts as shown, left to right by column (empty ones included).
    QStringList Texts() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QTreeView* m_view;
    TGridModel* m_model;
};

// The find panel above the rows: a box whose text narrows the rows, a
// "Find" and a "Clear" button, and a close button when it is shown on demand.
class TGridFindPanel : public QWidget {
    Q_OBJECT
public:
    explicit TGridFindPanel(QWidget* parent = nullptr);
    QLineEdit* Edit() const { return m_edit; }
    QToolButton* CloseButton() const { return m_close; }
    void SetClosable(bool closable);

signals:
    // The text to find now (after typing pauses, on Enter or "Find").
    void findRequested(const QString& text);
    void closeRequested();

private:
    QLineEdit* m_edit;
    QToolButton* m_close;
    QTimer* m_delay;
};

} // namespace hlm
