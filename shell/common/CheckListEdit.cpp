/*
 * Shows a set of check boxes and converts their ticks to and from one stored value, in one of
 * three forms fixed at construction. m_boxes and m_ids run in parallel: setItems fills both, and
 * value and setValue pair them by index. A user's click raises valueChanged, while setValue stays
 * silent. After setDropDown the same boxes live in a button's menu, and updateSummary keeps the
 * button's text in step with the ticks.
 */
#include "CheckListEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace hlm {

TCheckListEdit::TCheckListEdit(TCheckListStore store, QWidget* parent) : QWidget(parent), m_store(store)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget(this);
    outer->addWidget(m_body);
    m_grid = new QGridLayout(m_body);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(2);
}

void TCheckListEdit::setItems(const QList<QPair<QString, int>>& items, int columns)
{
    // The old boxes are deleted and the new ones start unticked, so a value has to be set again
    // after the items change.
    qDeleteAll(m_boxes);
    m_boxes.clear();
    m_ids.clear();
    // Keeps the division and remainder below from dividing by zero.
    columns = std::max(1, columns);
    for (int i = 0; i < items.size(); ++i) {
        auto* box = new QCheckBox(items.at(i).first, m_body);
        // Fills row by row: with 3 columns, item 5 goes to row 1, column 2.
        m_grid->addWidget(box, i / columns, i % columns);
        m_boxes.append(box);
        m_ids.append(items.at(i).second);
        // clicked comes from the user's action and not from setChecked, so loading a value does
        // not count as an edit.
        connect(box, &QCheckBox::clicked, this, &TCheckListEdit::valueChanged);
    }
    updateSummary();
}

void TCheckListEdit::setItemEnabled(int index, bool enabled)
{
    if (QCheckBox* b = box(index))
        b->setEnabled(enabled);
}

QVariant TCheckListEdit::value() const
{
    switch (m_store) {
    case TCheckListStore::Bits: {
        // Starts from the stored bits that have no box here, so they survive loading and saving.
        // The bit is the box's position, not its id: boxes 0 and 2 ticked add 1 + 4 = 5. Positions
        // must stay within the 64 bits.
        qint64 bits = m_otherBits;
        for (int i = 0; i < m_boxes.size(); ++i) {
            if (m_boxes.at(i)->isChecked())
                bits |= qint64(1) << i;
        }
        return bits;
    }
    case TCheckListStore::IndexText: {
        // Ids 3 and 7 give ";3,7"; with nothing ticked the text is ";" alone.
        QStringList ids;
        for (int i = 0; i < m_boxes.size(); ++i) {
            if (m_boxes.at(i)->isChecked())
                ids << QString::number(m_ids.at(i));
        }
        return QString(QLatin1Char(';') + ids.join(QLatin1Char(',')));
    }
    case TCheckListStore::TaggedIds: {
        // Ids 3 and 7 give "#3#,#7#,"; with nothing ticked the text is empty.
        QString text;
        for (int i = 0; i < m_boxes.size(); ++i) {
            if (m_boxes.at(i)->isChecked())
                text += QLatin1Char('#') + QString::number(m_ids.at(i)) + QStringLiteral("#,");
        }
        return text;
    }
    }
    return {};
}

void TCheckListEdit::setValue(const QVariant& value)
{
    // Blocks this widget's own signals, so the summary's connection does not fire either and
    // updateSummary is called directly at the end.
    const QSignalBlocker block(this);
    switch (m_store) {
    case TCheckListStore::Bits: {
        const qint64 bits = value.toLongLong();
        qint64 mine = 0;
        for (int i = 0; i < m_boxes.size(); ++i) {
            mine |= qint64(1) << i;
            m_boxes.at(i)->setChecked(bits & (qint64(1) << i));
        }
        // With two boxes and a value of 13, mine is 3: box 0 is ticked, box 1 is not, and 12 is
        // kept for value to put back.
        m_otherBits = bits & ~mine;
        break;
    }
    case TCheckListStore::IndexText: {
        QList<int> ticked;
        // mid(1) drops the leading semicolon. Parts that are not numbers are skipped, so ";" or an
        // empty text ticks nothing.
        for (const QString& part : value.toString().mid(1).split(QLatin1Char(','))) {
            bool ok = false;
            const int id = part.trimmed().toInt(&ok);
            if (ok)
                ticked << id;
        }
        for (int i = 0; i < m_boxes.size(); ++i)
            m_boxes.at(i)->setChecked(ticked.contains(m_ids.at(i)));
        break;
    }
    case TCheckListStore::TaggedIds: {
        const QString text = value.toString();
        // The marks on both sides make the match exact: id 1 is not found in "#12#".
        for (int i = 0; i < m_boxes.size(); ++i)
            m_boxes.at(i)->setChecked(text.contains(QLatin1Char('#') + QString::number(m_ids.at(i)) + QLatin1Char('#')));
        break;
    }
    }
    updateSummary();
}

QString TCheckListEdit::tickedText(const QString& emptyText) const
{
    QStringList names;
    for (QCheckBox* b : m_boxes) {
        if (b->isChecked())
            names << b->text();
    }
    return names.isEmpty() ? emptyText : names.join(QStringLiteral(", "));
}

// May be called again to change the texts; the button and menu are built only the first time,
// which also keeps the connection single.
void TCheckListEdit::setDropDown(const QString& emptyText, const QStringList& shortTexts)
{
    m_emptyText = emptyText;
    m_shortTexts = shortTexts;
    if (!m_button) {
        // The body leaves the layout before the menu's widget action takes it over. The boxes
        // remain its children, so setItems works as before.
        layout()->removeWidget(m_body);
        m_button = new QToolButton(this);
        m_button->setObjectName(QStringLiteral("DropButton"));
        m_button->setPopupMode(QToolButton::InstantPopup);
        m_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_button->setMinimumWidth(160);
        m_menu = new QMenu(m_button);
        m_body->setContentsMargins(6, 4, 6, 4);
        auto* holder = new QWidgetAction(m_menu);
        holder->setDefaultWidget(m_body);
        m_menu->addAction(holder);
        m_button->setMenu(m_menu);
        layout()->addWidget(m_button);
        // Refreshes the button after a user's click; setItems and setValue do it themselves.
        connect(this, &TCheckListEdit::valueChanged, this, &TCheckListEdit::updateSummary);
    }
    updateSummary();
}

// Short texts are matched by position. A missing or empty one falls back to the box's full label,
// so the list may be shorter than the items.
QString TCheckListEdit::summaryText() const
{
    QStringList names;
    for (int i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes.at(i)->isChecked())
            names << (i < m_shortTexts.size() && !m_shortTexts.at(i).isEmpty() ? m_shortTexts.at(i)
                                                                              : m_boxes.at(i)->text());
    }
    return names.isEmpty() ? m_emptyText : names.join(QStringLiteral(", "));
}

void TCheckListEdit::updateSummary()
{
    // Does nothing until setDropDown has made the button. The tooltip uses the full labels where
    // the button may show short ones.
    if (m_button) {
        m_button->setText(summaryText());
        m_button->setToolTip(tickedText(m_emptyText));
    }
}

} // namespace hlm
