/*
 * Reads the matches due for review and writes the outcome for one of them: a later review date,
 * reviewed, or deleted. The loader runs one joined statement on the connection it is given. The
 * writers each open their own db::Unit, run their statements on that unit's connection, name what
 * they touched with wrote and finish with commit. Two functions in between need no database: one
 * turns a screen code into a short text, the other a preset into a date.
 */
#include "applicants/matching/MatchesReview.h"

#include "platform/db/Sql.h"
#include "platform/db/Unit.h"
#include "platform/text/UKFormat.h"
#include "shell/data/ClientNames.h"
#include "shell/data/HLMTypes.h"
#include "shell/data/ReviewDates.h"
#include "shell/data/Settings.h"

#include <QSqlQuery>

namespace hlm {

QList<TMatchReviewRow> LoadMatchesForReview(QSqlDatabase& db, const QDate& asOf, const QString& houseGUID,
                                            const QString& prospGUID, const QString& thisBranchRef)
{
    // The value(0) to value(12) reads below follow this column order, so a column added in the
    // middle shifts them. EXISTS yields one flag however many houses name the applicant, where a
    // join would repeat the match. COALESCE keeps one null part from making the whole address
    // null: no house number, Mill Lane and Leeds give " Mill Lane, Leeds".
    QString sqlText = QStringLiteral(
        "SELECT M.\"GUID\", M.ProspGUID, M.HouseGUID, M.MatchDate, M.ReviewDate, C.NameAndAddressString, "
        "P.NegotiatorGUID, P.ManagingMnem, P.SaleTypeInt, M.FromScreen, "
        "COALESCE(H.Address_HouseNo, '') || ' ' || COALESCE(H.Address_Street, '') || ', ' || COALESCE(H.Address_Town, ''), "
        "CASE WHEN EXISTS (SELECT 1 FROM Houses B WHERE B.ProspGUID = M.ProspGUID) THEN 1 ELSE 0 END, "
        "P.OwnStatusInt "
        "FROM Matches M JOIN Prospects P ON P.\"GUID\" = M.ProspGUID JOIN Houses H ON H.\"GUID\" = M.HouseGUID "
        "JOIN Clients C ON C.\"GUID\" = P.ClientGUID "
        "WHERE H.Archived = FALSE AND P.Archived = FALSE AND M.Reviewed = FALSE AND M.ReviewDate <= ?");
    // Values bind by position, so each condition added below appends its value in the same step.
    QVariantList params{asOf};
    if (!houseGUID.isEmpty()) {
        sqlText += QStringLiteral(" AND M.HouseGUID = ?");
        params << houseGUID;
    }
    if (!prospGUID.isEmpty()) {
        sqlText += QStringLiteral(" AND M.ProspGUID = ?");
        params << prospGUID;
    }
    // With both GUIDs given both conditions apply; the branch counts only when neither is.
    if (houseGUID.isEmpty() && prospGUID.isEmpty()) {
        sqlText += QStringLiteral(" AND P.ManagingMnem = ?");
        params << thisBranchRef;
    }
    sqlText += QStringLiteral(" ORDER BY C.NameAndAddressString, M.MatchDate");
    QList<TMatchReviewRow> rows;
    QSqlQuery q = sql::exec(db, sqlText, params);
    while (q.next()) {
        TMatchReviewRow r;
        r.guid = q.value(0).toString();
        r.prospGUID = q.value(1).toString();
        r.houseGUID = q.value(2).toString();
        r.matchDate = VariantToDate(q.value(3));
        r.reviewDate = VariantToDate(q.value(4));
        r.prospName = q.value(5).toString();
        r.negotiatorGUID = q.value(6).toString();
        r.branch = q.value(7).toString();
        // 1 is a purchase; any other value, null included, reads as renting.
        r.purchase = q.value(8).toInt() == 1;
        r.fromScreen = q.value(9).toInt();
        r.addressString = q.value(10).toString();
        r.purchasing = q.value(11).toInt() == 1;
        r.ownStatus = q.value(12).toInt();
        rows << r;
    }
    return rows;
}

QString FromScreenText(int fromScreen)
{
    switch (fromScreen) {
    case 0:
        return QStringLiteral("Unknown");
    case 3:
    case 4:
        return QStringLiteral("Prop");
    case 6:
        return QStringLiteral("App");
    case 9:
        return QStringLiteral("Rep Apps");
    case 10:
        return QStringLiteral("Rep Props");
    case 12:
    case 13:
        return QStringLiteral("Manual");
    default:
        return QStringLiteral("Other");
    }
}

QDate PutOffDate(const QDate& asOf, TPutOff preset)
{
    switch (preset) {
    case TPutOff::Tomorrow:
        return asOf.addDays(1);
    case TPutOff::Week:
        return asOf.addDays(7);
    case TPutOff::Month:
        // addMonths stops at the end of a shorter month: 31 January gives 28 or 29 February.
        return asOf.addMonths(1);
    }
    return asOf;
}

void PutOffMatch(const QString& matchGUID, const QString& prospGUID, const QDate& date, const TAdminSettings& admin,
                 const QDate& today)
{
    db::Unit unit;
    sql::exec(unit.db(), QStringLiteral("UPDATE Matches SET ReviewDate = ? WHERE \"GUID\" = ?"), {date, matchGUID});
    unit.wrote(QStringLiteral("Matches"), matchGUID);
    TReviewUpdate r;
    r.ClientGUID = GetPartyClientGUID(unit.db(), true, prospGUID);
    r.Date = date;
    r.Reason = rvwSetFromMatchesReview;
    UpdateClientReviewDates(unit, r, AutoReviewSettingsOf(admin), today);
    unit.commit();
}

void MarkMatchReviewed(const QString& matchGUID, const QDate& today)
{
    db::Unit unit;
    // Reviewed takes the row out of the loader's WHERE; ReviewDate then holds the day it was
    // reviewed.
    sql::exec(unit.db(), QStringLiteral("UPDATE Matches SET Reviewed = TRUE, ReviewDate = ? WHERE \"GUID\" = ?"),
              {today, matchGUID});
    unit.wrote(QStringLiteral("Matches"), matchGUID);
    unit.commit();
}

void DeleteReviewedMatch(const QString& matchGUID)
{
    db::Unit unit;
    // The events are found by property, applicant and day, so these are read while the match row
    // still exists.
    QSqlQuery q = sql::exec(unit.db(),
                            QStringLiteral("SELECT HouseGUID, ProspGUID, MatchDate FROM Matches WHERE \"GUID\" = ?"),
                            {matchGUID});
    if (!q.next())
        return;
    const QString house = q.value(0).toString();
    const QString prosp = q.value(1).toString();
    const QDate matched = VariantToDate(q.value(2));
    // The values are copied out first, because finish ends the result.
    q.finish();
    sql::exec(unit.db(), QStringLiteral("DELETE FROM Matches WHERE \"GUID\" = ?"), {matchGUID});
    sql::exec(unit.db(),
              QStringLiteral("DELETE FROM Events WHERE EventType = ? AND HouseGUID = ? AND ProspGUID = ? AND \"Date\" = ?"),
              {int(etMatch), house, prosp, matched});
    unit.wrote(QStringLiteral("Matches"), matchGUID);
    unit.wrote(QStringLiteral("Events"), QStringList());
    unit.commit();
}

} // namespace hlm
