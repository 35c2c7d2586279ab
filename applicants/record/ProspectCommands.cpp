/*
 * Holds the rules of the applicant window's commands as plain functions of their arguments, with
 * no access to widgets or the database. One switch decides whether a command is enabled from a
 * snapshot of the window, another what must be settled before its window opens. A separate helper
 * turns property-type ticks into a list indexed by SubID.
 */
#include "applicants/record/ProspectCommands.h"

#include <algorithm>

namespace hlm {

bool ProspCommandEnabled(TProspCmd cmd, const TProspCmdState& s)
{
    const bool rows = s.listHasRows;
    // Commands that need an applicant in daily work test this; those that only look things up test
    // rows and so also work in the archive.
    const bool current = !s.useArchive && rows;
    switch (cmd) {
    case TProspCmd::Offers:
    case TProspCmd::GenerateLetter:
        return current;
    case TProspCmd::Tenancy:
        return current && s.saleType > 1;
    case TProspCmd::Viewings:
    case TProspCmd::Portfolio:
        return current && s.propertiesExist;
    case TProspCmd::EventHistory:
    case TProspCmd::SentLetters:
    case TProspCmd::Contacts:
    case TProspCmd::PrintCard:
        return rows;
    case TProspCmd::Solicitor:
        return s.solicitor;
    case TProspCmd::Buying:
        return current && s.buyingCount >= 1 && s.propertiesExist;
    case TProspCmd::SellingThruUs:
        return rows && s.sellingCount >= 1;
    }
    return false;
}

TProspPrep ProspCommandPrep(TProspCmd cmd)
{
    switch (cmd) {
    case TProspCmd::Offers:
    case TProspCmd::Portfolio:
        return {.refuseUnsaved = true, .post = true};
    case TProspCmd::Tenancy:
    case TProspCmd::Viewings:
        return {.refuseUnsaved = true, .validate = true, .post = true};
    case TProspCmd::EventHistory:
    case TProspCmd::PrintCard:
        return {.refuseUnsaved = true, .validate = true};
    case TProspCmd::GenerateLetter:
        return {.refuseWhileEditing = true};
    case TProspCmd::SentLetters:
    case TProspCmd::Contacts:
    case TProspCmd::Solicitor:
    case TProspCmd::Buying:
    case TProspCmd::SellingThruUs:
        return {};
    }
    return {};
}

QList<bool> PortfolioTypeTicks(const QList<QPair<int, bool>>& values)
{
    // Starting at -1 makes empty input give an empty list. The pairs (0, true) and (3, true) give
    // four entries, with 0 and 3 ticked. Negative SubIDs are skipped, and a repeated one keeps its
    // last value.
    int largest = -1;
    for (const auto& [sub, ticked] : values)
        largest = std::max(largest, sub);
    QList<bool> out(largest + 1, false);
    for (const auto& [sub, ticked] : values)
        if (sub >= 0)
            out[sub] = ticked;
    return out;
}

} // namespace hlm
