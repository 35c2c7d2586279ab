#pragma once

#include "Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

namespace hlm::letters {

// How letters show the values of merge fields.

// Whole pounds ("£250,000", "£0"): the pence are cut off, not rounded.
QString LetterMoney(Money amount);
// With pence ("£1,234.50"), for invoice amounts and price texts.
QString LetterMoneyWithPence(Money amount);
// dd/mm/yyyy; a null date gives the empty text.
QString LetterDate(const QDate& date);
// hh:mm:ss; and the 12-hour form "9:05 AM".
QString LetterTime(const QTime& time);
QString LetterTime12(const QTime& time);
// A ticked box for yes, a crossed box for no.
QString LetterYesNo(bool value);

// Text on one line: every line break (CR LF, LF or CR) becomes ", ", then
// trailing commas and spaces go.
QString OneLineText(const QString& text);
// Every line break becomes ", ", nothing trimmed.
QString JoinedLines(const QString& text);

// The price texts: the user's wording with "<PRICE>" replaced by the price
// with pence, or "<NOPRICE>" removed, or else followed by the price when
// there is one above zero; with a tenure, a space and the tenure follow.
QString PriceText(const QString& details, std::optional<Money> askPrice, const std::optional<QString>& tenure = {});

// One contact entry's line: "Telephone: 01234 567890 (Home)".
struct ContactLine {
    QString deviceName;
    QString address;
    QString detail;
};
QString ContactDetailLines(const QList<ContactLine>& entries);

// One survey's line: final date and time, survey type, lender, firm and surveyor.
struct SurveyLine {
    QDate finalDate;
    QTime finalTime;
    QString surveyType;
    QString lender;
    QString surveyorCompany;
    QString surveyor;
};
QString SurveyDetailLines(const QList<SurveyLine>& surveys);

// An amount in words with its first letter in upper case ("Two hundred and fifty thousand pounds").
QString PriceInWords(Money amount);

// A date in full with a raised ordinal, as formatted text (HTML):
// "1<sup>st</sup> March 2024".
QString FormatDateOrdinalRTF(const QDate& date);
// The ordinal suffix of a day of the month: "st", "nd", "rd" or "th".
QString OrdinalSuffix(int day);

} // namespace hlm::letters
