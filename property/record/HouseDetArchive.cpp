/*
 * Moves a property out of the live list into the archive, brings it back, or deletes an archived
 * one for good. UseArchive splits the work: archiving runs in the live window, while the Restore
 * and Permanently Delete handlers run in the archive window. The three commands note the current
 * row's GUID, do the database work inside a db::Unit, and then take the row off the list through
 * removeListRow. updateArchiveActions sets the enabled states that the restore and delete handlers
 * test again before acting. RestoreClientProperty serves a caller that knows just the client, and
 * reloads the list instead of removing a row.
 */
#include "property/record/HouseDet.h"

#include "contacts/api/ClientWindow.h"
#include "shell/data/DataModule.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "shell/common/HLMArchiveFrm.h"
#include "property/record/HouseArchive.h"
#include "platform/widgets/HWMisc.h"
#include "shell/main/Frame.h"
#include "platform/db/MemTable.h"
#include "property/api/PropertyWindows.h"
#include "shell/common/ModuleRegistry.h"
#include "platform/widgets/Ribbon.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/WaitCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>

namespace hlm {

namespace {

// Callers test the result for null and then do without the main frame's recent list and documents.
IFrame* mainOf(QWidget* owner)
{
    return AsFrame(owner);
}

// Runs the client window on a client, with a banner saying why it opened.
void editClient(QWidget* owner, const QString& clientGUID, const QString& banner)
{
    ModuleRegistry::instance().open(TClientRequest{.owner = owner, .owningForm = owner, .clientGUID = clientGUID, .banner = banner});
}

} // namespace

// buildRibbon calls this in both modes, so the actions exist in the live window too, where the
// Archive group is hidden. The clone and diagnostics commands made at the end go to the Property
// group and so don't depend on the mode.
void THouseDetailsForm::buildArchiveActions()
{
    RibbonGroup* bar = ribbonGroup(QStringLiteral("Archive"));
    aArchiveRestore = addRibbonAction(QStringLiteral("Archive"), QStringLiteral("aArchiveRestore"),
                                      QStringLiteral("Restore"));
    aArchiveDelete = addRibbonAction(QStringLiteral("Archive"), QStringLiteral("aArchiveDelete"),
                                     QStringLiteral("Permanently Delete"));
    // Shows whether Restore brings the purchaser back too: ticked and never
    // changed by hand, enabled while the property has a purchaser.
    aRestorePurchaser = new QAction(QStringLiteral("Restore Purchaser"), this);
    aRestorePurchaser->setObjectName(QStringLiteral("aRestorePurchaser"));
    cbRestorePurchaser = new QCheckBox(QStringLiteral("Restore Purchaser"), bar);
    cbRestorePurchaser->setObjectName(QStringLiteral("cbRestorePurchaser"));
    cbRestorePurchaser->setChecked(true);
    // Mouse events pass through and the box takes no focus, so neither a click nor the space bar
    // can change the tick, while the box can still look enabled.
    cbRestorePurchaser->setAttribute(Qt::WA_TransparentForMouseEvents);
    cbRestorePurchaser->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(cbRestorePurchaser);
    ArchivePB = new QProgressBar(bar);
    ArchivePB->setObjectName(QStringLiteral("ArchivePB"));
    ArchivePB->setTextVisible(true);
    ArchivePB->setVisible(false);
    bar->addWidget(ArchivePB);
    connect(aArchiveRestore, &QAction::triggered, this, &THouseDetailsForm::aArchiveRestoreExecute);
    connect(aArchiveDelete, &QAction::triggered, this, &THouseDetailsForm::aArchiveDeleteExecute);

    aDuplicateProperty = addRibbonAction(QStringLiteral("Property"), QStringLiteral("aDuplicateProperty"),
                                         QStringLiteral("Clone Property"), false);
    aDiagnostics = addRibbonAction(QStringLiteral("Property"), QStringLiteral("aDiagnostics"),
                                   QStringLiteral("Uploadable"));
    connect(aDuplicateProperty, &QAction::triggered, this, &THouseDetailsForm::aDuplicatePropertyExecute);
    connect(aDiagnostics, &QAction::triggered, this, &THouseDetailsForm::aDiagnosticsExecute);
}

void THouseDetailsForm::updateArchiveActions()
{
    // The actions are created together in buildArchiveActions, so this one pointer tells whether
    // that has run yet.
    if (!aArchiveRestore)
        return;
    const bool hasRow = m_memTblHouses->Active() && m_memTblHouses->RecNo() > 0;
    const bool idle = hasRow && !IsEditing();
    aArchiveRestore->setEnabled(UseArchive && idle);
    aArchiveDelete->setEnabled(UseArchive && idle && MayPermanentlyDelete(m_dm.AdminSettings, m_dm.Session));
    // The tests run left to right, so ProspGUID is read only when the record dataset is open and
    // on a row. A GUID field holding just spaces counts as no purchaser.
    const bool hasPurchaser = hasRow && m_tblHouses->Active() && m_tblHouses->RecNo() > 0 &&
                              !m_tblHouses->FieldByName(QStringLiteral("ProspGUID")).AsString().trimmed().isEmpty();
    // This enabled state is more than looks: aArchiveRestoreExecute passes it to RestoreProperty
    // as the choice to bring the purchaser back.
    aRestorePurchaser->setEnabled(hasPurchaser);
    cbRestorePurchaser->setEnabled(hasPurchaser);
    aDuplicateProperty->setEnabled(hasRow);
    updateDiagnostics();
}

// Drops the current row from the list once the caller has dealt with the stored property, then
// brings the window into line with whichever row is now current. It acts on the current row, so
// callers must not move the list beforehand.
void THouseDetailsForm::removeListRow()
{
    // The earlier value is put back afterwards instead of false, so a caller that already had
    // Starting set keeps it.
    const bool was = Starting;
    Starting = true;
    ListGrid()->BeginUpdate();
    m_memTblHouses->Delete();
    ListGrid()->EndUpdate();
    Starting = was;
    if (m_memTblHouses->IsEmpty()) {
        if (IFrame* main = mainOf(m_owner))
            main->setPropertiesExist(false);
    }
    // Cleared before tblHousesAfterScroll runs, so the removed property's GUID is no longer held
    // when the new current row is handled.
    LastGUID.clear();
    tblHousesAfterScroll();
    updateActions();
}

// The mode and insert tests come before CanLeaveRecord, so nothing is saved or asked when
// archiving can't go ahead. The question follows once the record is settled, and the client
// windows open last, after the row has gone.
void THouseDetailsForm::ArchiveCurrentProperty()
{
    // A property still being added has nothing stored to archive (Undo drops it);
    // an edited one is saved first.
    if (UseArchive || m_memTblHouses->State() == dsInsert || !CanLeaveRecord() || !savedPropertyIdle())
        return;
    // Copied now because after removeListRow the current row is another property, or none.
    const QString guid = currentGUID();
    const bool hasPurchaser = !m_tblHouses->FieldByName(QStringLiteral("ProspGUID")).AsString().trimmed().isEmpty();
    THLMArchiveForm ask(this, ArchiveQuestion(), hasPurchaser);
    if (RunModal(ask) != mrYes)
        return;
    const bool editAfter = ask.cbEditClient->isChecked();
    const bool withPurchaser = hasPurchaser && ask.cbArchiveProsp->isChecked();
    if (IFrame* main = mainOf(m_owner))
        main->removeRecentRecord(QStringLiteral("H"), guid);
    TArchiveOutcome done;
    {
        TWaitCursor wait;
        // Archiving is true just while the unit runs, and both ways out reset it. If
        // ArchiveProperty throws, the commit and removeListRow are not reached, so the row stays
        // in the list.
        Archiving = true;
        try {
            db::Unit unit(m_dm.dbHollowmere());
            done = ArchiveProperty(unit, m_dm, guid, withPurchaser, m_dm.ServerDate());
            unit.commit();
        } catch (...) {
            Archiving = false;
            throw;
        }
        Archiving = false;
    }
    removeListRow();
    // Both windows can open, the vendor's first. An empty client GUID in the outcome means there
    // is no client to show, and the purchaser's window also needs the purchaser to have been
    // archived.
    if (editAfter && !done.vendorClientGUID.isEmpty())
        editClient(this, done.vendorClientGUID, QStringLiteral("Archiving property of this client"));
    if (editAfter && withPurchaser && !done.purchaserClientGUID.isEmpty())
        editClient(this, done.purchaserClientGUID, QStringLiteral("Archiving property this client was purchasing"));
}

void THouseDetailsForm::aArchiveRestoreExecute()
{
    if (!UseArchive || !aArchiveRestore->isEnabled())
        return;
    // The GUID and address are read before removeListRow, since the message and the View choice
    // below still need them once the row has gone.
    const QString guid = currentGUID();
    const QString address = m_memTblHouses->FieldByName(QStringLiteral("AddressStringLower")).AsString();
    {
        TWaitCursor wait;
        db::Unit unit(m_dm.dbHollowmere());
        // The box is permanently ticked, so its enabled state, not its tick, says whether there is
        // a purchaser to restore.
        RestoreProperty(unit, m_dm, guid, cbRestorePurchaser->isEnabled());
        unit.commit();
    }
    removeListRow();
    if (ShowMessageDlg(this, RestoredQuestion(address), mtInformation, {mbYes, mbNo}, 0,
                       {QStringLiteral("View"), QStringLiteral("Don't View")}) != mrYes)
        return;
    if (mainOf(m_owner)) {
        OpenDocument(m_owner, TPropertyWindowRequest{.houseGUID = guid});
        return;
    }
    // Without a main frame to hold the document, the property gets a window of its own, which
    // frees itself on closing.
    auto* view = new THouseDetailsForm(m_owner, guid, false);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowFlag(Qt::Window);
    view->show();
}

void THouseDetailsForm::aArchiveDeleteExecute()
{
    if (!UseArchive || !aArchiveDelete->isEnabled())
        return;
    const QString guid = currentGUID();
    const QString address = m_memTblHouses->FieldByName(QStringLiteral("AddressStringLower")).AsString();
    const QString ref = m_memTblHouses->FieldByName(QStringLiteral("HouseRef")).AsString();
    const QStringList deleteButtons = {QStringLiteral("Delete"), QStringLiteral("Don't Delete")};
    if (ShowMessageDlg(this, PermanentDeleteQuestion(address), mtWarning, {mbYes, mbNo}, 0, deleteButtons) != mrYes)
        return;
    // The second question is put only after a yes to the first, and only when the reference
    // belongs to another branch. Either refusal leaves the property untouched.
    if (IsOtherBranchProperty(ref, m_dm.Branch.ThisBranchRef) &&
        ShowMessageDlg(this, OtherBranchDeleteQuestion(), mtWarning, {mbYes, mbNo}, 0, deleteButtons) != mrYes)
        return;
    {
        TWaitCursor wait;
        // The unit comes from RunPermanentDelete, so the lambda does the deleting and reports its
        // steps without a commit of its own. An exception skips the lines below and leaves the row
        // listed.
        RunPermanentDelete(m_dm.dbHollowmere(), ArchivePB, int(PermanentDeleteSteps().size()) + 1,
                           [&guid](db::Unit& unit, const std::function<void(int)>& step) {
                               PermanentlyDeleteProperty(unit, guid, step);
                           });
    }
    if (IFrame* main = mainOf(m_owner))
        main->removeRecentRecord(QStringLiteral("H"), guid);
    removeListRow();
}

// Works from a client instead of the current row, asks nothing, and requests the purchaser's
// return every time. A client without an archived property leaves everything as it was.
void THouseDetailsForm::RestoreClientProperty(const QString& clientGUID)
{
    const QString guid = ArchivedPropertyOfClient(m_dm.dbHollowmere(), clientGUID);
    if (guid.isEmpty())
        return;
    {
        TWaitCursor wait;
        db::Unit unit(m_dm.dbHollowmere());
        RestoreProperty(unit, m_dm, guid, true);
        unit.commit();
    }
    // The restored property may not be in the loaded list yet, so the list is read again before
    // Locate looks for it. If it isn't found, the row that LoadList left current stays.
    LoadList();
    if (m_memTblHouses->Locate(QStringLiteral("GUID"), guid, loCaseInsensitive))
        tblHousesAfterScroll();
}

} // namespace hlm
