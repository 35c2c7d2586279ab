// The applicant window's archive commands: "Archive All" over the listed
// applicants, "Restore", "Permanently Delete" and "Permanently Delete All"
// from the archive view, and "Register as Vendor", which opens a new property
// for the applicant's client.
#include "applicants/record/ProspectDet.h"
#include "applicants/record/ProspectDetHelpers.h"

#include "applicants/record/ProspectArchive.h"
#include "platform/db/MemTable.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/Ribbon.h"
#include "platform/widgets/WaitCursor.h"
#include "property/api/PropertyWindows.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/DataModule.h"
#include "shell/main/Frame.h"

#include <QAction>
#include <QApplication>
#include <QProgressBar>

namespace hlm {

using namespace prospectdet;

// Makes the five commands once. Which of them show is settled here from UseArchive, so that flag
// must be set before this runs; whether they are enabled is decided again and again in
// updateArchiveActions.
void TProspPurchaserForm::buildArchiveActions()
{
    const QString actions = QStringLiteral("Actions");
    aArchiveAll = addRibbonAction(actions, QStringLiteral("aArchiveAll"), QStringLiteral("Archive All"), false);
    aRegisterAsVendor =
        addRibbonAction(actions, QStringLiteral("aRegisterAsVendor"), QStringLiteral("Register as Vendor"), false);
    const QString archive = QStringLiteral("Archive");
    aRestore = addRibbonAction(archive, QStringLiteral("aRestore"), QStringLiteral("Restore"));
    aPermanentlyDelete =
        addRibbonAction(archive, QStringLiteral("aPermanentlyDelete"), QStringLiteral("Permanently Delete"));
    aPermDeleteAll =
        addRibbonAction(archive, QStringLiteral("aPermDeleteAll"), QStringLiteral("Permanently Delete All"));
    // Stays hidden here; deleteForGood hands it to the permanent delete to show its progress.
    ArchivePB = new QProgressBar(ribbonGroup(archive));
    ArchivePB->setObjectName(QStringLiteral("ArchivePB"));
    ArchivePB->setTextVisible(true);
    ArchivePB->setVisible(false);
    ribbonGroup(archive)->addWidget(ArchivePB);
    // Each view offers only its own commands.
    for (QAction* a : {aArchiveAll, aRegisterAsVendor})
        a->setVisible(!UseArchive);
    for (QAction* a : {aRestore, aPermanentlyDelete, aPermDeleteAll})
        a->setVisible(UseArchive);
    ribbonGroup(archive)->setVisible(UseArchive);
    connect(aArchiveAll, &QAction::triggered, this, &TProspPurchaserForm::aArchiveAllExecute);
    connect(aRegisterAsVendor, &QAction::triggered, this, &TProspPurchaserForm::aRegisterAsVendorExecute);
    connect(aRestore, &QAction::triggered, this, &TProspPurchaserForm::aRestoreExecute);
    connect(aPermanentlyDelete, &QAction::triggered, this, &TProspPurchaserForm::aPermanentlyDeleteExecute);
    connect(aPermDeleteAll, &QAction::triggered, this, &TProspPurchaserForm::aPermDeleteAllExecute);
}

void TProspPurchaserForm::updateArchiveActions()
{
    // The five actions are made together, so this one pointer tells whether any exist yet; before
    // that there is nothing to enable.
    if (!aArchiveAll)
        return;
    TMemTable& list = *m_memTblProspects;
    // The row position is tested as well as the count because the Archived field below is read
    // from the focused row. With no such row the && stops before the read.
    const bool listed = list.Active() && list.RecordCount() > 0 && list.RecNo() > 0;
    // Covers the applicant's own rows only: a pending note or additional applicant leaves the
    // commands enabled, and Archive All deals with those through CanLeaveRecord.
    const bool idle = listed && !RecordEditing();
    const TUserSession& s = m_dm.Session;
    const QString empty = QStringLiteral("Waits for an applicant in the list");
    EnableAction(aArchiveAll, !UseArchive && idle && s.CanDelAllApps,
                 !s.CanDelAllApps ? QStringLiteral("Needs the right to archive all applicants") : empty);
    // The archive view lists current applicants too: only an archived one is
    // restored or deleted for good.
    const bool archived = listed && list.FieldByName(QStringLiteral("Archived")).AsBoolean();
    const QString current = QStringLiteral("The applicant is not archived");
    EnableAction(aRestore, UseArchive && idle && archived, listed ? current : empty);
    const bool mayDelete = MayPermanentlyDelete(m_dm.AdminSettings, s);
    // The missing right is tested first when the text is chosen, so a restricted user is told of
    // the restriction even while a current applicant is focused.
    EnableAction(aPermanentlyDelete, UseArchive && idle && mayDelete && archived,
                 !mayDelete ? QStringLiteral("Deletion is restricted to administrators") : listed ? current : empty);
    const bool mayDeleteAll = s.AdminAccessRights >= 1 && s.CanDelAllApps;
    // Does not look at the focused row's Archived flag, since the command works on the whole list
    // and picks the archived rows itself.
    EnableAction(aPermDeleteAll, UseArchive && idle && mayDeleteAll,
                 !mayDeleteAll ? QStringLiteral("Needs administrator rights and the right to delete all applicants")
                               : empty);
    const bool property = Registered<TPropertyWindowRequest>();
    // Uses listed rather than idle, so editing an existing applicant does not block it; an unsaved
    // new one is turned away in aRegisterAsVendorExecute.
    EnableAction(aRegisterAsVendor, !UseArchive && listed && property && SellingThruUsCount == 0 && !applicantClient().isEmpty(),
                 !property ? QStringLiteral("Waits for the property window")
                           : QStringLiteral("The client already sells or lets a property through us"));
}

// Walks the list's own cursor and puts it back. With five rows, the second and fourth archived and
// the third focused, archivedOnly gives two GUIDs and the third row is focused again.
QStringList TProspPurchaserForm::ListedGUIDs(bool archivedOnly)
{
    QStringList guids;
    TMemTable& list = *m_memTblProspects;
    if (!list.Active() || list.IsEmpty())
        return guids;
    // The walk moves the cursor the window itself follows, so it runs inside quietly with the
    // Starting flag.
    quietly(Starting, [&] {
        const int keep = list.RecNo();
        list.First();
        while (!list.Eof()) {
            if (!archivedOnly || list.FieldByName(QStringLiteral("Archived")).AsBoolean())
                guids << list.FieldByName(QStringLiteral("GUID")).AsString();
            list.Next();
        }
        // A position of 0 or less names no row to return to.
        if (keep > 0)
            list.SetRecNo(keep);
    });
    return guids;
}

void TProspPurchaserForm::aArchiveAllExecute()
{
    if (!aArchiveAll->isEnabled())
        return;
    if (ShowMessageDlg(this, ArchiveAllQuestion(), mtWarning, {mbYes, mbNo}) != mrYes)
        return;
    // A note or additional applicant still being typed is saved before the list goes.
    if (!CanLeaveRecord())
        return;
    // Collected after CanLeaveRecord, so the GUIDs come from the list as saving or discarding left
    // it.
    const QStringList guids = ListedGUIDs();
    if (!guids.isEmpty()) {
        TWaitCursor wait;
        // One unit for the whole list: the commit is reached only when every applicant has been
        // archived without an exception.
        db::Unit unit(m_dm.dbHollowmere());
        ArchiveApplicants(unit, guids);
        unit.commit();
    }
    LoadList();
    // The pages are read once per applicant, so the remembered GUID is cleared to have them read
    // again even if the reload lands on the same one.
    LastGUID.clear();
    tblProspectsAfterScroll();
}

void TProspPurchaserForm::aRestoreExecute()
{
    if (!UseArchive || !aRestore->isEnabled())
        return;
    // The GUID and name are read while the row is still there; the notice needs the name after
    // removeListRow has taken the row out.
    const QString guid = currentGUID();
    const QString name = field(*m_memTblProspects, "NameAndAddressString");
    {
        TWaitCursor wait;
        db::Unit unit(m_dm.dbHollowmere());
        RestoreApplicant(unit, m_dm, guid);
        unit.commit();
    }
    removeListRow();
    ShowMessageDlg(this, ApplicantRestoredNotice(name), mtInformation, {mbOK});
}

// Asks nothing and checks no rights: both callers do that first. False means the list was empty
// and nothing ran, so the caller leaves its list as it is.
bool TProspPurchaserForm::deleteForGood(const QStringList& guids)
{
    if (guids.isEmpty())
        return false;
    TWaitCursor wait;
    // Every table of every applicant, or none of them.
    RunPermanentDelete(m_dm.dbHollowmere(), ArchivePB, int(ApplicantDeleteSteps().size()),
                       [&guids](db::Unit& unit, const std::function<void(int)>& step) {
                           // The total given for the bar is the number of delete steps, not of
                           // applicants, so it is the same for one applicant as for a hundred.
                           PermanentlyDeleteApplicants(unit, guids, step);
                       });
    // Done after the delete has returned, so an exception there leaves the recent records
    // untouched. Without a main window there is no such list to tidy.
    if (IFrame* main = FrameOf(m_owner)) {
        for (const QString& g : guids)
            main->removeRecentRecord(QStringLiteral("P"), g);
    }
    return true;
}

void TProspPurchaserForm::aPermanentlyDeleteExecute()
{
    if (!UseArchive || !aPermanentlyDelete->isEnabled())
        return;
    // Taken before the question, from the same row as the name shown in it, so the applicant
    // deleted is the one the user agreed to.
    const QString guid = currentGUID();
    if (ShowMessageDlg(this, ApplicantPermanentDeleteQuestion(field(*m_memTblProspects, "NameAndAddressString")),
                       mtWarning, {mbYes, mbNo}, 0, {QStringLiteral("Delete"), QStringLiteral("Don't Delete")}) != mrYes)
        return;
    if (deleteForGood({guid}))
        removeListRow();
}

void TProspPurchaserForm::aPermDeleteAllExecute()
{
    if (!UseArchive || !aPermDeleteAll->isEnabled())
        return;
    if (ShowMessageDlg(this, ApplicantPermanentDeleteAllQuestion(), mtWarning, {mbYes, mbNo}, 0,
                       {QStringLiteral("Delete"), QStringLiteral("Don't Delete")}) != mrYes)
        return;
    // Only archived rows the filter lets through are deleted: of ten listed with four archived,
    // four go. With none archived, the list is not reloaded.
    if (!deleteForGood(ListedGUIDs(true)))
        return;
    LoadList();
    LastGUID.clear();
    tblProspectsAfterScroll();
}

void TProspPurchaserForm::aRegisterAsVendorExecute()
{
    if (UseArchive || !aRegisterAsVendor->isEnabled())
        return;
    // Only an applicant still being inserted is refused; edits to a stored one may stay open while
    // the property window is used.
    if (m_memTblProspects->State() == dsInsert) {
        QApplication::beep();
        ShowMessageDlg(this, QStringLiteral("Applicant data must be saved before this activity can be run"), mtError,
                       {mbOK});
        return;
    }
    const QString client = applicantClient();
    // Counts the coming property at once, so updateActions disables this command before the window
    // opens and a second click cannot start another property for the client.
    SellingThruUsCount = 1;
    updateActions();
    OpenDocument(this, TPropertyWindowRequest{.owner = this, .clientGUIDToInsert = client});
}

} // namespace hlm
