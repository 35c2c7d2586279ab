/*
 * Shows a grid as a tree view with frozen columns, and supplies its cell delegates, footer and
 * find panel. The frozen columns are a second tree view laid over the left edge of the first, on
 * the same model and selection model. KeepColumnRules carries the column definitions into the main
 * header and copies the result to the second view, which placeFrozenView then fits in place after
 * each change of geometry. The delegates move values between model and editors, the footer draws
 * the model's summary texts under the header's sections, and the find panel turns typing into
 * search requests.
 */
#include "platform/widgets/GridView.h"

#include "platform/widgets/Grid.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/WheelGuard.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace hlm {

// --- view ------------------------------------------------------------------------------

TGridView::TGridView(TGrid* grid, QWidget* parent) : QTreeView(parent), m_grid(grid)
{
    // With uniform heights the tree measures one row and uses its height for the rest, so long
    // datasets need not be measured row by row.
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key may open an editor, so keyPressEvent has to take the keys of an incremental search
    // before the base class sees them.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setAlternatingRowColors(false);
    setExpandsOnDoubleClick(true);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(true);
    header()->setSortIndicatorShown(false);
    header()->setSectionsClickable(true);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
}

void TGridView::paintEvent(QPaintEvent* e)
{
    QTreeView::paintEvent(e);
    if (model() && model()->rowCount() == 0 && !m_grid->NoRowsText().isEmpty()) {
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        p.drawText(viewport()->rect().adjusted(4, 4, -4, -4), Qt::AlignHCenter | Qt::AlignTop, m_grid->NoRowsText());
    }
}

namespace {

// The frozen columns' rows must line up with the rows beside them, whose height
// may come from columns the frozen view does not show (pictures, say).
class TFrozenDelegate : public TGridDelegate {
public:
    TFrozenDelegate(TGridModel* model, TGridView* main, QObject* parent) : TGridDelegate(model, parent), m_main(main) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = TGridDelegate::sizeHint(option, index);
        s.setHeight(std::max(s.height(), m_main->RowHeightOf(index)));
        return s;
    }

private:
    TGridView* m_main;
};

} // namespace

// Gives logical indexes in the order of the column list, hidden columns included, so callers that
// measure or draw must leave out the hidden ones themselves.
QList<int> TGridView::frozenColumns() const
{
    QList<int> out;
    const QList<TGridColumn>& cols = m_grid->Columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].Frozen)
            out << i;
    return out;
}

// Adds up the main header's widths: frozen columns of 80 and 40 with a hidden one of 50 between
// them give 120.
int TGridView::FrozenWidth() const
{
    int width = 0;
    for (int c : frozenColumns())
        if (!header()->isSectionHidden(c))
            width += header()->sectionSize(c);
    return width;
}

// Brings the header back in line with the column definitions: frozen columns leftmost, minimum
// widths kept, and the frozen view showing the same sizes. It can be called again at no harm,
// since sections already in place are left alone.
void TGridView::KeepColumnRules()
{
    // Moving and resizing sections makes the header emit signals; a call that comes back here
    // through them returns at once instead of recursing.
    if (m_keeping)
        return;
    m_keeping = true;
    QHeaderView* h = header();
    const QList<TGridColumn>& cols = m_grid->Columns();
    const QList<int> frozen = frozenColumns();
    // Going up from position 0, each move shifts only sections to the right of those already
    // placed. With columns 0 1 2 3 and 1 and 3 frozen, the order becomes 1 0 2 3, then 1 3 0 2.
    for (int k = 0; k < frozen.size(); ++k)
        if (h->visualIndex(frozen[k]) != k)
            h->moveSection(h->visualIndex(frozen[k]), k);
    for (int i = 0; i < cols.size() && i < h->count(); ++i)
        if (cols[i].MinWidth > 0 && !h->isSectionHidden(i) && h->sectionSize(i) < cols[i].MinWidth)
            h->resizeSection(i, cols[i].MinWidth);
    if (frozen.isEmpty()) {
        if (m_frozen)
            m_frozen->hide();
    } else {
        createFrozenView();
        QHeaderView* fh = m_frozen->header();
        // The frozen view has every column of the model, so those not frozen are hidden in it, as
        // are frozen ones hidden in the main header.
        for (int i = 0; i < cols.size() && i < fh->count(); ++i) {
            fh->setSectionHidden(i, !frozen.contains(i) || h->isSectionHidden(i));
            fh->resizeSection(i, h->sectionSize(i));
        }
        for (int k = 0; k < frozen.size(); ++k)
            if (fh->visualIndex(frozen[k]) != k)
                fh->moveSection(fh->visualIndex(frozen[k]), k);
        m_frozen->setHeaderHidden(isHeaderHidden());
        m_frozen->show();
        placeFrozenView();
    }
    m_keeping = false;
}

// Builds the second view once, on first need; later calls keep it. The main view must have its
// model and selection model by then, because both are taken over here.
void TGridView::createFrozenView()
{
    if (m_frozen)
        return;
    m_frozen = new QTreeView(this);
    m_frozen->setObjectName(QStringLiteral("FrozenColumns"));
    m_frozen->setModel(model());
    // One selection model for both views makes a row selected in either appear selected across its
    // whole width.
    m_frozen->setSelectionModel(selectionModel());
    m_frozen->setItemDelegate(new TFrozenDelegate(m_grid->Model(), this, m_frozen));
    m_frozen->setUniformRowHeights(true);
    m_frozen->setRootIsDecorated(false);
    m_frozen->setAllColumnsShowFocus(true);
    m_frozen->setSelectionBehavior(selectionBehavior());
    m_frozen->setSelectionMode(selectionMode());
    m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->header()->setSectionsMovable(false);
    m_frozen->header()->setStretchLastSection(false);
    m_frozen->header()->setSectionResizeMode(QHeaderView::Fixed);
    viewport()->stackUnder(m_frozen);
    // Up and down together; clicks and double-clicks act as on the rows beside.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(m_frozen, &QAbstractItemView::doubleClicked, this, &QAbstractItemView::doubleClicked);
    connect(m_frozen, &QAbstractItemView::clicked, this, &QAbstractItemView::clicked);
    // The frozen view takes no focus itself, so a press on it hands the keyboard to the main view
    // and its key handling.
    connect(m_frozen, &QAbstractItemView::pressed, this, [this] { setFocus(); });
    connect(m_frozen->header(), &QHeaderView::sectionClicked, header(), &QHeaderView::sectionClicked);
    // A reset drops the frozen view's spans and expanded rows. This connection is made after
    // setModel, so it runs after the view's own reset and can set them anew.
    connect(model(), &QAbstractItemModel::modelReset, m_frozen, [this] {
        for (int r = 0; r < model()->rowCount(); ++r)
            m_frozen->setFirstColumnSpanned(r, {}, isFirstColumnSpanned(r, {}));
        m_frozen->expandAll();
    });
    connect(this, &QTreeView::expanded, m_frozen, &QTreeView::expand);
    connect(this, &QTreeView::collapsed, m_frozen, &QTreeView::collapse);
}

void TGridView::placeFrozenView()
{
    // This tests isHidden rather than isVisible, so the view is also placed while the grid itself
    // is not yet on screen.
    if (!m_frozen || m_frozen->isHidden())
        return;
    const int headerHeight = isHeaderHidden() ? 0 : header()->height();
    // The frozen view has a header of its own, so it covers the main header's height as well: a
    // header of 24 over a viewport of 300 gives 324. The horizontal scroll bar below stays
    // uncovered.
    m_frozen->setGeometry(frameWidth(), frameWidth(), FrozenWidth(), viewport()->height() + headerHeight);
    // Rows laid out before this view knew its rows' height are laid out again.
    if (model() && model()->rowCount() > 0) {
        const QModelIndex first = model()->index(0, 0);
        if (m_frozen->visualRect(first).height() != visualRect(first).height())
            m_frozen->doItemsLayout();
    }
    // A new size or layout can change the scroll range, so the position is copied again to keep
    // the rows level.
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void TGridView::resizeEvent(QResizeEvent* e)
{
    QTreeView::resizeEvent(e);
    placeFrozenView();
}

void TGridView::updateGeometries()
{
    QTreeView::updateGeometries();
    placeFrozenView();
}

void TGridView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // A cell under the frozen columns is brought out beside them.
    QTreeView::scrollTo(index, hint);
    if (!m_frozen || m_frozen->isHidden() || !index.isValid() || frozenColumns().contains(index.column()))
        return;
    // The base class counts a cell as visible even when the frozen view covers it. With 120
    // frozen, a cell at 50 and the bar at 200, the bar goes to 130 and the cell lands at 120, just
    // beside the frozen columns.
    const int x = header()->sectionViewportPosition(index.column());
    const int frozen = FrozenWidth();
    if (x < frozen)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - frozen);
}

void TGridView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    // Only group rows have branches; data rows keep their indent empty.
    if (index.data(TGridModel::GroupRowRole).toBool())
        QTreeView::drawBranches(painter, rect, index);
}

void TGridView::keyPressEvent(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Find) && m_grid->FindPanelMode() != TFindPanelMode::Never) {
        m_grid->ShowFindPanel();
        return;
    }
    if (e->matches(QKeySequence::Copy)) {
        m_grid->CopySelection();
        return;
    }
    if ((e->key() == Qt::Key_Insert || e->key() == Qt::Key_Delete) && m_grid->m_swallowInsDel) {
        e->accept();
        return;
    }
    // A printable key without Ctrl, Alt or Meta goes to the search and not to the edit triggers. A
    // space counts as printable; while a cell is being edited the search stays out of the way.
    if (m_grid->IncrementalSearch() && state() != EditingState && !e->text().isEmpty() && e->text()[0].isPrint()
        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        keyboardSearch(e->text());
        e->accept();
        return;
    }
    QTreeView::keyPressEvent(e);
}

// Next and previous, as Tab uses them, step through the header's visual order to the nearest
// visible editable cell of the same row. When the row has none left in that direction, the tree's
// own movement decides.
QModelIndex TGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if ((action == MoveNext || action == MovePrevious) && current.isValid() && model()) {
        const int step = action == MoveNext ? 1 : -1;
        QHeaderView* h = header();
        for (int v = h->visualIndex(current.column()) + step; v >= 0 && v < h->count(); v += step) {
            const int column = h->logicalIndex(v);
            if (h->isSectionHidden(column))
                continue;
            const QModelIndex cell = current.siblingAtColumn(column);
            if (cell.isValid() && (cell.flags() & Qt::ItemIsEditable))
                return cell;
        }
    }
    return QTreeView::moveCursor(action, modifiers);
}

// The tree's own key handling can also call this, so the choice between the grid's search and Qt's
// prefix search is made here for both paths.
void TGridView::keyboardSearch(const QString& search)
{
    if (m_grid->IncrementalSearch())
        m_grid->IncrementalFind(search);
    else
        QTreeView::keyboardSearch(search);
}

// --- delegate --------------------------------------------------------------------------

TGridDelegate::TGridDelegate(TGridModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model)
{
}

// A strip cell is recognised by its valid colour and is only filled: no text, selection or focus
// is drawn over it.
void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant strip = index.data(TGridModel::StripColourRole);
    if (strip.isValid()) {
        painter->fillRect(option.rect, strip.value<QColor>());
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

TGridWrapDelegate::TGridWrapDelegate(TGridModel* model, QTreeView* view, QObject* parent)
    : TGridDelegate(model, parent), m_view(view)
{
}

void TGridWrapDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    TGridDelegate::initStyleOption(option, index);
    option->features |= QStyleOptionViewItem::WrapText;
    option->textElideMode = Qt::ElideNone;
}

// Measures the text wrapped to the column's present width, so a row's height depends on that width
// and must be laid out again once it changes. The hint never falls below the unwrapped one.
QSize TGridWrapDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize base = TGridDelegate::sizeHint(option, index);
    // The text's margins on either side, as the style draws it.
    const int margin = 2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1);
    // With a focus margin of 2 the two sides take 6, so a column of 106 wraps at 100. The floor of
    // 20 keeps a very narrow column from giving a zero or negative width.
    const int width = std::max(20, m_view->columnWidth(index.column()) - margin);
    // The rectangle is made extremely tall so that only its width limits the text, and the height
    // that comes back is the one needed.
    const QRect r = option.fontMetrics.boundingRect(QRect(0, 0, width, 1 << 20),
                                                    Qt::TextWordWrap | Qt::TextWrapAnywhere,
                                                    index.data(Qt::DisplayRole).toString());
    return {base.width(), std::max(base.height(), r.height() + 4)};
}

// A column with a Values function gets a combo box filled afresh for each edit; the others get
// Qt's editor for the value's type.
QWidget* TGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TGridColumn& c = m_model->columns().at(index.column());
    if (!c.Values) {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // A text cell holds no more than its column does.
        const TDataSet* ds = m_model->dataSet();
        const TField* f = ds && c.Kind == TGridColumnKind::Field ? ds->FindField(c.FieldName) : nullptr;
        // The limit is set only for string fields with a positive size, as a maximum length of 0
        // would let nothing be typed.
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && f && f->DataType() == ftString && f->Size() > 0)
            line->setMaxLength(f->Size());
        GuardWheel(editor);
        return editor;
    }
    auto* combo = new QComboBox(parent);
    // The value travels as item data, apart from the text, so setEditorData and setModelData work
    // even where only pictures are shown.
    for (const TGridValueItem& item : c.Values())
        combo->addItem(item.Icon, c.PicturesOnly ? QString() : item.Text, item.Value);
    // The list that drops down shows its longest value whole, however narrow the column.
    combo->view()->setMinimumWidth(combo->minimumSizeHint().width());
    GuardWheel(combo);
    return combo;
}

void TGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const QVariant v = index.data(Qt::EditRole);
        int found = -1;
        // The first match wins. Comparing as text as well lets a number 3 in the dataset find an
        // item whose value is the string "3".
        for (int i = 0; i < combo->count() && found < 0; ++i)
            if (combo->itemData(i) == v || combo->itemData(i).toString() == v.toString())
                found = i;
        // A value that is not in the list leaves the combo with nothing chosen, and not on its
        // first item.
        combo->setCurrentIndex(found);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

// With nothing chosen in the combo nothing is written, so opening and closing the editor on a
// value outside the list keeps that value.
void TGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentData(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

// --- footer ----------------------------------------------------------------------------

TGridFooter::TGridFooter(QTreeView* view, TGridModel* model, QWidget* parent)
    : QWidget(parent), m_view(view), m_model(model)
{
    // The footer keeps no positions of its own; whatever moves a section or changes a summary only
    // asks for a repaint, which reads the header afresh.
    auto repaint = [this] { update(); };
    connect(view->header(), &QHeaderView::sectionResized, this, repaint);
    connect(view->header(), &QHeaderView::sectionMoved, this, repaint);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    connect(model, &TGridModel::summariesChanged, this, repaint);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TGridFooter::sizeHint() const
{
    return {100, fontMetrics().height() + 8};
}

// Gives the texts from left to right as shown. A visible column without a footer adds an empty
// string, so the entries stay in step with the visible columns.
QStringList TGridFooter::Texts() const
{
    QStringList out;
    QHeaderView* h = m_view->header();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            out << m_model->footerText(logical);
    }
    return out;
}

void TGridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(rect().topLeft(), rect().topRight());
    p.setPen(palette().color(QPalette::ButtonText));
    QHeaderView* h = m_view->header();
    // Turns viewport positions into the footer's own; this holds as long as the footer and the
    // view have the same parent widget.
    const int offset = m_view->viewport()->x() + m_view->x() - x();
    const QList<TGridColumn>& cols = m_model->columns();
    // Text gets 3 pixels free on each side: a section of 100 at position 50 with an offset of 1
    // starts its text at 54 and gives it 94.
    auto draw = [&](int logical, int left) {
        const QString text = m_model->footerText(logical);
        if (!text.isEmpty())
            p.drawText(QRect(left + offset + 3, 0, h->sectionSize(logical) - 6, height()),
                       Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    };
    // Frozen columns are drawn last, over whatever scrolled beneath them.
    int frozenWidth = 0;
    for (int logical = 0; logical < h->count(); ++logical) {
        if (h->isSectionHidden(logical))
            continue;
        if (logical < cols.size() && cols[logical].Frozen)
            frozenWidth += h->sectionSize(logical);
        else
            draw(logical, h->sectionViewportPosition(logical));
    }
    if (frozenWidth > 0) {
        // Starts at 1 to leave the line along the top edge standing.
        p.fillRect(QRect(offset, 1, frozenWidth, height() - 1), palette().color(QPalette::Button));
        // Here sectionPosition is used, which ignores scrolling, since frozen columns stay put. It
        // fits because KeepColumnRules has them leftmost in the header.
        for (int logical = 0; logical < h->count() && logical < cols.size(); ++logical)
            if (cols[logical].Frozen && !h->isSectionHidden(logical))
                draw(logical, h->sectionPosition(logical));
    }
}

// --- find panel ------------------------------------------------------------------------

TGridFindPanel::TGridFindPanel(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    m_close = new QToolButton(this);
    m_close->setText(QStringLiteral("×"));
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("Close"));
    m_edit = new QLineEdit(this);
    m_edit->setPlaceholderText(QStringLiteral("Enter text to search..."));
    m_edit->setClearButtonEnabled(true);
    auto* find = new QPushButton(QStringLiteral("Find"), this);
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    row->addWidget(m_close);
    row->addWidget(m_edit, 1);
    row->addWidget(find);
    row->addWidget(clear);
    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    m_delay->setInterval(400);
    // Each edit starts the timer again, so a search waits for a pause in typing: edits at 0, 300
    // and 600 ms give one request at 1000 ms.
    connect(m_edit, &QLineEdit::textEdited, m_delay, qOverload<>(&QTimer::start));
    connect(m_delay, &QTimer::timeout, this, [this] { emit findRequested(m_edit->text()); });
    auto now = [this] {
        // Stopping the timer keeps a pending request from following this one with the same text.
        m_delay->stop();
        emit findRequested(m_edit->text());
    };
    connect(m_edit, &QLineEdit::returnPressed, this, now);
    connect(find, &QPushButton::clicked, this, now);
    // Clearing from code does not emit textEdited, so the timer would not start; the empty search
    // is requested directly.
    connect(clear, &QPushButton::clicked, this, [this, now] {
        m_edit->clear();
        now();
    });
    connect(m_close, &QToolButton::clicked, this, &TGridFindPanel::closeRequested);
}

void TGridFindPanel::SetClosable(bool closable)
{
    m_close->setVisible(closable);
}

} // namespace hlm
