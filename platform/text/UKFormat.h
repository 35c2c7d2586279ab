#pragma once

#include "platform/core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

namespace hlm {

// The agency's fixed United Kingdom formats.
QString DateToStrUK(const QDate& date);               // dd/MM/yyyy
QString DateToStrUK(const QDateTime& dateTime);
QString DateTimeToStrUK(const QDateTime& dateTime);   // dd/MM/yyyy HH:mm:ss
QString TimeToStrUK(const QTime& time);               // HH:mm:ss
QString TimeToStrUK(const QDateTime& dateTime);
QString LongDateToStrUK(const QDate& date);           // 17 December 2026
QString ShortTimeToStrUK(const QTime& time);          // HH:mm

// dd/MM/yyyy (one-digit day and month accepted); nothing when not a real date.
std::optional<QDate> StrToDateUK(const QString& text);

// £1,234.56 ; negative amounts as -£1,234.56.
QString FormatMoneyUK(Money amount, int decimals = 2);

// A date, time or date-time read from either engine (native type or ISO text).
QDateTime VariantToDateTime(const QVariant& v);
QDate VariantToDate(const QVariant& v);
QTime VariantToTime(const QVariant& v);

} // namespace hlm
