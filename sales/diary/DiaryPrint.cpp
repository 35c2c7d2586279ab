/*
 * Turns loaded diary entries into a titled grid of grouped rows, working only from what the caller
 * passes in. PrintPeriod gives the days a style covers, and DiaryPrintout fills the grid for them.
 * It sets the columns, expands the entries into occurrences, drops those of users not listed and
 * builds lines whose cells match the columns. Bank holidays are worked in after that, because
 * headings can be completed only once the lines exist. A last sort puts the lines in printing
 * order before they become rows.
 */
#include "sales/diary/DiaryPrint.h"

#include <QLocale>

namespace hlm::diary {

namespace {

QString longDay(const QDate& day)
{
    // The locale is fixed, so day and month names come out in English whatever the machine's
    // settings.
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(day, QStringLiteral("dddd d MMMM yyyy"));
}

// The styles without a case of their own share the default: a single day is written in full, a
// longer period as "Diary: 3 June to 7 June" followed by the year of the last day.
QString title(TDiaryPrintStyle style, const QDate& first, const QDate& last)
{
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    switch (style) {
    case TDiaryPrintStyle::Day:
        return QStringLiteral("Diary: ") + longDay(first);
    case TDiaryPrintStyle::Month:
        return QStringLiteral("Diary: ") + uk.toString(first, QStringLiteral("MMMM yyyy"));
    case TDiaryPrintStyle::Year:
        return QStringLiteral("Diary: ") + QString::number(first.year());
    default:
        if (first == last)
            return QStringLiteral("Diary: ") + longDay(first);
        return QStringLiteral("Diary: ") + uk.toString(first, QStringLiteral("d MMMM")) + QStringLiteral(" to ")
            + uk.toString(last, QStringLiteral("d MMMM yyyy"));
    }
}

} // namespace

QPair<QDate, QDate> PrintPeriod(TDiaryPrintStyle style, const QDate& day)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday (3) goes back 2 days and a
    // Sunday goes back 6.
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    switch (style) {
    case TDiaryPrintStyle::Day:
        return {day, day};
    case TDiaryPrintStyle::WorkingWeek:
        return {monday, monday.addDays(4)};
    case TDiaryPrintStyle::Week:
        return {monday, monday.addDays(6)};
    case TDiaryPrintStyle::Month:
        return {QDate(day.year(), day.month(), 1), QDate(day.year(), day.month(), day.daysInMonth())};
    case TDiaryPrintStyle::Year:
        return {QDate(day.year(), 1, 1), QDate(day.year(), 12, 31)};
    case TDiaryPrintStyle::List:
    case TDiaryPrintStyle::Details:
        return {day, day};
    }
    return {day, day};
}

report::TGridPrintout DiaryPrintout(TDiaryPrintStyle style, const QDate& first, const QDate& last,
                                    const QList<TDiaryEntry>& rows, const QList<TSchedulerResource>& users,
                                    const QList<THoliday>& holidays)
{
    report::TGridPrintout out;
    out.title = title(style, first, last);
    out.style.documentName = QStringLiteral("Diary");
    out.style.landscape = true;
    out.landscape = true;
    // The cells of each line are built further down to match these columns in number and order:
    // three for Day, five for List, two for Details, four for the rest. A change here needs the
    // same change there.
    out.columns = {{QStringLiteral("Time"), 90}, {QStringLiteral("User"), 90}, {QStringLiteral("Appointment"), 300},
                   {QStringLiteral("Location"), 160}};
    if (style == TDiaryPrintStyle::Day)
        out.columns.removeAt(1); // the user is the group
    if (style == TDiaryPrintStyle::List)
        out.columns.append({QStringLiteral("Notes"), 260});
    if (style == TDiaryPrintStyle::Year)
        out.columns[0].width = 150; // the day goes with the time
    if (style == TDiaryPrintStyle::Details)
        out.columns = {{QStringLiteral("Item"), 90}, {QStringLiteral("Detail"), 560}};
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);

    // Ids are put in upper case here and at each lookup, so a difference in case does not hide a
    // user. The order list keeps the caller's sequence, which the hash would lose.
    QHash<QString, QString> names;
    QStringList order;
    for (const TSchedulerResource& u : users) {
        names.insert(u.Id.toUpper(), u.Name);
        order << u.Id.toUpper();
    }
    auto shows = [&](const TDiaryEntry& e) {
        if (e.Resources.isEmpty())
            return true; // entries of nobody show to all
        for (const QString& r : e.Resources)
            if (names.contains(r.toUpper()))
                return true;
        return false;
    };
    // Users who were not asked for are left out of the text, even where the entry prints because
    // of another user.
    auto userNames = [&](const TDiaryEntry& e) {
        QStringList n;
        for (const QString& r : e.Resources)
            if (names.contains(r.toUpper()))
                n << names.value(r.toUpper());
        return n.join(QStringLiteral(", "));
    };

    // The end is midnight after the last day, so that the whole of that day is covered.
    // CalendarRows makes one row per entry in the same order, which is why o.Row can index the
    // entries directly.
    const QDateTime from(first, QTime(0, 0)), to(last.addDays(1), QTime(0, 0));
    const QList<TOccurrence> shown = ExpandPeriod(CalendarRows(rows), from, to);
    struct Line {
        QDate day;
        QString group;
        int groupOrder = 0;
        QDateTime start;
        QStringList cells;
    };
    QList<Line> lines;
    // Outside Details, an occurrence is cut to the days from first to last. An end at midnight
    // does not count as a further day: 22:00 to 00:00 prints once. An entry of no length at 00:00
    // would then match no day at all, so its end is taken one second later.
    for (const TOccurrence& o : shown) {
        const TDiaryEntry& e = rows.at(o.Row);
        if (!shows(e))
            continue;
        if (style == TDiaryPrintStyle::Details) {
            // Each appointment with everything it holds, under its time.
            static const QHash<QString, QString> kinds{{QStringLiteral("V"), QStringLiteral("Viewing")},
                                                       {QStringLiteral("L"), QStringLiteral("Valuation")},
                                                       {QStringLiteral("S"), QStringLiteral("Survey")},
                                                       {QStringLiteral("C"), QStringLiteral("Completion")}};
            const QString when = e.AllDay() ? longDay(o.Start.date()) + QStringLiteral(", all day")
                                            : longDay(o.Start.date()) + o.Start.toString(QStringLiteral(" HH:mm"))
                                                  + o.End.toString(QStringLiteral(" - HH:mm"));
            const QString group = when + QStringLiteral(": ") + e.Subject;
            // Empty values are dropped below, but Kind and Reminder always hold some text, so an
            // appointment without users, place or notes still prints two lines. An unknown kind
            // code reads as "Appointment".
            const QList<QStringList> details{
                {QStringLiteral("Users"), userNames(e)},
                {QStringLiteral("Kind"), kinds.value(e.AppointType, QStringLiteral("Appointment"))},
                {QStringLiteral("Location"), e.Location},
                {QStringLiteral("Reminder"),
                 e.Reminder() ? QStringLiteral("%1 minutes before").arg(e.ReminderMinutesBefore) : QStringLiteral("None")},
                {QStringLiteral("Notes"), e.Notes}};
            for (const QStringList& d : details)
                if (!d.at(1).isEmpty())
                    lines.append({o.Start.date(), group, 0, o.Start, d});
            continue;
        }
        // An entry over several days prints on each of them.
        for (QDate day = qMax(o.Start.date(), first); day <= last && QDateTime(day, QTime(0, 0)) < o.End.addSecs(o.End == o.Start ? 1 : 0); day = day.addDays(1)) {
            if (style == TDiaryPrintStyle::WorkingWeek && day.dayOfWeek() > Qt::Friday)
                continue;
            // Dots stand for an end that lies on another day: Monday 14:00 to Wednesday 10:00
            // prints "14:00 - ...", "... - ..." and "... - 10:00".
            const QString time = e.AllDay() ? QStringLiteral("All day")
                                            : (o.Start.date() == day ? o.Start.toString(QStringLiteral("HH:mm")) : QStringLiteral("..."))
                                                  + QStringLiteral(" - ")
                                                  + (o.End.date() == day ? o.End.toString(QStringLiteral("HH:mm")) : QStringLiteral("..."));
            if (style == TDiaryPrintStyle::Day) {
                // One line under each of its users.
                const QStringList ids = e.Resources.isEmpty() ? QStringList{QString()} : e.Resources;
                for (const QString& id : ids) {
                    if (!id.isEmpty() && !names.contains(id.toUpper()))
                        continue;
                    const QString group = id.isEmpty() ? QStringLiteral("Nobody in particular") : names.value(id.toUpper());
                    // The group's order is the user's place in the list given. With three users
                    // these are 0 to 2, and entries of nobody get 3, which puts them last.
                    lines.append({day, group, id.isEmpty() ? int(order.size()) : int(order.indexOf(id.toUpper())), o.Start,
                                  {time, e.Subject, e.Location}});
                }
            } else {
                QStringList cells{style == TDiaryPrintStyle::Year ? uk.toString(day, QStringLiteral("ddd dd/MM ")) + time : time,
                                  userNames(e), e.Subject, e.Location};
                if (style == TDiaryPrintStyle::List)
                    cells << e.Notes;
                // The group stays empty for now; it is filled in below, once the holiday names
                // have been gathered.
                lines.append({day, QString(), 0, o.Start, cells});
            }
        }
    }
    // Each day's bank holidays head its group (or the day's title).
    QHash<QDate, QStringList> holidayNames;
    for (const THoliday& h : holidays)
        if (h.Date >= first && h.Date <= last)
            holidayNames[h.Date] << h.Name;
    if (style == TDiaryPrintStyle::Year) {
        // A month a group; its bank holidays among its days.
        for (Line& l : lines)
            l.group = uk.toString(l.day, QStringLiteral("MMMM yyyy"));
        // These lines are added after the loop that sets the groups, so they must bring their own
        // month heading, spelt exactly as there.
        for (auto it = holidayNames.cbegin(); it != holidayNames.cend(); ++it)
            lines.append({it.key(), uk.toString(it.key(), QStringLiteral("MMMM yyyy")), 0, QDateTime(it.key(), QTime(0, 0)),
                          {uk.toString(it.key(), QStringLiteral("ddd dd/MM")), QString(),
                           it.value().join(QStringLiteral(", ")) + QStringLiteral(" (bank holiday)"), QString()}});
    } else if (style != TDiaryPrintStyle::Day && style != TDiaryPrintStyle::Details) {
        for (Line& l : lines) {
            l.group = longDay(l.day);
            if (holidayNames.contains(l.day))
                l.group += QStringLiteral(" - ") + holidayNames.value(l.day).join(QStringLiteral(", "));
        }
        // A holiday without appointments still shows its day.
        for (auto it = holidayNames.cbegin(); it != holidayNames.cend(); ++it) {
            if (style == TDiaryPrintStyle::WorkingWeek && it.key().dayOfWeek() > Qt::Friday)
                continue;
            // A day that already has lines carries the holiday in its heading, so a line of its
            // own is added only where there is none.
            if (std::none_of(lines.begin(), lines.end(), [&](const Line& l) { return l.day == it.key(); })) {
                QStringList cells{QString(), QString(), QStringLiteral("Bank holiday"), QString()};
                if (style == TDiaryPrintStyle::List)
                    cells << QString();
                lines.append({it.key(), longDay(it.key()) + QStringLiteral(" - ") + it.value().join(QStringLiteral(", ")), 0,
                              QDateTime(it.key(), QTime(0, 0)), cells});
            }
        }
    } else if (holidayNames.contains(first)) {
        out.title += QStringLiteral(" - ") + holidayNames.value(first).join(QStringLiteral(", "));
    }
    // On a given day and within a group, lines go by the real start, so an entry carried over from
    // the day before comes ahead of those starting that day. The sort has to be stable: the detail
    // lines of one appointment are equal on all three keys and must keep the order they were added
    // in.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        if (a.day != b.day)
            return a.day < b.day;
        if (a.groupOrder != b.groupOrder)
            return a.groupOrder < b.groupOrder;
        return a.start < b.start;
    });
    for (const Line& l : lines)
        out.rows.append({l.cells, l.group});
    return out;
}

} // namespace hlm::diary
