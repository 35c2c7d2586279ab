#pragma once

#include "platform/widgets/SchedulerView.h"
#include "sales/diary/DiaryStore.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace hlm::diary {

// The diary's entry dialog: caption, place, times or all day, the users it
// belongs to, reminder, label, show time as, notes and, for an entry that is
// not one occurrence of a series, its recurrence.
class TDiaryEventDlg : public QDialog {
    Q_OBJECT
public:
    TDiaryEventDlg(QWidget* parent, const TDiaryEntry& entry, const QList<TSchedulerResource>& users,
                   bool occurrence);
    // The entry as the dialog leaves it.
    TDiaryEntry Entry() const;

    // What the OK button then does with the entry; none: only close. A failure
    // it reports keeps the dialog open.
    void setOnAccept(std::function<bool(TDiaryEntry&)> save) { m_save = std::move(save); }

    QLineEdit* edSubject = nullptr;
    QLineEdit* edLocation = nullptr;
    QDateTimeEdit* dtStart = nullptr;
    QDateTimeEdit* dtEnd = nullptr;
    QCheckBox* cbAllDay = nullptr;
    QListWidget* lstUsers = nullptr;
    QCheckBox* cbReminder = nullptr;
    QSpinBox* spReminder = nullptr;
    QComboBox* cbLabel = nullptr;
    QComboBox* cbShowTimeAs = nullptr;
    QPlainTextEdit* edNotes = nullptr;
    QPushButton* btnRecurrence = nullptr;
    QLabel* lblRecurrence = nullptr;

    void accept() override;

private:
    void editRecurrence();
    void showRecurrence();
    TDiaryEntry m_entry;
    std::function<bool(TDiaryEntry&)> m_save;
};

// The label captions and colours of the diary, by index (Diary.Colour).
QList<QPair<QString, QColor>> DiaryLabels();

} // namespace hlm::diary
