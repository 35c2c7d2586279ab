/*
 * Lists due reminders and passes the user's choice to callbacks; the form itself changes no entry.
 * SetReminders replaces the whole list in m_due and rebuilds the tree, each item carrying its
 * index into m_due. Chosen goes back through that index, and the button handlers give its result,
 * or all of m_due, to the callback. A button whose callback is unset does nothing, and rows leave
 * the list only through another SetReminders.
 */
#include "sales/diary/ReminderFrm.h"

#include "platform/text/UKFormat.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace hlm::diary {

namespace {

// Rounds down to whole units of the largest that fits: 119 minutes read as 1 hour, ten days as 1
// week. The caller passes a positive number.
QString span(qint64 minutes)
{
    auto unit = [](qint64 n, const char* one) {
        return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(one)).arg(n == 1 ? QString() : QStringLiteral("s"));
    };
    if (minutes < 60)
        return unit(minutes, "minute");
    if (minutes < 60 * 24)
        return unit(minutes / 60, "hour");
    if (minutes < 60 * 24 * 7)
        return unit(minutes / (60 * 24), "day");
    return unit(minutes / (60 * 24 * 7), "week");
}

} // namespace

QString ReminderDueText(const QDateTime& start, const QDateTime& now)
{
    // The division drops the remainder towards zero, so anything less than a minute either side of
    // the start reads as Now; 90 seconds late gives -1 and reads as 1 minute overdue.
    const qint64 minutes = now.secsTo(start) / 60;
    if (minutes == 0)
        return QStringLiteral("Now");
    return minutes > 0 ? QStringLiteral("In ") + span(minutes) : span(-minutes) + QStringLiteral(" overdue");
}

TReminderForm::TReminderForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TReminderForm"));
    setWindowTitle(QStringLiteral("Reminders"));
    lstReminders = new QTreeWidget(this);
    lstReminders->setObjectName(QStringLiteral("lstReminders"));
    lstReminders->setHeaderLabels({QStringLiteral("Subject"), QStringLiteral("Start"), QStringLiteral("Due in")});
    lstReminders->setRootIsDecorated(false);
    lstReminders->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstReminders->header()->setStretchLastSection(false);
    lstReminders->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lstReminders->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    lstReminders->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    btnDismissAll = new QPushButton(QStringLiteral("Dismiss &All"), this);
    btnOpen = new QPushButton(QStringLiteral("&Open Item"), this);
    btnDismiss = new QPushButton(QStringLiteral("&Dismiss"), this);
    cbSnooze = new QComboBox(this);
    cbSnooze->setObjectName(QStringLiteral("cbSnooze"));
    // The minutes travel as the item's data, where SnoozeMinutes reads them, so captions can
    // change freely.
    for (const auto& [caption, minutes] : SnoozeChoices())
        cbSnooze->addItem(caption, minutes);
    // Preselects 10 minutes, the second of SnoozeChoices; reordering that list changes the
    // default.
    cbSnooze->setCurrentIndex(1);
    btnSnooze = new QPushButton(QStringLiteral("&Snooze"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(btnDismissAll);
    top->addStretch();
    top->addWidget(btnOpen);
    top->addWidget(btnDismiss);
    auto* snooze = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Click Snooze to be reminded again in:"), this);
    label->setBuddy(cbSnooze);
    snooze->addWidget(label);
    snooze->addWidget(cbSnooze, 1);
    snooze->addWidget(btnSnooze);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstReminders, 1);
    layout->addLayout(top);
    layout->addLayout(snooze);
    resize(480, 300);

    connect(lstReminders, &QTreeWidget::itemSelectionChanged, this, &TReminderForm::updateButtons);
    // Goes through the button, so a double click does just what Open does, and nothing while it is
    // disabled.
    connect(lstReminders, &QTreeWidget::itemActivated, this, [this] { btnOpen->click(); });
    connect(btnOpen, &QPushButton::clicked, this, [this] {
        // Only the first of several chosen reminders is opened.
        const QList<TDueReminder> chosen = Chosen();
        if (!chosen.isEmpty() && OnOpen)
            OnOpen(chosen.first());
    });
    connect(btnDismiss, &QPushButton::clicked, this, [this] {
        if (OnDismiss)
            OnDismiss(Chosen());
    });
    connect(btnDismissAll, &QPushButton::clicked, this, [this] {
        if (OnDismiss)
            OnDismiss(m_due);
    });
    connect(btnSnooze, &QPushButton::clicked, this, [this] {
        if (OnSnooze)
            OnSnooze(Chosen(), SnoozeMinutes());
    });
    updateButtons();
}

QList<QPair<QString, int>> TReminderForm::SnoozeChoices()
{
    return {{QStringLiteral("5 minutes"), 5},  {QStringLiteral("10 minutes"), 10}, {QStringLiteral("15 minutes"), 15},
            {QStringLiteral("30 minutes"), 30}, {QStringLiteral("1 hour"), 60},    {QStringLiteral("2 hours"), 120},
            {QStringLiteral("1 day"), 1440}};
}

int TReminderForm::SnoozeMinutes() const
{
    return cbSnooze->currentData().toInt();
}

void TReminderForm::SetReminders(const QList<TDueReminder>& due, const QDateTime& now)
{
    // The chosen GUIDs are gathered first, because Chosen looks the old items up in the old m_due.
    QSet<QString> chosen;
    for (const TDueReminder& r : Chosen())
        chosen.insert(r.Entry.GUID);
    // From here until clear the old items' indexes no longer fit m_due, so Chosen must not be
    // called in between.
    m_due = due;
    lstReminders->clear();
    for (int i = 0; i < due.size(); ++i) {
        const TDueReminder& r = due.at(i);
        const QString start = r.Entry.AllDay() ? DateToStrUK(r.Start.date())
                                               : DateToStrUK(r.Start.date()) + r.Start.toString(QStringLiteral(" HH:mm"));
        auto* item = new QTreeWidgetItem(lstReminders, {r.Entry.Subject, start, ReminderDueText(r.Start, now)});
        item->setData(0, Qt::UserRole, i);
        item->setSelected(chosen.contains(r.Entry.GUID));
    }
    // When the earlier choice is gone the first row is selected, so the user sees which reminder
    // the buttons will act on.
    if (lstReminders->selectedItems().isEmpty() && lstReminders->topLevelItemCount() > 0)
        lstReminders->topLevelItem(0)->setSelected(true);
    if (lstReminders->topLevelItemCount() > 0)
        lstReminders->setCurrentItem(lstReminders->selectedItems().first());
    setWindowTitle(due.size() == 1 ? QStringLiteral("1 Reminder") : QStringLiteral("%1 Reminders").arg(due.size()));
    updateButtons();
}

// Walks the rows from the top, so the result is in the list's order. It is empty only when m_due
// is, since the first reminder stands in for a missing choice.
QList<TDueReminder> TReminderForm::Chosen() const
{
    QList<TDueReminder> out;
    for (int i = 0; i < lstReminders->topLevelItemCount(); ++i)
        if (lstReminders->topLevelItem(i)->isSelected())
            out << m_due.at(lstReminders->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    if (out.isEmpty() && !m_due.isEmpty())
        out << m_due.first();
    return out;
}

// The selection does not matter here, as Chosen falls back on the first reminder.
void TReminderForm::updateButtons()
{
    const bool any = !m_due.isEmpty();
    for (QPushButton* b : {btnOpen, btnDismiss, btnDismissAll, btnSnooze})
        b->setEnabled(any);
}

} // namespace hlm::diary
