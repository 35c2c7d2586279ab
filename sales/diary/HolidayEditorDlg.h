#pragma once

#include "platform/db/MemTable.h"
#include "sales/diary/BankHolidays.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace hlm {
class TGrid;
}

namespace hlm::diary {

// The bank holiday editor: a year's computed days with those the agency took
// out, and its own days, changed in memory; Save stores them at once.
class THolidayEditorDlg : public QDialog {
    Q_OBJECT
public:
    THolidayEditorDlg(QWidget* parent, const THolidayOverrides& overrides, int year);

    const THolidayOverrides& Overrides() const { return m_overrides; }
    void ShowYear(int year);
    // The editor's buttons, for the keyboard and for tests.
    void AddDay();
    void RemoveOrRestoreDay();

    QSpinBox* spYear = nullptr;
    TGrid* gDays = nullptr;
    QDateEdit* edDate = nullptr;
    QLineEdit* edName = nullptr;
    QComboBox* cbLocation = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnSave = nullptr;

    void accept() override;

private:
    void showLines();
    void updateButtons();
    TMemTable m_days;
    QList<THolidayLine> m_lines;
    THolidayOverrides m_overrides;
};

} // namespace hlm::diary
