#pragma once

#include "platform/core/Money.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

class QRegularExpression;
class QRegularExpressionMatch;

class QTextDocument;

namespace hlm {

// Words of delimited text. A word is a maximal run of characters that are not
// delimiters; only characters up to code 255 can be delimiters, so leading,
// trailing and repeated delimiters never make empty words. Positions count from 1.
int CountDelimitedWords(QStringView text, QStringView delimiters);
// Position of the first character of word n, 0 when there is no such word.
int DelimitedWordStart(int n, QStringView text, QStringView delimiters);
// Word n, empty when there is no such word.
QString GetDelimitedWord(int n, QStringView text, QStringView delimiters);

// "1234567" -> "1,234,567"; three digits or fewer stay as they are.
QString InsertThousandSeparators(const QString& digits, QChar separator);

// Letters, digits and + - . = _ ~ around exactly one "@" that is not first;
// the domain's first "." is neither its first nor its last character.
bool IsValidEmailAddress(QStringView text);

// Not empty and free of  " * / : < > ? \ |
bool IsValidFileName(QStringView text);

// The RTF text's words without its markup, for showing an RTF document when
// the office suite that reads it is missing.
QString RTFPlainText(const QByteArray& rtf);

// The placeholders an agency puts in advert and letter texts.
inline constexpr QStringView PricePlaceholder = u"<PRICE>";
inline constexpr QStringView NoPricePlaceholder = u"<NOPRICE>";

// Puts the price (whole pounds, "£250,000") into the text: in place of every
// <PRICE>; else every <NOPRICE> is dropped; else a positive price is appended
// after a blank; else the text is returned unchanged.
QString InsertPriceText(const QString& text, Money price);

// A measurement followed by its equivalent in the other unit system:
// "3.5m" -> "3.5m (11'5\")", "12'6\"" -> "12'6\" (3.81m)". Empty when the
// setting is off or the text is not a measurement; callers then keep their text.
QString AppendMetricConversion(const QString& text, bool useMetricConv);

// The document's text with paragraphs and line breaks as "\n". Unlike
// QTextDocument::toPlainText it keeps non-breaking spaces, so a text stored
// from an editor comes back as it was typed.
QString DocumentText(const QTextDocument& doc);

// The text with each match of the expression replaced by what "with" gives for
// it; a match for which it gives nothing stays as it is.
QString ReplaceMatches(const QString& text, const QRegularExpression& expression,
                       const std::function<std::optional<QString>(const QRegularExpressionMatch&)>& with);

} // namespace hlm
