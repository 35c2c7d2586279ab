/*
 * Carries out the commands on a property's primary and additional vendors. Each command first
 * checks that a usable row or enabled action exists, and many then settle pending edits, through
 * saveFirst for the property or PostPendingAddVendor for an additional vendor, before opening
 * another window. Those windows are reached through request structs, and afterwards the affected
 * rows, cached names and telephone lists are brought up to date. The page shares its tables and
 * the Starting flag with the property form, so commands that change them must leave both
 * consistent.
 */
#include "property/record/HouseVendors.h"

#include "contacts/api/ClientWindow.h"
#include "contacts/api/ClientLookupWindow.h"
#include "applicants/api/ApplicantWindows.h"
#include "letters/api/LetterWindows.h"
#include "lettings/api/LettingsWindows.h"
#include "shell/data/ClientNames.h"
#include "shell/clients/ClientRules.h"
#include "shell/data/DataModule.h"
#include "platform/db/DbError.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "property/record/HouseDet.h"
#include "shell/main/Frame.h"
#include "platform/db/MemTable.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/clients/Professionals.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>

// The owner commands of the property window: other owners, other subsystems'
// windows for the vendor, and the client windows of the owners.

namespace hlm {

// True when there is nothing to save or the save succeeded. Validation comes first and a failure
// there stops the save, so a caller that gets false must give up its command.
bool THouseVendorPage::saveFirst()
{
    if (!m_form.IsEditing())
        return true;
    return m_form.ValidateBeforeSave() && m_form.SaveRecord();
}

// Falls back to the property window itself when its owner yields no frame, so the result is never
// null.
QWidget* THouseVendorPage::opener() const
{
    QWidget* main = FrameWidgetOf(m_form.m_owner.data());
    return main ? main : &m_form;
}

// Puts another client on the primary vendor row and stores it at once, without waiting for the
// property to be saved.
void THouseVendorPage::aChangeVendorExecute()
{
    TTable& v = m_form.tblVendors();
    // Only a stored row at rest is accepted. An edit already in progress would otherwise be posted
    // along with the new client.
    if (!v.Active() || v.RecNo() <= 0 || v.State() != dsBrowse || !v.CanModify())
        return;
    // Read before anything changes, because the logged comment names the vendor being replaced.
    const QString previous = m_form.memTblHouses().FieldByName(QStringLiteral("Vendor")).AsString();
    const std::optional<QStringList> chosenList = ModuleRegistry::instance().open(TClientLookupRequest{.owner = &m_form});
    if (!chosenList || chosenList->isEmpty())
        return;
    const QString chosen = chosenList->first();
    TTable& h = m_form.tblHouses();
    // Noted before v.Edit(), which can put the property into edit as well; afterwards it would be
    // impossible to tell whether the user had been editing.
    const bool houseWasEditing = h.State() != dsBrowse;
    const bool was = m_form.Starting;
    v.Edit();
    v.FieldByName(QStringLiteral("ClientGUID")).SetValue(chosen);
    // Prepared once the new client is in the row and while it is still in edit; the callback below
    // then writes the plan and the event in the same unit as the row.
    const TVendorPostPlan plan = PrepareVendorSave();
    TEventParams e;
    e.HouseGUID = m_house;
    e.EventType = etProperty;
    e.Comments = VendorChangedComment(previous, m_dm.Session.LoginInits);
    e.FromScreen = stUnused;
    bool saved = false;
    try {
        saved = m_dm.OptimisticPostAll(m_dm.dbHollowmere(), {&v}, [&](db::Unit& unit) {
            WriteVendorPostPlan(unit, m_dm, plan, m_dm.ServerDate());
            m_dm.SQLStoreEvent(unit, e);
        });
    } catch (const std::exception& ex) {
        // The row goes back to the earlier client, and saved stays false, so the property list
        // below keeps the old name.
        v.Cancel();
        ShowMessageDlg(&m_form, QString::fromUtf8(ex.what()), mtError, {mbOK});
    }
    // The property was put into edit only along with the vendor row.
    if (!houseWasEditing) {
        // Starting is held true while the code itself cancels the edits, then returns to the value
        // it had on entry, as it may already have been true.
        m_form.Starting = true;
        if (h.State() != dsBrowse)
            h.Cancel();
        if (m_form.memTblHouses().State() != dsBrowse)
            m_form.memTblHouses().Cancel();
        m_form.Starting = was;
    }
    if (saved) {
        const QString text = sql::scalar(m_dm.dbHollowmere(),
                                         QStringLiteral("SELECT NameAndAddressString FROM Clients WHERE \"GUID\" = ?"),
                                         {chosen})
                                 .toString();
        TMemTable& list = m_form.memTblHouses();
        m_form.Starting = true;
        // If the list row was already being edited, the new values join that edit and it stays
        // open. Only an edit begun here is posted here.
        const bool editing = list.State() != dsBrowse;
        if (!editing)
            list.Edit();
        list.FieldByName(QStringLiteral("ClientGUID")).SetValue(chosen);
        list.FieldByName(QStringLiteral("Vendor")).SetValue(text);
        if (!editing)
            list.Post();
        m_form.Starting = was;
    }
    // Runs after a failure too, so the page shows whichever client the row ended up with.
    tblVendorsAfterScroll();
    m_form.updateActions();
}

void THouseVendorPage::aAVAddExecute()
{
    // A half-entered additional vendor is stored first; if that fails, the command ends and the
    // entry stays for correction.
    if (!aAVAdd->isEnabled() || !PostPendingAddVendor())
        return;
    const TClientOutcome client = ModuleRegistry::instance().open(TClientRequest{
        .owner = &m_form, .owningForm = &m_form, .category = ccClient, .additional = true,
        .banner = QStringLiteral("Either choose an existing client as the additional vendor or enter new details")});
    if (!client.accepted || client.clientGUID.isEmpty())
        return;
    const QString guid = client.clientGUID;
    const QString name = sql::scalar(m_dm.dbHollowmere(),
                                     QStringLiteral("SELECT NameAndAddressString FROM Clients WHERE \"GUID\" = ?"),
                                     {guid})
                             .toString();
    // Names are kept under the upper-case GUID, so lookups must convert the same way.
    m_names.insert(guid.toUpper(), name);
    // Set ahead of Append() so that the client is already known while the new row is being
    // started. The row is not posted here; aAVSaveExecute or the next command that settles pending
    // entries does that.
    m_addClientToInsert = guid;
    m_addVendors->Append();
    edAddVClient->setPlainText(memoText(name));
    openTelephones(m_telephones2, {gAddVendTels}, guid, false);
    updateActions();
}

// Makes an additional vendor out of the primary one and opens the copy for editing. The copy is
// committed before the window opens, so closing that window without changes still leaves the new
// vendor in place.
void THouseVendorPage::aAVAddSameExecute()
{
    const QString primary = vendorClientGUID();
    if (!aAVAddSame->isEnabled() || primary.isEmpty() || !PostPendingAddVendor())
        return;
    std::optional<TCopiedVendor> copy;
    try {
        db::Unit unit(m_dm.dbHollowmere());
        copy = AddVendorFromPrimary(unit, primary, m_house, m_dm.Branch.ThisBranchRef);
        // Without a copy the unit is left uncommitted and the command ends quietly below.
        if (copy)
            unit.commit();
    } catch (const DbError& e) {
        ShowMessageDlg(&m_form, e.message(), mtError, {mbOK});
        return;
    }
    if (!copy)
        return;
    // The list is read again so that Locate can find the row just added, which then becomes the
    // current one behind the client window.
    RecordLoaded(m_house);
    if (m_addVendors->Locate(QStringLiteral("GUID"), copy->addVendorGUID, loCaseInsensitive))
        addVendorScrolled();
    ModuleRegistry::instance().open(TClientRequest{.owner = &m_form, .owningForm = &m_form, .addressView = edAddVClient,
                                                .clientGUID = copy->clientGUID, .category = ccClient,
                                                .createProfessionalLink = true,
                                                .banner = QStringLiteral("Editing existing additional vendor"),
                                                .startEditing = true});
    // Repeated because the client may have been edited in the window. Loading again can move the
    // current row, so the copy is located once more.
    RecordLoaded(m_house);
    m_addVendors->Locate(QStringLiteral("GUID"), copy->addVendorGUID, loCaseInsensitive);
    addVendorScrolled();
}

void THouseVendorPage::aAVSaveExecute()
{
    PostPendingAddVendor();
    updateActions();
}

void THouseVendorPage::aAVCancelExecute()
{
    if (!AddVendorsEditing())
        return;
    // Any answer other than Yes, closing the dialog included, keeps the edit open.
    if (ShowMessageDlg(&m_form, QStringLiteral("Are you sure you want to discard changes?"), mtConfirmation,
                       {mbYes, mbNo}, 0, {QStringLiteral("Discard"), QStringLiteral("Don't Discard")}) != mrYes)
        return;
    edAddVClient->clear();
    openTelephones(m_telephones2, {gAddVendTels}, QString(), false);
    CancelAddVendor();
    updateActions();
}

void THouseVendorPage::aAVDeleteExecute()
{
    if (!m_addVendors->Active() || m_addVendors->RecNo() <= 0)
        return;
    if (ShowMessageDlg(&m_form, QStringLiteral("Do you wish to delete this vendor?"), mtConfirmation, {mbYes, mbNo},
                       0, {QStringLiteral("Delete"), QStringLiteral("Don't Delete")}) != mrYes)
        return;
    edAddVClient->clear();
    openTelephones(m_telephones2, {gAddVendTels}, QString(), false);
    try {
        // A row still being inserted has nothing stored to delete, so it is only cancelled.
        if (m_addVendors->State() == dsInsert)
            m_addVendors->Cancel();
        else
            m_addVendors->Delete();
    } catch (const std::exception& e) {
        ShowMessageDlg(&m_form, QString::fromUtf8(e.what()), mtError, {mbOK});
        // After a failed delete the list is reloaded to show what is really stored. The memo and
        // telephones were already emptied above, and addVendorScrolled() below fills them for the
        // current row.
        m_addVendors->Refresh();
    }
    addVendorScrolled();
}

void THouseVendorPage::EditVendorClient()
{
    const QString client = vendorClientGUID();
    if (client.isEmpty())
        return;
    ModuleRegistry::instance().open(TClientRequest{.owner = &m_form, .owningForm = &m_form, .addressView = m_form.edClient,
                                                .clientGUID = client, .category = ccClient,
                                                .banner = QStringLiteral("Editing existing vendor"),
                                                .caption = m_form.windowTitle()});
}

void THouseVendorPage::EditAddVendorClient()
{
    if (!m_addVendors->Active() || m_addVendors->RecNo() <= 0)
        return;
    const QString client = m_addVendors->FieldByName(QStringLiteral("ClientGUID")).AsString();
    if (client.isEmpty())
        return;
    ModuleRegistry::instance().open(TClientRequest{.owner = &m_form, .owningForm = &m_form, .addressView = edAddVClient,
                                                .clientGUID = client, .category = ccClient,
                                                .createProfessionalLink = true,
                                                .banner = QStringLiteral("Editing existing additional vendor")});
    // The client's name may have changed in the window, so the cached text is replaced. Changing
    // the cache alone would not make the grid redraw, hence the explicit update after it.
    m_names.insert(client.toUpper(),
                   sql::scalar(m_dm.dbHollowmere(),
                               QStringLiteral("SELECT NameAndAddressString FROM Clients WHERE \"GUID\" = ?"), {client})
                       .toString());
    gAddVends->View()->viewport()->update();
    addVendorScrolled();
}

void THouseVendorPage::NewSolicitor()
{
    if (m_dm.Session.AdminAccessRights < 1)
        return;
    const QString link = NewProfessionalFromPicker(&m_form, m_dm.dbHollowmere(), ccSolicitor);
    // Refilled before the link is tested, so the list is current even when no solicitor was chosen
    // or the vendor row cannot take one.
    fillSolicitors();
    TTable& v = m_form.tblVendors();
    if (link.isEmpty() || !v.Active() || v.RecNo() <= 0 || !v.CanModify())
        return;
    // An edit already under way is continued. The new solicitor is only placed in the row and
    // waits for the next save.
    if (v.State() == dsBrowse)
        v.Edit();
    v.FieldByName(QStringLiteral("SolicitorGUID")).SetValue(link);
    m_form.updateActions();
}

void THouseVendorPage::AddVendorLettersClick()
{
    // Needs a current row and a registered letter history window; otherwise the click does
    // nothing.
    if (!m_addVendors->Active() || m_addVendors->RecNo() <= 0
        || !ModuleRegistry::instance().has<TLetterHistoryRequest>())
        return;
    const QString client = m_addVendors->FieldByName(QStringLiteral("ClientGUID")).AsString();
    if (client.isEmpty())
        return;
    OpenDocument(opener(),
                 TLetterHistoryRequest{.owner = &m_form,
                                       .clientGUID = client,
                                       .caption = GetClientAddressBlock(client, false, false, false, true),
                                       .houseGUID = m_house});
}

void THouseVendorPage::aRegisterAsAppExecute()
{
    // The property is saved before the applicant window opens, and a failed save ends the command
    // with nothing opened.
    if (!aRegisterAsApp->isEnabled() || !saveFirst())
        return;
    // The vendor sells through the agency from now on, once the applicant window took the client.
    if (OpenDocument(opener(), TApplicantsRequest{.owner = &m_form, .clientGUIDToInsert = vendorClientGUID()}))
        SellingThruUsCount = 1;
    updateActions();
}

void THouseVendorPage::aRegisterAsLandlordExecute()
{
    if (!aRegisterAsLandlord->isEnabled() || !saveFirst())
        return;
    auto* main = AsFrame(m_form.m_owner.data());
    // The flag is held on the owning frame only while the modal window runs. Any early return
    // added between the two calls would leave it set.
    if (main)
        main->setDontMerge(true);
    OpenModal(opener(),
              TLettingsRequest{.clientGUIDToInsert = vendorClientGUID(),
                               .nameAndAddressStringToInsert = GetPartyNameAndAddress(QStringLiteral("V"), m_house),
                               .houseGUID = m_house});
    if (main)
        main->setDontMerge(false);
    // The landlord window linked the property: its row is read again.
    if (!m_form.IsEditing()) {
        // Reached only when the property is not being edited, so loading the row again cannot
        // discard unsaved input.
        m_form.LastGUID.clear();
        m_form.tblHousesAfterScroll();
    }
    m_form.updateActions();
}

void THouseVendorPage::aBuyingThruUsExecute()
{
    const QString applicant = ClientApplicantGUID(m_dm.dbHollowmere(), vendorClientGUID());
    if (applicant.isEmpty())
        return;
    OpenDocument(opener(), TApplicantsRequest{.owner = &m_form, .applicantGUID = applicant});
}

void THouseVendorPage::btnAMLRisksClick()
{
    if (!saveFirst())
        return;
    TTable& h = m_form.tblHouses();
    if (!h.Active() || h.RecNo() <= 0)
        return;
    const QString ref = h.FieldByName(QStringLiteral("HouseRef")).AsString();
    // A vendor is demanded only for this branch's own properties: with the branch reference "ABC",
    // "ABC123" needs one, while "XYZ123" goes straight on to the risk window.
    if (ref.startsWith(m_dm.Branch.ThisBranchRef) && vendorClientGUID().isEmpty()) {
        ShowMessageDlg(&m_form, QStringLiteral("Vendor information must be entered before this screen can be accessed!"),
                       mtError, {mbOK});
        return;
    }
    OpenModal(opener(),
              TAMLRiskRequest{.parentGUID = h.FieldByName(QStringLiteral("GUID")).AsString(),
                              .userGUID = m_dm.Session.LoginGUID,
                              .isVendor = true,
                              .mandatory = false});
}

void THouseVendorPage::aResendReferralExecute()
{
    TTable& v = m_form.tblVendors();
    if (!aResendReferral->isEnabled() || !v.Active() || v.RecNo() <= 0 || !v.CanModify())
        return;
    v.Edit();
    // Both outcomes and the automatic sending mark are reset together, so the row no longer
    // records the referral as passed on in either way.
    v.FieldByName(QStringLiteral("FSPassedAsReferred")).SetValue(false);
    v.FieldByName(QStringLiteral("FSPassedAsNonReferred")).SetValue(false);
    v.FieldByName(QStringLiteral("MtgRefAutoSent")).Clear();
    // The vendor row with the property it put into edit, as one save.
    m_form.SaveRecord();
    updateActions();
}

} // namespace hlm
