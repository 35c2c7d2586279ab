/*
 * Appends dated lines of a mail conversation to a log file and hides login secrets in such lines.
 * The masker keeps state: sent() notes the start of an AUTH exchange and received() its end, so
 * one masker must be given both sides of a single conversation in the order they happen. The
 * functions that write do no masking of their own.
 */
#include "platform/net/MailLog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace hlm {

namespace {

constexpr int kLongestLoggedText = 1024;

QString oneLine(const QByteArray& line)
{
    QByteArray text = line;
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    return QString::fromUtf8(text);
}

} // namespace

QString EmailDebugLogFile(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("EmailDebug.Log"));
}

void EmailDebugLog(const QString& folder, const QString& text, const QDateTime& now)
{
    // The limit counts the "Sent: " or "Rcvd: " prefix as well, so a line from EmailDebugFileLog
    // may have up to 1,018 characters.
    if (text.size() > kLongestLoggedText || folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QFile file(EmailDebugLogFile(folder));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QString line = now.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss ")) + text;
    // A break inside the text would start a log line without a date; a CRLF becomes two blanks.
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    file.write(line.toUtf8() + '\n');
}

void EmailDebugFileLog::sent(const QString& line)
{
    EmailDebugLog(m_folder, QStringLiteral("Sent: ") + line);
}

void EmailDebugFileLog::received(const QString& line)
{
    EmailDebugLog(m_folder, QStringLiteral("Rcvd: ") + line);
}

SmtpLogMasker::SmtpLogMasker(const QString& loginName, const QString& password)
{
    // An empty entry in the list would match between all characters and fill the text with masks.
    if (password.isEmpty())
        return;
    const QByteArray login = loginName.toUtf8();
    const QByteArray pass = password.toUtf8();
    // The password alone is what AUTH LOGIN sends; the other two are AUTH PLAIN payloads, without
    // and with an authorization identity.
    for (const QByteArray& form : {pass.toBase64(), QByteArray('\0' + login + '\0' + pass).toBase64(),
                                   QByteArray(login + '\0' + login + '\0' + pass).toBase64()}) {
        m_secrets << QString::fromLatin1(form);
        QByteArray unpadded = form;
        while (unpadded.endsWith('='))
            unpadded.chop(1);
        m_secrets << QString::fromLatin1(unpadded);
    }
    m_secrets << password;
    m_secrets.removeDuplicates();
    // For the password "ab" both "YWI=" and "YWI" are listed; replacing the shorter one first
    // would leave "****=".
    std::sort(m_secrets.begin(), m_secrets.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

QString SmtpLogMasker::scrub(const QString& text) const
{
    QString out = text;
    for (const QString& secret : m_secrets)
        out.replace(secret, QLatin1String(Mask));
    return out;
}

QString SmtpLogMasker::sent(const QByteArray& line)
{
    static const QRegularExpression auth(QStringLiteral("^\\s*AUTH\\s+(\\S+)(\\s+\\S.*)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString text = oneLine(line);
    if (const QRegularExpressionMatch m = auth.match(text); m.hasMatch()) {
        m_inAuthExchange = true;
        const QString mechanism = scrub(m.captured(1));
        return QStringLiteral("AUTH ") + mechanism + (m.captured(2).isEmpty() ? QString() : QStringLiteral(" ") + Mask);
    }
    if (m_inAuthExchange)
        return QLatin1String(Mask);
    return scrub(text);
}

QString SmtpLogMasker::received(const QByteArray& line)
{
    const QString text = oneLine(line);
    // "334" asks for the next piece of the exchange; anything else ends it.
    if (m_inAuthExchange && !text.startsWith(QLatin1String("334")))
        m_inAuthExchange = false;
    return scrub(text);
}

} // namespace hlm
