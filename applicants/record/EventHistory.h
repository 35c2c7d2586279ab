#pragma once

#include <QSqlDatabase>
#include <QString>

namespace hlm {

class TMemTable;

// Whose history a list shows: a property's (its events, dated notes and sales
// notes) or an applicant's (its events, with the property of each).
enum class TEventHistoryKind { Property, Applicant };

// The readable type of an event ("Viewing", "Note", "Purchaser"...).
QString EventTypeText(int eventType);

// The parts of an event that its comment is made of.
struct TEventParts {
    int type = 0;
    QString comments;
    QString prospName; // the applicant's name (property history)
    QString newspaper;
    QString address;   // the property's address (applicant history)
};
// The one comment text an event shows in the history of its kind.
QString EventCombinedText(TEventHistoryKind kind, const TEventParts& parts);

// Dated notes and sales notes stand in a property's history as events of these types.
constexpr int EventTypeDatedNote = 12;
constexpr int EventTypeSalesNote = 45;
// Comments longer than this are cut in the list.
constexpr int EventCommentsLength = 2048;

// The history of the property or applicant (guid) into the table, which this
// defines: GUID, EventType, Date, Time, Initials, HouseGUID, ProspGUID,
// ProspName, Newspaper, AddressStringLower, Comments, EString and Combined; by
// date, time and type text.
// Property: its events of a type above 0 that have a comment, a newspaper or an
// applicant's name, its dated notes and its sales notes. Applicant: its events
// except letters and general events without comments.
void LoadEventHistory(QSqlDatabase& db, TEventHistoryKind kind, const QString& guid, TMemTable& table);

} // namespace hlm
