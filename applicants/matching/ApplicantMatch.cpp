/*
 * Takes one applicant from the matching options to an open matching window. The modal dialog's
 * answers go into the criteria and the match arguments, which must be complete before the window
 * is made, because its constructor runs the matching. The buttons are restricted before the window
 * is shown.
 */
#include "applicants/matching/ApplicantMatch.h"

#include "applicants/matching/ApplicantMatchFrm.h"
#include "applicants/matching/HouseTypeFrm.h"
#include "applicants/matching/MatchingModule.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "shell/data/DataModule.h"
#include "shell/main/Frame.h"

#include <QCheckBox>

namespace hlm {

TApplicantMatchForm* RunApplicantMatch(QWidget* caller, const QString& applicantGUID, const QString& prospRef,
                                       TPropertyCriteria criteria)
{
    // Without a data module or an applicant the result is null too, and no dialog appears.
    if (!HWDataModule || applicantGUID.isEmpty())
        return nullptr;
    const THWDataModule& dm = *HWDataModule;
    THouseTypeForm options(caller, dm.AdminSettings.IncludeSaleAgreedInMatching, dm.AdminSettings.StoreMatches);
    if (RunModal(options) != mrOk)
        return nullptr;
    criteria.includeSaleAgreed = options.cbSaleAgreed->isChecked();
    criteria.includeUnderOffer = options.cbUnderOffer->isChecked();
    TMatchArgs args;
    // With this flag off, houseList holds applicant GUIDs instead of property GUIDs.
    args.houseListIsProps = false;
    args.houseList = {applicantGUID};
    args.excludePreviousMatches = !options.cbPreviouslyMatched->isChecked();
    args.storeMatches = dm.AdminSettings.StoreMatches;
    args.passed = criteria;
    args.fromScreen = stAppMatches;
    auto* window = new TApplicantMatchForm(nullptr, args, MatchSettingsOf(dm));
    window->HideAddApplicant();
    // The empty branch reference needs its own test: a reference starts with an empty string as
    // well, so it would pass as this branch's.
    if (!prospRef.startsWith(dm.Branch.ThisBranchRef) || dm.Branch.ThisBranchRef.isEmpty())
        window->DisableAddViewing();
    ShowMadeDocument(caller, window);
    return window;
}

} // namespace hlm
