#pragma once

#include <QDialog>
#include <QString>

class QFormLayout;
class QLineEdit;
class QPushButton;

namespace hlm {

// A password entry (typed text hidden) added to a form under its caption.
QLineEdit* AddPasswordRow(QFormLayout* form, const char* objectName, const QString& caption);

// "Change Password": the logged-in user's own password, the current one first
// and the new one twice. OK stores it (ChangeOwnPassword); a refusal is told
// and the dialog stays open.
class TChangePasswordDlg : public QDialog {
    Q_OBJECT
public:
    TChangePasswordDlg(QWidget* owner, const QString& userGUID);
    void accept() override;

    QLineEdit* edCurrent = nullptr;
    QLineEdit* edNew = nullptr;
    QLineEdit* edConfirm = nullptr;
    QPushButton* btnOK = nullptr;

private:
    QString m_userGUID;
};

} // namespace hlm
