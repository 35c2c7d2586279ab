/*
 * Reads, checks, saves and deletes viewings, and keeps the events, client reviews and diary
 * entries that hang on them in step. An edit starts from ReadViewing, whose result is kept as the
 * old state, or from NewViewing with no old state. SaveViewing compares the two to decide what to
 * write, and its sendAutoLetter result is what ConfirmationAfterSave takes. It does not itself
 * check for a missing date or a clash, nor touch the diary: those are separate calls for the
 * caller to make. Writes go through the unit passed in, so they stand or fall with it.
 */
#include "sales/viewings/ViewingRules.h"

#include "platform/db/Dataset.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/data/GuidParam.h"
#include "shell/data/HLMTypes.h"
#include "shell/data/LogParams.h"
#include "shell/data/ReviewDates.h"
#include "shell/main/DiaryAppointments.h"

#include <QLocale>
#include <QSqlRecord>

namespace hlm::viewings {

namespace {

// 59 minutes: a viewing an hour after another does not clash with it.
constexpr int kClashSeconds = 3540;

// The order here is binding: values() supplies the parameters and ReadViewing takes the fields by
// position. SaveViewing also splits the text at comma and blank and counts its commas, so keep
// that separator exactly. GUID and RecRv stay out because they are handled apart.
const QString kColumns = QStringLiteral(
    "HouseGUID, ProspGUID, \"Date\", \"Time\", Comments, Accompanied, EnterinDiary, DateEntered, AppointMade, "
    "AppointConfirmed, VendorInformed, WhereToMeet, AmendDateTime, ProspName, ResourceID, Cancelled, AppMadeBy, "
    "AutoEmailSent, ConfEmailSent");

// An invalid date is bound as a null that still has the date type.
QVariant dateParam(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

// Midnight is a valid time and is stored as such; only an invalid time becomes null.
QVariant timeParam(const QTime& t)
{
    return t.isValid() ? QVariant(t) : QVariant(QMetaType(QMetaType::QTime));
}

// One value per entry of kColumns, in that order. The current time goes to AmendDateTime, so every
// save stamps the row.
QVariantList values(const TViewing& v, const QDateTime& now)
{
    return {GuidParam(v.HouseGUID), GuidParam(v.ProspGUID), dateParam(v.Date), timeParam(v.Time), v.Comments,
            v.Accompanied, v.EnterinDiary, dateParam(v.DateEntered), v.AppointMade, v.AppointConfirmed,
            v.VendorInformed, v.WhereToMeet, now, v.ProspName, GuidParam(v.ResourceID), v.Cancelled,
            GuidParam(v.AppMadeBy), v.AutoEmailSent, v.ConfEmailSent};
}

// No statement here sets RecRv, so its value after a write has to be read back from the row.
qint64 recRvOf(QSqlDatabase& db, const QString& guid)
{
    return sql::scalar(db, QStringLiteral("SELECT RecRv FROM Viewings WHERE \"GUID\" = ?"), {GuidParam(guid)})
        .toLongLong();
}

// Called when an update matched no row. Whether the GUID still exists tells a changed viewing from
// a deleted one; either way it throws.
[[noreturn]] void conflict(QSqlDatabase& db, const QString& guid)
{
    if (sql::scalar(db, QStringLiteral("SELECT 1 FROM Viewings WHERE \"GUID\" = ?"), {GuidParam(guid)}).isValid())
        throw ERecordChanged(QStringLiteral("Another user has changed the viewing since it was read; nothing was saved."));
    throw ERecordDeleted(QStringLiteral("Another user has deleted the viewing since it was read; nothing was saved."));
}

// A viewing with no old state counts as changed.
bool dateOrTimeChanged(const TViewing& v, const std::optional<TViewing>& old)
{
    return !old || old->Date != v.Date || old->Time != v.Time;
}

// An empty record GUID gives an empty client without a lookup.
QString clientOf(QSqlDatabase& db, bool applicant, const QString& record)
{
    return record.isEmpty() ? QString() : GetPartyClientGUID(db, applicant, record);
}

} // namespace

QString ViewingStatusCaption(int status)
{
    switch (status) {
    case vsProvisional:
        return QStringLiteral("Provisional");
    case vsTentative:
        return QStringLiteral("Tentative");
    case vsConfirmed:
        return QStringLiteral("Confirmed");
    case vsCompleted:
        return QStringLiteral("Completed");
    case vsCancelled:
        return QStringLiteral("Cancelled");
    default:
        return {};
    }
}

// DiaryMessage compares the stored text with 'At Property' and 'At Office', so a change of wording
// here must be made there too. The first item is the blank choice.
QStringList WhereToMeetItems()
{
    return {QString(), QStringLiteral("At Property"), QStringLiteral("At Office"), QStringLiteral("See Comments")};
}

// The tests run from the strongest state down, and the first match wins. Made and vendor informed
// but not confirmed is Tentative; vendor informed alone is still Provisional.
int ViewingStatusOf(const TViewing& v)
{
    if (v.Cancelled)
        return vsCancelled;
    if (v.AppointMade && v.AppointConfirmed && v.VendorInformed)
        return vsCompleted;
    if (v.AppointMade && v.AppointConfirmed)
        return vsConfirmed;
    if (v.AppointMade || v.AppointConfirmed)
        return vsTentative;
    return vsProvisional;
}

// Provisional has no case of its own and shares the default colour with any unknown number.
QColor ViewingStatusColour(int status)
{
    switch (status) {
    case vsCancelled:
        return Qt::black;
    case vsCompleted:
        return Qt::red;
    case vsConfirmed:
        return QColor(0, 255, 0);
    case vsTentative:
        return Qt::yellow;
    default:
        return QColor(0xD6, 0xDB, 0xE9); // the lists' group colour
    }
}

// Fields are taken by a running index: GUID and RecRv first, then kColumns in its order. RecRv
// must be kept with the result, as SaveViewing uses it to detect a change by someone else.
std::optional<TViewing> ReadViewing(QSqlDatabase& db, const QString& guid)
{
    const QSqlRecord r = sql::firstRow(
        db, QStringLiteral("SELECT \"GUID\", RecRv, %1 FROM Viewings WHERE \"GUID\" = ?").arg(kColumns),
        {GuidParam(guid)});
    if (r.isEmpty())
        return std::nullopt;
    TViewing v;
    int i = 0;
    v.GUID = r.value(i++).toString();
    v.RecRv = r.value(i++).toLongLong();
    v.HouseGUID = r.value(i++).toString();
    v.ProspGUID = r.value(i++).toString();
    v.Date = r.value(i++).toDate();
    v.Time = r.value(i++).toTime();
    v.Comments = r.value(i++).toString();
    v.Accompanied = r.value(i++).toBool();
    v.EnterinDiary = r.value(i++).toBool();
    v.DateEntered = r.value(i++).toDate();
    v.AppointMade = r.value(i++).toBool();
    v.AppointConfirmed = r.value(i++).toBool();
    v.VendorInformed = r.value(i++).toBool();
    v.WhereToMeet = r.value(i++).toString();
    // The field is not kept, but the index must still step over it or each later field would be
    // read one place off.
    ++i; // AmendDateTime
    v.ProspName = r.value(i++).toString();
    v.ResourceID = r.value(i++).toString();
    v.Cancelled = r.value(i++).toBool();
    v.AppMadeBy = r.value(i++).toString();
    // Null counts as sent, so a row without a value is not taken for one with an e-mail due. The
    // index moves on only after both uses.
    v.AutoEmailSent = r.value(i).isNull() || r.value(i).toBool();
    ++i;
    v.ConfEmailSent = r.value(i).isNull() || r.value(i).toBool();
    return v;
}

// Nothing is stored yet; passing no old state to SaveViewing inserts it. The default of noon today
// may already be past: at 15:00 ClashCheckDue stays false until the date or time is moved ahead.
TViewing NewViewing(const THWDataModule& dm, const QString& houseGUID, const QString& prospGUID)
{
    TViewing v;
    v.GUID = NewGuid();
    v.HouseGUID = houseGUID;
    v.ProspGUID = prospGUID;
    v.AppMadeBy = dm.Session.LoginGUID;
    v.DateEntered = dm.ServerDate();
    v.Date = dm.ServerDate();
    v.Time = QTime(12, 0);
    return v;
}

// Gives the name in the same order as ClientNameSql, with initials in place of blank first names.
// It is empty when the applicant or its client cannot be found.
QString ViewingProspName(QSqlDatabase& db, const QString& prospGUID)
{
    const QString client = clientOf(db, true, prospGUID);
    if (client.isEmpty())
        return {};
    const QSqlRecord r = sql::firstRow(
        db, QStringLiteral("SELECT Salutation, Initials, Surname, FirstNames FROM Clients WHERE \"GUID\" = ?"),
        {GuidParam(client)});
    if (r.isEmpty())
        return {};
    QStringList parts;
    const QString given = r.value(3).toString().trimmed();
    for (const QString& p : {r.value(0).toString().trimmed(), given.isEmpty() ? r.value(1).toString().trimmed() : given,
                             r.value(2).toString().trimmed()})
        if (!p.isEmpty())
            parts << p;
    return parts.join(QLatin1Char(' '));
}

QString MissingDateTimeError(const TViewing& v)
{
    if (v.Date.isValid() && v.Time.isValid())
        return {};
    return QStringLiteral("A date and time must be entered for the viewing");
}

// An edit that leaves date and time alone does not ask again, and a viewing already in the past is
// not checked.
bool ClashCheckDue(const TViewing& v, const std::optional<TViewing>& old, bool checkOn, const QDateTime& now)
{
    return checkOn && dateOrTimeChanged(v, old) && v.Date.isValid() && v.Time.isValid()
           && QDateTime(v.Date, v.Time) >= now;
}

// Looks for another viewing on the same day for the same applicant or the same property, and
// returns the question to put to the user, or an empty text when there is none. It blocks nothing
// itself.
QString ClashWarning(QSqlDatabase& db, const TViewing& v)
{
    if (!v.Date.isValid() || !v.Time.isValid() || (v.HouseGUID.isEmpty() && v.ProspGUID.isEmpty()))
        return {};
    const int at = v.Time.msecsSinceStartOfDay() / 1000;
    // The window is held inside the day because QTime::addSecs wraps at midnight. A viewing at
    // 14:00 is 50400 seconds, giving 13:01 to 14:59; one at 00:30 would start below zero and is
    // cut to 00:00, so it looks from 00:00 to 01:29.
    const QTime from = QTime(0, 0).addSecs(std::max(0, at - kClashSeconds));
    const QTime to = QTime(0, 0).addSecs(std::min(24 * 3600 - 1, at + kClashSeconds));
    // The viewing's own GUID is excluded, or saving an edited viewing would clash with its stored
    // row. One match is enough for the warning.
    const QSqlRecord r = sql::firstRow(
        db,
        QStringLiteral("SELECT v.ProspName, h.AddressString FROM Viewings v LEFT JOIN Houses h ON h.\"GUID\" = v.HouseGUID "
                       "WHERE v.\"GUID\" <> ? AND (v.ProspGUID = ? OR v.HouseGUID = ?) AND v.\"Date\" = ? "
                       "AND v.\"Time\" >= ? AND v.\"Time\" <= ? LIMIT 1"),
        {GuidParam(v.GUID), GuidParam(v.ProspGUID), GuidParam(v.HouseGUID), v.Date, from, to});
    if (r.isEmpty())
        return {};
    return QStringLiteral("There is another viewing within one hour of this viewing") + QStringLiteral(". ")
           + r.value(0).toString() + QStringLiteral(" ") + QStringLiteral("Viewing") + QStringLiteral(" ")
           + r.value(1).toString() + QStringLiteral(". ") + QStringLiteral("Do you wish to save this viewing?");
}

// Sets both flags to false when e-mails are due and to true when there is nothing to send, and
// returns true only in the first case. A viewing dated today still counts as live; a cancelled or
// past one does not.
bool ApplyEmailFlags(TViewing& v, const std::optional<TViewing>& old, const QDate& today)
{
    const bool live = !v.Cancelled && v.Date.isValid() && v.Date >= today;
    if (live && v.BothConfirmed()) {
        const bool changed = !old || old->AppointMade != v.AppointMade || old->AppointConfirmed != v.AppointConfirmed
                             || dateOrTimeChanged(v, old);
        // Leaving the flags as they were read keeps an edit of, say, the comments from sending the
        // confirmation again.
        if (!changed)
            return false;
        v.AutoEmailSent = false;
        v.ConfEmailSent = false;
        return true;
    }
    v.AutoEmailSent = true;
    v.ConfEmailSent = true;
    return false;
}

// The viewing passed in is updated too: name, e-mail flags, GUID if it was empty, and RecRv.
// Events and the vendor note are written before the row, so when a conflict throws, the caller
// must drop the whole unit for 'nothing was saved' to be true.
TViewingSaveOutcome SaveViewing(db::Unit& unit, THWDataModule& dm, TViewing& v, const std::optional<TViewing>& old)
{
    QSqlDatabase& db = unit.db();
    TViewingSaveOutcome out;
    const QDateTime now = dm.ServerNow();

    // The viewing event of the old date goes; the one of the new date is
    // written after the row.
    if (old && old->Date.isValid())
        dm.SQLDeleteEvent(unit, v.HouseGUID, v.ProspGUID, etViewing, old->Date);

    // Done first because the note, the events and the row below all carry this name.
    if (!v.ProspGUID.isEmpty())
        v.ProspName = ViewingProspName(db, v.ProspGUID);

    // The note is written only when the flag goes from off to on, so later saves do not repeat it.
    if (v.VendorInformed && !(old && old->VendorInformed)) {
        sql::exec(db,
                  QStringLiteral("INSERT INTO CSVNotes (\"GUID\", HouseGUID, BranchRef, \"DateTime\", Comments, Initials) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
                  {NewGuid(), GuidParam(v.HouseGUID), dm.Branch.ThisBranchRef, now,
                   QStringLiteral("Viewing Feedback") + QStringLiteral(": ") + v.ProspName + QStringLiteral(" - ")
                       + QStringLiteral("Vendor updated"),
                   dm.Session.LoginInits.left(4)});
        out.vendorNoteWritten = true;
    }

    // Unlike the note, this event is stored on each save while the flag is set, so its text
    // follows a changed date or time.
    if (v.VendorInformed && !v.Cancelled) {
        TEventParams p;
        p.HouseGUID = v.HouseGUID;
        p.ProspGUID = v.ProspGUID;
        p.PName = v.ProspName;
        p.EventType = etViewingVendInf;
        p.Comments = QStringLiteral("Vendor Informed of viewing on") + QStringLiteral(" ")
                     + QLocale().toString(v.Date, QLocale::ShortFormat) + QStringLiteral(" ") + QStringLiteral("at")
                     + QStringLiteral(" ") + QLocale().toString(v.Time, QLocale::LongFormat);
        p.DelFirst = true;
        dm.SQLStoreEvent(unit, p);
    }

    // Must come before values() is called, since it changes the flags that are written to the row.
    out.sendAutoLetter = ApplyEmailFlags(v, old, dm.ServerDate());

    if (!old) {
        if (v.GUID.isEmpty())
            v.GUID = NewGuid();
        // The 19 columns have 18 commas; adding 2 gives 20 placeholders, the last one for the
        // GUID.
        sql::exec(db,
                  QStringLiteral("INSERT INTO Viewings (%1, \"GUID\") VALUES (%2)")
                      .arg(kColumns, sql::placeholders(kColumns.count(QLatin1Char(',')) + 2)),
                  values(v, now) + QVariantList{GuidParam(v.GUID)});
    } else {
        QStringList sets;
        for (const QString& c : kColumns.split(QStringLiteral(", ")))
            sets << c + QStringLiteral(" = ?");
        // The update matches only while the row still has the RecRv that was read. If another save
        // has changed it, no row is affected and conflict() reports it.
        const int n = sql::execAffected(
            db,
            QStringLiteral("UPDATE Viewings SET %1 WHERE \"GUID\" = ? AND RecRv = ?").arg(sets.join(QStringLiteral(", "))),
            values(v, now) + QVariantList{GuidParam(v.GUID), old->RecRv});
        if (n != 1)
            conflict(db, v.GUID);
    }
    // With the fresh number the caller can use this viewing as the old state of a further save.
    v.RecRv = recRvOf(db, v.GUID);
    unit.wrote(QStringLiteral("Viewings"), NormaliseGuid(v.GUID));

    // One viewing event a day for the pair: an earlier viewing of the same
    // applicant and property keeps its own.
    if (!v.Cancelled) {
        TEventParams p;
        p.HouseGUID = v.HouseGUID;
        p.ProspGUID = v.ProspGUID;
        p.PName = v.ProspName;
        p.EventType = etViewing;
        p.Comments = v.Comments;
        p.ThisDate = v.Date;
        p.ThisTime = v.Time;
        p.DelFirst = true;
        p.UseDate = true;
        dm.SQLStoreEvent(unit, p);
    }

    const QDate today = dm.ServerDate();
    // Both reviews are pushed for a cancelled viewing as well, unlike the event above.
    PushClientReview(unit, dm.AdminSettings, clientOf(db, true, v.ProspGUID), rvwAppViewing, today);
    PushClientReview(unit, dm.AdminSettings, clientOf(db, false, v.HouseGUID), rvwVendViewing, today);
    return out;
}

// Any other meeting place, a blank one included, refers the reader to the viewing.
QString DiaryMessage(const TViewing& v, const QString& address)
{
    QString where;
    if (v.WhereToMeet == QLatin1String("At Property"))
        where = QStringLiteral("Meet at property");
    else if (v.WhereToMeet == QLatin1String("At Office"))
        where = QStringLiteral("Meet at office, then");
    else
        where = QStringLiteral("See viewing for details");
    return where + QStringLiteral("\r\n") + v.ProspName + QStringLiteral("\r\n") + address;
}

// Creates the viewing's diary entry or reworks the one found, and returns true when there was one
// already. Parent GUID and type 'V' together tie the entry to the viewing, and the deletes use the
// same pair.
bool PostViewingToDiary(db::Unit& unit, IDiaryAppointments& diary, const THWDataModule& dm, const TViewing& v,
                        const QDateTime& start, const QDateTime& finish, const QString& message)
{
    const QString guid = NormaliseGuid(v.GUID);
    const std::optional<TDiaryAppointment> existing = diary.FindSchedulerEvent(unit.db(), guid, QStringLiteral("V"));
    // A viewing never has two entries.
    if (!existing)
        diary.DeleteSchedulerEvents(unit, guid, QStringLiteral("V"));
    TAppointmentRequest r;
    r.ParentGUID = guid;
    r.AppointType = QStringLiteral("V");
    r.HouseGUID = v.HouseGUID;
    r.User = v.ResourceID;
    r.Start = start;
    // Whole minutes, rounded down: 45 minutes 30 seconds is 2730 seconds and gives 45. A finish
    // before the start gives 0.
    r.DefaultMinutes = std::max<qint64>(0, start.secsTo(finish)) / 60;
    r.AlarmActive = dm.AdminSettings.DefAlarmActive;
    r.AlarmBefore = dm.AdminSettings.DefAlarmBefore;
    r.Now = dm.ServerNow();
    r.Subject = GetClientAtPropertyText(clientOf(unit.db(), true, v.ProspGUID), v.HouseGUID);
    r.Notes = message;
    TDiaryAppointment a = PrepareAppointment(existing, r);
    diary.PostAppointment(unit, a);
    unit.wrote(QStringLiteral("Diary"), a.GUID);
    return existing.has_value();
}

// Only an accompanied viewing that is not cancelled has a diary entry. Without a diary the call
// does nothing.
void SyncViewingDiary(db::Unit& unit, IDiaryAppointments* diary, const THWDataModule& dm, const TViewing& v)
{
    if (!diary)
        return;
    const QString guid = NormaliseGuid(v.GUID);
    if (!v.Accompanied || v.Cancelled) {
        diary->DeleteSchedulerEvents(unit, guid, QStringLiteral("V"));
        return;
    }
    // Too little is known to post an entry, so the diary is left as it stands, including an entry
    // made earlier.
    if (v.ResourceID.isEmpty() || !v.Date.isValid() || !v.Time.isValid() || v.ProspGUID.isEmpty()
        || v.HouseGUID.isEmpty())
        return;
    const QDateTime start(v.Date, v.Time);
    const QString address =
        sql::scalar(unit.db(), QStringLiteral("SELECT AddressString FROM Houses WHERE \"GUID\" = ?"),
                    {GuidParam(v.HouseGUID)})
            .toString();
    // The setting is in minutes: 30 becomes 1800 seconds here, and PostViewingToDiary turns the
    // span back into 30 minutes.
    PostViewingToDiary(unit, *diary, dm, v, start, start.addSecs(60LL * dm.AdminSettings.DefViewingTime),
                       DiaryMessage(v, address));
}

// Decides what the user sees after a save. Without a confirmation letter set up there is nothing
// to offer; with automatic e-mails off the user is asked about a letter; with them on the user is
// at most told, and only if that notice is switched on.
TConfirmation ConfirmationAfterSave(const TViewing& v, bool sendAutoLetter, const TAdminSettings& admin)
{
    if (!sendAutoLetter || v.Cancelled || !v.BothConfirmed() || admin.AutoViewingEmailConfLetter.isEmpty())
        return {};
    if (!admin.AutoViewingEmails)
        return {TConfirmationStep::AskForLetter, QStringLiteral("Do you want to send a viewing confirmation?")};
    if (!admin.AutoViewingNotifyWarningMessage)
        return {};
    // The vendor is mentioned only when a vendor letter is set up as well.
    QString text = admin.AutoViewingVendorEmailConfLetter.isEmpty()
                       ? QStringLiteral("A confirmation email will be automatically sent to the applicant within a few "
                                        "minutes")
                       : QStringLiteral("A confirmation email will be automatically sent to both the applicant and "
                                        "vendor within a few minutes");
    if (admin.AutoViewingTestMode)
        text += QStringLiteral(" (Test Mode)!");
    return {TConfirmationStep::Notice, text};
}

// Takes the viewing's dependent records along with its row. The event is found by property,
// applicant and date, so the viewing passed in must hold the stored values, not unsaved edits.
void DeleteViewing(db::Unit& unit, THWDataModule& dm, const TViewing& v)
{
    QSqlDatabase& db = unit.db();
    const QVariant guid = GuidParam(v.GUID);
    sql::exec(db, QStringLiteral("DELETE FROM Viewings WHERE \"GUID\" = ?"), {guid});
    sql::exec(db, QStringLiteral("DELETE FROM AutomatedViewings WHERE ViewingGUID = ?"), {guid});
    if (v.Date.isValid())
        dm.SQLDeleteEvent(unit, v.HouseGUID, v.ProspGUID, etViewing, v.Date);
    DiaryRows::Delete(unit, NormaliseGuid(v.GUID), QStringLiteral("V"));
    unit.wrote(QStringLiteral("Viewings"), NormaliseGuid(v.GUID));
}

} // namespace hlm::viewings
