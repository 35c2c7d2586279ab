/*
 * Checks a composed message and turns it into header lines, MIME parameters and a list of envelope
 * recipients. problem() comes first: it refuses line breaks and malformed addresses, and the
 * formatting code relies on that when it converts addresses to Latin-1 and joins values into lines
 * without looking again. Names, subjects and file names each take the plainest form that can carry
 * them, and fall back to base64 or percent-encoded UTF-8. Nothing is stored between calls, but
 * headerLines() gives a new Message-ID each time.
 */
#include "platform/net/MailMessage.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

namespace hlm {

namespace {

constexpr int kFoldWidth = 76;
// Base64 of 45 bytes is 60 characters: with "=?UTF-8?B?" and "?=" an encoded
// word stays within the 75 characters RFC 2047 allows.
constexpr int kEncodedWordBytes = 45;

// A CR or LF inside a header value would end the line and let the rest be read as a header of its
// own, so problem() refuses such values.
bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// True for an empty text; a tab or any other control character makes it false.
bool isPrintableAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// Characters that may stand in a name without quotes (RFC 5322 atext and blanks).
bool isPlainPhrase(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9!#$%&'*+/=?^_`{|}~ -]*$"));
    return plain.match(text).hasMatch();
}

QByteArray quoted(const QString& text)
{
    QByteArray out = text.toLatin1();
    // Backslashes must be doubled first. The other way round, the backslash put before a quote
    // would be doubled too, and the quote would end the string early.
    out.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + out + '"';
}

// Encoded words, each of at most kEncodedWordBytes bytes of UTF-8 and never
// splitting a character.
QList<QByteArray> encodedWords(const QString& text)
{
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is taken as one unit of two, since half a pair has no valid UTF-8 form.
        qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        i += length - 1;
        // The word is closed before the character that would overflow it: of 23 two-byte
        // characters, 22 (44 bytes) go into the first word and the last one starts a second.
        if (chunk.size() + character.size() > kEncodedWordBytes) {
            words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
            chunk.clear();
        }
        chunk += character;
    }
    // An empty text still gives one word with nothing in it, so the result is never an empty list.
    if (!chunk.isEmpty() || words.isEmpty())
        words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
    return words;
}

// Tries three forms in turn: bare, quoted, encoded. "J. Smith" is quoted because the dot is not
// among the plain characters; a name with an umlaut is encoded. Encoded words are folded one to a
// line, and readers drop the break and blank between them.
QByteArray phrase(const QString& name)
{
    if (isPlainPhrase(name))
        return name.toLatin1();
    if (isPrintableAscii(name))
        return quoted(name);
    return encodedWords(name).join("\r\n ");
}

// Folds only between mailboxes, never inside one. For "To" the count starts at 4, for the name,
// colon and blank; after a first mailbox of 40 characters it is 44, so a second of 30 (44 + 2 + 30
// = 76) still fits and one of 31 goes to a new line.
QByteArray mailboxList(const QList<MailAddress>& list, int nameLength)
{
    QByteArray out;
    int lineLength = nameLength + 2;
    for (const MailAddress& mailbox : list) {
        const QByteArray item = FormatMailbox(mailbox);
        if (!out.isEmpty()) {
            out += ',';
            if (lineLength + 2 + item.size() > kFoldWidth) {
                out += "\r\n";
                lineLength = 0;
            }
            out += ' ';
            lineLength += 2;
        }
        out += item;
        lineLength += int(item.size());
    }
    return out;
}

QString checkMailbox(const MailAddress& mailbox, const QString& role)
{
    // Line breaks are looked for before the address form, so the user is told the actual cause and
    // the last message never quotes an address with a break in it.
    if (hasLineBreak(mailbox.name))
        return QStringLiteral("The name of the %1 contains a line break, which is not allowed").arg(role);
    if (hasLineBreak(mailbox.address))
        return QStringLiteral("The %1 address contains a line break, which is not allowed").arg(role);
    if (!IsSendableMailAddress(mailbox.address))
        return QStringLiteral("The %1 address \"%2\" is not a valid e-mail address").arg(role, mailbox.address);
    return {};
}

QString checkFile(const MailFile& file, bool inlinePicture)
{
    const QString kind = inlinePicture ? QStringLiteral("picture") : QStringLiteral("attachment");
    const QString name = file.shownName();
    if (hasLineBreak(name) || hasLineBreak(file.filePath))
        return QStringLiteral("The name of an %1 contains a line break, which is not allowed").arg(kind);
    if (name.isEmpty())
        return QStringLiteral("An %1 has no file name").arg(kind);
    static const QRegularExpression mimeType(QStringLiteral("^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+$"));
    if (!file.mimeType.isEmpty() && !mimeType.match(QString::fromLatin1(file.mimeType)).hasMatch())
        return QStringLiteral("The %1 \"%2\" has a content type that is not valid").arg(kind, name);
    if (inlinePicture) {
        // The three ranges cover printable ASCII without the blank, "<" and ">", because the id is
        // later written between angle brackets.
        static const QRegularExpression contentId(QStringLiteral("^[!-;=?-~]+$"));
        if (!contentId.match(file.contentId).hasMatch())
            return QStringLiteral("The picture \"%1\" has no valid content id").arg(name);
    }
    // This holds only for the moment of the check, as the content is read later. A file without a
    // path is accepted even when its data is empty.
    if (!file.filePath.isEmpty()) {
        const QFileInfo info(file.filePath);
        if (!info.isFile() || !info.isReadable())
            return QStringLiteral("The %1 file \"%2\" cannot be read").arg(kind, file.filePath);
    }
    return {};
}

// The sign is taken apart from the digits, so an offset of -210 minutes becomes "-0330". The C
// locale keeps day and month names English, as mail headers need, whatever the user's language.
QByteArray rfc5322Date(const QDateTime& date)
{
    const int offset = date.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

} // namespace

QString MailFile::shownName() const
{
    // Gives an empty name when both fields are empty, which checkFile() reports.
    return fileName.isEmpty() ? QFileInfo(filePath).fileName() : fileName;
}

QByteArray MailFile::effectiveMimeType() const
{
    return mimeType.isEmpty() ? QByteArrayLiteral("application/octet-stream") : mimeType;
}

bool IsSendableMailAddress(const QString& address)
{
    // Neither character class contains "@", so a match proves there is exactly one. A domain
    // without a dot passes; the tests below refuse ".x", "x." and "x..y".
    static const QRegularExpression form(QStringLiteral("^[!#-'*+\\-./0-9=?A-Z^_`a-z{|}~]+@[A-Za-z0-9.\\-]+$"));
    const QString domain = address.section(QLatin1Char('@'), 1);
    return address.size() <= 254 && form.match(address).hasMatch() && !domain.startsWith(QLatin1Char('.'))
        && !domain.endsWith(QLatin1Char('.')) && !domain.contains(QLatin1String(".."));
}

QByteArray EncodeMailHeaderText(const QString& text)
{
    // ASCII is encoded too in two cases: when it holds "=?", which a reader could take for an
    // encoded word, and when it is over 760 characters, since this branch returns the text
    // unfolded.
    if (isPrintableAscii(text) && !text.contains(QLatin1String("=?")) && text.size() <= kFoldWidth * 10)
        return text.toLatin1();
    return encodedWords(text).join("\r\n ");
}

QByteArray FormatMailbox(const MailAddress& mailbox)
{
    const QByteArray address = '<' + mailbox.address.toLatin1() + '>';
    // A name of blanks only counts as no name and leaves just the bracketed address.
    const QString name = mailbox.name.trimmed();
    return name.isEmpty() ? address : phrase(name) + ' ' + address;
}

QByteArray MimeParameter(const QByteArray& name, const QString& value)
{
    if (isPrintableAscii(value) && value.size() <= 200)
        return name + '=' + quoted(value);
    // RFC 2231: percent-encoded UTF-8, cut into numbered pieces so no header
    // line grows too long; a piece never splits a "%XX".
    const QByteArray encoded = value.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
    if (encoded.size() <= 60)
        return name + "*=UTF-8''" + encoded;
    QList<QByteArray> pieces;
    qsizetype start = 0;
    while (start < encoded.size()) {
        qsizetype end = qMin(start + 60, encoded.size());
        // Looks at the last two characters of the piece; a "%" there would lose its digits to the
        // next piece, so the cut moves in front of it. With one letter followed by "%XX" groups, a
        // "%" falls at index 58, and the piece ends after 58 characters instead of 60. The end of
        // the whole text needs no move, as its last "%" has both digits.
        for (qsizetype i = end - 1; i > end - 3 && i >= start; --i) {
            if (encoded.at(i) == '%')
                end = i;
        }
        pieces.append(encoded.mid(start, end - start));
        start = end;
    }
    QByteArray out;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out += ";\r\n ";
        // Only the first piece names the character set; it holds for the numbered pieces after it.
        out += name + '*' + QByteArray::number(i) + "*=" + (i == 0 ? "UTF-8''" : "") + pieces.at(i);
    }
    return out;
}

QByteArray ToCrlfText(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    // Everything is brought to LF first and widened last. Widening LF directly would turn an
    // existing CRLF into CR CR LF.
    utf8.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
    return utf8;
}

// Stops at the first fault found, going from header values over recipients and bodies to the
// files, so files are not touched while something simpler is wrong.
QString MailMessage::problem() const
{
    if (hasLineBreak(subject))
        return QStringLiteral("The subject contains a line break, which is not allowed");
    if (QString p = checkMailbox(from, QStringLiteral("sender")); !p.isEmpty())
        return p;
    if (!replyTo.isEmpty()) {
        if (QString p = checkMailbox(replyTo, QStringLiteral("reply-to")); !p.isEmpty())
            return p;
    } else if (hasLineBreak(replyTo.name)) {
        // A reply-to without an address is left out of the headers, yet a break in its name is
        // still refused.
        return QStringLiteral("The name of the reply-to contains a line break, which is not allowed");
    }
    const QList<std::pair<const QList<MailAddress>*, QString>> lists = {
        {&to, QStringLiteral("recipient")}, {&cc, QStringLiteral("copy recipient")},
        {&bcc, QStringLiteral("blind copy recipient")}};
    for (const auto& [list, role] : lists) {
        for (const MailAddress& mailbox : *list) {
            if (QString p = checkMailbox(mailbox, role); !p.isEmpty())
                return p;
        }
    }
    if (to.isEmpty() && cc.isEmpty() && bcc.isEmpty())
        return QStringLiteral("The message has no recipient");
    // Attachments alone are enough; both bodies may then be empty.
    if (plainBody.isEmpty() && htmlBody.isEmpty() && attachments.isEmpty())
        return QStringLiteral("The message has no text");
    if (!inlinePictures.isEmpty() && htmlBody.isEmpty())
        return QStringLiteral("Pictures shown in the text need an HTML text");
    QSet<QString> contentIds;
    for (const MailFile& picture : inlinePictures) {
        if (QString p = checkFile(picture, true); !p.isEmpty())
            return p;
        // The HTML finds a picture by its id, so a second one with the same id could not be told
        // apart. The comparison is case-sensitive.
        if (contentIds.contains(picture.contentId))
            return QStringLiteral("Two pictures have the content id \"%1\"").arg(picture.contentId);
        contentIds.insert(picture.contentId);
    }
    for (const MailFile& attachment : attachments) {
        if (QString p = checkFile(attachment, false); !p.isEmpty())
            return p;
    }
    return {};
}

QList<QByteArray> MailMessage::headerLines(const QDateTime& date) const
{
    QList<QByteArray> lines;
    const QByteArray domain = from.address.section(QLatin1Char('@'), 1).toLatin1();
    lines.append("Date: " + rfc5322Date(date));
    lines.append("Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain + '>');
    lines.append("From: " + FormatMailbox(from));
    if (!replyTo.isEmpty())
        lines.append("Reply-To: " + FormatMailbox(replyTo));
    if (!to.isEmpty())
        lines.append("To: " + mailboxList(to, 2));
    if (!cc.isEmpty())
        lines.append("Cc: " + mailboxList(cc, 2));
    lines.append("Subject: " + EncodeMailHeaderText(subject));
    if (priority != MailPriority::Normal) {
        static const char* const importance[] = {"high", "high", "normal", "low", "low"};
        // The enum value is used as an index and as a number, so the order of MailPriority
        // matters: Highest (0) gives "1" and "high", Lowest (4) gives "5" and "low".
        const int level = int(priority);
        lines.append("X-Priority: " + QByteArray::number(level + 1));
        lines.append(QByteArray("Importance: ") + importance[level]);
    }
    if (requestReceipt)
        lines.append("Disposition-Notification-To: " + FormatMailbox(from));
    return lines;
}

QStringList MailMessage::envelopeRecipients() const
{
    QStringList out;
    QSet<QString> seen;
    for (const QList<MailAddress>* list : {&to, &cc, &bcc}) {
        for (const MailAddress& mailbox : *list) {
            // Addresses are compared without case but sent as first written, in the order to, cc,
            // bcc. Someone listed in both to and bcc therefore gets one copy.
            if (!seen.contains(mailbox.address.toLower())) {
                seen.insert(mailbox.address.toLower());
                out.append(mailbox.address);
            }
        }
    }
    return out;
}

} // namespace hlm
