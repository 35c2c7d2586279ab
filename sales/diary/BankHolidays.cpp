/*
 * Works out the bank holidays of England and Wales by rule and lays the agency's own changes over
 * them. EnglandAndWalesHolidays builds a year afresh on each call; HolidaysBetween gives the days
 * in force, while HolidayLines keeps those taken out and marks them. AddHoliday and RemoveHoliday
 * change a THolidayOverrides in memory, and nothing lasts until SaveHolidayOverrides writes it as
 * text to the settings row, from which LoadHolidayOverrides reads it back.
 */
#include "sales/diary/BankHolidays.h"

#include "platform/db/DbError.h"
#include "platform/db/Sql.h"

#include <algorithm>

namespace hlm::diary {

namespace {

// The first stored line must equal this exactly; with another number at its end
// ParseHolidayOverrides refuses the whole value.
const QByteArray kHeader = QByteArrayLiteral("HollowmereHolidays 1");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Days moved, added or taken out by proclamation for one year only. A move
// has both dates; an added day has no date taken out.
struct TOneOff {
    QDate TakenOut;
    QDate Added;
    const char* Name;
};

// TakenOut has to be the date the rules below compute, or nothing is taken out and both days stay.
// In 2020 the first Monday of May, the 4th, goes and Friday the 8th comes in.
const TOneOff kOneOffs[] = {
    {{}, {2011, 4, 29}, "Royal Wedding"},
    {{2012, 5, 28}, {2012, 6, 4}, "Spring Bank Holiday"},
    {{}, {2012, 6, 5}, "Spring Bank Holiday"},
    {{2020, 5, 4}, {2020, 5, 8}, "May Day Bank Holiday"},
    {{2022, 5, 30}, {2022, 6, 2}, "Spring Bank Holiday"},
    {{}, {2022, 6, 3}, "Platinum Jubilee Bank Holiday"},
    {{}, {2022, 9, 19}, "State Funeral of Queen Elizabeth II"},
    {{}, {2023, 5, 8}, "Coronation of King Charles III"},
};

QDate firstMonday(int year, int month)
{
    QDate d(year, month, 1);
    while (d.dayOfWeek() != Qt::Monday)
        d = d.addDays(1);
    return d;
}

QDate lastMonday(int year, int month)
{
    QDate d(year, month, QDate(year, month, 1).daysInMonth());
    while (d.dayOfWeek() != Qt::Monday)
        d = d.addDays(-1);
    return d;
}

void byDate(QList<THoliday>& days)
{
    // Stable, so days on the same date keep the order they were added in.
    std::stable_sort(days.begin(), days.end(), [](const THoliday& a, const THoliday& b) { return a.Date < b.Date; });
}

// A name or location kept on one line of the stored text.
QString oneLine(const QString& text)
{
    QString out = text;
    // In the stored text a tab parts the fields and a line break ends the entry, so either one
    // inside a name would break the line apart when it is parsed.
    for (QChar& c : out)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return out.trimmed();
}

} // namespace

QDate EasterDay(int year)
{
    // Anonymous Gregorian computus.
    const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
    // Integer division throughout. For 2024: a = 10, b = 20, c = 24, d = 5, e = 0, then f = 1, g =
    // 6, h = 4, l = 5 and m = 0; 4 + 5 + 114 = 123 gives month 3 and day 30 + 1, so 31 March.
    const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(year, month, day);
}

QList<THoliday> EnglandAndWalesHolidays(int year)
{
    QList<THoliday> days;
    auto add = [&](const QDate& date, const char* name) {
        days.append({kHolidayLocation, date, QString::fromUtf8(name)});
    };

    const QDate newYear(year, 1, 1);
    add(newYear, "New Year's Day");
    // Qt counts Monday as 1 and Sunday as 7, so 8 less the weekday leads to the next Monday:
    // Saturday 1 January 2022 gives two days on, the 3rd. The day itself stays in the list beside
    // its substitute.
    if (newYear.dayOfWeek() >= Qt::Saturday)
        add(newYear.addDays(8 - newYear.dayOfWeek()), "New Year's Day (Observed)");

    const QDate easter = EasterDay(year);
    add(easter.addDays(-2), "Good Friday");
    add(easter, "Easter Day");
    add(easter.addDays(1), "Easter Monday");
    add(firstMonday(year, 5), "May Day Bank Holiday");
    add(lastMonday(year, 5), "Spring Bank Holiday");
    add(lastMonday(year, 8), "Late Summer Holiday");

    const QDate christmas(year, 12, 25);
    add(christmas, "Christmas Day");
    add(QDate(year, 12, 26), "Boxing Day");
    // 25 and 26 December are listed in any case; the switch adds the weekdays that stand in for
    // them. In 2021 Christmas fell on a Saturday, so Monday the 27th and Tuesday the 28th were
    // added.
    switch (christmas.dayOfWeek()) {
    case Qt::Friday: // Boxing Day on the Saturday
        add(QDate(year, 12, 28), "Boxing Day Bank Holiday");
        break;
    case Qt::Saturday:
        add(QDate(year, 12, 27), "Christmas Bank Holiday");
        add(QDate(year, 12, 28), "Boxing Day Bank Holiday");
        break;
    case Qt::Sunday: // Boxing Day on the Monday
        add(QDate(year, 12, 27), "Boxing Day Bank Holiday");
        break;
    default:
        break;
    }

    // Comes after the rules because it searches the days they produced. In 2022 this drops 30 May
    // and adds 2 June, 3 June and 19 September at the end of the list, which is why the sort
    // follows.
    for (const TOneOff& change : kOneOffs) {
        if (change.TakenOut.isValid() && change.TakenOut.year() == year)
            days.removeIf([&](const THoliday& h) { return h.Date == change.TakenOut; });
        if (change.Added.year() == year)
            add(change.Added, change.Name);
    }
    byDate(days);
    return days;
}

QList<THoliday> HolidaysBetween(const QDate& first, const QDate& last, const THolidayOverrides& overrides)
{
    QList<THoliday> days;
    if (!first.isValid() || !last.isValid() || last < first)
        return days;
    for (int year = first.year(); year <= last.year(); ++year)
        days += EnglandAndWalesHolidays(year);
    // Filters the computed days only. The agency's own days are appended afterwards, so an entry
    // in Removed does not hide them.
    days.removeIf([&](const THoliday& h) {
        return h.Date < first || h.Date > last
            || std::any_of(overrides.Removed.begin(), overrides.Removed.end(), [&](const THoliday& gone) {
                   return gone.Date == h.Date && gone.Location == h.Location;
               });
    });
    for (const THoliday& own : overrides.Added)
        if (own.Date >= first && own.Date <= last && !days.contains(own))
            days.append(own);
    byDate(days);
    return days;
}

QList<THolidayLine> HolidayLines(int year, const THolidayOverrides& overrides)
{
    QList<THolidayLine> lines;
    for (const THoliday& h : EnglandAndWalesHolidays(year)) {
        const bool out = std::any_of(overrides.Removed.begin(), overrides.Removed.end(), [&](const THoliday& gone) {
            return gone.Date == h.Date && gone.Location == h.Location;
        });
        lines.append({h, false, out});
    }
    for (const THoliday& own : overrides.Added)
        if (own.Date.year() == year)
            lines.append({own, true, false});
    std::stable_sort(lines.begin(), lines.end(),
                     [](const THolidayLine& a, const THolidayLine& b) { return a.Day.Date < b.Day.Date; });
    return lines;
}

namespace {
// The name plays no part, so a day of the agency's own naming on a computed date and location
// counts as computed too.
bool isComputed(const THoliday& day)
{
    if (day.Location != kHolidayLocation)
        return false;
    const QList<THoliday> year = EnglandAndWalesHolidays(day.Date.year());
    return std::any_of(year.begin(), year.end(), [&](const THoliday& h) { return h.Date == day.Date; });
}
qsizetype removedAt(const THolidayOverrides& o, const THoliday& day)
{
    for (qsizetype i = 0; i < o.Removed.size(); ++i)
        if (o.Removed.at(i).Date == day.Date && o.Removed.at(i).Location == day.Location)
            return i;
    return -1;
}
} // namespace

void AddHoliday(THolidayOverrides& overrides, const THoliday& day)
{
    // A day without a date, name or location is passed over without an error.
    if (!day.Date.isValid() || day.Name.trimmed().isEmpty() || day.Location.trimmed().isEmpty())
        return;
    THoliday clean{oneLine(day.Location), day.Date, oneLine(day.Name)};
    if (clean.Location != kHolidayLocation && !overrides.Locations.contains(clean.Location))
        overrides.Locations << clean.Location;
    const qsizetype gone = removedAt(overrides, clean);
    // Dropping the entry from Removed is enough to bring the computed day back, under its computed
    // name; the name given here is not kept.
    if (gone >= 0 && isComputed(clean)) {
        overrides.Removed.removeAt(gone);
        return;
    }
    if (!overrides.Added.contains(clean))
        overrides.Added << clean;
}

void RemoveHoliday(THolidayOverrides& overrides, const THoliday& day)
{
    // Needs location, date and name all equal, unlike the match in Removed, which leaves the name
    // out.
    if (overrides.Added.removeAll(day) > 0)
        return;
    const qsizetype gone = removedAt(overrides, day);
    if (gone >= 0)
        overrides.Removed.removeAt(gone);
    else if (isComputed(day))
        overrides.Removed << THoliday{day.Location, day.Date, {}};
}

QByteArray HolidayOverridesText(const THolidayOverrides& overrides)
{
    QStringList lines{QString::fromLatin1(kHeader)};
    for (const QString& location : overrides.Locations)
        lines << QStringLiteral("location\t%1").arg(oneLine(location));
    // Passing the three values in one call replaces the markers in a single pass, so a name that
    // itself contains "%2" is left as it is.
    for (const THoliday& h : overrides.Added)
        lines << QStringLiteral("add\t%1\t%2\t%3").arg(oneLine(h.Location), h.Date.toString(kDateFormat), oneLine(h.Name));
    for (const THoliday& h : overrides.Removed)
        lines << QStringLiteral("remove\t%1\t%2").arg(oneLine(h.Location), h.Date.toString(kDateFormat));
    return lines.join(u'\n').toUtf8() + '\n';
}

std::optional<THolidayOverrides> ParseHolidayOverrides(const QByteArray& text)
{
    const QString all = QString::fromUtf8(text);
    // fromUtf8 puts this character where the bytes are not valid UTF-8, so finding it means the
    // value is damaged.
    if (all.contains(QChar::ReplacementCharacter))
        return std::nullopt;
    QStringList lines = all.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (lines.isEmpty() || lines.first() != QString::fromLatin1(kHeader))
        return std::nullopt;

    THolidayOverrides out;
    // One line that does not fit refuses the whole text, so half a set of overrides is not
    // returned. "add" with the date 2024-02-30 is such a line; blank lines, like the empty piece
    // after the last line break, are skipped.
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString& line = lines.at(n);
        if (line.isEmpty())
            continue;
        const QStringList f = line.split(u'\t');
        const QString kind = f.first();
        if (kind == u"location" && f.size() == 2 && !f[1].isEmpty()) {
            out.Locations << f[1];
            continue;
        }
        const QDate date = f.size() >= 3 ? QDate::fromString(f[2], kDateFormat) : QDate();
        if (kind == u"add" && f.size() == 4 && !f[1].isEmpty() && date.isValid() && !f[3].isEmpty())
            out.Added.append({f[1], date, f[3]});
        else if (kind == u"remove" && f.size() == 3 && !f[1].isEmpty() && date.isValid())
            out.Removed.append({f[1], date, {}});
        else
            return std::nullopt;
    }
    return out;
}

THolidayOverrides LoadHolidayOverrides(QSqlDatabase& db)
{
    const QVariant stored = sql::scalar(db, QStringLiteral("SELECT Holidays FROM Admin WHERE Options = ?"),
                                        {QStringLiteral("OPTIONS")});
    if (stored.isNull())
        return {};
    return ParseHolidayOverrides(stored.toByteArray()).value_or(THolidayOverrides{});
}

void SaveHolidayOverrides(db::Unit& unit, const THolidayOverrides& overrides)
{
    const int n = sql::execAffected(unit.db(), QStringLiteral("UPDATE Admin SET Holidays = ? WHERE Options = ?"),
                                    {HolidayOverridesText(overrides), QStringLiteral("OPTIONS")});
    // An update that finds no row raises no error by itself, so the count has to tell.
    if (n != 1)
        throw DbError(QStringLiteral("The agency's settings row is missing; the bank holidays were not saved."));
}

} // namespace hlm::diary
