#pragma once

#include "sales/diary/RecurrencePattern.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QRadioButton;
class QSpinBox;

namespace hlm::diary {

// The pattern of a recurring entry: how often, on which days, until when.
class TRecurrenceDlg : public QDialog {
    Q_OBJECT
public:
    TRecurrenceDlg(QWidget* parent, const TRecurrencePattern& pattern, const QDate& start);
    TRecurrencePattern Pattern() const;

    QComboBox* cbFrequency = nullptr;
    QSpinBox* spInterval = nullptr;
    QList<QCheckBox*> cbDays; // Monday first
    QRadioButton* rbNoEnd = nullptr;
    QRadioButton* rbCount = nullptr;
    QRadioButton* rbUntil = nullptr;
    QSpinBox* spCount = nullptr;
    QDateEdit* deUntil = nullptr;

private:
    void updateControls();
};

} // namespace hlm::diary
