/*
 * Asks for the current password and twice for the new one, and closes only when ChangeOwnPassword
 * returns no problem text. A refusal and a database error end up in the same string, so both are
 * shown the same way and leave the dialog open for another try.
 */
#include "ChangePasswordDlg.h"

#include "DbError.h"
#include "HWMisc.h"
#include "LoginRules.h"
#include "TDBWithSession.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hlm {

QLineEdit* AddPasswordRow(QFormLayout* form, const char* objectName, const QString& caption)
{
    auto* e = new QLineEdit;
    e->setObjectName(QLatin1String(objectName));
    e->setEchoMode(QLineEdit::Password);
    // The entry has no parent yet; it gets one when the form is added to the dialog's layout.
    form->addRow(caption, e);
    return e;
}

TChangePasswordDlg::TChangePasswordDlg(QWidget* owner, const QString& userGUID) : QDialog(owner), m_userGUID(userGUID)
{
    setObjectName(QStringLiteral("ChangePasswordDlg"));
    setWindowTitle(QStringLiteral("Change Password"));
    auto* form = new QFormLayout;
    edCurrent = AddPasswordRow(form, "edCurrent", QStringLiteral("Current Password"));
    edNew = AddPasswordRow(form, "edNew", QStringLiteral("New Password"));
    edConfirm = AddPasswordRow(form, "edConfirm", QStringLiteral("Confirm Password"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &TChangePasswordDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addWidget(buttons);
    setMinimumWidth(340);
}

void TChangePasswordDlg::accept()
{
    QString problem;
    try {
        // The session lives only for this attempt and is gone before a message box waits for the
        // user.
        TDBWithSession s;
        problem = ChangeOwnPassword(s.db(), m_userGUID, edCurrent->text(), edNew->text(), edConfirm->text());
    } catch (const DbError& e) {
        problem = e.message();
    }
    // An empty text means the password was changed. Otherwise the focus goes to the current
    // password if that was wrong, and to the new one for any other problem.
    if (!problem.isEmpty()) {
        QApplication::beep();
        ShowMessageDlg(this, problem, mtError, {mbOK});
        (problem == MsgWrongCurrentPassword ? edCurrent : edNew)->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace hlm
