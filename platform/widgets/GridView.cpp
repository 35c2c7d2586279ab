#include "GridView.h"

#include "Grid.h"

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
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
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
    if (m_grid->IncrementalSearch() && state() != EditingState && !e->text().isEmpty() && e->text()[0].isPrint()
        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        keyboardSearch(e->text());
        e->accept();
        return;
    }
    QTreeView::keyPressEvent(e);
}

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

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant strip = index.data(TGridModel::StripColourRole);
    if (strip.isValid()) {
        painter->fillRect(option.rect, strip.value<QColor>());
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

QWidget* TGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TGridColumn& c = m_model->columns().at(index.column());
    if (!c.Values)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    for (const TGridValueItem& item : c.Values())
        combo->addItem(item.Icon, c.PicturesOnly ? QString() : item.Text, item.Value);
    return combo;
}

void TGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const QVariant v = index.data(Qt::EditRole);
        int found = -1;
        for (int i = 0; i < combo->count() && found < 0; ++i)
            if (combo->itemData(i) == v || combo->itemData(i).toString() == v.toString())
                found = i;
        combo->setCurrentIndex(found);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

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
    const int offset = m_view->viewport()->x() + m_view->x() - x();
    for (int logical = 0; logical < h->count(); ++logical) {
        if (h->isSectionHidden(logical))
            continue;
        const QString text = m_model->footerText(logical);
        if (text.isEmpty())
            continue;
        const QRect r(h->sectionViewportPosition(logical) + offset + 3, 0, h->sectionSize(logical) - 6, height());
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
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
    connect(m_edit, &QLineEdit::textEdited, m_delay, qOverload<>(&QTimer::start));
    connect(m_delay, &QTimer::timeout, this, [this] { emit findRequested(m_edit->text()); });
    auto now = [this] {
        m_delay->stop();
        emit findRequested(m_edit->text());
    };
    connect(m_edit, &QLineEdit::returnPressed, this, now);
    connect(find, &QPushButton::clicked, this, now);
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
