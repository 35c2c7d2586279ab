#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace hlm {

// One mailbox: a shown name (may be empty) and an address "local@domain".
struct MailAddress {
    QString name;
    QString address;

    bool isEmpty() const { return address.isEmpty(); }
};

// A file sent with a message: read from filePath when that is set, else the
// bytes in data. Inline pictures carry the content id their HTML refers to as
// "cid:ID"; it is printable ASCII without spaces, "<" or ">".
struct MailFile {
    QString fileName;    // the name the recipient sees; the file's own name when empty
    QString filePath;
    QByteArray data;
    QByteArray mimeType; // "type/subtype"; application/octet-stream when empty
    QString contentId;

    QString shownName() const;
    QByteArray effectiveMimeType() const;
};

enum class MailPriority { Highest = 0, High, Normal, Low, Lowest };

// A prepared message, as the caller composes it. Nothing here is sent until a
// MailTransport takes it; problem() says whether it may be.
struct MailMessage {
    MailAddress from;
    MailAddress replyTo;                  // none when empty
    QList<MailAddress> to, cc, bcc;
    QString subject;
    QString plainBody;                    // either body may be empty, not both
    QString htmlBody;
    QList<MailFile> inlinePictures;       // shown inside the HTML body
    QList<MailFile> attachments;
    MailPriority priority = MailPriority::Normal;
    bool requestReceipt = false;          // a read receipt to the sender

    // Why the message cannot be sent as it stands (a line break in a header
    // value, an address that is not one, no recipient, an unreadable file);
    // empty when it can.
    QString problem() const;

    // The header lines in sending order ("Name: value", long values folded).
    // Bcc is never among them. Only for a message without problem().
    QList<QByteArray> headerLines(const QDateTime& date) const;

    // Every recipient of the envelope (to, cc and bcc), each address once.
    QStringList envelopeRecipients() const;
};

// True for an address this system will put in an envelope and a header:
// printable ASCII, one "@" with text on both sides, no blanks, quotes,
// brackets, commas or semicolons.
bool IsSendableMailAddress(const QString& address);

// A header value as RFC 2047 encoded words (UTF-8, base64) when it holds
// anything but printable ASCII, folded so no line passes 76 characters; plain
// ASCII comes back as it is.
QByteArray EncodeMailHeaderText(const QString& text);

// "Name <address>", the name quoted or encoded as it needs.
QByteArray FormatMailbox(const MailAddress& mailbox);

// A MIME parameter such as filename="x.pdf"; a name that is not plain ASCII
// is given in the RFC 2231 form (filename*=UTF-8''...).
QByteArray MimeParameter(const QByteArray& name, const QString& value);

// The text with every line ending made CRLF, as SMTP wants it.
QByteArray ToCrlfText(const QString& text);

} // namespace hlm
