/*
 * Connects the matching windows to the module registry and translates between the shared data
 * module and the plain structures those windows take. A request given to the registry selects a
 * factory by its type. The match factory copies the request into arguments and adds a fresh
 * settings snapshot, while the options factory passes on branch and status lists. Both of these
 * return null when there is no data module, so their callers must expect that.
 */
#include "applicants/matching/MatchingModule.h"

#include "applicants/api/ApplicantWindows.h"
#include "applicants/api/MatchingModules.h"
#include "applicants/matching/ApplicantMatchFrm.h"
#include "applicants/matching/MatchesReviewFrm.h"
#include "applicants/matching/ProspTypeFrm.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/common/PickLists.h"
#include "shell/data/DataModule.h"

#include <cmath>

namespace hlm {

QMap<int, QList<int>> NamedClasses(const TClassifications& classes)
{
    QMap<int, QList<int>> out;
    // Classes without a name get no entry, so a missing key means unnamed, not empty.
    for (int id = 1; id <= 10; ++id)
        if (classes.ClassHasName(id))
            out.insert(id, classes.SubIDsOf(id));
    return out;
}

TMatchSettings MatchSettingsOf(const THWDataModule& dm)
{
    TMatchSettings s;
    const TAdminSettings& a = dm.AdminSettings;
    // The factor lies below 1 and the result is the distance down from it: 0.9 gives 10. Rounding
    // matters because 1.0 - 0.9 is slightly under 0.1 in binary, and plain truncation would give
    // 9.
    s.minTolerance = int(std::lround((1.0 - double(a.AppMinPriceTolerance)) * 100));
    // Measured upwards from 1 here, so 1.15 gives 15.
    s.maxTolerance = int(std::lround((double(a.AppMaxPriceTolerance) - 1.0) * 100));
    s.useAdditionalMatching = a.UseAdditionalMatching;
    s.newMatchingMethod = a.NewMatchingMethod;
    s.canViewOtherBranchesApps = dm.Session.CanViewOtherBranchesApps;
    s.thisBranchRef = dm.Branch.ThisBranchRef;
    s.namedClasses = NamedClasses(dm.Classifications);
    // Without this pick list the search areas stay empty; a value that is not a number is added as
    // 0.
    if (const TPickList* areas = dm.PickLists().Find(QStringLiteral("SalesSearchCombo")))
        for (const TPickItem& item : areas->Items())
            s.salesSearchAreas << item.Value.toInt();
    return s;
}

namespace {

QWidget* makeMatchWindow(const TApplicantMatchRequest& m)
{
    if (!HWDataModule)
        return nullptr;
    TMatchArgs args;
    args.houseListIsProps = m.houseListIsProps;
    args.houseList = m.houseList;
    args.excludePreviousMatches = m.excludePreviousMatches;
    args.storeMatches = m.storeMatches;
    args.negotiatorGUID = m.negotiatorGUID;
    args.fixedApplicants = m.fixedApplicants;
    args.branches = m.branches;
    args.addThumbnails = m.addThumbnails;
    args.fromScreen = THLMScreenType(m.fromScreen);
    args.forceSaleAgreed = m.forceSaleAgreed;
    // The cast gives null both for no dialog and for one that offers no match choices; the
    // excluded statuses then keep their default.
    if (const auto* options = dynamic_cast<const IMatchOptionsDialog*>(m.optionsDialog))
        args.excludedOwnStatuses = options->Choices().excludedOwnStatuses;
    // With no properties to match there is no window at all, and the caller gets null.
    if (args.houseList.isEmpty())
        return nullptr;
    auto* w = new TApplicantMatchForm(m.owner, args, MatchSettingsOf(*HWDataModule));
    if (m.disableAddViewing)
        w->DisableAddViewing();
    if (m.disableAddApplicant)
        w->DisableAddApplicant();
    if (m.hideAddProperty)
        w->HideAddProperty();
    return w;
}

QWidget* makeOptionsDialog(const TMatchOptionsRequest& request)
{
    if (!HWDataModule)
        return nullptr;
    const THWDataModule& dm = *HWDataModule;
    QList<QPair<QString, QString>> branches;
    // Names and mnemonics are paired by position and the shorter list sets the end: three names
    // with two mnemonics give two pairs.
    for (int i = 0; i < dm.Branch.BranchList.size() && i < dm.Branch.BranchMnemList.size(); ++i)
        branches.append({dm.Branch.BranchList.at(i), dm.Branch.BranchMnemList.at(i)});
    QList<QPair<QString, int>> statuses;
    if (const TPickList* own = dm.PickLists().Find(QStringLiteral("OwnStatusCombo")))
        for (const TPickItem& item : own->Items())
            statuses.append({item.Description, item.Value.toInt()});
    return new TProspTypeForm(request.owner, request.userInits, dm.AdminSettings.StoreMatches, branches, statuses);
}

} // namespace

void RegisterMatchingWindows()
{
    ModuleRegistry& registry = ModuleRegistry::instance();
    registry.add<TApplicantMatchRequest>(makeMatchWindow);
    registry.add<TMatchOptionsRequest>(makeOptionsDialog);
    registry.add<TMatchesReviewRequest>([](const TMatchesReviewRequest& r) -> QWidget* {
        auto* w = new TMatchesReviewForm(r.owner, r.houseGUID, r.prospGUID);
        // An empty caption leaves the title the window gave itself.
        if (!r.caption.isEmpty())
            w->setWindowTitle(r.caption);
        return w;
    });
}

} // namespace hlm
