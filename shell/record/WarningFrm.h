#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace hlm {

// The warning note of a record (a property's or an applicant's WarningNote),
// shown by the record windows when the user arrives on a record that has one.
// The text is shown in full and cannot be changed here.
class TWarningForm : public QDialog {
    Q_OBJECT
public:
    explicit TWarningForm(QWidget* owner);
    QPlainTextEdit* WarningMemo = nullptr;
};

// Shows the note modally over owner.
void ShowWarningForm(QWidget* owner, const QString& note);

} // namespace hlm
