/*
 * Text helpers for splitting on delimiters, checking typed values, filling in prices, converting
 * measurements and extracting plain text. The word functions share one scan that skips runs of
 * delimiters, so empty words do not exist; the feet and inches parser is built on them.
 * AppendMetricConversion picks the direction from the last character and hands over to a parser
 * for that unit. ReplaceMatches is the general replacement loop, which RTFPlainText uses to decode
 * its escaped characters. Nothing is kept between calls except constant locale and expression
 * objects.
 */
#include "platform/text/HWText.h"

#include "platform/text/UKFormat.h"

#include <QRegularExpression>
#include <QLocale>
#include <QTextDocument>
#include <cmath>

namespace hlm {

namespace {

bool isDelimiter(QChar c, QStringView delimiters)
{
    // A character above 255 is part of a word even when the delimiters list it.
    return c.unicode() <= 255 && delimiters.contains(c);
}

// Index (from 0) of the start of word n, or -1.
qsizetype wordStartIndex(int n, QStringView text, QStringView delimiters)
{
    if (n < 1)
        return -1;
    int count = 0;
    qsizetype i = 0;
    const qsizetype len = text.size();
    while (i < len) {
        while (i < len && isDelimiter(text[i], delimiters))
            ++i;
        if (i >= len)
            break;
        // Counted on reaching a word's first character, so i is still its start when the count
        // matches.
        if (++count == n)
            return i;
        while (i < len && !isDelimiter(text[i], delimiters))
            ++i;
    }
    return -1;
}

// A number written with "." as the decimal separator and no grouping.
bool parseFixedNumber(QStringView text, double& value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

QString formatGrouped(double value, int decimals)
{
    static const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    if (value == 0)
        value = 0; // no "-0" for a negative zero
    return uk.toString(value, 'f', decimals);
}

// Sizes beyond this are not measurements of a property and would not fit the
// whole-number arithmetic below.
constexpr double MaxMeasurement = 1e12;

QString metresToFeetAndInches(const QString& text)
{
    double metres = 0;
    if (!parseFixedNumber(QStringView(text).chopped(1), metres) || std::fabs(metres) > MaxMeasurement)
        return {};
    // Both parts are cut, not rounded: 1.8m is 5.905 feet, so 5 feet, and 0.905 * 12 = 10.87 gives
    // 10 inches, shown as 1.8m (5'10").
    const double feetExact = metres / 0.3048;
    const double feet = std::trunc(feetExact);
    const double inches = std::trunc((feetExact - feet) * 12);
    return text + QStringLiteral(" (") + formatGrouped(feet, 0) + QLatin1Char('\'')
        + formatGrouped(inches, 0) + QStringLiteral("\")");
}

// A missing word counts as zero, so 5' alone is read as five feet and no inches.
double numberOrZero(QStringView word)
{
    double v = 0;
    return parseFixedNumber(word, v) && std::fabs(v) <= MaxMeasurement ? v : 0.0;
}

QString feetAndInchesToMetres(const QString& text)
{
    double feet = 0;
    double inches = 0;
    if (text.contains(QLatin1Char('\''))) {
        // 5'10" splits into 5 and 10, so (10 / 12 + 5) * 0.3048 = 1.778, shown as 1.78m.
        feet = numberOrZero(GetDelimitedWord(1, text, u"'"));
        inches = numberOrZero(GetDelimitedWord(2, text, u"\"'"));
    } else {
        // Inches alone (6"): the number before the mark is the inches, not feet.
        inches = numberOrZero(GetDelimitedWord(1, text, u"\""));
    }
    const double metres = (inches / 12 + feet) * 0.3048;
    return text + QStringLiteral(" (") + formatGrouped(metres, 2) + QStringLiteral("m)");
}

} // namespace

// Counts the steps from delimiter into word, so "a,,b" split at commas has two words.
int CountDelimitedWords(QStringView text, QStringView delimiters)
{
    int count = 0;
    bool inWord = false;
    for (QChar c : text) {
        const bool delim = isDelimiter(c, delimiters);
        if (!delim && !inWord)
            ++count;
        inWord = !delim;
    }
    return count;
}

// Positions count from 1, which leaves 0 free to mean that there is no such word.
int DelimitedWordStart(int n, QStringView text, QStringView delimiters)
{
    const qsizetype i = wordStartIndex(n, text, delimiters);
    return i < 0 ? 0 : int(i + 1);
}

QString GetDelimitedWord(int n, QStringView text, QStringView delimiters)
{
    const qsizetype start = wordStartIndex(n, text, delimiters);
    if (start < 0)
        return {};
    qsizetype end = start;
    while (end < text.size() && !isDelimiter(text[end], delimiters))
        ++end;
    return text.mid(start, end - start).toString();
}

// Works from the right, so an insertion does not shift the positions still to come: "1234567"
// becomes "1234,567", then "1,234,567". Three digits or fewer stay as they are.
QString InsertThousandSeparators(const QString& digits, QChar separator)
{
    QString out = digits;
    // Positions from 1: a separator goes before position len-2, len-5, ...
    for (qsizetype pos = out.size() - 2; pos > 1; pos -= 3)
        out.insert(pos - 1, separator);
    return out;
}

bool IsValidEmailAddress(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
            || u == '@' || u == '+' || u == '-' || u == '.' || u == '=' || u == '_' || u == '~';
        if (!ok)
            return false;
    }
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 1 || text.count(QLatin1Char('@')) != 1)
        return false;
    const QStringView domain = text.mid(at + 1);
    const qsizetype dot = domain.indexOf(QLatin1Char('.'));
    return dot >= 1 && dot < domain.size() - 1;
}

QString RTFPlainText(const QByteArray& rtf)
{
    // Groups that hold no text (fonts, colours, styles, pictures, hidden
    // destinations) go whole; then control words; \par and \line break lines.
    QString text = QString::fromLatin1(rtf);
    // The pattern allows for one level of groups inside the hidden one, as in a font table with a
    // group for each font.
    static const QRegularExpression hidden(
        QStringLiteral("\\{\\\\(\\*|fonttbl|colortbl|stylesheet|info|pict|listtable|listoverridetable)[^{}]*(\\{[^{}]*\\}[^{}]*)*\\}"));
    text.remove(hidden);
    static const QRegularExpression hexChar(QStringLiteral("\\\\'([0-9a-fA-F]{2})"));
    // The two hex digits are taken directly as a character code, so \'e9 becomes é.
    QString out = ReplaceMatches(text, hexChar, [](const QRegularExpressionMatch& m) -> std::optional<QString> {
        return QString(QChar(m.captured(1).toInt(nullptr, 16)));
    });
    // Must run before the general control word removal, which would take \par away without a line
    // break. The word boundary keeps \pard from matching as \par.
    static const QRegularExpression lineBreak(QStringLiteral("\\\\(par|line)\\b ?"));
    out.replace(lineBreak, QStringLiteral("\n"));
    static const QRegularExpression control(QStringLiteral("\\\\[a-zA-Z]+-?\\d* ?"));
    out.remove(control);
    out.remove(QRegularExpression(QStringLiteral("[{}\\r]")));
    out.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return out.trimmed();
}

bool IsValidFileName(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (QStringView(u"\"*/:<>?\\|").contains(c))
            return false;
    }
    return true;
}

QString InsertPriceText(const QString& text, Money price)
{
    const QString formatted = FormatMoneyUK(price, 0);
    // The price placeholder is looked for first, and each occurrence is replaced. With neither
    // placeholder present, a price greater than Money() is added at the end after a space.
    if (text.contains(PricePlaceholder)) {
        QString out = text;
        return out.replace(PricePlaceholder.toString(), formatted);
    }
    if (text.contains(NoPricePlaceholder)) {
        QString out = text;
        return out.remove(NoPricePlaceholder.toString());
    }
    if (price > Money())
        return text + QLatin1Char(' ') + formatted;
    return text;
}

QString AppendMetricConversion(const QString& text, bool useMetricConv)
{
    if (!useMetricConv || text.isEmpty())
        return {};
    const QChar last = text.back();
    // A lone "m" has no number in front of it and falls through to the empty result.
    if (text.size() >= 2 && (last == QLatin1Char('m') || last == QLatin1Char('M')))
        return metresToFeetAndInches(text);
    if (last == QLatin1Char('\'') || last == QLatin1Char('"'))
        return feetAndInchesToMetres(text);
    return {};
}

QString DocumentText(const QTextDocument& doc)
{
    // Characters are swapped one for one, so a position in the result is the same position in the
    // document. The two codes 0xfdd0 and 0xfdd1 are Qt's marks for the start and end of a frame.
    QString text = doc.toRawText();
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xfdd0 || u == 0xfdd1)
            c = QLatin1Char('\n');
    }
    return text;
}

QString ReplaceMatches(const QString& text, const QRegularExpression& expression,
                       const std::function<std::optional<QString>(const QRegularExpressionMatch&)>& with)
{
    QString out;
    qsizetype from = 0;
    auto it = expression.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const std::optional<QString> replacement = with(m);
        // from stays where it was, so the declined match is copied unchanged with the next piece
        // or the tail.
        if (!replacement)
            continue;
        out += text.mid(from, m.capturedStart(0) - from);
        out += *replacement;
        from = m.capturedEnd(0);
    }
    out += text.mid(from);
    return out;
}

} // namespace hlm
