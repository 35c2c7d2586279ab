#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace hlm {

// Where a mail transport sends the lines of its conversation with the server
// when the user asked for a mail log. The transport masks credentials before a
// line gets here, so a log never needs to.
class MailLineLog {
public:
    virtual ~MailLineLog() = default;
    virtual void sent(const QString& line) = 0;
    virtual void received(const QString& line) = 0;
};

// Appends "DD-MM-YYYY HH:NN:SS " and the text as one line to EmailDebug.Log in
// the folder (made when missing). Texts over 1,024 characters are left out;
// a failure to write is ignored.
void EmailDebugLog(const QString& folder, const QString& text, const QDateTime& now = QDateTime::currentDateTime());
QString EmailDebugLogFile(const QString& folder);

// The line log of the user's temporary folder: "Sent: " and "Rcvd: " lines.
class EmailDebugFileLog final : public MailLineLog {
public:
    explicit EmailDebugFileLog(QString folder) : m_folder(std::move(folder)) {}
    void sent(const QString& line) override;
    void received(const QString& line) override;

private:
    QString m_folder;
};

// Hides credentials in the lines of one SMTP conversation. After a client's
// "AUTH <mechanism>" every line the client sends until the server ends the
// exchange (a reply other than 334) becomes "****", and an initial response on
// the AUTH line itself too. Anywhere else, the password itself and its base64
// forms are replaced as well, should a server ever echo them.
class SmtpLogMasker {
public:
    SmtpLogMasker(const QString& loginName, const QString& password);

    QString sent(const QByteArray& line);
    QString received(const QByteArray& line);
    // Any text (an error message, say) with the password's forms replaced.
    QString scrub(const QString& text) const;

    static constexpr const char* Mask = "****";

private:
    QStringList m_secrets; // longest first
    bool m_inAuthExchange = false;
};

// The line log of one conversation in a folder: each line masked by the
// conversation's own masker before it is written.
class MaskedFileLog final : public MailLineLog {
public:
    MaskedFileLog(QString folder, const QString& loginName, const QString& password)
        : m_file(std::move(folder)), m_masker(loginName, password)
    {
    }
    void sent(const QString& line) override { m_file.sent(m_masker.sent(line.toUtf8())); }
    void received(const QString& line) override { m_file.received(m_masker.received(line.toUtf8())); }

private:
    EmailDebugFileLog m_file;
    SmtpLogMasker m_masker;
};

} // namespace hlm
