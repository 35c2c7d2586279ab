/*
 * Writes mail traffic to the debug log in the session's temporary folder, masking login details on
 * the way. Single events are scrubbed with the session's mail login and go through the module's
 * EmailDebugLog, while a whole conversation gets a log object of its own with two maskers.
 */
#include "shell/data/DataModule.h"

#include "platform/system/Clock.h"
#include "platform/net/MailLog.h"

namespace hlm {

namespace {

// The log of one mail conversation: each line masked by the conversation's own
// masker (which follows the authentication exchange), then by the user's.
class TEmailDebugLineLog final : public MailLineLog {
public:
    TEmailDebugLineLog(QString folder, const QString& loginName, const QString& password,
                       const QString& userLogin, const QString& userPassword)
        : m_folder(std::move(folder)), m_conversation(loginName, password), m_user(userLogin, userPassword)
    {
    }

    void sent(const QString& line) override { write(QStringLiteral("Sent: "), m_conversation.sent(line.toUtf8())); }
    void received(const QString& line) override
    {
        write(QStringLiteral("Rcvd: "), m_conversation.received(line.toUtf8()));
    }

private:
    void write(const QString& prefix, const QString& line)
    {
        // The prefix is added after the masking, so the maskers see the line as it was on the
        // wire.
        EmailDebugLog(m_folder, prefix + m_user.scrub(line), ServerNow());
    }

    QString m_folder;
    SmtpLogMasker m_conversation;
    SmtpLogMasker m_user;
};

} // namespace

void THWDataModule::EmailDebugLog(const QString& text)
{
    // Writes the text unmasked; scrubbing is the caller's part. The hlm:: is needed because this
    // member hides the free function of the same name.
    hlm::EmailDebugLog(Session.MyTempFolder, text, hlm::ServerNow());
}

void THWDataModule::SMTPDataSentEvent(const QString& data)
{
    // Made anew for each event, so a changed login counts from the next line on.
    const SmtpLogMasker masker(Session.ValidatedEmailUsername, Session.ValidatedEmailPassword);
    EmailDebugLog(QStringLiteral("Sent: ") + masker.scrub(data));
}

void THWDataModule::SMTPDataReceivedEvent(const QString& data)
{
    const SmtpLogMasker masker(Session.ValidatedEmailUsername, Session.ValidatedEmailPassword);
    EmailDebugLog(QStringLiteral("Rcvd: ") + masker.scrub(data));
}

std::unique_ptr<MailLineLog> THWDataModule::NewEmailDebugLineLog(const QString& loginName, const QString& password)
{
    // The folder is copied into the log, so a later change in the session does not move a running
    // conversation.
    return std::make_unique<TEmailDebugLineLog>(Session.MyTempFolder, loginName, password,
                                                Session.ValidatedEmailUsername, Session.ValidatedEmailPassword);
}

} // namespace hlm
