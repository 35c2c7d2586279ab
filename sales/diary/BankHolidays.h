#pragma once

#include "platform/db/Unit.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <optional>

namespace hlm::diary {

// The location the computed England and Wales days belong to.
inline const QString kHolidayLocation = QStringLiteral("United Kingdom");

struct THoliday {
    QString Location;
    QDate Date;
    QString Name;
    bool operator==(const THoliday&) const = default;
};

// The agency's own changes over the computed days: days added, days taken out
// (matched by location and date) and further locations of its own.
struct THolidayOverrides {
    QStringList Locations;
    QList<THoliday> Added;
    QList<THoliday> Removed;
    bool operator==(const THolidayOverrides&) const = default;
};

QDate EasterDay(int year);

// The bank holidays of England and Wales in the year, by date: the fixed days,
// their substitutes, Easter, the May and August Mondays and the one-off
// changes announced for particular years.
QList<THoliday> EnglandAndWalesHolidays(int year);

// Every holiday from first to last inclusive, the overrides applied over the
// computed days, by date.
QList<THoliday> HolidaysBetween(const QDate& first, const QDate& last, const THolidayOverrides& overrides);

// One line of the holiday editor: a computed day (taken out or not) or one of
// the agency's own.
struct THolidayLine {
    THoliday Day;
    bool Own = false;
    bool TakenOut = false;
};
// The year's lines, by date: the computed days with those taken out marked,
// and the agency's own days.
QList<THolidayLine> HolidayLines(int year, const THolidayOverrides& overrides);
// The editor's changes. Adding a day the agency took out brings it back;
// adding one already there changes nothing. Removing an own day forgets it;
// removing a computed day takes it out (a second time restores it).
void AddHoliday(THolidayOverrides& overrides, const THoliday& day);
void RemoveHoliday(THolidayOverrides& overrides, const THoliday& day);

// The overrides as stored in Admin.Holidays: versioned text. Parsing gives
// none for a value that is not ours or is damaged, so that the caller can fall
// back on the computed days and leave the stored value alone.
QByteArray HolidayOverridesText(const THolidayOverrides& overrides);
std::optional<THolidayOverrides> ParseHolidayOverrides(const QByteArray& text);

// Admin.Holidays read (an empty or unreadable value gives no overrides) and
// written in the caller's unit.
THolidayOverrides LoadHolidayOverrides(QSqlDatabase& db);
void SaveHolidayOverrides(db::Unit& unit, const THolidayOverrides& overrides);

} // namespace hlm::diary
