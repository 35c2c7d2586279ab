#pragma once

#include "SendSMTP.h"

#include "Settings.h"
#include "SmtpClient.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hlm {

// The sender's side of a support request, filled by the caller from the
// logged-in user, this branch and the installation.
struct TSupportSettings {
    QString ThisEmail;      // this branch's address: the initial From
    QString CompanyName;
    QString ThisBranch;
    QString UserFullName;
    QString SupportAddress; // the support firm's address (an installation setting)
    // The request goes out as every mail does: through this branch's mail
    // server with this user's mail login (SendSMTPMessage).
    QString UserGUID;
    TMailSendContext Mail;
};

// The sender side from the loaded settings: this branch's address and mail
// server with the user's mail login, the company and the user, and the mail
// log choice; the support address as given.
TSupportSettings SupportSettingsFrom(const THLMSettings& settings, const QString& supportAddress);

// One request as the user filled it in.
struct TSupportRequest {
    QString UserName; // the exchange account (SyncOptions.DomainName)
    QString Version;  // Admin.Version
    QDateTime When;
    QString Email;
    QString Contact;
    int Software = 1; // 1 Hollowmere .. 5 Other
    int Severity = 1;
    int Module = 0;   // 0: none chosen
    QString Property; // HouseRef; empty for none
    QString Description;
};

// The first check the request fails, as the message to show; empty when it may go.
QString CheckSupportRequest(const TSupportRequest& request);
// The mail body: one "Name=value" line per field, then the description.
QString SupportRequestText(const TSupportRequest& request);
MailMessage SupportMailMessage(const TSupportSettings& settings, const TSupportRequest& request);

// The exchange account and the database's version, each cut to 20 characters.
struct TSupportAccount {
    QString UserName;
    QString Version;
};
TSupportAccount ReadSupportAccount(QSqlDatabase& db);
// The unarchived properties by address: (AddressStringLower, HouseRef).
QList<QPair<QString, QString>> SupportPropertyList(QSqlDatabase& db);

// "Technical Support": a support request by e-mail. Closes with OK once sent;
// a failed check or send leaves it open for another try.
class TSupportForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContextId = 1713;

    TSupportForm(QWidget* owner, TSupportSettings settings, MailTransport& transport,
                 std::function<QDateTime()> now = {});

    // The request as the fields stand (without the database's part).
    TSupportRequest request() const;
    void btnSendClick();

    QLineEdit* edEmail = nullptr;
    QLineEdit* edCompany = nullptr;
    QLineEdit* edBranch = nullptr;
    QLineEdit* edContact = nullptr;
    QComboBox* edSoftware = nullptr;
    QComboBox* edSeverity = nullptr;
    QComboBox* edModule = nullptr;
    QComboBox* edProperty = nullptr;
    QPlainTextEdit* edDetail = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnHelp = nullptr;

private:
    TSupportSettings m_settings;
    MailTransport& m_transport;
    std::function<QDateTime()> m_now;
};

} // namespace hlm
