/*
 * Builds the dialog of three check boxes that chooses which further properties a match includes.
 * The caller's two defaults set their first state, and the boxes are public so that the choice can
 * be read from them.
 */
#include "applicants/matching/HouseTypeFrm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace hlm {

namespace {
constexpr int HelpContextHouseType = 1410;
}

// The boxes belong to the dialog through their Qt parents, so they must be read before it is
// destroyed.
THouseTypeForm::THouseTypeForm(QWidget* owner, bool includeSaleAgreed, bool storeMatches)
    : TMatchingDialog(owner, HelpContextHouseType)
{
    setObjectName(QStringLiteral("HouseTypeForm"));
    auto* group = new QGroupBox(QStringLiteral("Properties to Include"), this);
    auto* layout = new QVBoxLayout(group);
    cbSaleAgreed = new QCheckBox(QStringLiteral("Sale Agreed"), group);
    cbSaleAgreed->setObjectName(QStringLiteral("cbSaleAgreed"));
    cbSaleAgreed->setChecked(includeSaleAgreed);
    cbPreviouslyMatched = new QCheckBox(QStringLiteral("Previously Matched"), group);
    cbPreviouslyMatched->setObjectName(QStringLiteral("cbPreviouslyMatched"));
    // Without stored matches the box is both cleared and disabled, so it stays off.
    cbPreviouslyMatched->setChecked(storeMatches);
    cbPreviouslyMatched->setEnabled(storeMatches);
    cbUnderOffer = new QCheckBox(QStringLiteral("Under Offer"), group);
    cbUnderOffer->setObjectName(QStringLiteral("cbUnderOffer"));
    cbUnderOffer->setChecked(includeSaleAgreed);
    for (QCheckBox* box : {cbSaleAgreed, cbPreviouslyMatched, cbUnderOffer})
        layout->addWidget(box);
    body()->addWidget(group);
    finish();
}

} // namespace hlm
