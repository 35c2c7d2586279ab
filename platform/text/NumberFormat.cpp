/*
 * Writes a number according to a text pattern with placeholders, literal text and up to three
 * sections for positive, negative and zero values. The pattern is split at its semicolons, the
 * value picks a section, and that section is filled in two passes, the first measuring the
 * placeholders and the second writing the text around the number. Sections are filled with the
 * absolute value, so the sign is settled by the caller.
 */
#include "platform/text/NumberFormat.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace hlm {

namespace {

// Semicolons within quotes do not split. The quotes stay in the sections because formatSection has
// to read them again. At least one section comes back, even if empty.
QStringList splitSections(const QString& format)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            cur += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    sections << cur;
    return sections;
}

bool isDigitMark(QChar c)
{
    return c == QLatin1Char('0') || c == QLatin1Char('#');
}

QString formatSection(double value, const QString& section)
{
    // Pass one: where the number's placeholders start and end, and what they ask.
    int first = -1, last = -1;
    QChar quote;
    // One comma anywhere outside quotes asks for grouping; its place does not matter, and it is
    // not written itself.
    bool thousands = false;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else if (c == QLatin1Char(','))
            thousands = true;
        else if (isDigitMark(c)) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // For "#,##0.00" this gives one integer digit at least and exactly two decimals, so 1234.5
    // becomes "1,234.50".
    int minInt = 0, minDec = 0, maxDec = 0;
    bool afterPoint = false;
    for (int i = std::max(first, 0); first >= 0 && i <= last; ++i) {
        const QChar c = section[i];
        if (c == QLatin1Char('.'))
            afterPoint = true;
        else if (c == QLatin1Char('0'))
            afterPoint ? (++minDec, ++maxDec) : ++minInt;
        else if (c == QLatin1Char('#') && afterPoint)
            ++maxDec;
    }
    QString number;
    if (first >= 0) {
        // Halves round away from zero. With "0.0#" the value 2.5 is first written "2.50", then
        // loses the zero that only a "#" asked for.
        const double rounded = std::round(std::fabs(value) * std::pow(10.0, maxDec)) / std::pow(10.0, maxDec);
        number = QString::number(rounded, 'f', maxDec);
        QString intPart = number.section(QLatin1Char('.'), 0, 0);
        QString decPart = number.section(QLatin1Char('.'), 1);
        while (decPart.size() > minDec && decPart.endsWith(QLatin1Char('0')))
            decPart.chop(1);
        // "#.0" shows 0.5 as ".5".
        if (intPart == QLatin1String("0") && minInt == 0)
            intPart.clear();
        while (intPart.size() < minInt)
            intPart.prepend(QLatin1Char('0'));
        // Counts from the right: "1234567" gets commas at 4 and 1. Stopping before 0 avoids a
        // leading comma.
        if (thousands)
            for (int pos = int(intPart.size()) - 3; pos > 0; pos -= 3)
                intPart.insert(pos, QLatin1Char(','));
        number = decPart.isEmpty() ? intPart : intPart + QLatin1Char('.') + decPart;
        // A pattern of only "#" would show nothing for zero.
        if (number.isEmpty())
            number = QStringLiteral("0");
    }
    // Pass two: the literal text around the number.
    QString out;
    quote = QChar();
    // The whole number is written at the first placeholder, and unquoted characters up to the last
    // are skipped. Quotes are dropped, their contents kept.
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (i == first) {
            out += number;
        } else if (first >= 0 && i > first && i <= last) {
            // inside the number: already written
        } else if (c != QLatin1Char(',')) {
            out += c;
        }
    }
    return out;
}

} // namespace

QString FormatNumberPattern(double value, const QString& format)
{
    if (format.isEmpty())
        return QString::number(value, 'g', 15);
    const QStringList sections = splitSections(format);
    if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return formatSection(value, sections[2]);
    // A negative section shows its own sign: -5 with "0;(0)" gives "(5)". An empty section falls
    // back to the first.
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return formatSection(value, sections[1]);
    const QString s = formatSection(value, sections[0]);
    // A value that rounds to zero shows no sign.
    const bool hasDigit = std::any_of(s.begin(), s.end(), [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
    // With "0.00", -0.004 shows "0.00" and -0.5 shows "-0.50". The minus stands before any literal
    // text.
    return value < 0 && hasDigit ? QLatin1Char('-') + s : s;
}

} // namespace hlm
