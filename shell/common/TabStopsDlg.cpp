/*
 * Edits a list of tab stops and writes such a list to paragraphs. The dialog works on its own
 * copy, m_tabs; its buttons change that copy and then call showStops to rebuild the visible list.
 * Row n of the list is element n of m_tabs, a match the handlers depend on. The text itself
 * changes only through ApplyTabStops, and both paths use ordered to keep stops sorted and
 * distinct.
 */
#include "shell/common/TabStopsDlg.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <cmath>

namespace hlm {

namespace {

struct TKind {
    QTextOption::TabType type;
    const char* caption;
};

// The order is also the index order of the kind box: the constructor adds the captions from this
// list and InsertStop looks the type up by index.
const QList<TKind>& kinds()
{
    static const QList<TKind> list{{QTextOption::LeftTab, "Left"},
                                   {QTextOption::CenterTab, "Centre"},
                                   {QTextOption::RightTab, "Right"},
                                   {QTextOption::DelimiterTab, "Decimal"}};
    return list;
}

QString kindCaption(QTextOption::TabType type)
{
    for (const TKind& k : kinds()) {
        if (k.type == type)
            return QString::fromLatin1(k.caption);
    }
    return QStringLiteral("Left");
}

// Stops closer than this stand at one position.
bool samePlace(qreal a, qreal b)
{
    return std::abs(a - b) < 0.5;
}

QList<QTextOption::Tab> ordered(const QList<QTextOption::Tab>& tabs)
{
    QList<QTextOption::Tab> out;
    for (const QTextOption::Tab& t : tabs) {
        // Removal comes before the append, or the new stop would match and remove itself.
        out.removeIf([&](const QTextOption::Tab& o) { return samePlace(o.position, t.position); });
        out << t;
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
    return out;
}

} // namespace

void ApplyTabStops(QTextCursor cursor, const QList<QTextOption::Tab>& tabs)
{
    QTextBlockFormat f;
    f.setTabPositions(ordered(tabs));
    cursor.beginEditBlock();
    // The format holds nothing but tab positions, so merging keeps the paragraphs' alignment,
    // margins and other settings. With a selection, all its paragraphs are changed.
    cursor.mergeBlockFormat(f);
    cursor.endEditBlock();
}

TTabStopsForm::TTabStopsForm(QWidget* owner, const QList<QTextOption::Tab>& tabs)
    : TFormatDialog(owner, QStringLiteral("Tab Stops"), QStringLiteral("TabStopsForm")), m_tabs(ordered(tabs))
{
    edPosition = addLength(QStringLiteral("&Position"), QStringLiteral("edPosition"), 0, 0, 30);
    QStringList captions;
    for (const TKind& k : kinds())
        captions << QString::fromLatin1(k.caption);
    cbKind = addChoice(QStringLiteral("&Kind"), QStringLiteral("cbKind"), captions, 0);
    lbStops = new QListWidget(this);
    lbStops->setObjectName(QStringLiteral("lbStops"));
    form->addRow(QStringLiteral("&Stops"), lbStops);
    auto* buttons = new QHBoxLayout;
    btnInsert = new QPushButton(QStringLiteral("&Insert"), this);
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnDeleteAll = new QPushButton(QStringLiteral("Delete &All"), this);
    for (QPushButton* b : {btnInsert, btnDelete, btnDeleteAll}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(btnInsert, &QPushButton::clicked, this, &TTabStopsForm::InsertStop);
    connect(btnDelete, &QPushButton::clicked, this, &TTabStopsForm::DeleteStop);
    connect(btnDeleteAll, &QPushButton::clicked, this, &TTabStopsForm::DeleteAll);
    connect(lbStops, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < m_tabs.size()) {
            // The blockers keep the two fields from signalling a change while they are filled from
            // the chosen stop.
            const QSignalBlocker b1(edPosition), b2(cbKind);
            edPosition->setValue(m_tabs.at(row).position / DocPixelsPerCm);
            cbKind->setCurrentText(kindCaption(m_tabs.at(row).type));
        }
        btnDelete->setEnabled(row >= 0);
    });
    // showStops uses the list and the Delete buttons, so they must exist by now.
    showStops();
    finish();
}

void TTabStopsForm::showStops()
{
    lbStops->clear();
    for (const QTextOption::Tab& t : m_tabs)
        lbStops->addItem(QStringLiteral("%1 cm  %2").arg(t.position / DocPixelsPerCm, 0, 'f', 2).arg(kindCaption(t.type)));
    // This reads the current row after the rebuild, so Delete stays off until a stop is picked
    // again.
    btnDelete->setEnabled(lbStops->currentRow() >= 0);
    btnDeleteAll->setEnabled(!m_tabs.isEmpty());
}

void TTabStopsForm::InsertStop()
{
    // With no kind chosen the index is -1, and value() then returns a zeroed TKind, whose type is
    // LeftTab.
    QTextOption::Tab tab(edPosition->value() * DocPixelsPerCm, kinds().value(cbKind->currentIndex()).type);
    if (tab.type == QTextOption::DelimiterTab)
        tab.delimiter = QLatin1Char('.');
    // The new stop goes last so that ordered lets it replace one at the same place; inserting
    // again at a position therefore changes that stop's kind.
    m_tabs = ordered(m_tabs + QList<QTextOption::Tab>{tab});
    showStops();
}

void TTabStopsForm::DeleteStop()
{
    const int row = lbStops->currentRow();
    // With no current row, currentRow is -1, which removeAt must not be given.
    if (row < 0 || row >= m_tabs.size())
        return;
    m_tabs.removeAt(row);
    showStops();
}

// Only the dialog's copy is emptied here.
void TTabStopsForm::DeleteAll()
{
    m_tabs.clear();
    showStops();
}

} // namespace hlm
