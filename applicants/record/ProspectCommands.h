#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace hlm {

// The applicant window's commands that open the windows of other records for
// the applicant in hand.
enum class TProspCmd {
    Offers,
    Tenancy,
    Viewings,
    EventHistory,
    GenerateLetter,
    SentLetters,
    Contacts,
    Solicitor,
    PrintCard,
    Portfolio,
    Buying,
    SellingThruUs,
};

// What the enabling of those commands reads from the window.
struct TProspCmdState {
    bool useArchive = false;
    bool listHasRows = false;     // the list (after its filter) holds a row
    bool propertiesExist = false; // some property is not archived
    bool solicitor = false;       // the applicant's client has a solicitor with a client record
    int saleType = 1;             // the window's sale-type box
    int buyingCount = 0;          // properties the applicant buys or rents through the agency
    int sellingCount = 0;         // vendor rows of the applicant's client
};
// Whether the command is enabled (its window registered aside).
bool ProspCommandEnabled(TProspCmd cmd, const TProspCmdState& s);

// What a command makes sure of before its window opens, in this order: an
// unsaved new applicant is refused ("Applicant data must be saved before this
// activity can be run"); pending changes of this branch's applicant pass the
// checks; pending changes are posted. The letters refuse any applicant being
// edited, with the same message.
struct TProspPrep {
    bool refuseUnsaved = false;
    bool validate = false;
    bool post = false;
    bool refuseWhileEditing = false;
};
TProspPrep ProspCommandPrep(TProspCmd cmd);

inline QString MsgSaveApplicantFirst()
{
    return QStringLiteral("Applicant data must be saved before this activity can be run");
}

// The property-type ticks the portfolio searches with: entry SubID of each
// value (SubID, ticked), sized to the largest SubID plus one, unticked
// elsewhere.
QList<bool> PortfolioTypeTicks(const QList<QPair<int, bool>>& values);

} // namespace hlm
