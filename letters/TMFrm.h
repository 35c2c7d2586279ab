#pragma once

#include "letters/TextMessage.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hlm {
class HttpTransport;
}

namespace hlm::letters {

// What the text-message window sends with: the account, the gateway's send
// address and the transport (none: the real HTTPS client).
struct TTextMessageSetup {
    TTextGatewayAccount Account;
    QUrl SendUrl;
    HttpTransport* Transport = nullptr;
    // The account of the program's settings and the address of the installation's.
    static TTextMessageSetup FromProgram();
};

// The transport the program's texts go through: tests install one that trusts
// their loopback gateway (nullptr: the real HTTPS client again).
void SetTextMessageTransport(HttpTransport* transport);

// "Text Messaging": one text message to one mobile number. With a number given
// the number cannot be changed. Closes with Accepted once the gateway took the
// message; callers then read Memo and store it in the letter history.
class TTMForm : public QDialog {
    Q_OBJECT
public:
    TTMForm(QWidget* owner, const QString& mobile, TTextMessageSetup setup = TTextMessageSetup::FromProgram());

    QLineEdit* MobileNo = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* btnSend = nullptr;
    // Where the reason of a failure goes instead of being shown (a run over
    // many rows tells its failures at the end); none: it is shown.
    QString* FailureText = nullptr;

    void BtnSendClick();
    // "N characters".
    static QString CharacterCount(const QString& text);

private:
    TTextMessageSetup m_setup;
};

} // namespace hlm::letters
