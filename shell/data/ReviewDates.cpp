/*
 * Works out and stores when a client was last reviewed and when the next review is due. Updates
 * pass one test first: they must be forced, or automatic reviews must be on and the reason among
 * those chosen. Those that pass write today and the next date to the client's row. Setting a
 * frequency or pushing a review builds such an update and sends it the same way, while
 * SetClientNextReviewDate writes its column directly.
 */
#include "shell/data/ReviewDates.h"

#include "platform/db/DbError.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"
#include "platform/text/UKFormat.h"
#include "shell/data/Settings.h"

#include <array>

namespace hlm {

namespace {

// The position in this list is the numeric value of the review type, so the order must follow the
// enum. One caption too many does not compile, but one too few does, and leaves a null pointer at
// the end.
constexpr std::array<const char*, ReviewTypeCount> captions = {
    "Review frequency change",
    "Client Review",
    "Progress Review",
    "Applicant Matches Review",
    "Applicant details changed",
    "Applicant offer added or amended",
    "Applicant sales chasing event entered",
    "Applicant viewing added or amended",
    "Applicant data changed",
    "Applicant dated note added or amended",
    "Applicant communication sent",
    "Vendor offer added or amended",
    "Vendor sales chasing event entered",
    "Vendor viewing added or amended",
    "Vendor asking price change",
    "Vendor data changed",
    "Vendor dated note added or amended",
    "Vendor communication sent",
};

// The dates are worked out here from the bound date of today, so that both engines
// give the same calendar date whatever the clock change in between.
void writeReviewDates(QSqlDatabase& db, const QString& clientGUID, bool force, bool fromFrequency,
                      const QDate& date, const QDate& today)
{
    // The date passed in counts only when the frequency is not used.
    QDate next = date;
    if (fromFrequency) {
        const QVariant freq =
            sql::scalar(db, QStringLiteral("SELECT ReviewFreq FROM Clients WHERE \"GUID\" = ?"), {clientGUID});
        // An invalid value means there is no such client, while a null one means a client without
        // a frequency. With 30 days and a today of 1 March, the next review falls on 31 March.
        if (!freq.isValid())
            return;
        // No frequency gives no next date, as the sum with an empty number would.
        next = freq.isNull() ? QDate() : today.addDays(freq.toInt());
    }
    QString text = QStringLiteral("UPDATE Clients SET LastReviewDate = ?, NextReviewDate = ? WHERE \"GUID\" = ?");
    QVariantList params{today, next, clientGUID};
    // Unless forced, the next date can only move later: a stored 10 May stays when 3 May is worked
    // out, and LastReviewDate then stays too. A stored null fails the comparison, so that client
    // is left alone as well.
    if (!force) {
        text += QStringLiteral(" AND NextReviewDate < ?");
        params << next;
    }
    sql::exec(db, text, params);
}

bool wanted(const TReviewUpdate& u, const TAutoReviewSettings& settings)
{
    // This comes before Force is looked at, so even a forced update does nothing without a client.
    if (u.ClientGUID.isEmpty())
        return false;
    return u.Force || (settings.AutoReviewClients && settings.AutomaticReviews.contains(int(u.Reason)));
}

} // namespace

QString ReviewTypeCaption(TReviewTypes reason)
{
    const int i = int(reason);
    // A value outside the list gives an empty caption instead of a read past the array.
    return i >= 0 && i < ReviewTypeCount ? QString::fromLatin1(captions[size_t(i)]) : QString();
}

void UpdateClientReviewDates(db::Unit& unit, const TReviewUpdate& update, const TAutoReviewSettings& settings,
                             const QDate& today)
{
    // The overload without a unit has already asked this, but callers with their own unit come
    // straight here.
    if (wanted(update, settings))
        writeReviewDates(unit.db(), update.ClientGUID, update.Force, update.FromFrequency, update.Date, today);
}

void UpdateClientReviewDates(const TReviewUpdate& update, const TAutoReviewSettings& settings, const QDate& today)
{
    // Most automatic updates are not wanted: those open no connection.
    if (wanted(update, settings))
        db::InOwnUnit([&](db::Unit& unit) { UpdateClientReviewDates(unit, update, settings, today); });
}

// A result of 0 can mean an unknown client, no frequency or a stored 0.
int GetClientReviewFreq(const QString& clientGUID)
{
    TDBWithSession s;
    return sql::scalar(s.db(), QStringLiteral("SELECT ReviewFreq FROM Clients WHERE \"GUID\" = ? LIMIT 1"), {clientGUID})
        .toInt();
}

void SetClientReviewFreq(db::Unit& unit, const QString& clientGUID, int days, const QDate& today)
{
    sql::exec(unit.db(), QStringLiteral("UPDATE Clients SET ReviewFreq = ? WHERE \"GUID\" = ?"), {days, clientGUID});
    // The frequency must be written first, because this call reads it back from the row within the
    // same unit. The settings can stay empty, since Force bypasses them.
    UpdateClientReviewDates(unit, {.ClientGUID = clientGUID, .Force = true, .FromFrequency = true}, {}, today);
}

void SetClientReviewFreq(const QString& clientGUID, int days, const QDate& today)
{
    db::InOwnUnit([&](db::Unit& unit) { SetClientReviewFreq(unit, clientGUID, days, today); });
}

QDate GetClientNextReviewDate(const QString& clientGUID)
{
    TDBWithSession s;
    return VariantToDate(
        sql::scalar(s.db(), QStringLiteral("SELECT NextReviewDate FROM Clients WHERE \"GUID\" = ? LIMIT 1"), {clientGUID}));
}

// The date is written unconditionally, so it can also move earlier, and LastReviewDate is not
// touched. The result is true even when no row matched, as the number of changed rows is not
// looked at.
bool SetClientNextReviewDate(const QString& clientGUID, const QDate& date)
{
    try {
        TDBWithSession s;
        sql::exec(s.db(), QStringLiteral("UPDATE Clients SET NextReviewDate = ? WHERE \"GUID\" = ?"), {date, clientGUID});
        return true;
    } catch (const DbError&) {
        // The review date is a convenience: a failure must not stop the caller's work.
        return false;
    }
}

TAutoReviewSettings AutoReviewSettingsOf(const TAdminSettings& admin)
{
    TAutoReviewSettings s;
    s.AutoReviewClients = admin.AutoReviewClients;
    s.AutomaticReviews = admin.AutomaticReviews;
    return s;
}

void PushClientReview(db::Unit& unit, const TAdminSettings& admin, const QString& clientGUID, TReviewTypes reason,
                      const QDate& today)
{
    TReviewUpdate r;
    r.ClientGUID = clientGUID;
    // The next date comes from the client's own frequency, so Date needs no value here.
    r.FromFrequency = true;
    r.Reason = reason;
    UpdateClientReviewDates(unit, r, AutoReviewSettingsOf(admin), today);
}

} // namespace hlm
