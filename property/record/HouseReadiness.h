#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hlm {

// Whether the portal feed would take a property, as the feed's own rules say:
// marked for upload, a valid postcode, a portal class, every classification in
// use set, a marketable status and a summary. The states are the pictures of
// the "Uploadable" command.
enum TUploadState { usReady = 20, usBlocked = 21, usWarnings = 194 };

// What the check reads of a property.
struct TUploadFacts {
    bool uploadToWeb = false;
    QString postcode;
    bool archived = false;
    int saleType = 1;
    qint64 askPounds = 0;    // the asking price in whole pounds
    int rmClass = 0;
    int classVal[10] = {};   // ClassVal01..10; null counts as 0
    QString className[10];   // the class names in use; empty: the class is not defined
    int saleStatus = 5;
    QString summary;         // the overview as plain text
    QString advert;          // the advert and portal text
    bool availOnWeb = false; // "Marketed as Available"
    bool showAdvertWarning = false;
};

struct TUploadCheck {
    TUploadState state = usBlocked;
    // Nothing blocks and nothing is warned about by the price or the
    // classifications (what the window remembers until the record changes).
    bool ready = false;
    // The numbered lines of the report, each ending in CR LF.
    QStringList lines;
};

// Statuses a portal lists: Available (To Let), Sale Agreed (Under Application),
// Available Again, Under Offer.
bool IsMarketableStatus(int saleStatus);

// The state and the report lines of a property.
TUploadCheck CheckUploadable(const TUploadFacts& f);

// The text of the "Uploadable" command's information dialog.
QString UploadableMessage(const TUploadFacts& f, const TUploadCheck& c);

// Formatted text (HTML) or plain text, as plain text.
QString SummaryPlainText(const QString& stored);

} // namespace hlm
