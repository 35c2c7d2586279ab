#pragma once

#include <QString>

class QWidget;

namespace hlm {

// The offers window of a property or of an applicant, as a tabbed document.
// Exactly one of houseGUID and prospGUID is given. The window then focuses the
// offer of focusGUID (the other party: an applicant for a property, a property
// for an applicant) when there is one; with addOffer set and no such offer it
// adds one for the property and the applicant (the viewings window's New Offer).
struct TOfferRequest {
    using Result = QWidget*;

    QWidget* owner = nullptr;
    QString clientGUID; // the client the caller works with
    QString houseGUID;
    QString prospGUID;
    bool lettings = false;
    QString focusGUID;
    bool addOffer = false;
    QString caption; // the caller's caption: the window reads "Offers - " and it
};

} // namespace hlm
