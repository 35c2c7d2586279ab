/*
 * Composes the one SELECT behind a viewings window: a fixed column list with its joins, then the
 * condition that the choice asks for, then the ordering. Each GUID is bound in the same branch
 * that writes its placeholder, so text and parameters stay in step. The statement is only built
 * here; running it is the caller's part.
 */
#include "sales/viewings/ViewingsHandOver.h"

#include "platform/db/Guid.h"
#include "platform/db/Sql.h"

namespace hlm::viewings {

SqlFragment ViewingsSelect(const ViewingsHandOver& h)
{
    SqlFragment f;
    // The status numbers are those of TViewingStatus. Cancellation is tested first, so a cancelled
    // viewing with all three flags gives 4 and not 3. Houses is joined strictly, so a viewing
    // needs its property row; one without an applicant or a vendor stays, with NULLs.
    f.text = QStringLiteral(
        "SELECT V.\"GUID\", V.RecRv, V.HouseGUID, V.ProspGUID, V.\"Date\", V.\"Time\", V.Comments, V.Accompanied, "
        "V.EnterinDiary, V.DateEntered, V.AppointMade, V.AppointConfirmed, V.VendorInformed, V.WhereToMeet, "
        "V.AmendDateTime, V.ProspName, V.ResourceID, V.Cancelled, V.AppMadeBy, V.AutoEmailSent, V.ConfEmailSent, "
        "H.SaleTypeInt, H.ManagingMnem, H.NegotiatorGUID, H.AddressStringLower, P.OwnStatusInt, "
        "PC.NameAndAddressString, PC.SendAutoEmails AS PSendAutoEmails, VC.SendAutoEmails AS VSendAutoEmails, "
        "PC.\"GUID\" AS PClientGUID, VC.\"GUID\" AS VClientGUID, "
        "CASE WHEN V.Cancelled = TRUE THEN 4 "
        "WHEN V.AppointMade = TRUE AND V.AppointConfirmed = TRUE AND V.VendorInformed = TRUE THEN 3 "
        "WHEN V.AppointMade = TRUE AND V.AppointConfirmed = TRUE THEN 2 "
        "WHEN V.AppointMade = TRUE OR V.AppointConfirmed = TRUE THEN 1 ELSE 0 END AS ViewingStatus, "
        "CASE WHEN COALESCE(AV.PErrorMsg, '') <> '' OR COALESCE(AV.VErrorMsg, '') <> '' THEN 1 ELSE 0 END "
        "AS HasError "
        "FROM Viewings V "
        "LEFT JOIN AutomatedViewings AV ON AV.ViewingGUID = V.\"GUID\" "
        "JOIN Houses H ON H.\"GUID\" = V.HouseGUID "
        "LEFT JOIN Vendors HV ON HV.HouseGUID = V.HouseGUID "
        "LEFT JOIN Clients VC ON VC.\"GUID\" = HV.ClientGUID "
        "LEFT JOIN Prospects P ON P.\"GUID\" = V.ProspGUID "
        "LEFT JOIN Clients PC ON PC.\"GUID\" = P.ClientGUID WHERE ");
    switch (h.choice) {
    case TViewingsChoice::Property:
        f.text += QStringLiteral("V.HouseGUID = ?");
        f.params << NormaliseGuid(h.guid);
        break;
    case TViewingsChoice::Applicant:
        f.text += QStringLiteral("V.ProspGUID = ?");
        f.params << NormaliseGuid(h.guid);
        break;
    case TViewingsChoice::One:
        f.text += QStringLiteral("V.\"GUID\" = ?");
        f.params << NormaliseGuid(h.guid);
        break;
    case TViewingsChoice::List:
        // One value is bound per list entry, matching the count given to inList.
        f.text += sql::inList(QStringLiteral("V.\"GUID\""), int(h.guids.size()));
        for (const QString& g : h.guids)
            f.params << NormaliseGuid(g);
        break;
    case TViewingsChoice::Open:
        // Binds nothing. A viewing confirmed by both sides still counts as open until the vendor
        // has had the feedback.
        f.text += QStringLiteral("H.Archived = FALSE AND NOT (V.AppointMade = TRUE AND V.AppointConfirmed = TRUE "
                                 "AND V.VendorInformed = TRUE)");
        break;
    }
    // Only the date's direction differs; within a day the latest time comes first either way.
    f.text += h.order == TViewingsOrder::DateDescending
                  ? QStringLiteral(" ORDER BY V.\"Date\" DESC, V.\"Time\" DESC")
                  : QStringLiteral(" ORDER BY V.\"Date\", V.\"Time\" DESC");
    return f;
}

} // namespace hlm::viewings
