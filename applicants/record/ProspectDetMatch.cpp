// The applicant window's "Match": the applicant's requirements as they stand
// on screen go to the matching window.
#include "applicants/record/ProspectDet.h"

#include "applicants/matching/ApplicantMatch.h"
#include "platform/db/MemTable.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/WaitCursor.h"

#include <QAction>

namespace hlm {

// Gathers the price, room, sale type and area text fields of the open applicant row, together with
// the ticks Criteria() returns, into one TPropertyCriteria. The Match action built below passes
// that result to RunApplicantMatch with the applicant's GUID and reference, once
// readyForLinkedWindow has agreed. updateMatchAction keeps the action off without a current row
// and in the archive.
TPropertyCriteria TProspPurchaserForm::ScreenCriteria() const
{
    const TDataSet& p = *m_tblProspects;
    auto field = [&p](const char* name) -> const TField& { return p.FieldByName(QLatin1String(name)); };
    TPropertyCriteria c;
    c.minPrice = field("MinPrice").AsMoney();
    c.maxPrice = field("MaxPrice").AsMoney();
    // A null sale type is matched as 1; a stored value, 0 included, goes through unchanged.
    c.saleType = field("SaleTypeInt").IsNull() ? 1 : field("SaleTypeInt").AsInteger();
    c.beds = field("NumBeds").AsInteger();
    c.baths = field("NumBaths").AsInteger();
    c.recept = field("NumRecept").AsInteger();
    c.garage = field("NumGarage").AsInteger();
    c.exactMatch = field("ExactMatch").AsBoolean();
    c.areaText = field("SearchString").AsString();
    const TApplicantCriteria ticks = Criteria();
    // The flat pairs are grouped by class: (1,a), (1,b), (2,c) become 1 with a and b, and 2 with
    // c.
    for (const auto& [classID, subID] : ticks.classTicks)
        c.classes[classID].append(subID);
    c.searchAreas = ticks.areaTicks;
    return c;
}

void TProspPurchaserForm::buildMatchAction()
{
    aMatches = addRibbonAction(QStringLiteral("Status"), QStringLiteral("aMatches"), QStringLiteral("Match"), false);
    connect(aMatches, &QAction::triggered, this, [this] {
        // The requirements are read once the record is saved: they are what is matched.
        if (!aMatches->isEnabled() || !readyForLinkedWindow())
            return;
        const TDataSet& p = *m_tblProspects;
        RunApplicantMatch(this, currentGUID(), p.FieldByName(QStringLiteral("ProspRef")).AsString(), ScreenCriteria());
    });
}

void TProspPurchaserForm::updateMatchAction()
{
    const bool row = m_memTblProspects->Active() && m_memTblProspects->RecNo() > 0;
    EnableAction(aMatches, row && !UseArchive, QStringLiteral("Waits for an applicant to be chosen"));
}

} // namespace hlm
