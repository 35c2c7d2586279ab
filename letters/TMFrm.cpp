/*
 * Lets the user type a text message and posts it through a web gateway. TTextMessageSetup brings
 * the account, the gateway address and, where one was set, the transport to use; Send is enabled
 * only when account and address are usable. BtnSendClick posts the text and accepts the dialog
 * only on success. It can also run with the window not shown, and a failed send then rejects the
 * dialog.
 */
#include "letters/TMFrm.h"

#include "shell/data/DataModule.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "platform/net/HttpClient.h"
#include "platform/security/InstallSettings.h"
#include "platform/widgets/WaitCursor.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace hlm::letters {

namespace {
// The help topic of the text-message window.
constexpr int TextMessageHelpContext = 0;
} // namespace

namespace {
// Null means that a real HttpClient is used. The pointer is only borrowed, so the transport must
// outlive the windows that use it.
HttpTransport* programTransport = nullptr;
} // namespace

void SetTextMessageTransport(HttpTransport* transport)
{
    programTransport = transport;
}

TTextMessageSetup TTextMessageSetup::FromProgram()
{
    TTextMessageSetup setup;
    setup.Transport = programTransport;
    if (!HWDataModule)
        return setup;
    const TAdminSettings& a = HWDataModule->AdminSettings;
    // Filled by position, so this order must match the account's own.
    setup.Account = {a.TMUserName, a.TMPassword, a.TMOA, a.TMIP};
    setup.SendUrl = TextGatewaySendUrl(InstallSettings(HWDataModule->DataFolder));
    return setup;
}

QString TTMForm::CharacterCount(const QString& text)
{
    // size counts UTF-16 units, so a character beyond U+FFFF counts as two: "Hi" followed by
    // U+1F600 gives "4 characters".
    return QStringLiteral("%1 characters").arg(text.size());
}

TTMForm::TTMForm(QWidget* owner, const QString& mobile, TTextMessageSetup setup)
    : QDialog(owner), m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("TMForm"));
    setWindowTitle(QStringLiteral("Text Messaging"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    MobileNo = new QLineEdit(mobile, this);
    MobileNo->setObjectName(QStringLiteral("MobileNo"));
    // A number handed in is fixed; the field can be typed in only when it starts empty.
    MobileNo->setEnabled(mobile.isEmpty());
    form->addRow(QStringLiteral("Mobile No"), MobileNo);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Enter message to send (messages over 160 characters split)"), this));
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    // Tab leaves the memo instead of going into the message.
    Memo->setTabChangesFocus(true);
    layout->addWidget(Memo, 1);
    Label2 = new QLabel(CharacterCount(QString()), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(Label2);
    connect(Memo, &QPlainTextEdit::textChanged, this, [this] { Label2->setText(CharacterCount(Memo->toPlainText())); });

    auto* buttons = new QDialogButtonBox(this);
    auto* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    btnSend = buttons->addButton(QStringLiteral("Send"), QDialogButtonBox::AcceptRole);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(TextMessageHelpContext); });
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, [] { ShowHelpContext(TextMessageHelpContext); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Send is the button's own action; it closes the window only when the text went.
    disconnect(buttons, &QDialogButtonBox::accepted, nullptr, nullptr);
    connect(btnSend, &QPushButton::clicked, this, &TTMForm::BtnSendClick);

    const bool ready = m_setup.Account.complete() && m_setup.SendUrl.isValid() && !m_setup.SendUrl.isEmpty();
    btnSend->setEnabled(ready);
    // A missing account is named first, even when the gateway address is missing too; with both in
    // place no tooltip is set.
    if (!m_setup.Account.complete())
        btnSend->setToolTip(QStringLiteral("The text-message account is not set up in the Options window."));
    else if (!ready)
        btnSend->setToolTip(QStringLiteral("No text-message gateway is set for this installation "
                                           "(TextMessageGatewayUrl in Settings.ini)."));
    resize(420, 300);
    CentreFormOnControl(this, owner);
}

void TTMForm::BtnSendClick()
{
    const QString message = Memo->toPlainText();
    if (message.isEmpty()) {
        // With the window not shown, a blank message just returns, and the dialog is neither
        // accepted nor rejected.
        if (isVisible()) {
            QApplication::beep();
            ShowMessageDlg(this, QStringLiteral("Cannot send a blank message"), mtError, {mbOK});
        }
        return;
    }
    HttpClient real;
    // The setup's transport takes precedence; real lives until the end of the method, so the
    // reference stays good.
    HttpTransport& transport = m_setup.Transport ? *m_setup.Transport : real;
    TTextGatewayReply reply;
    {
        // Scoped so that the wait cursor is gone before a message box opens.
        TWaitCursor wait;
        reply = PostTextMessage(transport, m_setup.SendUrl, m_setup.Account, message, MobileNo->text());
    }
    if (reply.sent) {
        if (isVisible())
            ShowMessageDlg(this, QStringLiteral("Text Message Sent: ") + reply.statusText, mtInformation, {mbOK});
        accept();
        return;
    }
    // When set, FailureText takes the gateway's answer in place of the message box.
    if (FailureText) {
        *FailureText = reply.statusText;
    } else {
        QApplication::beep();
        ShowMessageDlg(this, QStringLiteral("Text Message not sent. Response was: ") + reply.statusText, mtError, {mbOK});
    }
    // A visible window stays open with the text still in it for another try; one not shown is
    // closed as rejected.
    if (!isVisible())
        reject();
}

} // namespace hlm::letters
