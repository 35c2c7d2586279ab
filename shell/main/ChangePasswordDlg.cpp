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

TChangePasswordDlg::TChangePasswordDlg(QWidget* owner, const QString& userGUID) : QDialog(owner), m_userGUID(userGUID)
{
    setObjectName(QStringLiteral("ChangePasswordDlg"));
    setWindowTitle(QStringLiteral("Change Password"));
    auto* form = new QFormLayout;
    const auto edit = [this, form](const char* name, const QString& caption) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setEchoMode(QLineEdit::Password);
        form->addRow(caption, e);
        return e;
    };
    edCurrent = edit("edCurrent", QStringLiteral("Current Password"));
    edNew = edit("edNew", QStringLiteral("New Password"));
    edConfirm = edit("edConfirm", QStringLiteral("Confirm Password"));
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
        TDBWithSession s;
        problem = ChangeOwnPassword(s.db(), m_userGUID, edCurrent->text(), edNew->text(), edConfirm->text());
    } catch (const DbError& e) {
        problem = e.message();
    }
    if (!problem.isEmpty()) {
        QApplication::beep();
        ShowMessageDlg(this, problem, mtError, {mbOK});
        (problem == MsgWrongCurrentPassword ? edCurrent : edNew)->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace hlm
