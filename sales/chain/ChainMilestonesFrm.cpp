/*
 * Shows and edits milestone dates in a grid with a row for each milestone and a column for each
 * chain entry, between a strip of bands and a strip of footers. SetData stores rows and columns
 * and fill builds the cells from them. Edits from the cell editor, the menu and the Delete key
 * meet in SetDate, which updates the stored column, the cell and the changed flags, then emits
 * Changed. Header and strips read the frame's data while painting, so a repaint is enough to
 * refresh them. Grid column 0 holds the names, so data column n is grid column n + 1.
 */
#include "sales/chain/ChainMilestonesFrm.h"

#include "platform/system/Clock.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

// Sizes in pixels. RenderWhole adds the header and strip heights to its total, so they must stay
// the heights really used.
constexpr int kHeaderHeight = 90;
constexpr int kColumnWidth = 130;
constexpr int kStripHeight = 20;
const QColor kFrame(0xC0, 0xC0, 0xC0);

QString dateText(const QDate& d)
{
    // The marker is tested first, so it reads N/A whatever date it holds. No date at all gives an
    // empty text.
    if (d == NotApplicableDate)
        return QStringLiteral("N/A");
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// A date cell's editor: the date and the buttons Clear and Today.
class TMilestoneDateEditor : public QWidget {
public:
    explicit TMilestoneDateEditor(QWidget* parent) : QWidget(parent)
    {
        // The editor can be wider than its cell; without a filled background the grid would show
        // through the gaps between its parts.
        setAutoFillBackground(true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(1);
        edit = new QDateEdit(this);
        edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        edit->setCalendarPopup(true);
        edit->setMinimumDate(QDate(1900, 1, 1));
        row->addWidget(edit, 1);
        clear = new QToolButton(this);
        clear->setText(QStringLiteral("Clear"));
        clear->setObjectName(QStringLiteral("btnClear"));
        today = new QToolButton(this);
        today->setText(QStringLiteral("Today"));
        today->setObjectName(QStringLiteral("btnToday"));
        row->addWidget(clear);
        row->addWidget(today);
        // The view gives the focus to the editor as a whole; the proxy passes it on to the date,
        // so typing works at once.
        setFocusProxy(edit);
    }
    QDateEdit* edit;
    QToolButton* clear;
    QToolButton* today;
    // Tells setModelData to store no date, since the date field itself always holds one.
    bool cleared = false;
    // Set at the first commit, so that one editor posts its value only once.
    bool done = false;
};

// Draws and edits the cells. It writes no values to the model itself but hands them to the frame,
// which keeps the stored columns and the cells in step.
class TMilestoneDelegate : public QStyledItemDelegate {
public:
    TMilestoneDelegate(TChainMilestonesFrame* frame) : QStyledItemDelegate(frame), m_frame(frame) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        // In a heading row the date cells get a line through the middle instead of a text. Column
        // 0 falls through to normal painting and shows the heading's name.
        if (index.column() > 0 && row < m_frame->Rows().size() && m_frame->Rows().at(row).heading()) {
            p->save();
            p->setPen(QPen(kFrame, 1));
            const int y = option.rect.center().y();
            p->drawLine(option.rect.left() + 4, y, option.rect.right() - 4, y);
            p->restore();
            return;
        }
        QStyledItemDelegate::paint(p, option, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // A null editor makes the cell read-only: this covers the names and the heading rows.
        if (index.column() == 0 || m_frame->Rows().value(index.row()).heading())
            return nullptr;
        auto* editor = new TMilestoneDateEditor(parent);
        const auto finish = [this, editor] {
            // Closing the editor takes the focus from the date, which can fire editingFinished
            // again. The flag stops that second call from posting a value.
            if (editor->done)
                return;
            editor->done = true;
            // createEditor is const but the signals are not, so the cast is needed to emit them.
            auto* self = const_cast<TMilestoneDelegate*>(this);
            emit self->commitData(editor);
            emit self->closeEditor(editor);
        };
        // Enter, or the focus leaving the date, posts it at once.
        connect(editor->edit, &QDateEdit::editingFinished, editor, finish);
        connect(editor->clear, &QToolButton::clicked, editor, [editor, finish] {
            // Set before finish, because the commit leads straight to setModelData, which reads
            // it.
            editor->cleared = true;
            finish();
        });
        connect(editor->today, &QToolButton::clicked, editor, [editor, finish] {
            editor->edit->setDate(ServerDate());
            editor->cleared = false;
            finish();
        });
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* e = static_cast<TMilestoneDateEditor*>(editor);
        const QDate d = index.data(Qt::UserRole).toDate();
        // An empty or N/A cell opens on the server's date. Finishing the editor without touching
        // it therefore stores that date.
        e->edit->setDate(d.isValid() && d != NotApplicableDate ? d : ServerDate());
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* e = static_cast<TMilestoneDateEditor*>(editor);
        const TMilestoneRow r = m_frame->Rows().value(index.row());
        // Grid column 3 is data column 2, hence the minus one. An invalid date asks SetDate to
        // remove the entry.
        m_frame->SetDate(index.column() - 1, r.subID, e->cleared ? QDate() : e->edit->date());
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        QRect r = option.rect;
        // A column may be too narrow for the date and both buttons, so the editor grows to the
        // right past its cell but is never narrower than it.
        r.setWidth(std::max(r.width(), editor->sizeHint().width()));
        editor->setGeometry(r);
    }

private:
    TChainMilestonesFrame* m_frame;
};

// The chain columns' headers: the band's colour, the caption wrapped and set
// at the foot, and a marker on the columns of the agency's properties.
class TMilestoneHeader : public QHeaderView {
public:
    TMilestoneHeader(TChainMilestonesFrame* frame) : QHeaderView(Qt::Horizontal, frame), m_frame(frame)
    {
        // A header made by hand is not clickable by default, and the frame relies on its
        // sectionClicked signal.
        setSectionsClickable(true);
        setFixedHeight(kHeaderHeight);
    }

protected:
    void paintSection(QPainter* p, const QRect& rect, int logical) const override
    {
        p->save();
        // The names column has no side; -1 gives it the default white.
        const int side = logical == 0 ? -1 : m_frame->Columns().value(logical - 1).side;
        p->fillRect(rect, TChainMilestonesFrame::BandColour(side));
        p->setPen(kFrame);
        // A one-pixel outline is drawn one pixel beyond the rectangle's size, so it is pulled in
        // to stay within the section.
        p->drawRect(rect.adjusted(0, 0, -1, -1));
        p->setPen(Qt::black);
        if (logical == 0) {
            p->drawText(rect.adjusted(4, 2, -4, -4), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Milestone"));
        } else {
            const TMilestoneColumn& c = m_frame->Columns().at(logical - 1);
            p->drawText(rect.adjusted(4, 2, -4, -4), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap,
                        c.caption);
            // The same condition as in the frame's click handler: the columns with a marker are
            // those whose header click is passed on.
            if (!c.origHouseGUID.isEmpty()) {
                p->setBrush(QColor(0x30, 0x60, 0xB0));
                p->setPen(Qt::NoPen);
                p->drawPolygon(QPolygon({rect.topRight() + QPoint(-10, 1), rect.topRight() + QPoint(-1, 1),
                                         rect.topRight() + QPoint(-1, 10)}));
            }
        }
        p->restore();
    }

private:
    TChainMilestonesFrame* m_frame;
};

} // namespace

// A strip over or under the grid, its pieces aligned with the grid's columns:
// the bands above, the footers below.
class TBandStrip : public QWidget {
public:
    // Pieces and spans are functions, called at each paint, so the strip keeps no copy of the data
    // that could grow stale.
    TBandStrip(QTableWidget* table, std::function<QList<QPair<QString, QColor>>()> pieces,
               std::function<QList<int>()> spans, QWidget* parent)
        : QWidget(parent), m_table(table), m_pieces(std::move(pieces)), m_spans(std::move(spans))
    {
        setFixedHeight(kStripHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const QList<QPair<QString, QColor>> pieces = m_pieces();
        const QList<int> spans = m_spans();
        // Section positions count from the header's viewport, while the strip starts at the
        // table's outer edge; the offset makes up the difference.
        const int offset = m_table->frameWidth() + m_table->verticalHeader()->width();
        int column = 0;
        for (int i = 0; i < pieces.size() && i < spans.size(); ++i) {
            // A band without columns is skipped and moves nothing along. Its last column would
            // otherwise lie before its first.
            if (spans.at(i) == 0)
                continue;
            // With spans 1, 2, 1, 3 the pieces cover columns 0, 1 to 2, 3, and 4 to 6.
            const int first = column, last = column + spans.at(i) - 1;
            column += spans.at(i);
            // The position allows for scrolling and can be negative, so pieces slide out on the
            // left together with their columns.
            const int left = m_table->horizontalHeader()->sectionViewportPosition(first) + offset;
            const int right = m_table->horizontalHeader()->sectionViewportPosition(last)
                              + m_table->horizontalHeader()->sectionSize(last) + offset;
            const QRect r(left, 0, right - left, height());
            p.fillRect(r, pieces.at(i).second);
            p.setPen(kFrame);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(Qt::black);
            p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignCenter, pieces.at(i).first);
        }
    }

private:
    QTableWidget* m_table;
    std::function<QList<QPair<QString, QColor>>()> m_pieces;
    std::function<QList<int>()> m_spans;
};

TChainMilestonesFrame::TChainMilestonesFrame(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("gridMilestones"));
    m_table->setHorizontalHeader(new TMilestoneHeader(this));
    m_table->verticalHeader()->hide();
    m_table->setItemDelegate(new TMilestoneDelegate(this));
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: #C0C0C0; }"));
    m_bands = new TBandStrip(
        m_table,
        [] {
            // The order here must match the indexes used in the spans below, as the strip pairs
            // the two lists by position.
            return QList<QPair<QString, QColor>>{{QStringLiteral("Milestones"), BandColour(-1)},
                                                 {QStringLiteral("Down"), BandColour(csDown)},
                                                 {QStringLiteral("Home"), BandColour(csHome)},
                                                 {QStringLiteral("Up"), BandColour(csUp)}};
        },
        [this] {
            // The first 1 is the names column. Two columns down, one home and three up give 1, 2,
            // 1, 3. Only counts are passed on, so the bands line up only if the columns come in
            // the order down, home, up.
            QList<int> spans{1, 0, 0, 0};
            for (const TMilestoneColumn& c : m_columns)
                ++spans[c.side == csDown ? 1 : c.side == csHome ? 2 : 3];
            return spans;
        },
        this);
    m_footer = new TBandStrip(
        m_table,
        [this] {
            // The footer starts with an empty piece under the names, then has one piece per data
            // column, each with a span of 1.
            QList<QPair<QString, QColor>> pieces{{QString(), BandColour(-1)}};
            for (int i = 0; i < m_columns.size(); ++i)
                pieces << qMakePair(FooterText(i), BandColour(m_columns.at(i).side));
            return pieces;
        },
        [this] { return QList<int>(m_columns.size() + 1, 1); }, this);
    layout->addWidget(m_bands);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_footer);
    // The strips are separate widgets and do not scroll with the table, so they have to be
    // repainted when it moves.
    for (QScrollBar* bar : {m_table->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            m_bands->update();
            m_footer->update();
        });
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        m_bands->update();
        m_footer->update();
    });
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        // Clicks on the names column or on an entry without a house are dropped. The signal
        // carries the data column, not the grid column.
        if (logical > 0 && !m_columns.value(logical - 1).origHouseGUID.isEmpty())
            emit PropertyHeaderClicked(logical - 1);
    });
    connect(m_table, &QWidget::customContextMenuRequested, this, &TChainMilestonesFrame::cellMenu);
    // The filter sees Delete before the table does; with AnyKeyPressed among the edit triggers the
    // key could otherwise open an editor.
    m_table->installEventFilter(this);
}

bool TChainMilestonesFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Delete clears the current date cell, as its Clear button does.
    if (watched == m_table && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        const QModelIndex index = m_table->currentIndex();
        // No check for headings is needed here, because SetDate refuses them.
        if (index.isValid() && index.column() > 0)
            SetDate(index.column() - 1, m_rows.value(index.row()).subID, QDate());
        // The key is used up even when there was nothing to clear, so the table never acts on it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Used by the header and both strips, so a column has one colour from top to bottom. Any other
// value, such as -1 for the names, is white.
QColor TChainMilestonesFrame::BandColour(int band)
{
    switch (band) {
    case csDown: return QColor(0xE1, 0xFF, 0xC4);
    case csHome: return QColor(0xFF, 0xFF, 0xC1);
    case csUp: return QColor(0xD2, 0xEE, 0xFF);
    default: return Qt::white;
    }
}

// Replaces the whole contents, unsaved edits included. Changed is not emitted, so a caller that
// depends on the flag must look again itself.
void TChainMilestonesFrame::SetData(const QList<TMilestoneRow>& rows, QList<TMilestoneColumn> columns)
{
    m_rows = rows;
    m_columns = std::move(columns);
    m_hasChanged = false;
    fill();
}

// Clears the frame's flag and the columns' own flags together; cells and dates stay as they are.
void TChainMilestonesFrame::SetUnchanged()
{
    m_hasChanged = false;
    for (TMilestoneColumn& c : m_columns)
        c.changed = false;
}

void TChainMilestonesFrame::fill()
{
    m_filling = true;
    m_table->clear();
    m_table->setRowCount(m_rows.size());
    m_table->setColumnCount(m_columns.size() + 1);
    m_table->setColumnWidth(0, 200);
    for (int c = 0; c < m_columns.size(); ++c)
        m_table->setColumnWidth(c + 1, kColumnWidth);
    for (int r = 0; r < m_rows.size(); ++r) {
        const TMilestoneRow& row = m_rows.at(r);
        auto* name = new QTableWidgetItem(row.name);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (row.heading()) {
            QFont f = name->font();
            f.setBold(true);
            name->setFont(f);
        }
        m_table->setItem(r, 0, name);
        for (int c = 0; c < m_columns.size(); ++c) {
            // A milestone without an entry gives an invalid date, which dateText turns into an
            // empty cell.
            const QDate d = m_columns.at(c).dates.value(row.subID);
            auto* item = new QTableWidgetItem(row.heading() ? QString() : dateText(d));
            // The real date is kept beside the text, because the editor needs a date and cannot
            // get one from N/A.
            item->setData(Qt::UserRole, d);
            item->setTextAlignment(Qt::AlignCenter);
            // Date cells in a heading row can be neither selected nor edited.
            item->setFlags(row.heading() ? Qt::ItemIsEnabled
                                         : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            m_table->setItem(r, c + 1, item);
        }
        // Hidden milestones still count in the footers.
        m_table->setRowHidden(r, row.hidden());
    }
    m_filling = false;
    refreshFooter();
}

// Gives the first row with this subID, or -1 if there is none. The search covers hidden rows too.
int TChainMilestonesFrame::rowOf(int subID) const
{
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows.at(r).subID == subID)
            return r;
    return -1;
}

// The one way to change a date. It returns false and changes nothing for a column out of range, an
// unknown subID or a heading.
bool TChainMilestonesFrame::SetDate(int column, int subID, const QDate& date)
{
    const int row = rowOf(subID);
    if (column < 0 || column >= m_columns.size() || row < 0 || m_rows.at(row).heading())
        return false;
    TMilestoneColumn& c = m_columns[column];
    // Clearing removes the entry instead of storing an invalid date, so a missing key is what
    // stands for no date.
    if (date.isValid())
        c.dates.insert(subID, date);
    else
        c.dates.remove(subID);
    // Old and new dates are not compared: setting the date a cell already has counts as a change
    // too.
    c.changed = true;
    m_hasChanged = true;
    if (QTableWidgetItem* item = m_table->item(row, column + 1)) {
        item->setData(Qt::UserRole, date);
        item->setText(dateText(date));
    }
    refreshFooter();
    // Sent last, when the stored dates, the flags and the cell already agree, so a listener can
    // read any of them.
    emit Changed();
    return true;
}

QString TChainMilestonesFrame::CellText(int column, int subID) const
{
    const int row = rowOf(subID);
    // Before SetData, or for an unknown milestone, there is no item and the text is empty.
    const QTableWidgetItem* item = row >= 0 ? m_table->item(row, column + 1) : nullptr;
    return item ? item->text() : QString();
}

QString TChainMilestonesFrame::FooterText(int column) const
{
    // The footer is worked out from the column and the full list of rows at each call; a column
    // out of range gives an empty text.
    return column >= 0 && column < m_columns.size() ? MilestoneFooter(m_columns.at(column), m_rows) : QString();
}

bool TChainMilestonesFrame::BandVisible(int side) const
{
    return std::any_of(m_columns.begin(), m_columns.end(), [side](const TMilestoneColumn& c) { return c.side == side; });
}

void TChainMilestonesFrame::refreshFooter()
{
    // Asks for a repaint only; the strips fetch their texts and spans again when they paint.
    m_bands->update();
    m_footer->update();
}

void TChainMilestonesFrame::cellMenu(const QPoint& pos)
{
    // The menu key asks for the current cell's menu.
    QModelIndex index = m_table->indexAt(pos);
    if (!index.isValid())
        index = m_table->currentIndex();
    if (!index.isValid() || index.column() == 0 || m_rows.value(index.row()).heading())
        return;
    const int subID = m_rows.at(index.row()).subID;
    const int column = index.column() - 1;
    QMenu menu(this);
    // The lambdas hold the data column and subID by value, so they do not depend on the current
    // cell. N/A goes through SetDate as a date of its own, not as a cleared one.
    menu.addAction(QStringLiteral("Set as N/A"), this, [this, column, subID] { SetDate(column, subID, NotApplicableDate); });
    menu.addAction(QStringLiteral("Today"), this, [this, column, subID] { SetDate(column, subID, ServerDate()); });
    menu.addAction(QStringLiteral("Clear"), this, [this, column, subID] { SetDate(column, subID, QDate()); });
    // Opened at the cell's centre, which suits the mouse and the menu key alike. The call waits
    // for a choice, so the local menu lives long enough.
    menu.exec(m_table->viewport()->mapToGlobal(m_table->visualRect(index).center()));
}

QImage TChainMilestonesFrame::RenderWhole()
{
    // Laid out at full size for a moment, so every row and column is drawn.
    const QSize before = size();
    int width = m_table->frameWidth() * 2;
    for (int c = 0; c < m_table->columnCount(); ++c)
        width += m_table->columnWidth(c);
    // Header, both strips and the table's frame come to 90 + 40 plus the frame. Ten visible rows
    // of 30 would add 300, making 430 plus the frame. A new part in the layout has to be added
    // here too.
    int height = kHeaderHeight + 2 * kStripHeight + m_table->frameWidth() * 2;
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (!m_table->isRowHidden(r))
            height += m_table->rowHeight(r);
    resize(width + 2, height + 2);
    // Scroll bars would take space from the cells and appear in the picture, so they are off until
    // it has been taken.
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QImage image = grab().toImage();
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Gives the frame its former size back, so the enlarged layout lasts only for the picture.
    resize(before);
    return image;
}

} // namespace hlm
