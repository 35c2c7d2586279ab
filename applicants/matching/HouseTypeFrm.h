#pragma once

#include "applicants/matching/MatchingDialog.h"

class QCheckBox;

namespace hlm {

// Asked by the applicant window's "Match": which properties besides the
// available ones to include, and whether properties matched before are listed again.
class THouseTypeForm : public TMatchingDialog {
    Q_OBJECT
public:
    // includeSaleAgreed: the administrator's default for both statuses;
    // storeMatches off: earlier matches are not known, so none can be left out.
    THouseTypeForm(QWidget* owner, bool includeSaleAgreed, bool storeMatches);

    QCheckBox* cbSaleAgreed = nullptr;
    QCheckBox* cbPreviouslyMatched = nullptr;
    QCheckBox* cbUnderOffer = nullptr;
};

} // namespace hlm
