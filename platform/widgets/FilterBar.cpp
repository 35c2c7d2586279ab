/*
 * Lays out a strip with a switch, a filter sentence and two buttons, and turns clicks into signals
 * for its owner. The full sentence is kept apart from the label, which gets a shortened copy when
 * the criteria or the bar's size change. The check box itself holds the on or off state.
 */
#include "platform/widgets/FilterBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <algorithm>

namespace hlm {

FilterBar::FilterBar(QWidget* parent) : QWidget(parent)
{
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(4, 2, 4, 2);
    m_switch = new QCheckBox(this);
    m_switch->setToolTip(QStringLiteral("Switch the filter on or off"));
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setMinimumWidth(0);
    // A long sentence must not widen the bar, so the label's width hint is ignored and it takes
    // the room left over.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_edit = new QToolButton(this);
    m_edit->setText(QStringLiteral("Edit Filter..."));
    m_clear = new QToolButton(this);
    m_clear->setText(QStringLiteral("Clear Filter"));
    lay->addWidget(m_switch);
    lay->addWidget(m_text, 1);
    lay->addWidget(m_edit);
    lay->addWidget(m_clear);
    setAutoFillBackground(true);
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) {
        m_text->setEnabled(on);
        emit activeChanged(on);
    });
    connect(m_edit, &QToolButton::clicked, this, &FilterBar::editRequested);
    connect(m_clear, &QToolButton::clicked, this, &FilterBar::clearRequested);
    setVisible(false);
}

void FilterBar::setCriteria(const FilterCriteria& criteria, const FilterColumns& columns)
{
    m_criteria = criteria;
    m_fullText = criteria.describe(columns);
    m_text->setToolTip(m_fullText);
    showText();
    {
        // Blocked so that showing new criteria does not emit activeChanged. The toggled handler is
        // skipped as well, so the label is enabled by hand.
        const QSignalBlocker block(m_switch);
        m_switch->setChecked(true);
        m_text->setEnabled(true);
    }
    setVisible(!criteria.isEmpty());
}

bool FilterBar::isActive() const
{
    return m_switch->isChecked();
}

void FilterBar::setActive(bool active)
{
    m_switch->setChecked(active);
}

QString FilterBar::text() const
{
    return m_fullText;
}

void FilterBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showText();
}

// A long filter is cut with an ellipsis to the room there is; the tip holds it whole.
void FilterBar::showText()
{
    // The floor is 40 pixels: a label 10 wide still gets text cut for 40.
    m_text->setText(m_text->fontMetrics().elidedText(m_fullText, Qt::ElideRight, std::max(40, m_text->width())));
}

} // namespace hlm
