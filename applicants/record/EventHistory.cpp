/*
 * Gathers the history of one property or applicant from the database into a memory table and puts
 * each event into words. LoadEventHistory defines the table's fields, then runs three statements
 * for a property or one for an applicant, and append turns each record into a row. For each row
 * append gets the type's name from EventTypeText and the comment from EventCombinedText, which
 * work only on the values passed in. Sorting comes last, because the property's events and notes
 * are appended one source after the other.
 */
#include "applicants/record/EventHistory.h"

#include "platform/db/MemTable.h"
#include "platform/db/SqlDataset.h"

namespace hlm {

// No number fits two tests, so 45 is a note although it follows directly on the purchaser range 32
// to 44. A number that fits none, such as 0 or 53, falls through to "Other", so the text is never
// empty.
QString EventTypeText(int t)
{
    // Tested in this order: the first that fits names the type.
    if (t == 1 || t == 47)
        return QStringLiteral("Viewing");
    if (t == 2)
        return QStringLiteral("Advertisement");
    if (t == 3)
        return QStringLiteral("Price");
    if (t == 4 || t == 5 || t == 6 || t == 7 || t == 10 || t == 14 || t == 49 || t == 52)
        return QStringLiteral("Other");
    if (t == 8)
        return QStringLiteral("Match");
    if (t == EventTypeDatedNote || t == EventTypeSalesNote)
        return QStringLiteral("Note");
    if (t == 9 || t == 13)
        return QStringLiteral("Letter");
    if (t == 15)
        return QStringLiteral("Valuation");
    if (t == 16)
        return QStringLiteral("Status");
    if (t == 60)
        return QStringLiteral("Text");
    if (t == 61)
        return QStringLiteral("Email");
    if (t == 11 || t == 46)
        return QStringLiteral("Offer");
    if (t >= 32 && t <= 44)
        return QStringLiteral("Purchaser");
    if (t >= 17 && t <= 31)
        return QStringLiteral("Vendor");
    if (t == 50 || t == 51)
        return QStringLiteral("Archive");
    if (t == 48)
        return QStringLiteral("Particulars");
    return QStringLiteral("Other");
}

namespace {

QString joined(const QString& a, const QString& b)
{
    // Trimming removes the joining space when one part is empty: "" and "Called" give "Called",
    // not " Called".
    return (a + QLatin1Char(' ') + b).trimmed();
}

// The types whose comment starts with the other party: the applicant's name in a property's
// history, the address in an applicant's.
bool withApplicant(int t)
{
    return t == 1 || t == 11 || t == EventTypeSalesNote || t == 46 || t == 47;
}

} // namespace

// The other party comes first for the withApplicant types but last for purchaser types 32 to 44.
// For a property, type 1 with "Smith" and "Liked it" gives "Smith Liked it", while type 32 gives
// "Liked it Smith".
QString EventCombinedText(TEventHistoryKind kind, const TEventParts& p)
{
    const int t = p.type;
    const bool purchaser = t >= 32 && t <= 44;
    if (kind == TEventHistoryKind::Property) {
        if (withApplicant(t))
            return joined(p.prospName, p.comments);
        if (t == 2)
            return joined(p.newspaper, p.comments);
        if (t == 8)
            return p.prospName;
        if (purchaser)
            return joined(p.comments, p.prospName);
        return p.comments;
    }
    if (purchaser)
        return joined(p.comments, p.address);
    if (withApplicant(t))
        return joined(p.address, p.comments);
    // For the remaining types the address stands alone and the comments are not shown; the
    // newspaper or the comments appear only when there is no address.
    if (!p.address.isEmpty())
        return p.address;
    if (t == 2)
        return p.newspaper;
    return p.comments;
}

namespace {

void defineFields(TMemTable& table)
{
    // Old field definitions go first, so that a table which already had fields does not keep them
    // beside the new ones.
    table.Close();
    table.ClearFields();
    for (const char* f : {"GUID", "Initials", "HouseGUID", "ProspGUID", "ProspName", "Newspaper", "AddressStringLower",
                          "Comments", "EString", "Combined"})
        table.AddField(QString::fromLatin1(f), ftString);
    table.AddField(QStringLiteral("EventType"), ftInteger);
    table.AddField(QStringLiteral("Date"), ftDate);
    table.AddField(QStringLiteral("Time"), ftTime);
    table.CreateDataSet();
}

// A field the statement does not select reads as empty. This lets append serve all the statements:
// the notes have no ProspName, for example, and only the applicant's statement has
// AddressStringLower.
QString text(TDataSet& q, const char* field)
{
    const QString name = QString::fromLatin1(field);
    return q.FindField(name) ? q.FieldByName(name).AsString() : QString();
}

// A missing date or time stays empty.
template <class T>
QVariant orNull(const T& value)
{
    return value.isValid() ? QVariant(value) : QVariant();
}

// Appends the rows of a statement; notes (no Date column) take date and time
// from their DateTime, and the type given.
void append(TEventHistoryKind kind, TQuery& q, TMemTable& table, int noteType = 0)
{
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        TEventParts parts;
        // A noteType of 0 means that the record carries its own type; the note types 12 and 45 are
        // given by the caller, as their statements select none.
        parts.type = noteType ? noteType : q.FieldByName(QStringLiteral("EventType")).AsInteger();
        // The parts are cut before they are combined, so Combined can be longer than Comments: a
        // viewing in a property's history can reach 255 + 1 + 2048 = 2304 characters.
        parts.comments = text(q, "Comments").left(EventCommentsLength);
        parts.prospName = text(q, "ProspName").left(255);
        parts.newspaper = text(q, "Newspaper");
        parts.address = text(q, "AddressStringLower");
        table.Append();
        auto set = [&table](const char* field, const QVariant& v) {
            table.FieldByName(QString::fromLatin1(field)).SetValue(v);
        };
        set("GUID", text(q, "GUID"));
        set("EventType", parts.type);
        if (noteType) {
            const QDateTime at = q.FieldByName(QStringLiteral("DateTime")).AsDateTime();
            set("Date", orNull(at.date()));
            set("Time", orNull(at.time()));
        } else {
            set("Date", orNull(q.FieldByName(QStringLiteral("Date")).AsDate()));
            set("Time", orNull(q.FieldByName(QStringLiteral("Time")).AsTime()));
        }
        set("Initials", text(q, "Initials"));
        set("HouseGUID", text(q, "HouseGUID"));
        set("ProspGUID", text(q, "ProspGUID"));
        set("ProspName", parts.prospName);
        set("Newspaper", parts.newspaper);
        set("AddressStringLower", parts.address);
        set("Comments", parts.comments);
        set("EString", EventTypeText(parts.type));
        set("Combined", EventCombinedText(kind, parts));
        table.Post();
    }
    q.Close();
}

} // namespace

void LoadEventHistory(QSqlDatabase& db, TEventHistoryKind kind, const QString& guid, TMemTable& table)
{
    // Must come before any append, which sets the fields by name.
    defineFields(table);
    if (kind == TEventHistoryKind::Property) {
        TQuery events(db, QStringLiteral(
                              "SELECT \"GUID\", EventType, \"Date\", \"Time\", Initials, HouseGUID, Comments, ProspGUID, "
                              "ProspName, Newspaper FROM Events WHERE HouseGUID = ? AND EventType > 0 AND "
                              "(COALESCE(Comments, '') <> '' OR COALESCE(Newspaper, '') <> '' OR COALESCE(ProspName, '') <> '')"));
        // The GUID has to be bound before append, since append opens the query.
        events.SetParams({guid});
        append(kind, events, table);
        TQuery notes(db, QStringLiteral("SELECT \"GUID\", \"DateTime\", Comments, Initials, HouseGUID FROM CSVNotes "
                                        "WHERE HouseGUID = ?"));
        notes.SetParams({guid});
        append(kind, notes, table, EventTypeDatedNote);
        TQuery sales(db, QStringLiteral("SELECT \"GUID\", \"DateTime\", Comments, Initials, HouseGUID FROM SalesNotes "
                                        "WHERE HouseGUID = ?"));
        sales.SetParams({guid});
        append(kind, sales, table, EventTypeSalesNote);
    } else {
        // Letters and general events without a comment say nothing here.
        TQuery events(db, QStringLiteral("SELECT E.\"GUID\", E.EventType, E.\"Date\", E.\"Time\", E.Initials, E.HouseGUID, "
                                         "E.ProspGUID, E.Comments, E.Newspaper, H.AddressStringLower FROM Events E "
                                         "LEFT JOIN Houses H ON H.\"GUID\" = E.HouseGUID WHERE E.ProspGUID = ? AND "
                                         "NOT (E.EventType IN (13, 14) AND COALESCE(E.Comments, '') = '')"));
        // The left join keeps events without a house; their address is empty, so the combined text
        // falls back on the newspaper or the comments.
        events.SetParams({guid});
        append(kind, events, table);
    }
    // Merges the sources into one sequence. At the same date and time the type text decides:
    // "Note" stands before "Viewing".
    table.SortOn(QStringLiteral("Date;Time;EString"));
    table.First();
}

} // namespace hlm
