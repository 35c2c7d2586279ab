#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hlm {

// The commands of the property window that open the windows of the property's
// sub-records and of other parts of the program.
enum class THouseCmd {
    Matches, OpenMatches, Offers, Viewings, Chain, Sales, Lettings, GenerateLetter, SentLetters, AppsWhoViewed,
    EventHistory, PriceHistory, PrintVendor, Advertisements, Advertising, Particulars,
    Portfolio, Solicitor, Purchaser, Contacts,
};

// How a command leaves the property first: not at all; by the pre-save check and
// save (and the note being edited posted); the same, then refused for a property
// of this branch whose vendor row has no client; the same only in current mode;
// or refused for any branch.
enum class TLeave { No, Yes, YesVendor, CurrentYesVendor, YesVendorAnyBranch };

struct THouseCmdInfo {
    THouseCmd cmd;
    QString action;  // "aMatches"
    QString caption; // "Match"
    TLeave leave;
    // Whether the window it opens is in the module registry; null when this
    // window opens its own.
    bool (*registered)() = nullptr;
};
const QList<THouseCmdInfo>& HouseCommands();
const THouseCmdInfo& HouseCommand(THouseCmd cmd);

// What the enable rules read of the window and the program.
struct THouseCmdState {
    bool current = true;          // not the archive
    bool rows = false;            // the list shows at least one property
    bool applicantsExist = false; // the main window's
    bool validContact = false;    // the focused property's record loading has run
    int status = 0;               // SaleStatusInt of the focused row
    int saleType = 0;
    QString prospGUID;            // the purchaser
    bool solicitorKnown = false;  // the solicitor command shows a company
};
bool HouseCommandEnabled(THouseCmd cmd, const THouseCmdState& s);
// What a disabled command waits for, said in its tip; empty when it is enabled.
QString HouseCommandWaitsFor(THouseCmd cmd, const THouseCmdState& s);

// The refusal of a command whose record needs a vendor client; empty when it may open.
QString VendorRequiredProblem(TLeave leave, bool current, bool thisBranch, bool vendorHasClient);
// Whether the command saves the record before it opens.
bool LeavesRecord(TLeave leave, bool current);

// Only a sold or agreed property with a purchaser has a chain.
bool PropertyHasChain(int status, const QString& prospGUID);
// The question before matching a sale or let agreed property; empty for any other status.
QString MatchQuestion(int status, int saleType);

// Look-ups of the commands (values bound).
// The applicant of the property's accepted offer; empty for none.
QString AcceptedOfferApplicant(QSqlDatabase& db, const QString& houseGUID);
// The applicants (not archived) who viewed the property.
QStringList ApplicantsWhoViewed(QSqlDatabase& db, const QString& houseGUID);
// The applicants (not archived) matched with the property before, optionally
// only of one negotiator and of some branches.
QStringList PreviouslyMatchedApplicants(QSqlDatabase& db, const QString& houseGUID, const QString& negotiatorGUID,
                                        const QStringList& branches);
// The client of the property's solicitor: the vendor row's own, else the vendor client's.
QString SolicitorClient(QSqlDatabase& db, const QString& houseGUID);
// That solicitor's company; empty when there is none.
QString SolicitorCompany(QSqlDatabase& db, const QString& houseGUID);
// Whether an applicant is archived; false without a row.
bool ApplicantArchived(QSqlDatabase& db, const QString& prospGUID);

} // namespace hlm
