#pragma once

#include "shell/record/RecordReportForm.h"

#include <QString>

class QWidget;

namespace hlm {

// The offer reports: "ALL OFFERS REPORT" of a property (one group per
// applicant) or of an applicant (one group per property), and "OFFER REPORT",
// the full record of one offer with both sides, their solicitors, the entries,
// the contact entries, the purchaser's position and mortgage. Printed to the
// screen preview; each reads through a connection of its own.
class TRepOffersForm : public TRecordReportForm {
public:
    TRepOffersForm(QWidget* owner, const QString& prospGUID, const QString& houseGUID);

    QString ProspGUID;
    QString HouseGUID;

    // The offers of the property when HouseGUID is set, else of the applicant.
    void GenerateFullReport();
    void OpenFullReport();
    // The one offer (an Offers GUID) of the window's property and applicant.
    void GenerateOfferReport(const QString& offerGUID);
    void OpenOfferReport(const QString& offerGUID);

    // The contact entries printed under "Contact Details", one line each:
    // whom, kind, number and detail.
    QString ContactDetails;
};

// "Vendor", "Vendors Solicitor", "Purchaser", "Purchasers Solicitor",
// "Purchasers Estate Agent" lines for the offer's parties, each part ordered
// by contact kind; lines separated by line feeds.
QString OfferContactLines(QSqlDatabase& db, const QString& offerGUID);

} // namespace hlm
