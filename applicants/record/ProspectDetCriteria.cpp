// The applicant window's requirements: the criteria tree of wanted property
// classifications and the list of wanted search areas, loaded from and
// written to ProspectsSC and ProspectsSearch.
#include "applicants/record/ProspectDet.h"

#include "platform/db/MemTable.h"
#include "platform/db/SqlDataset.h"
#include "shell/common/PickLists.h"
#include "shell/data/DataModule.h"
#include "shell/data/SqlFragments.h"
#include "shell/record/FieldLinks.h"
#include "shell/record/SearchAreas.h"

#include <QListWidget>
#include <QSet>
#include <QTreeWidget>

namespace hlm {

// Builds a two-level tree of tick boxes from the named classifications and keeps the requirement
// ticks in step with the applicant row. ClassTypes holds the item pointers, and loading, ticking
// and reading all go through it, so the tree must be built before LoadClasses runs. A user's tick
// passes through criteriaItemChanged or searchTicksChanged, which set a changed flag and put the
// row into edit. Loading stops ticks set by code from counting as changes, and Criteria() hands
// ticks and flags over together.
void TProspPurchaserForm::buildCriteriaTree()
{
    const TClassifications& classes = m_dm.Classifications;
    // Emptied together with the tree, because clear() deletes the items that ClassTypes still
    // points to.
    ClassTypes.clear();
    tvCriteria->clear();
    for (int cls = 1; cls <= 10; ++cls) {
        if (!classes.ClassHasName(cls))
            continue;
        QString name;
        for (const TClassRow& r : classes.memTblClasses)
            if (r.ClassID == cls)
                name = r.ClassName;
        TClassType type;
        type.classID = cls;
        type.node = new QTreeWidgetItem(tvCriteria);
        type.node->setText(1, name);
        type.node->setFlags(type.node->flags() | Qt::ItemIsUserCheckable);
        type.node->setCheckState(0, Qt::Unchecked);
        for (const TSubClassRow& sub : classes.SubClassesOf(cls)) {
            auto* item = new QTreeWidgetItem(type.node);
            item->setText(1, sub.SubName);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
            type.values.append({sub.SubID, item});
        }
        ClassTypes << type;
    }
    tvCriteria->expandAll();
    tvCriteria->resizeColumnToContents(0);
    // Connected after the fill, so the initial unticked states raise no change. Column 0 holds the
    // tick and column 1 the name.
    connect(tvCriteria, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0)
            criteriaItemChanged(item);
    });
}

void TProspPurchaserForm::markSearchChanged()
{
    // Only the search criteria changed: the row goes into edit (SwimmingPool
    // carries no requirement) so that saving is offered and runs.
    TTable& p = *m_tblProspects;
    // A row already in edit or insert keeps its state; just a browsing row that may be modified is
    // switched.
    if (p.Active() && p.RecNo() > 0 && p.State() == dsBrowse && p.CanModify()) {
        p.Edit();
        p.FieldByName(QStringLiteral("SwimmingPool")).SetValue(false);
    }
    updateActions();
}

void TProspPurchaserForm::criteriaItemChanged(QTreeWidgetItem* item)
{
    if (Loading || UseArchive)
        return;
    // A classification's node carries its tick down to all its values.
    if (item->childCount() > 0) {
        // Each child's setCheckState emits itemChanged and would re-enter this method; with
        // Loading set, a whole classification counts as one change.
        Loading = true;
        const Qt::CheckState state = item->checkState(0);
        for (int i = 0; i < item->childCount(); ++i)
            item->child(i)->setCheckState(0, state);
        Loading = false;
    }
    SearchCriteriaChanged = true;
    markSearchChanged();
}

// Ticks or unticks the whole tree under Loading, then reports a single change, even if the boxes
// already stood that way.
void TProspPurchaserForm::tickAll(bool on)
{
    if (UseArchive)
        return;
    Loading = true;
    for (const TClassType& t : ClassTypes) {
        t.node->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        for (const auto& v : t.values)
            v.second->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    Loading = false;
    SearchCriteriaChanged = true;
    markSearchChanged();
}

// Works in two modes. With setMemTbl it writes the stored ticks into the list row's classification
// columns and leaves the tree and the changed flags alone; otherwise it ticks the tree and the
// areas and clears both flags.
void TProspPurchaserForm::LoadClasses(bool setMemTbl)
{
    const QString guid = currentGUID();
    const bool inserting = m_memTblProspects->State() == dsInsert;
    // A row being inserted starts with no ticks, so the database is not asked.
    const QList<QPair<int, int>> stored =
        inserting ? QList<QPair<int, int>>() : LoadApplicantClassTicks(m_dm.dbHollowmere(), guid);
    const QSet<QPair<int, int>> wanted(stored.begin(), stored.end());
    Loading = true;
    for (const TClassType& t : ClassTypes) {
        // A classification is ticked when all its values are: 3 of 3 stored ticks it, 2 of 3 does
        // not, and one without values stays unticked.
        bool all = !t.values.isEmpty();
        for (const auto& v : t.values) {
            const bool on = wanted.contains({t.classID, v.first});
            all = all && on;
            if (setMemTbl) {
                if (TField* f = m_memTblProspects->FindField(ClassValColumnName(t.classID, v.first)))
                    f->SetValue(on);
            } else {
                v.second->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
            }
        }
        if (!setMemTbl)
            t.node->setCheckState(0, all ? Qt::Checked : Qt::Unchecked);
    }
    Loading = false;
    if (setMemTbl)
        return;
    // Must come before the area ticks are set, since a rebuild of the list discards them.
    LoadSearchAreaList();
    if (m_dm.AdminSettings.UseAdditionalMatching) {
        const QList<int> areas = inserting ? QList<int>() : LoadApplicantAreaTicks(m_dm.dbHollowmere(), guid);
        // LoadSearchAreaList leaves Loading false, so it is raised again here.
        Loading = true;
        TickSearchAreas(SearchCheckList, areas);
        Loading = false;
    }
    SearchCriteriaChanged = false;
    AdvancedSearchChanged = false;
}

void TProspPurchaserForm::LoadSearchAreaList()
{
    if (!m_dm.AdminSettings.UseAdditionalMatching)
        return;
    const TDataSet& p = *m_tblProspects;
    const bool row = p.Active() && p.RecNo() > 0;
    // Sale type 1, or no row at all, gives kind 1; any other value, such as 3, gives kind 2.
    const int kind = row && p.FieldByName(QStringLiteral("SaleTypeInt")).AsInteger() != 1 ? 2 : 1;
    Loading = true;
    // An unchanged kind keeps the list and its ticks as they are.
    const bool rebuilt = kind != LastSaleType;
    if (rebuilt) {
        // Ticks made before a rebuild are lost: the areas of the other kind differ.
        FillSearchAreaList(SearchCheckList, m_dm.PickList(kind == 1 ? QStringLiteral("SalesSearchCombo")
                                                                    : QStringLiteral("LettingsSearchCombo")));
        LastSaleType = kind;
    }
    Loading = false;
}

void TProspPurchaserForm::searchTicksChanged()
{
    if (Loading || UseArchive)
        return;
    AdvancedSearchChanged = true;
    markSearchChanged();
}

TApplicantCriteria TProspPurchaserForm::Criteria() const
{
    TApplicantCriteria c;
    c.classesChanged = SearchCriteriaChanged;
    // Only the values' ticks are collected; a classification's own tick is a shortcut and is not
    // passed on.
    for (const TClassType& t : ClassTypes)
        for (const auto& v : t.values)
            if (v.second->checkState(0) == Qt::Checked)
                c.classTicks.append({t.classID, v.first});
    c.areasChanged = m_dm.AdminSettings.UseAdditionalMatching && AdvancedSearchChanged;
    c.areaTicks = TickedSearchAreas(SearchCheckList);
    return c;
}

} // namespace hlm
