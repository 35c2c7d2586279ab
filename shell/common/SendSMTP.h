#pragma once

#include "SmtpClient.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

namespace hlm {

// What sending needs besides the database rows: this branch, the
// installation's key for sealed passwords and its extra trusted certificates,
// and the line log of a user who asked for one.
struct TMailSendContext {
    QString ThisBranchRef;
    QString KeyFile;
    QString CaFile;
    // To connect, and for each answer of the server.
    int TimeoutMs = 10000;
    // Makes the log of one conversation, credentials masked; none: no log.
    std::function<std::unique_ptr<MailLineLog>(const QString& loginName, const QString& password)> NewLineLog;
    // The program's: this branch, the key file and MailCaFile of the data
    // folder's Settings.ini, the log when the logged-in user has DebugEmails.
    static TMailSendContext FromProgram();
};

// The mail account of one message, read afresh: this branch's server and
// port, with the user's own login, password and encryption method when the
// user has a login name, else the branch's. The password stays sealed.
struct TMailAccount {
    QString Host;
    int Port = 0;
    QString LoginName;
    QString SealedPassword;
    int Method = MailNoTls;
};
TMailAccount ReadMailAccount(QSqlDatabase& db, const QString& thisBranchRef, const QString& userGUID);

// The connection for the account. A login never crosses the network in the
// clear: with one, every method but implicit TLS demands STARTTLS. Without a
// login the method stands as set. The greeting name follows the login name.
MailServerSettings MailServerFor(const TMailAccount& account, const QString& password, const QString& caFile);

// Sends one prepared message through this branch's mail server for the user
// (the only place that talks to the mail server). True when the server took
// it; otherwise false with the failure text in *failedMessage (emptied first):
// "Failed to connect to SMTP Host ...", "Failed to authenticate SMTP Host ..."
// or "Failed to send email ...". The sealed password is opened only here, only
// to send. Database errors reach the caller.
bool SendSMTPMessage(QSqlDatabase& db, const TMailSendContext& context, const QString& userGUID,
                     const MailMessage& message, QString* failedMessage, MailTransport& transport);
// The same on the program's database, settings and SMTP client.
bool SendSMTPMessage(const QString& userGUID, const MailMessage& message, QString* failedMessage);

} // namespace hlm
