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
class TGridView : public QTreeView {
    Q_OBJECT
public:
    TGridView(TGrid* grid, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyboardSearch(const QString& search) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    TGrid* m_grid;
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
