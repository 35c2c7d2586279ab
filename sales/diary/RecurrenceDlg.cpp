/*
 * Puts a recurrence pattern into controls and reads it back from them. The constructor fills the
 * controls from the pattern, falling back on the entry's start for the weekday and the end date.
 * From then on the controls alone hold the state, and Pattern builds a new value from them at each
 * call, leaving the pattern passed in unchanged. updateControls only enables the fields that the
 * chosen frequency and ending use.
 */
#include "sales/diary/RecurrenceDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpinBox>

namespace hlm::diary {

TRecurrenceDlg::TRecurrenceDlg(QWidget* parent, const TRecurrencePattern& pattern, const QDate& start) : QDialog(parent)
{
    setObjectName(QStringLiteral("TRecurrenceDlg"));
    setWindowTitle(QStringLiteral("Appointment Recurrence"));
    auto* form = new QFormLayout(this);
    cbFrequency = new QComboBox(this);
    cbFrequency->setObjectName(QStringLiteral("cbFrequency"));
    // The items stand in the order of the Frequency enum, because the index is cast to it in
    // Pattern and from it below.
    cbFrequency->addItems({QStringLiteral("None"), QStringLiteral("Daily"), QStringLiteral("Weekly"), QStringLiteral("Monthly"),
                           QStringLiteral("Yearly")});
    // An entry without a pattern opens as Weekly, not None, so accepting at once gives a weekly
    // series.
    cbFrequency->setCurrentIndex(pattern.Freq == TRecurrencePattern::None ? int(TRecurrencePattern::Weekly) : int(pattern.Freq));
    form->addRow(QStringLiteral("&Recurs"), cbFrequency);
    spInterval = new QSpinBox(this);
    spInterval->setObjectName(QStringLiteral("spInterval"));
    spInterval->setRange(1, 99);
    spInterval->setValue(pattern.Interval);
    form->addRow(QStringLiteral("&Every"), spInterval);
    auto* days = new QHBoxLayout;
    const QStringList names{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday start gives 3 - 1 = bit 2.
    const int startBit = start.isValid() ? start.dayOfWeek() - 1 : 0;
    for (int d = 0; d < 7; ++d) {
        auto* box = new QCheckBox(names.at(d), this);
        box->setObjectName(QStringLiteral("cbDay%1").arg(d));
        // WeekDays 5 has bits 0 and 2 set and ticks Monday and Wednesday; with 0 only the start's
        // own day is ticked.
        box->setChecked(pattern.WeekDays ? (pattern.WeekDays >> d) & 1 : d == startBit);
        days->addWidget(box);
        cbDays << box;
    }
    form->addRow(QStringLiteral("On"), days);
    rbNoEnd = new QRadioButton(QStringLiteral("&No end date"), this);
    rbCount = new QRadioButton(QStringLiteral("End &after"), this);
    rbUntil = new QRadioButton(QStringLiteral("End &by"), this);
    auto* group = new QButtonGroup(this);
    for (QRadioButton* b : {rbNoEnd, rbCount, rbUntil})
        group->addButton(b);
    spCount = new QSpinBox(this);
    spCount->setObjectName(QStringLiteral("spCount"));
    spCount->setRange(1, 999);
    spCount->setValue(pattern.Count);
    spCount->setSuffix(QStringLiteral(" occurrences"));
    deUntil = new QDateEdit(this);
    deUntil->setObjectName(QStringLiteral("deUntil"));
    deUntil->setCalendarPopup(true);
    deUntil->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    deUntil->setDate(pattern.Until.isValid() ? pattern.Until : start.addMonths(3));
    (pattern.End == TRecurrencePattern::AfterCount ? rbCount : pattern.End == TRecurrencePattern::ByDate ? rbUntil : rbNoEnd)
        ->setChecked(true);
    form->addRow(rbNoEnd);
    auto* count = new QHBoxLayout;
    count->addWidget(rbCount);
    count->addWidget(spCount);
    form->addRow(count);
    auto* until = new QHBoxLayout;
    until->addWidget(rbUntil);
    until->addWidget(deUntil);
    form->addRow(until);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    connect(cbFrequency, &QComboBox::currentIndexChanged, this, &TRecurrenceDlg::updateControls);
    connect(group, &QButtonGroup::buttonToggled, this, &TRecurrenceDlg::updateControls);
    // The signals were connected after the first values were set, so the enabled states need this
    // one call.
    updateControls();
}

// Disabled day boxes keep their ticks, so going from Weekly to Daily and back loses nothing.
void TRecurrenceDlg::updateControls()
{
    const bool weekly = cbFrequency->currentIndex() == TRecurrencePattern::Weekly;
    for (QCheckBox* b : cbDays)
        b->setEnabled(weekly);
    spCount->setEnabled(rbCount->isChecked());
    deUntil->setEnabled(rbUntil->isChecked());
}

TRecurrencePattern TRecurrenceDlg::Pattern() const
{
    TRecurrencePattern p;
    p.Freq = TRecurrencePattern::Frequency(cbFrequency->currentIndex());
    p.Interval = spInterval->value();
    // Ticks count for a weekly pattern only; Tuesday and Thursday give 2 | 8 = 10, and no tick
    // leaves 0.
    if (p.Freq == TRecurrencePattern::Weekly)
        for (int d = 0; d < 7; ++d)
            if (cbDays.at(d)->isChecked())
                p.WeekDays |= 1 << d;
    p.End = rbCount->isChecked() ? TRecurrencePattern::AfterCount
            : rbUntil->isChecked() ? TRecurrencePattern::ByDate
                                   : TRecurrencePattern::NoEnd;
    // Count and Until are filled whatever the ending, so patterns ending alike can still differ
    // under ==.
    p.Count = spCount->value();
    p.Until = deUntil->date();
    return p;
}

} // namespace hlm::diary
