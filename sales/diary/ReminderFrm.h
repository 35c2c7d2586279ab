#pragma once

#include "sales/diary/Reminders.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QPushButton;
class QTreeWidget;

namespace hlm::diary {

// The reminders due for the logged-in user's own entries: open one, snooze
// or dismiss the chosen ones (or all). What each button does is the diary's.
class TReminderForm : public QDialog {
    Q_OBJECT
public:
    explicit TReminderForm(QWidget* parent = nullptr);

    // Shows these reminders (as of now), keeping the choice where it can.
    void SetReminders(const QList<TDueReminder>& due, const QDateTime& now);
    const QList<TDueReminder>& Reminders() const { return m_due; }
    // The reminders chosen (the first when none is chosen).
    QList<TDueReminder> Chosen() const;
    // Snooze lengths offered, in minutes.
    static QList<QPair<QString, int>> SnoozeChoices();
    int SnoozeMinutes() const;

    std::function<void(const TDueReminder&)> OnOpen;
    std::function<void(const QList<TDueReminder>&)> OnDismiss;
    std::function<void(const QList<TDueReminder>&, int minutes)> OnSnooze;

    QTreeWidget* lstReminders = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnDismiss = nullptr;
    QPushButton* btnDismissAll = nullptr;
    QPushButton* btnSnooze = nullptr;
    QComboBox* cbSnooze = nullptr;

private:
    void updateButtons();
    QList<TDueReminder> m_due;
};

// "in 15 minutes", "now", "2 hours overdue"...
QString ReminderDueText(const QDateTime& start, const QDateTime& now);

} // namespace hlm::diary
