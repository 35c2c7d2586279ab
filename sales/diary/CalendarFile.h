#pragma once

#include "platform/db/Unit.h"
#include "sales/diary/DiaryStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <functional>
#include <stdexcept>

namespace hlm::diary {

// A calendar file that cannot be read or written; nothing was changed.
class ECalendarFile : public std::runtime_error {
public:
    explicit ECalendarFile(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The link kept in SyncIDField for an event's UID: the UID itself, or a
// stable digest of it when it is longer than the column.
QString SyncIdOfUid(const QString& uid);

// The user's diary entries as iCalendar text: times in Europe/London (with
// its VTIMEZONE), all-day entries as dates, series with their RRULE, the
// occurrences taken out as EXDATE and those changed as RECURRENCE-ID events,
// reminders as VALARM. uids: the UID of each single entry and series by GUID.
// existing: a file's text to merge into (its events with those UIDs are
// replaced, every other component kept); empty for a new calendar.
QByteArray CalendarText(const QList<TDiaryEntry>& entries, const QHash<QString, QString>& uids,
                        const QByteArray& existing, const QDateTime& now);

// Exports the user's entries to path (a new file, or an existing calendar
// merged as above), written whole or not at all; each exported entry keeps
// its UID in SyncIDField, in the unit. The number of events written.
int ExportCalendarFile(db::Unit& unit, const QString& userGUID, const QString& path, const QDateTime& now);

// What an import did.
struct TCalendarImport {
    int Added = 0;
    int Updated = 0;
    // Entries of a viewing, valuation, survey or completion whose change was
    // refused (their record is open): subject and why.
    QStringList Refused;
};

// Refusal text for changing an entry of a record (empty: allowed).
using TImportGuard = std::function<QString(const TDiaryEntry&)>;

// Reads iCalendar text as any program writes it (UTC, floating and zoned
// times are taken to Europe/London wall-clock time): events linked by UID
// update their entries, the rest are added for the user; nothing is deleted.
// A viewing, valuation, survey or completion entry that moves writes the move
// back to its record, when the guard allows. Everything in the caller's unit;
// text that is not a well-formed calendar raises ECalendarFile first.
TCalendarImport ImportCalendarText(db::Unit& unit, const QByteArray& text, const QString& userGUID, const QDateTime& now,
                                   const TImportGuard& guard = {});

} // namespace hlm::diary
