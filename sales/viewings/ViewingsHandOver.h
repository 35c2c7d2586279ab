#pragma once

#include "platform/db/SqlFragment.h"

#include <QString>
#include <QStringList>

namespace hlm::viewings {

// Which viewings a viewings window shows: chosen by kind, never by a condition
// written by the opener.
enum class TViewingsChoice {
    Property,  // the viewings of one property
    Applicant, // the viewings of one applicant
    One,       // one viewing
    List,      // the viewings of a list
    Open,      // the open viewings of properties not archived
};

enum class TViewingsOrder {
    DateDescending,
    DateAscendingTimeDescending,
};

struct ViewingsHandOver {
    TViewingsChoice choice = TViewingsChoice::Open;
    QString guid;      // the property, applicant or viewing
    QStringList guids; // the list
    TViewingsOrder order = TViewingsOrder::DateDescending;
    QString caption;   // "Viewings" when empty
    bool showApplicant = true;
    bool showProperty = true;
    bool singleProperty = false;
    // The open-viewings review: the list shows at first only the viewings not
    // yet confirmed by both sides (nor cancelled) of the user's kind of
    // property, 1 sales, else lettings; the user may lift that filter.
    bool reviewFilter = false;
    int defSaleType = 0;
};

// The rows of a viewings window in one statement, every value bound: each
// Viewings column with RecRv, the property's SaleTypeInt, ManagingMnem,
// NegotiatorGUID and AddressStringLower, the applicant's OwnStatusInt, the
// applicant's client's NameAndAddressString, both clients' GUIDs and
// SendAutoEmails (PClientGUID, VClientGUID, PSendAutoEmails, VSendAutoEmails),
// the derived ViewingStatus and HasError (an automatic e-mail failed).
SqlFragment ViewingsSelect(const ViewingsHandOver& h);

} // namespace hlm::viewings
