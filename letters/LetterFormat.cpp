/*
 * Turns values into the text that merge fields show in letters. Money, dates and times mostly go
 * through the shared UK formatters, and the longer texts are put together from those results.
 * Lists are joined with CR LF, while text that must fit on one line first has its mixed line
 * breaks made alike. The functions keep no state between calls.
 */
#include "letters/LetterFormat.h"

#include "letters/NumWords.h"
#include "platform/text/UKFormat.h"

#include <QLocale>
#include <QStringList>

namespace hlm::letters {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

QString normalisedBreaks(QString text)
{
    // The pair goes first; otherwise its CR would become a second break and JoinedLines would
    // write two commas.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

QString LetterMoney(Money amount)
{
    // Dividing the units by 100 gives whole pence, so the formatter has no fraction to round up
    // into the next pound. An amount of £1,234.99 is formatted in full and then cut at the point
    // to "£1,234".
    const QString withPence = FormatMoneyUK(Money::fromPence(amount.units() / 100), 2);
    return withPence.left(withPence.indexOf(QLatin1Char('.')));
}

QString LetterMoneyWithPence(Money amount)
{
    return FormatMoneyUK(amount, 2);
}

QString LetterDate(const QDate& date)
{
    return DateToStrUK(date);
}

QString LetterTime(const QTime& time)
{
    return TimeToStrUK(time);
}

QString LetterTime12(const QTime& time)
{
    if (!time.isValid())
        return QString();
    // Hours 0 and 12 both show as 12, so 00:05 is "12:05 AM" and 13:05 is "1:05 PM".
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour12)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString LetterYesNo(bool value)
{
    // Ticked and crossed ballot boxes, drawn by the fonts every desktop has.
    return value ? QString(QChar(0x2611)) : QString(QChar(0x2612));
}

QString JoinedLines(const QString& text)
{
    return normalisedBreaks(text).replace(QLatin1Char('\n'), QStringLiteral(", "));
}

QString OneLineText(const QString& text)
{
    QString out = JoinedLines(text);
    // Final line breaks have become ", " by now, so "Leeds" followed by two breaks is "Leeds, , "
    // and is cut back to "Leeds".
    while (!out.isEmpty() && (out.endsWith(QLatin1Char(',')) || out.endsWith(QLatin1Char(' '))))
        out.chop(1);
    return out;
}

QString PriceText(const QString& details, std::optional<Money> askPrice, const std::optional<QString>& tenure)
{
    static const QString price = QStringLiteral("<PRICE>");
    static const QString noPrice = QStringLiteral("<NOPRICE>");
    QString value;
    // <PRICE> is looked for first and wins when both marks are present; without a price it shows
    // zero pounds. Unmarked wording such as "Offers over" with 250,000 becomes "Offers over
    // £250,000.00".
    if (details.contains(price)) {
        value = details;
        value.replace(price, LetterMoneyWithPence(askPrice.value_or(Money())));
    } else if (details.contains(noPrice)) {
        value = details;
        value.remove(noPrice);
    } else if (askPrice && *askPrice > Money()) {
        value = details + QLatin1Char(' ') + LetterMoneyWithPence(*askPrice);
    }
    if (tenure)
        value += QLatin1Char(' ') + *tenure;
    return value;
}

QString ContactDetailLines(const QList<ContactLine>& entries)
{
    QStringList lines;
    for (const ContactLine& e : entries) {
        QString line = e.deviceName + QStringLiteral(": ") + e.address;
        if (!e.detail.isEmpty())
            line += QStringLiteral(" (") + e.detail + QLatin1Char(')');
        lines.append(line);
    }
    return lines.join(kLineBreak);
}

QString SurveyDetailLines(const QList<SurveyLine>& surveys)
{
    QStringList lines;
    // The six parts are joined even when some are empty, so an empty one still leaves its space.
    for (const SurveyLine& s : surveys)
        lines.append(QStringList{LetterDate(s.finalDate), LetterTime(s.finalTime), s.surveyType, s.lender,
                                 s.surveyorCompany, s.surveyor}
                         .join(QLatin1Char(' ')));
    return lines.join(kLineBreak);
}

QString PriceInWords(Money amount)
{
    QString words = AmountToWords(amount).toLower();
    if (!words.isEmpty())
        words[0] = words.at(0).toUpper();
    return words;
}

QString OrdinalSuffix(int day)
{
    switch (day) {
    case 1:
    case 21:
    case 31:
        return QStringLiteral("st");
    case 2:
    case 22:
        return QStringLiteral("nd");
    case 3:
    case 23:
        return QStringLiteral("rd");
    // 11, 12 and 13 belong here, which is why the days are listed rather than judged by their last
    // digit.
    default:
        return QStringLiteral("th");
    }
}

QString FormatDateOrdinalRTF(const QDate& date)
{
    if (!date.isValid())
        return QString();
    // The locale is fixed so that month names are English whatever the computer's language.
    return QStringLiteral("%1<sup>%2</sup> %3")
        .arg(date.day())
        .arg(OrdinalSuffix(date.day()), QLocale(QLocale::English, QLocale::UnitedKingdom).toString(date, QStringLiteral("MMMM yyyy")));
}

} // namespace hlm::letters
