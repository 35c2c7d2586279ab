/*
 * Collects a new password and hands it back as plain text through AskNewPassword; hashing and
 * storing are left to the caller. OK runs OkClick, which closes the dialog only after its checks
 * pass, so an accepted result means that Password() is usable as it stands.
 */
#include "admin/SetPasswordDlg.h"

#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "shell/data/LoginRules.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace hlm {

TSetPasswordDlg::TSetPasswordDlg(QWidget* owner, const QString& caption) : QDialog(owner)
{
    setObjectName(QStringLiteral("SetPasswordDlg"));
    setWindowTitle(caption);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edConfirm = new QLineEdit(this);
    edConfirm->setObjectName(QStringLiteral("edConfirm"));
    edConfirm->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TSetPasswordDlg::OkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("New Password"), edPassword);
    form->addRow(QStringLiteral("Confirm Password"), edConfirm);
    form->addRow(buttons);
}

QString TSetPasswordDlg::Password() const
{
    return edPassword->text();
}

void TSetPasswordDlg::OkClick()
{
    // Emptiness is tested first because two empty boxes are equal and would pass the comparison
    // below. The text is not trimmed, so spaces count as part of the password.
    if (edPassword->text().isEmpty()) {
        ShowMessageDlg(this, MsgPasswordEmpty, mtError, {mbOK});
        return;
    }
    if (edPassword->text() != edConfirm->text()) {
        ShowMessageDlg(this, MsgPasswordsDiffer, mtError, {mbOK});
        return;
    }
    accept();
}

// Writes password only after OK; on Cancel the caller's variable keeps its old value.
bool AskNewPassword(QWidget* owner, const QString& caption, QString& password)
{
    TSetPasswordDlg dlg(owner, caption);
    if (DialogRunner::current().run(dlg) != QDialog::Accepted)
        return false;
    password = dlg.Password();
    return true;
}

} // namespace hlm
