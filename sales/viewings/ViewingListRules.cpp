/*
 * Builds the SQL text behind the viewing lists and reports, and turns a few stored values into
 * printable text. The name helpers return SQL expressions, not names, and the book and report
 * selects splice them into their column lists. The select functions run nothing: the caller
 * executes the text, with the parameters where a fragment carries them. ClearViewingEmailError and
 * ContactLines do go to the database themselves, the first through the caller's unit so that the
 * change belongs to its work.
 */
#include "sales/viewings/ViewingListRules.h"

#include "platform/db/Guid.h"
#include "platform/db/GuidListTable.h"
#include "platform/db/Sql.h"
#include "platform/db/Unit.h"
#include "shell/common/PickLists.h"
#include "shell/data/GuidParam.h"
#include "shell/data/HLMTypes.h"

#include <QSqlQuery>

namespace hlm::viewings {

// The parts go in as SQL expressions, so they must be column names or other SQL, not the text of a
// name. A null part becomes an empty string, since one null operand would make the whole
// concatenation null. With 'Mr', a blank and 'Smith' the pieces are ' Mr', '' and ' Smith', which
// TRIM turns into 'Mr Smith'.
QString JoinedNameSql(const QStringList& parts)
{
    // Each part after the first brings its own blank, so an empty one leaves
    // no double blank behind; a leading one goes with TRIM.
    QStringList pieces;
    for (const QString& p : parts)
        pieces << QStringLiteral("COALESCE(' ' || NULLIF(TRIM(%1), ''), '')").arg(p);
    return QStringLiteral("TRIM(%1)").arg(pieces.join(QStringLiteral(" || ")));
}

namespace {
// Initials stand in when FirstNames is null or blank. They may be null themselves, which
// JoinedNameSql copes with.
QString firstNames(const QString& a)
{
    return QStringLiteral("COALESCE(NULLIF(TRIM(%1.FirstNames), ''), %1.Initials)").arg(a);
}
} // namespace

QString ClientNameSql(const QString& a)
{
    return JoinedNameSql({a + QStringLiteral(".Salutation"), firstNames(a), a + QStringLiteral(".Surname")});
}

QString ClientNameSurnameFirstSql(const QString& a)
{
    return JoinedNameSql({a + QStringLiteral(".Surname"), firstNames(a), a + QStringLiteral(".Salutation")});
}

// A row of AutomatedViewings with both errors filled comes out twice under the same AVGUID, so
// IsVend is needed beside it to tell which error is meant. The inner joins leave out an error
// whose viewing, party or client row is gone.
SqlFragment AVErrorsSelect()
{
    // The client's first e-mail entry: the default one first.
    const auto email = [](const QString& client) {
        // LIMIT 1 keeps the subquery to a single value. A client without an e-mail entry gives
        // null here and its error is still listed.
        return QStringLiteral("(SELECT T.\"Address\" FROM Telephones T WHERE T.ClientGUID = %1 AND T.DeviceType = %2 "
                              "ORDER BY CASE WHEN T.\"Default\" = TRUE THEN 0 ELSE 1 END, T.\"Address\" LIMIT 1)")
            .arg(client)
            .arg(int(dtEmail));
    };
    SqlFragment f;
    // Both halves of the UNION must keep the same columns in the same order. The casts give the
    // null GUID column of each half a text type to match the other half. Within one date the
    // vendor rows come before the applicant rows.
    f.text = QStringLiteral(
                 "SELECT * FROM ("
                 "SELECT 1 AS IsVend, Vw.\"Date\", V.ClientGUID AS VClientGUID, CAST(NULL AS VARCHAR(38)) AS PClientGUID, "
                 "AV.ViewingGUID, VC.NameAndAddressString, %1 AS Email, AV.VErrorMsg AS ErrorMsg, "
                 "V.HouseGUID AS ThisGUID, AV.\"GUID\" AS AVGUID "
                 "FROM AutomatedViewings AV JOIN Viewings Vw ON Vw.\"GUID\" = AV.ViewingGUID "
                 "JOIN Vendors V ON V.HouseGUID = Vw.HouseGUID JOIN Clients VC ON VC.\"GUID\" = V.ClientGUID "
                 "WHERE COALESCE(AV.VErrorMsg, '') <> '' "
                 "UNION ALL "
                 "SELECT 0 AS IsVend, Vw.\"Date\", CAST(NULL AS VARCHAR(38)) AS VClientGUID, P.ClientGUID AS PClientGUID, "
                 "AV.ViewingGUID, PC.NameAndAddressString, %2 AS Email, AV.PErrorMsg AS ErrorMsg, "
                 "P.\"GUID\" AS ThisGUID, AV.\"GUID\" AS AVGUID "
                 "FROM AutomatedViewings AV JOIN Viewings Vw ON Vw.\"GUID\" = AV.ViewingGUID "
                 "JOIN Prospects P ON P.\"GUID\" = Vw.ProspGUID JOIN Clients PC ON PC.\"GUID\" = P.ClientGUID "
                 "WHERE COALESCE(AV.PErrorMsg, '') <> '') E ORDER BY \"Date\" DESC, IsVend DESC")
                 .arg(email(QStringLiteral("VC.\"GUID\"")), email(QStringLiteral("PC.\"GUID\"")));
    return f;
}

// Only the chosen column is emptied, so an error of the other party on the same row stays listed.
// The row then drops out of the matching half of AVErrorsSelect, which skips empty messages.
void ClearViewingEmailError(db::Unit& unit, const QString& avGUID, bool vendor)
{
    sql::exec(unit.db(),
              QStringLiteral("UPDATE AutomatedViewings SET %1 = ? WHERE \"GUID\" = ?")
                  .arg(vendor ? QStringLiteral("VErrorMsg") : QStringLiteral("PErrorMsg")),
              {QString(QLatin1String("")), GuidParam(avGUID)});
    unit.wrote(QStringLiteral("AutomatedViewings"), NormaliseGuid(avGUID));
}

// The inner joins mean that a viewing lacking its property, vendor, applicant or either client is
// not in the book. ViewingStatus is just 1 when all three flags are set and 0 otherwise; it is not
// the number ViewingStatusOf returns, and Cancelled is a column of its own.
SqlFragment ViewingBookSelect(const QDate& from, const QDate& to, TBookDate appliedTo)
{
    // A column name cannot be bound as a parameter, so it is picked from two fixed texts and used
    // for both the range and the sort.
    const QString on = appliedTo == TBookDate::Entered ? QStringLiteral("VW.DateEntered") : QStringLiteral("VW.\"Date\"");
    SqlFragment f;
    f.text = QStringLiteral(
                 "SELECT VW.\"GUID\", VW.HouseGUID, VW.ProspGUID, VW.\"Date\", VW.\"Time\", VW.Comments, VW.Accompanied, "
                 "VW.AppointMade, VW.AppointConfirmed, VW.VendorInformed, VW.WhereToMeet, VW.AmendDateTime, "
                 "VW.DateEntered, VW.ResourceID, VW.Cancelled, VW.AppMadeBy, %1 AS ProspName, "
                 "CASE WHEN VW.AppointMade = TRUE AND VW.AppointConfirmed = TRUE AND VW.VendorInformed = TRUE "
                 "THEN 1 ELSE 0 END AS ViewingStatus, SUBSTR(H.HouseRef, 1, 3) AS Branch, "
                 "H.AddressStringLower AS \"Address\", H.NegotiatorGUID, HV.ViewingArrangements, %2 AS VendFullName, "
                 "P.OwnStatusInt AS AppStatus, P.SpokenToMortgageAdvisor AS MtgAdv, P.MortgageRequired, "
                 "VC.\"GUID\" AS VClientGUID, PC.\"GUID\" AS PClientGUID "
                 "FROM Viewings VW JOIN Houses H ON H.\"GUID\" = VW.HouseGUID "
                 "JOIN Vendors HV ON HV.HouseGUID = VW.HouseGUID JOIN Clients VC ON VC.\"GUID\" = HV.ClientGUID "
                 "JOIN Prospects P ON P.\"GUID\" = VW.ProspGUID JOIN Clients PC ON PC.\"GUID\" = P.ClientGUID "
                 "WHERE %3 >= ? AND %3 <= ? ORDER BY %3, VW.\"Time\"")
                 .arg(ClientNameSurnameFirstSql(QStringLiteral("PC")), ClientNameSurnameFirstSql(QStringLiteral("VC")), on);
    // The order matters: the first placeholder is the lower bound, the second the upper. The same
    // day in both gives the viewings of that one day.
    f.params << from << to;
    return f;
}

QString AppStatusText(const TPickList& ownStatus, const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QStringLiteral("Unknown");
    // A negative index means that the pick list does not hold the value.
    const int i = ownStatus.IndexOfValue(value);
    return i < 0 ? QStringLiteral("Unknown") : ownStatus.Item(i).Description;
}

// The text has no placeholders; the choice of viewings comes wholly from the list's condition on
// the viewing GUID, so the query has to run where that list table can be seen.
QString ViewingReportSelect(const db::TGuidListTable& list, TReportOrder order)
{
    // The groups of the report break where their value changes: rows of one
    // property (or applicant) come together.
    QString orderBy;
    // The GUID after the address or name keeps two properties with the same address, or two
    // applicants with the same name, from mixing their rows. Date and time then order the viewings
    // inside each pair.
    if (order == TReportOrder::PropertyThenApplicant)
        orderBy = QStringLiteral(" ORDER BY H.AddressStringLower, V.HouseGUID, PC.NameAndAddressString, V.ProspGUID, "
                                 "V.\"Date\", V.\"Time\"");
    else if (order == TReportOrder::ApplicantThenProperty)
        orderBy = QStringLiteral(" ORDER BY PC.NameAndAddressString, V.ProspGUID, H.AddressStringLower, V.HouseGUID, "
                                 "V.\"Date\", V.\"Time\"");
    // Property and vendor are required, but the rest is left joined, so a viewing whose applicant,
    // branch or user is missing is still printed with nulls there. Branches are found by the first
    // three characters of the reference: a HouseRef of 'ABC123' looks for the Mnem 'ABC'.
    return QStringLiteral(
               "SELECT V.\"Date\", V.\"Time\", V.Comments, V.AppointMade, V.AppointConfirmed, V.Accompanied, "
               "V.VendorInformed, V.DateEntered, V.Cancelled, V.WhereToMeet, %1 AS ProspName, V.ProspGUID, "
               "V.HouseGUID, V.\"GUID\", P.ClientGUID AS ProspClientGUID, Vend.ClientGUID AS VendClientGUID, "
               "H.AddressStringLower, HNeg.Initials AS Negotiator, P.SpokenToMortgageAdvisor, PNeg.Initials AS AppNeg, "
               "PC.NameAndAddressString AS AppNameAndAddressString, %2 AS VendName, AppB.BranchName AS AppBranch, "
               "VendB.BranchName AS VendBranch, U.UserName AS Accompanee, U2.UserName AS AppMadeBy, P.OwnStatusInt, "
               "P.MortgageRequired "
               "FROM Viewings V JOIN Houses H ON H.\"GUID\" = V.HouseGUID "
               "JOIN Vendors Vend ON Vend.HouseGUID = V.HouseGUID "
               "LEFT JOIN Prospects P ON P.\"GUID\" = V.ProspGUID "
               "LEFT JOIN Clients PC ON PC.\"GUID\" = P.ClientGUID "
               "LEFT JOIN Clients VC ON VC.\"GUID\" = Vend.ClientGUID "
               "LEFT JOIN Branches AppB ON AppB.Mnem = SUBSTR(P.ProspRef, 1, 3) "
               "LEFT JOIN Branches VendB ON VendB.Mnem = SUBSTR(H.HouseRef, 1, 3) "
               "LEFT JOIN Users U ON U.\"GUID\" = V.ResourceID "
               "LEFT JOIN Users U2 ON U2.\"GUID\" = V.AppMadeBy "
               "LEFT JOIN Users HNeg ON HNeg.\"GUID\" = H.NegotiatorGUID "
               "LEFT JOIN Users PNeg ON PNeg.\"GUID\" = P.NegotiatorGUID "
               "WHERE %3")
        .arg(ClientNameSql(QStringLiteral("PC")), ClientNameSql(QStringLiteral("VC")),
             list.Condition(QStringLiteral("V.\"GUID\"")))
        + orderBy;
}

QStringList ContactLines(QSqlDatabase& db, const QString& clientGUID)
{
    QStringList lines;
    if (clientGUID.isEmpty())
        return lines;
    // DeviceType is the index into this list, so the order must not change. Place 0 is a filler.
    static const QStringList kinds{QString(), QStringLiteral("Phone"), QStringLiteral("Mobile"), QStringLiteral("Fax"),
                                   QStringLiteral("Email"), QStringLiteral("Pager"), QStringLiteral("DX"),
                                   QStringLiteral("Web")};
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT DeviceType, \"Address\", Detail FROM Telephones WHERE ClientGUID = ? "
                                           "ORDER BY DeviceType, CASE WHEN \"Default\" = TRUE THEN 0 ELSE 1 END, "
                                           "\"Address\""),
                            {GuidParam(clientGUID)});
    while (q.next()) {
        const int kind = q.value(0).toInt();
        // A type outside the list gets a blank kind instead of a bad index, so its line starts
        // with the two separating blanks. Type 2 with the detail 'work' gives 'Mobile', the
        // address and 'work'; a blank detail is left out and adds no trailing blanks.
        QStringList parts{kind > 0 && kind < kinds.size() ? kinds.at(kind) : QString(), q.value(1).toString().trimmed()};
        if (!q.value(2).toString().trimmed().isEmpty())
            parts << q.value(2).toString().trimmed();
        lines << parts.join(QStringLiteral("  "));
    }
    return lines;
}

} // namespace hlm::viewings
