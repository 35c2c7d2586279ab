/*
 * Sends one mail message with the server and login found in the database at that moment. The short
 * SendSMTPMessage opens a session, gathers the program's settings in a TMailSendContext and calls
 * the long one. That reads the account, unseals its password, turns both into server settings and
 * hands these with the message to the transport. The long form takes database, context and
 * transport as arguments, so it runs without the program's globals.
 */
#include "SendSMTP.h"

#include "CredentialStore.h"
#include "DataModule.h"
#include "InstallSettings.h"
#include "Sql.h"
#include "TDBWithSession.h"

#include <QDir>
#include <QSqlRecord>

namespace hlm {

TMailSendContext TMailSendContext::FromProgram()
{
    TMailSendContext context;
    // Without a data module the context keeps its defaults: no branch, no key file, a 10-second
    // timeout and no log.
    if (!HWDataModule)
        return context;
    THWDataModule* dm = HWDataModule;
    context.ThisBranchRef = dm->Branch.ThisBranchRef;
    context.KeyFile = InstallationKeyFile(dm->DataFolder);
    const InstallSettings install(dm->DataFolder);
    const QString ca = install.value(QStringLiteral("MailCaFile"));
    // A relative path is resolved against the data folder, an absolute one stays. An empty value
    // is left out, since it would resolve to the folder itself.
    if (!ca.isEmpty())
        context.CaFile = QDir(dm->DataFolder).absoluteFilePath(ca);
    // The lambda holds the bare pointer, so the data module must still exist when the log is made.
    if (dm->Session.DebugEmails)
        context.NewLineLog = [dm](const QString& login, const QString& password) {
            return dm->NewEmailDebugLineLog(login, password);
        };
    return context;
}

TMailAccount ReadMailAccount(QSqlDatabase& db, const QString& thisBranchRef, const QString& userGUID)
{
    TMailAccount account;
    // A row whose Mnem matches sorts first (0); a row flagged ThisBranch (1) serves only when no
    // Mnem matches.
    const QSqlRecord branch = sql::firstRow(
        db,
        QStringLiteral("SELECT EmailServer, SMTPPort, ValidatedEmailUsername, ValidatedEmailPassword, "
                       "ValidatedEncryptionMethod FROM Branches WHERE Mnem = ? OR ThisBranch = ? "
                       "ORDER BY CASE WHEN Mnem = ? THEN 0 ELSE 1 END LIMIT 1"),
        {thisBranchRef, true, thisBranchRef});
    if (!branch.isEmpty()) {
        account.Host = branch.value(0).toString().trimmed();
        account.Port = branch.value(1).toInt();
        account.LoginName = branch.value(2).toString().trimmed();
        account.SealedPassword = branch.value(3).toString();
        account.Method = branch.value(4).toInt();
    }
    if (userGUID.isEmpty())
        return account;
    const QSqlRecord user = sql::firstRow(
        db,
        QStringLiteral("SELECT ValidatedEmailUsername, ValidatedEmailPassword, ValidatedEncryptionMethod FROM Users "
                       "WHERE \"GUID\" = ?"),
        {userGUID});
    // Login, password and method change together, so a user's login is never paired with the
    // branch's password. Server and port stay the branch's.
    if (!user.isEmpty() && !user.value(0).toString().trimmed().isEmpty()) {
        account.LoginName = user.value(0).toString().trimmed();
        account.SealedPassword = user.value(1).toString();
        account.Method = user.value(2).toInt();
    }
    return account;
}

MailServerSettings MailServerFor(const TMailAccount& account, const QString& password, const QString& caFile)
{
    MailServerSettings server;
    server.host = account.Host;
    server.port = account.Port;
    server.caFile = caFile;
    server.encryptionMethod = account.Method;
    if (!account.LoginName.isEmpty()) {
        server.loginName = account.LoginName;
        server.password = password;
        server.heloName = SmtpGreetingName(account.LoginName);
        // With a login, MailNoTls becomes MailRequiredTls, while MailImplicitTls stays.
        if (account.Method != MailImplicitTls)
            server.encryptionMethod = MailRequiredTls;
    }
    return server;
}

bool SendSMTPMessage(QSqlDatabase& db, const TMailSendContext& context, const QString& userGUID,
                     const MailMessage& message, QString* failedMessage, MailTransport& transport)
{
    if (failedMessage)
        failedMessage->clear();
    const TMailAccount account = ReadMailAccount(db, context.ThisBranchRef, userGUID);
    QString password;
    if (!account.LoginName.isEmpty())
        password = UnprotectCredential(account.SealedPassword, context.KeyFile);
    MailServerSettings server = MailServerFor(account, password, context.CaFile);
    server.connectTimeoutMs = context.TimeoutMs;
    server.readTimeoutMs = context.TimeoutMs;
    std::unique_ptr<MailLineLog> log;
    if (context.NewLineLog) {
        // The server settings hold only a bare pointer; the log is owned here and must live until
        // send returns.
        log = context.NewLineLog(server.loginName, password);
        server.lineLog = log.get();
    }
    // A message that reports a problem never reaches the transport, and its problem text becomes
    // the failure.
    QString failure = message.problem();
    const bool sent = failure.isEmpty() && transport.send(server, message, &failure);
    if (failedMessage)
        *failedMessage = sent ? QString() : failure;
    return sent;
}

bool SendSMTPMessage(const QString& userGUID, const MailMessage& message, QString* failedMessage)
{
    TDBWithSession session;
    SmtpClient smtp;
    return SendSMTPMessage(session.db(), TMailSendContext::FromProgram(), userGUID, message, failedMessage, smtp);
}

} // namespace hlm
