#pragma once

#include <QDialog>

class QLineEdit;

namespace hlm {

// A new password typed twice into masked boxes. OK is accepted only when both
// boxes hold the same, non-empty text; otherwise the dialog says why and stays.
class TSetPasswordDlg : public QDialog {
    Q_OBJECT
public:
    TSetPasswordDlg(QWidget* owner, const QString& caption);

    QLineEdit* edPassword = nullptr;
    QLineEdit* edConfirm = nullptr;
    QString Password() const;
    void OkClick();
};

// Asks for a new password; true with it in password when one was given.
bool AskNewPassword(QWidget* owner, const QString& caption, QString& password);

} // namespace hlm
