/*
 * Holds the decisions behind the property window's commands, apart from the window itself. One
 * static table describes the commands; plain functions over THouseCmdState say whether a command
 * is enabled and, if not, what it waits for. Others tell whether the record must be left first,
 * whether a missing vendor client refuses the command and when a question is due. The rest are
 * read-only look-ups on the database passed in. The enable test and its explanation rest on the
 * same conditions and must be changed together.
 */
#include "property/record/HouseCommandRules.h"

#include "applicants/api/ApplicantWindows.h"
#include "contacts/api/ClientWindow.h"
#include "contacts/api/ContactsModules.h"
#include "letters/api/LetterWindows.h"
#include "property/api/PropertyWindows.h"
#include "sales/api/SalesWindows.h"
#include "shell/common/ModuleRegistry.h"
#include "platform/db/Sql.h"

#include <QSqlQuery>

namespace hlm {

const QList<THouseCmdInfo>& HouseCommands()
{
    using C = THouseCmd;
    using L = TLeave;
    // A null check marks the two reports, which need no registered window. Matching needs two
    // requests registered, its options dialog and the match itself. The doubled ampersand in a
    // caption shows as one, since Qt reads a single one as a shortcut mark.
    static const QList<THouseCmdInfo> list = {
        {C::Matches, "aMatches", "Match", L::Yes,
         [] { return Registered<TApplicantMatchRequest>() && Registered<TMatchOptionsRequest>(); }},
        {C::OpenMatches, "aOpenMatches", "Open Matches", L::YesVendor, &Registered<TMatchesReviewRequest>},
        {C::Offers, "aOffers", "Offers", L::YesVendorAnyBranch, &Registered<TOffersRequest>},
        {C::Viewings, "aViewings", "Viewings", L::Yes, &Registered<TPropertyViewingsRequest>},
        {C::Chain, "aChain", "Chain", L::Yes, &Registered<TChainRequest>},
        {C::Sales, "aSales", "Sales", L::CurrentYesVendor, &Registered<TSalesProgressionRequest>},
        {C::Lettings, "aLettings", "Lettings", L::CurrentYesVendor, &Registered<TSalesProgressionRequest>},
        {C::GenerateLetter, "aGenerateLetter", "New", L::Yes, &Registered<TPropertyLetterRequest>},
        {C::SentLetters, "aSentLetters", "Draft && Sent", L::Yes, &Registered<TLetterHistoryRequest>},
        {C::AppsWhoViewed, "aAppsWhoViewed", "Applicants who Viewed this Property", L::No,
         &Registered<TPropertyLetterRequest>},
        {C::EventHistory, "aEventHistory", "Events", L::Yes, &Registered<TEventHistoryRequest>},
        {C::PriceHistory, "aPriceHistory", "Price History Report", L::Yes, nullptr},
        {C::PrintVendor, "aPrintVendor", "Print", L::No, nullptr},
        {C::Advertisements, "aAdvertisements", "Advertisements", L::Yes, &Registered<TAdvertLogRequest>},
        {C::Advertising, "aAdvertising", "Advertising", L::CurrentYesVendor, &Registered<THouseAdvertisingRequest>},
        {C::Particulars, "aParticulars", "Particulars", L::CurrentYesVendor, &Registered<THouseParticularsRequest>},
        {C::Portfolio, "aPortfolio", "Portfolio", L::Yes, &Registered<TPortfolioRequest>},
        {C::Solicitor, "aSolicitor", "Solicitor", L::No, &Registered<TClientRequest>},
        {C::Purchaser, "aPurchaser", "Purchaser", L::No, &Registered<TApplicantsRequest>},
        {C::Contacts, "aContacts", "Contacts", L::No, &Registered<TSaleContactsRequest>},
    };
    return list;
}

const THouseCmdInfo& HouseCommand(THouseCmd cmd)
{
    for (const THouseCmdInfo& i : HouseCommands()) {
        if (i.cmd == cmd)
            return i;
    }
    // A command without a row in the table gets the first entry, the one for Matches, so a new
    // THouseCmd value needs its row above.
    return HouseCommands().first();
}

bool HouseCommandEnabled(THouseCmd cmd, const THouseCmdState& s)
{
    using C = THouseCmd;
    switch (cmd) {
    case C::Matches:
        // Status 4 is let through here and MatchQuestion asks about it later; 1, 7 and 10 go ahead
        // without a question. Status 2 is refused even when there are applicants.
        return s.current && s.rows && s.applicantsExist &&
               (s.status == 1 || s.status == 4 || s.status == 7 || s.status == 10);
    case C::Offers:
        return s.current && s.rows && s.applicantsExist;
    case C::Viewings:
        return s.rows && s.applicantsExist;
    case C::Chain:
        // This does not test for a purchaser or a status, so the command can be enabled where
        // PropertyHasChain still refuses it when it runs.
        return s.current && s.rows && s.saleType == 1;
    case C::OpenMatches:
    case C::GenerateLetter:
    case C::AppsWhoViewed:
    case C::Portfolio:
        return s.current && s.rows;
    case C::Solicitor:
        // Unlike the other commands this does not look at rows; the flag alone decides.
        return s.solicitorKnown;
    case C::Purchaser:
        return s.rows && !s.prospGUID.isEmpty();
    case C::Contacts:
        return s.rows && s.validContact;
    case C::Sales:
    case C::Lettings:
    case C::SentLetters:
    case C::EventHistory:
    case C::PriceHistory:
    case C::PrintVendor:
    case C::Advertisements:
    case C::Advertising:
    case C::Particulars:
        return s.rows;
    }
    return false;
}

QString HouseCommandWaitsFor(THouseCmd cmd, const THouseCmdState& s)
{
    using C = THouseCmd;
    if (HouseCommandEnabled(cmd, s))
        return {};
    // Tested before the command's own reasons, so the cases below can take it that there is a row.
    if (!s.rows)
        return QStringLiteral("Waits for a property in the list");
    switch (cmd) {
    case C::Matches:
    case C::Offers:
    case C::Chain:
    case C::OpenMatches:
    case C::GenerateLetter:
    case C::AppsWhoViewed:
    case C::Portfolio:
        if (!s.current)
            return QStringLiteral("Only for current properties, not the archive");
        // With a row and current mode settled, Chain can only have failed on its sale type. After
        // the next test just Matches and Offers without applicants are left, as the others of this
        // group would have been enabled. Matches with applicants and status 2 gets the status
        // text.
        if (cmd == C::Chain)
            return QStringLiteral("Only for a property for sale");
        if (cmd == C::Matches && s.applicantsExist)
            return QStringLiteral("Not for a property of this status");
        return QStringLiteral("Waits for the first applicant");
    case C::Viewings:
        return QStringLiteral("Waits for the first applicant");
    case C::Solicitor:
        return QStringLiteral("Waits for the vendor's solicitor to be entered");
    case C::Purchaser:
        return QStringLiteral("Waits for a purchaser");
    case C::Contacts:
        return QStringLiteral("Waits for the property's record to be read");
    // The remaining commands need nothing but a row, so they have already returned as enabled.
    default:
        return {};
    }
}

bool LeavesRecord(TLeave leave, bool current)
{
    switch (leave) {
    case TLeave::No: return false;
    case TLeave::CurrentYesVendor: return current;
    default: return true;
    }
}

QString VendorRequiredProblem(TLeave leave, bool current, bool thisBranch, bool vendorHasClient)
{
    // For a vendor without a client, YesVendor refuses a property of this branch but lets another
    // branch's through, while YesVendorAnyBranch refuses both. CurrentYesVendor asks nothing in
    // the archive.
    const bool required = leave == TLeave::YesVendorAnyBranch ||
                          (thisBranch && (leave == TLeave::YesVendor || (leave == TLeave::CurrentYesVendor && current)));
    if (required && !vendorHasClient)
        return QStringLiteral("Vendor information must be entered before this screen can be accessed!");
    return {};
}

bool PropertyHasChain(int status, const QString& prospGUID)
{
    // Status 4 with a purchaser has a chain; status 1 has none, nor has status 4 without a
    // purchaser.
    const bool agreed = status == 2 || status == 3 || status == 4 || status == 9 || status == 10;
    return agreed && !prospGUID.isEmpty();
}

QString MatchQuestion(int status, int saleType)
{
    if (status != 4)
        return {};
    return saleType == 1
               ? QStringLiteral("It is not normally recommended to match sale agreed properties. Do you wish to continue?")
               : QStringLiteral("It is not normally recommended to match let agreed properties. Do you wish to continue?");
}

QString AcceptedOfferApplicant(QSqlDatabase& db, const QString& houseGUID)
{
    // Without a matching row the scalar converts to an empty string, which callers read as no
    // accepted offer.
    return sql::scalar(db, QStringLiteral("SELECT ProspGUID FROM OffersDet WHERE HouseGUID = ? AND Status = 1 LIMIT 1"),
                       {houseGUID})
        .toString();
}

QStringList ApplicantsWhoViewed(QSqlDatabase& db, const QString& houseGUID)
{
    // DISTINCT lists an applicant with three viewings once, and the join drops viewings whose
    // applicant row no longer exists.
    return sql::firstColumn(db,
                            QStringLiteral("SELECT DISTINCT V.ProspGUID FROM Viewings V JOIN Prospects P "
                                           "ON P.\"GUID\" = V.ProspGUID WHERE V.HouseGUID = ? AND P.Archived = ?"),
                            {houseGUID, false});
}

QStringList PreviouslyMatchedApplicants(QSqlDatabase& db, const QString& houseGUID, const QString& negotiatorGUID,
                                        const QStringList& branches)
{
    // The filters are appended in the same order as their values. A negotiator and two branches
    // give five values: property, archive flag, negotiator, then the branches. An empty negotiator
    // or branch list adds no condition, so it means no restriction.
    QString text = QStringLiteral("SELECT DISTINCT E.ProspGUID FROM Events E JOIN Prospects P ON P.\"GUID\" = "
                                  "E.ProspGUID WHERE E.EventType = 8 AND E.HouseGUID = ? AND P.Archived = ?");
    QVariantList params{houseGUID, false};
    if (!negotiatorGUID.isEmpty()) {
        text += QStringLiteral(" AND P.NegotiatorGUID = ?");
        params << negotiatorGUID;
    }
    if (!branches.isEmpty()) {
        text += QStringLiteral(" AND ") + sql::inList(QStringLiteral("P.ManagingMnem"), int(branches.size()));
        for (const QString& b : branches)
            params << b;
    }
    return sql::firstColumn(db, text, params);
}

namespace {
// Shared by the two look-ups below so that they agree on the solicitor. VC is the vendor's client
// and C the solicitor's own. The inner joins mean that a vendor row without a client finds
// nothing, even if it names a solicitor itself.
const QString kSolicitorJoin = QStringLiteral(
    "FROM Vendors V JOIN Clients VC ON VC.\"GUID\" = V.ClientGUID "
    "JOIN Solicitors S ON S.\"GUID\" = COALESCE(V.SolicitorGUID, VC.SolicitorGUID) "
    "JOIN Clients C ON C.\"GUID\" = S.ClientGUID WHERE V.HouseGUID = ?");
}

QString SolicitorClient(QSqlDatabase& db, const QString& houseGUID)
{
    return sql::scalar(db, QStringLiteral("SELECT C.\"GUID\" ") + kSolicitorJoin, {houseGUID}).toString();
}

QString SolicitorCompany(QSqlDatabase& db, const QString& houseGUID)
{
    // A solicitor whose company is blank gives the same empty result as no solicitor at all.
    return sql::scalar(db, QStringLiteral("SELECT C.Company ") + kSolicitorJoin, {houseGUID}).toString();
}

bool ApplicantArchived(QSqlDatabase& db, const QString& prospGUID)
{
    return sql::scalar(db, QStringLiteral("SELECT Archived FROM Prospects WHERE \"GUID\" = ?"), {prospGUID}).toBool();
}

} // namespace hlm
