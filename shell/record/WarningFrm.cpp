/*
 * Shows a note in a read-only text box with an OK button, for one modal run.
 */
#include "shell/record/WarningFrm.h"

#include "platform/widgets/DialogRunner.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace hlm {

TWarningForm::TWarningForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TWarningForm"));
    setWindowTitle(QStringLiteral("Warning"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowTitleHint);
    setStyleSheet(QStringLiteral("TWarningForm { background-color: black; }"));
    auto* layout = new QVBoxLayout(this);
    WarningMemo = new QPlainTextEdit(QStringLiteral("Warning"), this);
    WarningMemo->setObjectName(QStringLiteral("WarningMemo"));
    WarningMemo->setReadOnly(true);
    // Tab moves on to the OK button instead of being taken by the memo.
    WarningMemo->setTabChangesFocus(true);
    layout->addWidget(WarningMemo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(420, 260);
}

void ShowWarningForm(QWidget* owner, const QString& note)
{
    // Can live on the stack, as the modal run is over before the function returns.
    TWarningForm dlg(owner);
    // Replaces the constructor's initial text; set as plain text, so markup characters in a note
    // show as typed.
    dlg.WarningMemo->setPlainText(note);
    RunModal(dlg);
}

} // namespace hlm
