#pragma once

#include "shell/data/LoginRules.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QLineEdit;

namespace hlm {

// The login window: borderless and white, centred on the main window, with the
// user name and password edits and no buttons. Enter in either edit tries the
// login; the window closes with OK on success, and with Cancel after the fourth
// failed attempt or after 60 seconds. A user without a password chooses one in
// the same window before the login completes.
class TLoginDlg : public QDialog {
    Q_OBJECT

public:
    // notice: the text of the main window's first status-bar panel.
    TLoginDlg(QWidget* owner, TLoginRules& rules, const QString& notice = {});

    QLineEdit* UserName() const { return m_userName; }
    QLineEdit* Password() const { return m_password; }
    QLineEdit* NewPassword() const { return m_newPassword; }
    QLineEdit* ConfirmPassword() const { return m_confirmPassword; }
    QLabel* Notice() const { return m_notice; }
    QTimer Timer1;

    void CheckLogin();
    void CheckNewPassword();
    void FocusUserName();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void applyResult(const TLoginResult& r);
    void showPasswordChoice(bool on);

    TLoginRules& m_rules;
    QLabel* m_notice = nullptr;
    QLineEdit* m_userName = nullptr;
    QLineEdit* m_password = nullptr;
    QWidget* m_choice = nullptr;
    QLineEdit* m_newPassword = nullptr;
    QLineEdit* m_confirmPassword = nullptr;
};

} // namespace hlm
