/*
 * Carries the diary to and from iCalendar files by way of libical. Export picks one user's
 * entries, gives each single entry or series a UID and merges them into the file already at the
 * path; import reads every event first and then updates the linked entry or adds a new one. The
 * link is SyncIDField, which lets a second run find the same entries again. Import stores the
 * series before the changed occurrences, because an occurrence is found through the rule of its
 * series. Database changes go through the caller's unit.
 */
#include "sales/diary/CalendarFile.h"

#include "platform/calendar/DiaryResources.h"
#include "platform/calendar/Recurrence.h"
#include "platform/db/Sql.h"
#include "shell/main/DiaryAppointments.h"

#include <libical/ical.h>

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QTimeZone>

#include <memory>

namespace hlm::diary {

namespace {

// The longest UID kept as it is in SyncIDField; SyncIdOfUid shortens a longer one to a digest.
constexpr int kSyncIdWidth = 150;
const char* const kZone = "Europe/London";

// The zone every time of this system is told in, as the calendar writes it.
const char* const kLondonTimezone = "BEGIN:VTIMEZONE\r\n"
                                    "TZID:Europe/London\r\n"
                                    "BEGIN:DAYLIGHT\r\n"
                                    "TZOFFSETFROM:+0000\r\n"
                                    "TZOFFSETTO:+0100\r\n"
                                    "TZNAME:BST\r\n"
                                    "DTSTART:19810329T010000\r\n"
                                    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
                                    "END:DAYLIGHT\r\n"
                                    "BEGIN:STANDARD\r\n"
                                    "TZOFFSETFROM:+0100\r\n"
                                    "TZOFFSETTO:+0000\r\n"
                                    "TZNAME:GMT\r\n"
                                    "DTSTART:19961027T020000\r\n"
                                    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
                                    "END:STANDARD\r\n"
                                    "END:VTIMEZONE\r\n";

// Freeing a component frees the tree below it, so the pointers that components() and properties()
// hand out belong to the root and end with it.
struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

QString text(const char* utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// Parses text without leaving libical's error state set for the next caller;
// none when it is no calendar or libical found a fault in it.
Component parseCalendar(const QByteArray& data)
{
    if (!data.contains("BEGIN:VCALENDAR"))
        return nullptr;
    icalerror_clear_errno();
    const icalerrorstate saved = icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR);
    // libical can be set to abort the program on an error left at its default, so this one is made
    // nonfatal for the length of the parse. The setting is global to the library and is put back
    // right after.
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);
    Component root(icalparser_parse_string(data.constData()));
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, saved);
    icalerror_clear_errno();
    // libical puts several top-level components under a root of another kind, so a text holding
    // two calendars is refused here as well.
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT)
        return nullptr;
    // libical marks what it could not read with X-LIC-ERROR properties.
    std::function<bool(icalcomponent*)> faulty = [&](icalcomponent* c) {
        if (icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY))
            return true;
        // Goes down through all levels, so a fault in an alarm inside an event is found too.
        for (icalcomponent* sub = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); sub;
             sub = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
            if (faulty(sub))
                return true;
        return false;
    };
    if (faulty(root.get()))
        return nullptr;
    return root;
}

// Copies the clock reading as it stands and sets no zone; zoned() names the zone on the property
// instead.
icaltimetype icalTime(const QDateTime& at, bool date)
{
    icaltimetype t = icaltime_null_time();
    t.year = at.date().year();
    t.month = at.date().month();
    t.day = at.date().day();
    t.is_date = date ? 1 : 0;
    if (!date) {
        t.hour = at.time().hour();
        t.minute = at.time().minute();
        t.second = at.time().second();
    }
    return t;
}

// A time property in Europe/London wall-clock time (a date for all day).
icalproperty* zoned(icalproperty* prop, bool date)
{
    // A plain date belongs to no zone, so only a value with a time carries the TZID.
    if (!date)
        icalproperty_add_parameter(prop, icalparameter_new_tzid(kZone));
    return prop;
}

// This text becomes part of made-up ids that are stored in SyncIDField; with another format the
// next import would no longer find those entries.
QString occurrenceKey(const QDateTime& start)
{
    return start.toString(QStringLiteral("yyyyMMddTHHmmss"));
}

// The caller owns the event returned until it is added to a calendar.
icalcomponent* eventOf(const TDiaryEntry& e, const QString& uid, const QDateTime& now)
{
    icalcomponent* ev = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    const bool allDay = e.AllDay();
    icalcomponent_add_property(ev, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(
        ev, icalproperty_new_dtstamp(icaltime_from_timet_with_zone(now.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone())));
    icalcomponent_add_property(ev, zoned(icalproperty_new_dtstart(icalTime(e.Start, allDay)), allDay));
    // DTEND names the first moment after the event. Without an end later than the start, a timed
    // entry gets no length and an all-day one a single day. An all-day entry that ends on its own
    // start date, such as 5 May 00:00 to 18:00, is written as ending on 6 May.
    QDateTime end = e.End.isValid() && e.End > e.Start ? e.End : e.Start.addSecs(allDay ? 86400 : 0);
    if (allDay && end.date() == e.Start.date())
        end = e.Start.addDays(1);
    icalcomponent_add_property(ev, zoned(icalproperty_new_dtend(icalTime(end, allDay)), allDay));
    icalcomponent_add_property(ev, icalproperty_new_summary(e.Subject.toUtf8().constData()));
    if (!e.Location.isEmpty())
        icalcomponent_add_property(ev, icalproperty_new_location(e.Location.toUtf8().constData()));
    if (!e.Notes.isEmpty())
        icalcomponent_add_property(ev, icalproperty_new_description(e.Notes.toUtf8().constData()));
    if (e.Reminder()) {
        icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icaltriggertype trigger{};
        // A null time tells libical that the duration is the part that counts. It is negative
        // because the alarm comes before the start: 15 minutes becomes -900 seconds.
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_from_int(-60 * e.ReminderMinutesBefore);
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        icalcomponent_add_property(alarm, icalproperty_new_description("Reminder"));
        icalcomponent_add_component(ev, alarm);
    }
    return ev;
}

// Wall-clock time in Europe/London of a time property of an event.
struct TWallClock {
    QDateTime At;
    bool Date = false;
};
// Gives nothing for a missing property or an invalid time, which callers treat as if the property
// were not there.
std::optional<TWallClock> wallClock(icalproperty* prop, icalcomponent* event)
{
    if (!prop)
        return std::nullopt;
    // Looks for the zone named by TZID among those described in the calendar around the event, so
    // the event must still be part of its tree.
    const icaltimetype t = icalproperty_get_datetime_with_component(prop, event);
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return std::nullopt;
    const QDate day(t.year, t.month, t.day);
    if (!day.isValid())
        return std::nullopt;
    // A date is not converted between zones, as that could move it to the day before or after.
    if (t.is_date)
        return TWallClock{QDateTime(day, QTime(0, 0)), true};
    const QTime time(t.hour, t.minute, t.second);
    static const QTimeZone london(kZone);
    QDateTime instant;
    if (icaltime_is_utc(t)) {
        instant = QDateTime(day, time, QTimeZone::utc());
    } else if (t.zone) {
        instant = QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, t.zone), QTimeZone::utc());
    } else if (icalparameter* tzid = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER)) {
        // A zone the file names but does not describe: known by its name (or
        // by Windows' name for it), else taken as London's.
        QByteArray id = QByteArray(icalparameter_get_tzid(tzid)).trimmed();
        // A leading slash marks a name with a prefix in front of the zone. The last two parts are
        // kept: "/prefix/Europe/London" becomes "Europe/London".
        if (id.startsWith('/'))
            id = id.mid(id.lastIndexOf('/', id.lastIndexOf('/') - 1) + 1);
        QTimeZone zone(id);
        // For example "GMT Standard Time" is not an IANA name but leads to Europe/London.
        if (!zone.isValid())
            zone = QTimeZone(QTimeZone::windowsIdToDefaultIanaId(id));
        if (zone.isValid())
            instant = QDateTime(day, time, zone);
    }
    if (!instant.isValid())
        return TWallClock{QDateTime(day, time), false}; // floating: as it stands
    // Only the reading of the London clock is kept: 12:00 UTC on 1 July 2024 comes back as 13:00.
    const QDateTime local = instant.toTimeZone(london);
    return TWallClock{QDateTime(local.date(), local.time()), false};
}

QList<icalproperty*> properties(icalcomponent* c, icalproperty_kind kind)
{
    QList<icalproperty*> out;
    for (icalproperty* p = icalcomponent_get_first_property(c, kind); p; p = icalcomponent_get_next_property(c, kind))
        out << p;
    return out;
}

// The list is complete before the caller starts on it. libical keeps its place for such a walk
// inside the component, so removing events or starting another walk in the middle would upset it.
QList<icalcomponent*> components(icalcomponent* c, icalcomponent_kind kind)
{
    QList<icalcomponent*> out;
    for (icalcomponent* s = icalcomponent_get_first_component(c, kind); s; s = icalcomponent_get_next_component(c, kind))
        out << s;
    return out;
}

// An event of the file as the diary keeps it.
struct TFileEvent {
    QString Uid;
    TDiaryEntry Entry;
    QList<QDateTime> ExDates;
    // Set for an event that replaces one occurrence of a series: the start that occurrence had by
    // the rule, not the start it has now.
    std::optional<QDateTime> RecurrenceId;
};

TFileEvent readEvent(icalcomponent* ev)
{
    TFileEvent out;
    out.Uid = text(icalcomponent_get_uid(ev)).trimmed();
    const std::optional<TWallClock> start = wallClock(icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY), ev);
    // Thrown while ImportCalendarText is still reading, before it has written anything.
    if (!start)
        throw ECalendarFile(QStringLiteral("An event of the calendar file has no start; nothing was imported."));
    TDiaryEntry& e = out.Entry;
    e.Start = start->At;
    if (start->Date)
        e.Options |= OptionAllDay;
    // An end at or before the start is passed over in favour of DURATION; with neither, an all-day
    // event lasts one day and a timed one has no length.
    if (const auto end = wallClock(icalcomponent_get_first_property(ev, ICAL_DTEND_PROPERTY), ev); end && end->At > e.Start) {
        e.End = end->At;
    } else if (icalproperty* d = icalcomponent_get_first_property(ev, ICAL_DURATION_PROPERTY)) {
        e.End = e.Start.addSecs(icaldurationtype_as_int(icalproperty_get_duration(d)));
    } else {
        e.End = start->Date ? e.Start.addDays(1) : e.Start;
    }
    // Cut here, before takeOver and sameAs, so that a longer subject compares equal to the one an
    // earlier import stored.
    e.Subject = text(icalcomponent_get_summary(ev)).left(80);
    e.Location = text(icalcomponent_get_location(ev));
    e.Notes = text(icalcomponent_get_description(ev));
    if (icalproperty* rule = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype r = icalproperty_get_rrule(rule);
        const QByteArray info = RecurrenceInfoFromRule(text(icalrecurrencetype_as_string(const_cast<icalrecurrencetype*>(&r))));
        // A rule that gives no valid recurrence is dropped, and the event comes in as a single
        // entry at its first start.
        if (IsValidRecurrence(info)) {
            e.RecurrenceInfo = info;
            e.EventType = int(TEventType::Pattern);
        }
    }
    // An exception given as a date alone takes the start time of the series, because
    // occurrenceIndex compares whole times: 6 May for a series at 09:30 becomes 6 May 09:30.
    for (icalproperty* ex : properties(ev, ICAL_EXDATE_PROPERTY))
        if (const auto at = wallClock(ex, ev))
            out.ExDates << (at->Date ? QDateTime(at->At.date(), e.Start.time()) : at->At);
    if (const auto rid = wallClock(icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY), ev))
        out.RecurrenceId = rid->Date ? QDateTime(rid->At.date(), e.Start.time()) : rid->At;
    // Takes the first alarm that has a trigger and leaves the rest.
    for (icalcomponent* alarm : components(ev, ICAL_VALARM_COMPONENT)) {
        icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (!trigger)
            continue;
        const icaltriggertype t = icalproperty_get_trigger(trigger);
        // Stays at 15 when the trigger names a fixed time that cannot be read.
        int minutes = 15;
        if (!icaltime_is_null_time(t.time)) {
            if (const auto at = wallClock(trigger, ev))
                minutes = int(at->At.secsTo(e.Start) / 60);
        } else {
            // A trigger of -PT30M is -1800 seconds and gives 30. One set after the start comes out
            // negative and is raised to 0 below.
            minutes = -icaldurationtype_as_int(t.duration) / 60;
        }
        e.Options |= OptionReminder;
        e.ReminderMinutesBefore = qMax(0, minutes);
        break;
    }
    return out;
}

// The index of the occurrence of a series starting at start; -1 for none.
int occurrenceIndex(const TDiaryEntry& series, const QDateTime& start)
{
    // The place in this list, counted from 0, is used as RecurrenceIndex, so both must count
    // alike. The start has to match exactly; one a minute off gives -1.
    const QList<QDateTime> starts = RecurrenceStarts(series.RecurrenceInfo, series.Start, start);
    for (int i = int(starts.size()) - 1; i >= 0; --i)
        if (starts.at(i) == start)
            return i;
    return -1;
}

std::optional<TDiaryEntry> linkedEntry(QSqlDatabase& db, const QString& syncId)
{
    // Rows for single occurrences are left out, since those are reached through their series. The
    // order by GUID makes the choice the same each time if several rows carry the id.
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT ") + QLatin1String(DiaryRows::PeriodColumns)
                                + QStringLiteral(" FROM Diary WHERE SyncIDField = ? AND (EventType IS NULL OR EventType IN (?, ?)) "
                                                 "ORDER BY \"GUID\""),
                            {syncId, int(TEventType::Single), int(TEventType::Pattern)});
    if (!q.next())
        return std::nullopt;
    return LoadedEntry(q);
}

std::optional<TDiaryEntry> occurrenceRow(QSqlDatabase& db, const QString& series, int index)
{
    // A row of either type means that this occurrence has already left the rule, by being changed
    // or taken out.
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT ") + QLatin1String(DiaryRows::PeriodColumns)
                                + QStringLiteral(" FROM Diary WHERE ParentID = ? AND RecurrenceIndex = ? AND EventType IN (?, ?)"),
                            {series, index, int(TEventType::Changed), int(TEventType::Deleted)});
    if (!q.next())
        return std::nullopt;
    return LoadedEntry(q);
}

// Does not report the row as written; callers follow it with unit.wrote.
void setSyncId(db::Unit& unit, const QString& guid, const QString& syncId)
{
    sql::exec(unit.db(), QStringLiteral("UPDATE Diary SET SyncIDField = ? WHERE \"GUID\" = ?"), {syncId, guid});
}

// What the file says of an entry, over what the diary has.
void takeOver(TDiaryEntry& into, const TDiaryEntry& from)
{
    into.Start = from.Start;
    into.End = from.End;
    into.Subject = from.Subject;
    into.Location = from.Location;
    into.Notes = from.Notes;
    // Replaces just the two flags read from the file; the other options of the diary entry stay.
    into.Options = (into.Options & ~int(OptionAllDay | OptionReminder)) | (from.Options & (OptionAllDay | OptionReminder));
    if (from.Reminder())
        into.ReminderMinutesBefore = from.ReminderMinutesBefore;
    // A changed occurrence keeps its type, which ties it to its series; the type read from the
    // file would cut it loose.
    if (into.EventType != int(TEventType::Changed)) {
        into.EventType = from.EventType;
        into.RecurrenceInfo = from.RecurrenceInfo;
    }
}

// Compares the fields that takeOver sets, so a field added there belongs here too, or a change to
// it alone would not be saved. The minutes count only when there is a reminder.
bool sameAs(const TDiaryEntry& a, const TDiaryEntry& b)
{
    return a.Start == b.Start && a.End == b.End && a.Subject == b.Subject && a.Location == b.Location
        && a.Notes == b.Notes && a.Options == b.Options && a.EventType == b.EventType
        && a.RecurrenceInfo == b.RecurrenceInfo && (!a.Reminder() || a.ReminderMinutesBefore == b.ReminderMinutesBefore);
}

} // namespace

QString SyncIdOfUid(const QString& uid)
{
    // A UID of 150 characters is kept; one of 151 becomes "sha256:" and 64 hex digits, 71
    // characters in all. The same UID gives the same id each time, which is what the link needs.
    if (uid.size() <= kSyncIdWidth)
        return uid;
    return QStringLiteral("sha256:")
        + QString::fromLatin1(QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QByteArray CalendarText(const QList<TDiaryEntry>& entries, const QHash<QString, QString>& uids,
                        const QByteArray& existing, const QDateTime& now)
{
    Component cal;
    // A blank text starts a new calendar. Anything else must parse, since the result replaces the
    // file and whatever could not be read would be lost.
    if (!existing.trimmed().isEmpty()) {
        cal = parseCalendar(existing);
        if (!cal)
            throw ECalendarFile(QStringLiteral("The file is not a calendar that can be read; it was left as it was."));
    } else {
        cal.reset(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
        icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
        icalcomponent_add_property(cal.get(), icalproperty_new_prodid("-//Hollowmere//Diary//EN"));
    }
    // Events linked to the entries go; the rest of the file stays.
    QSet<QString> ours;
    for (const QString& uid : uids)
        ours.insert(uid);
    for (icalcomponent* ev : components(cal.get(), ICAL_VEVENT_COMPONENT))
        if (ours.contains(text(icalcomponent_get_uid(ev)))) {
            // Removing only detaches the event, so it has to be freed as well. A series and its
            // changed occurrences share a UID and go together; they are written anew below.
            icalcomponent_remove_component(cal.get(), ev);
            icalcomponent_free(ev);
        }
    bool haveZone = false;
    for (icalcomponent* tz : components(cal.get(), ICAL_VTIMEZONE_COMPONENT))
        if (icalproperty* id = icalcomponent_get_first_property(tz, ICAL_TZID_PROPERTY))
            haveZone |= text(icalproperty_get_tzid(id)) == QLatin1String(kZone);
    // Timed properties name this zone by its TZID, so the calendar must describe it, but once is
    // enough.
    if (!haveZone)
        icalcomponent_add_component(cal.get(), icalcomponent_new_from_string(kLondonTimezone));

    for (const TDiaryEntry& e : entries) {
        // Changed and deleted occurrences are written along with their series, not by themselves.
        if (e.EventType != int(TEventType::Single) && e.EventType != int(TEventType::Pattern))
            continue;
        const QString uid = uids.value(e.GUID);
        if (uid.isEmpty())
            continue;
        icalcomponent* ev = eventOf(e, uid, now);
        if (e.IsSeries()) {
            // The stored form begins with "RRULE:", while libical expects just the part after it.
            const icalrecurrencetype r = icalrecurrencetype_from_string(
                QString::fromUtf8(e.RecurrenceInfo).remove(QStringLiteral("RRULE:")).toUtf8().constData());
            icalcomponent_add_property(ev, icalproperty_new_rrule(r));
            for (const TDiaryEntry& o : entries)
                if (o.ParentID == e.GUID && o.RecurrenceIndex >= 0) {
                    // Taken out, or changed (then said again below): not an
                    // occurrence of the rule any more.
                    const QDateTime original = OccurrenceStart(e.RecurrenceInfo, e.Start, o.RecurrenceIndex);
                    // Only a deleted occurrence gets an EXDATE. A changed one gets an event with a
                    // RECURRENCE-ID, which takes the place of the original.
                    if (original.isValid() && o.EventType == int(TEventType::Deleted))
                        icalcomponent_add_property(ev, zoned(icalproperty_new_exdate(icalTime(original, e.AllDay())), e.AllDay()));
                }
        }
        icalcomponent_add_component(cal.get(), ev);
        if (!e.IsSeries())
            continue;
        for (const TDiaryEntry& o : entries) {
            if (o.ParentID != e.GUID || o.EventType != int(TEventType::Changed) || o.RecurrenceIndex < 0)
                continue;
            const QDateTime original = OccurrenceStart(e.RecurrenceInfo, e.Start, o.RecurrenceIndex);
            if (!original.isValid())
                continue;
            icalcomponent* changed = eventOf(o, uid, now);
            // Holds the start by the rule, not the new one: an occurrence moved from 09:30 to
            // 11:00 keeps 09:30 here. Whether it is a date or a time follows the series, not the
            // occurrence.
            icalcomponent_add_property(changed,
                                       zoned(icalproperty_new_recurrenceid(icalTime(original, e.AllDay())), e.AllDay()));
            icalcomponent_add_component(cal.get(), changed);
        }
    }
    char* out = icalcomponent_as_ical_string_r(cal.get());
    const QByteArray result(out);
    // The _r form returns a buffer that belongs to the caller, hence the copy and then the free.
    free(out);
    return result;
}

int ExportCalendarFile(db::Unit& unit, const QString& userGUID, const QString& path, const QDateTime& now)
{
    QSqlQuery q = sql::exec(unit.db(), QStringLiteral("SELECT ") + QLatin1String(DiaryRows::PeriodColumns)
                                           + QStringLiteral(", SyncIDField FROM Diary ORDER BY StartTime, \"GUID\""));
    // SyncIDField is selected right after PeriodColumns, so this must equal the number of columns
    // in that list.
    const int syncColumn = 21;
    QList<TDiaryEntry> all;
    QHash<QString, QString> syncIds;
    while (q.next()) {
        all << LoadedEntry(q);
        syncIds.insert(all.last().GUID, q.value(syncColumn).toString());
    }
    // The user's single entries and series, with the occurrences of those series.
    QList<TDiaryEntry> mine;
    QSet<QString> series;
    for (const TDiaryEntry& e : all)
        if ((e.EventType == int(TEventType::Single) || e.IsSeries()) && e.Resources.contains(userGUID, Qt::CaseInsensitive)) {
            mine << e;
            if (e.IsSeries())
                series.insert(e.GUID);
        }
    // A second pass, because the rows come by start time and an occurrence moved forward can stand
    // before its own series.
    for (const TDiaryEntry& e : all)
        if ((e.EventType == int(TEventType::Changed) || e.EventType == int(TEventType::Deleted)) && series.contains(e.ParentID))
            mine << e;
    QHash<QString, QString> uids;
    for (const TDiaryEntry& e : mine) {
        if (e.EventType != int(TEventType::Single) && !e.IsSeries())
            continue;
        QString uid = syncIds.value(e.GUID);
        // The id is made once and stored, so that the next export finds and replaces the same
        // event. mid(1, 36) takes the 36 characters between the braces of the GUID.
        if (uid.isEmpty()) {
            uid = e.GUID.mid(1, 36).toLower() + QStringLiteral("@hollowmere");
            setSyncId(unit, e.GUID, uid);
            unit.wrote(QStringLiteral("Diary"), e.GUID);
        }
        uids.insert(e.GUID, uid);
    }

    QByteArray existing;
    if (QFile::exists(path)) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            throw ECalendarFile(QStringLiteral("The calendar file could not be read: ") + in.errorString());
        existing = in.readAll();
    }
    const QByteArray calendar = CalendarText(mine, uids, existing, now);
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves the old calendar as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(calendar) != calendar.size() || !out.commit())
        throw ECalendarFile(QStringLiteral("The calendar file could not be written: ") + out.errorString());
    // Counts single entries and series; their changed and deleted occurrences are not included.
    return int(uids.size());
}

TCalendarImport ImportCalendarText(db::Unit& unit, const QByteArray& data, const QString& userGUID, const QDateTime& now,
                                   const TImportGuard& guard)
{
    const Component cal = parseCalendar(data);
    if (!cal)
        throw ECalendarFile(QStringLiteral("The file is not a calendar that can be read; nothing was imported."));
    // Read it all first: a fault anywhere changes nothing.
    QList<TFileEvent> masters, overrides;
    for (icalcomponent* ev : components(cal.get(), ICAL_VEVENT_COMPONENT)) {
        TFileEvent fe = readEvent(ev);
        // The made-up id holds from one import to the next only while start and subject stay the
        // same; a change to either gives a new entry.
        if (fe.Uid.isEmpty()) // no UID: linked by what it says
            fe.Uid = QStringLiteral("nouid:") + occurrenceKey(fe.Entry.Start) + fe.Entry.Subject;
        (fe.RecurrenceId ? overrides : masters) << fe;
    }

    TCalendarImport result;
    QHash<QString, TDiaryEntry> seriesByUid;
    // Writes one event over its linked entry or as a new one and returns the entry as the diary
    // then has it, with the GUID the occurrences need.
    auto store = [&](TDiaryEntry incoming, const QString& syncId) -> std::optional<TDiaryEntry> {
        if (std::optional<TDiaryEntry> linked = linkedEntry(unit.db(), syncId)) {
            TDiaryEntry e = *linked;
            takeOver(e, incoming);
            // Importing the same file again ends here for a linked entry: nothing is written or
            // counted.
            if (sameAs(e, *linked))
                return e;
            const bool moved = e.Start != linked->Start;
            // The guard is asked only when an entry with an appointment type would move. If it
            // refuses, the whole event is left out, a changed text included, and the reason goes
            // into Refused.
            if (moved && !e.AppointType.isEmpty() && guard) {
                const QString refusal = guard(*linked);
                if (!refusal.isEmpty()) {
                    result.Refused << linked->Subject + QStringLiteral(": ") + refusal;
                    return linked;
                }
            }
            UpdateEntry(unit, e, now);
            if (moved)
                WriteBack(unit, e); // a move of its record's appointment
            unit.wrote(QStringLiteral("Diary"), e.GUID);
            ++result.Updated;
            return e;
        }
        // A new entry belongs to the importing user alone; a linked one keeps the resources it
        // has.
        incoming.Resources = {userGUID};
        InsertEntry(unit, incoming, now);
        // Updates the row by its GUID, so the insert has to come first.
        setSyncId(unit, incoming.GUID, syncId);
        unit.wrote(QStringLiteral("Diary"), incoming.GUID);
        ++result.Added;
        return incoming;
    };
    for (const TFileEvent& fe : masters) {
        const std::optional<TDiaryEntry> e = store(fe.Entry, SyncIdOfUid(fe.Uid));
        if (!e || !e->IsSeries())
            continue;
        // Keyed by the UID as the file gives it, not by the shortened id, because the overrides
        // are looked up by that same UID.
        seriesByUid.insert(fe.Uid, *e);
        for (const QDateTime& ex : fe.ExDates) {
            const int index = occurrenceIndex(*e, ex);
            // Passes over a date the rule does not produce, and an occurrence that already has a
            // row, so a repeated import neither deletes twice nor undoes a change made in the
            // diary.
            if (index < 0 || occurrenceRow(unit.db(), e->GUID, index))
                continue;
            DeleteOccurrence(unit, *e, index, now);
            unit.wrote(QStringLiteral("Diary"), e->GUID);
        }
    }
    for (const TFileEvent& fe : overrides) {
        const auto series = seriesByUid.constFind(fe.Uid);
        const int index = series == seriesByUid.cend() ? -1 : occurrenceIndex(*series, *fe.RecurrenceId);
        // The original start after the "#" keeps several such occurrences of one UID apart and
        // links each to its own entry at the next import.
        if (index < 0) {
            // An occurrence of no series here: an entry of its own.
            store(fe.Entry, SyncIdOfUid(fe.Uid + QLatin1Char('#') + occurrenceKey(*fe.RecurrenceId)));
            continue;
        }
        std::optional<TDiaryEntry> row = occurrenceRow(unit.db(), series->GUID, index);
        if (row && row->EventType == int(TEventType::Deleted))
            continue; // taken out here: stays out
        const bool created = !row;
        // The new row gets its times and resources here; takeOver then fills in the subject, notes
        // and the rest, and a second write follows only if that made a difference.
        if (created)
            row = ChangeOccurrence(unit, *series, index, fe.Entry.Start, fe.Entry.End, series->Resources, now);
        TDiaryEntry changed = *row;
        takeOver(changed, fe.Entry);
        if (!sameAs(changed, *row)) {
            UpdateEntry(unit, changed, now);
            // A row created just now is counted once, as added below, and not as updated too.
            if (!created)
                ++result.Updated;
        }
        if (created)
            ++result.Added;
        unit.wrote(QStringLiteral("Diary"), changed.GUID);
    }
    return result;
}

} // namespace hlm::diary
