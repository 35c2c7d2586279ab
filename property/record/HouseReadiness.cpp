/*
 * Decides from a set of facts about a property whether it can be uploaded and words the reasons.
 * CheckUploadable first settles the state, then collects the numbered reasons in a separate pass,
 * and UploadableMessage puts a heading over them or picks a sentence when there are none. Nothing
 * is read or stored here, so the result depends on the facts passed in alone.
 */
#include "property/record/HouseReadiness.h"

#include "platform/postcode/HWPostcode.h"

#include <QTextDocument>

namespace hlm {

namespace {

constexpr qint64 kLowestSalePrice = 25000;
const QString CrLf = QStringLiteral("\r\n");

// Sales only: £24,999 is low, £25,000 is not, and a letting never is.
bool lowSalePrice(const TUploadFacts& f)
{
    return f.saleType == 1 && f.askPounds < kLowestSalePrice;
}

bool saleAgreedMarketedAsAvailable(const TUploadFacts& f)
{
    return f.availOnWeb && f.saleStatus == 4;
}

} // namespace

bool IsMarketableStatus(int saleStatus)
{
    return saleStatus == 1 || saleStatus == 4 || saleStatus == 7 || saleStatus == 10;
}

TUploadCheck CheckUploadable(const TUploadFacts& f)
{
    TUploadCheck c;
    const bool validPostcode = IsValidPostcode(f.postcode);
    const bool hasSummary = !f.summary.trimmed().isEmpty();
    const bool noAdvert = f.advert.trimmed().isEmpty();
    // These are the conditions that block; failing one is enough. The price, the named
    // classifications and the advert are looked at below and only turn a ready property into one
    // with warnings.
    c.ready = f.uploadToWeb && validPostcode && f.rmClass >= 1 && !f.archived && IsMarketableStatus(f.saleStatus) &&
              hasSummary;
    c.state = c.ready ? usReady : usBlocked;
    if (c.ready) {
        if (lowSalePrice(f)) {
            c.state = usWarnings;
            c.ready = false;
        } else {
            for (int i = 0; i < 10; ++i) {
                // A classification counts only when it has a name; an unnamed slot may stay unset.
                if (!f.className[i].isEmpty() && f.classVal[i] < 1) {
                    c.state = usWarnings;
                    c.ready = false;
                    break;
                }
            }
        }
    }
    // Both tests act only on a state that is still ready, so they never soften a block. Unlike the
    // warnings above they leave c.ready true.
    if (c.state == usReady && saleAgreedMarketedAsAvailable(f))
        c.state = usWarnings;
    else if (f.showAdvertWarning && noAdvert && c.state == usReady)
        c.state = usWarnings;

    QStringList texts;
    if (!f.uploadToWeb)
        texts << QStringLiteral("Property is set to not Upload to Web");
    if (!validPostcode)
        texts << QStringLiteral("Invalid Postcode");
    if (f.archived)
        texts << QStringLiteral("Property is archived");
    if (lowSalePrice(f))
        texts << QStringLiteral("Warning check Sale Type, Property Asking Price less than £25,000");
    if (f.rmClass < 1)
        texts << QStringLiteral("The Rightmove property classification should be set");
    for (int i = 0; i < 10; ++i) {
        if (!f.className[i].isEmpty() && f.classVal[i] < 1)
            texts << QStringLiteral("Classification ") + f.className[i] + QStringLiteral(" is not set");
    }
    if (!IsMarketableStatus(f.saleStatus)) {
        // The accepted statuses are the same for both markets; the sale type only chooses the
        // words.
        texts << (f.saleType == 1 ? QStringLiteral("Property is not \"Available\", \"Under Offer\" or \"Sale Agreed\"")
                                  : QStringLiteral("Property is not \"To Let\" or \"Under Application\""));
    }
    if (!hasSummary)
        texts << QStringLiteral("No Summary entered");
    // The advert line needs the warning state, so a blocked property does not show it.
    if (f.showAdvertWarning && c.state == usWarnings && noAdvert)
        texts << QStringLiteral("Advert & Portal Text is mandatory for properties to be uploaded to Rightmove or any "
                                "portal/web interface that uses the Rightmove feed");
    for (int i = 0; i < texts.size(); ++i)
        c.lines << QString::number(i + 1) + QStringLiteral(") ") + texts.at(i) + CrLf;
    return c;
}

QString UploadableMessage(const TUploadFacts& f, const TUploadCheck& c)
{
    if (!c.lines.isEmpty()) {
        return (c.state == usBlocked ? QStringLiteral("This property will not be uploaded because")
                                     : QStringLiteral("This property will be uploaded but there are warnings")) +
               QStringLiteral(":") + CrLf + CrLf + c.lines.join(QString());
    }
    // A sale agreed property marketed as available can have the warning state without a single
    // line, so its sentence is chosen here from the facts.
    return saleAgreedMarketedAsAvailable(f) ? QStringLiteral("This Sale Agreed property is set to be 'Marketed as Available'")
                                            : QStringLiteral("Nothing prevents this property being uploaded");
}

QString SummaryPlainText(const QString& stored)
{
    // Plain text is returned untouched, since reading it as HTML would fold its line breaks into
    // spaces. "<b>Two beds</b>" becomes "Two beds".
    if (!Qt::mightBeRichText(stored))
        return stored;
    QTextDocument doc;
    doc.setHtml(stored);
    return doc.toPlainText();
}

} // namespace hlm
