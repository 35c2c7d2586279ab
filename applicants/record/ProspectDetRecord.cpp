// The applicant window's record commands: saving in one transaction, Undo,
// adding an applicant through the client window, archiving or deleting it,
// and sending the financial-services referral again.
#include "applicants/record/ProspectDet.h"
#include "applicants/record/ProspectDetHelpers.h"

#include "applicants/notes/ProspectNotes.h"
#include "applicants/record/ApplicantList.h"

#include "platform/db/Guid.h"
#include "platform/db/MemTable.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "shell/clients/ContactEntries.h"
#include "shell/clients/Professionals.h"
#include "shell/common/HLMArchiveFrm.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ChangeHub.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/data/RecordUtils.h"
#include "shell/data/RefNumbers.h"
#include "shell/data/ReviewDates.h"
#include "shell/main/Frame.h"
#include "shell/record/AdditionalParties.h"
#include "shell/record/FieldLinks.h"
#include "shell/record/WarningFrm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace hlm {

namespace {

using namespace prospectdet;

} // namespace

// Saves, undoes, adds, archives and deletes the applicant held in two places: the detail row in
// m_tblProspects and its list row in m_memTblProspects. SaveRecord posts the side panels first,
// then writes the detail row and what belongs to it in one unit, and copies the result to the
// list. It returns true when there was nothing to write or the write succeeded. Changes made by
// code run under Starting, mostly through quietly, and clearing LastGUID before
// tblProspectsAfterScroll leaves no applicant marked as already loaded.
bool TProspPurchaserForm::SaveRecord()
{
    if (!IsEditing())
        return true;
    if (UseArchive)
        return false;
    // The note and the additional applicant are rows of their own: each panel
    // posts its row (a refusal, told to the user, keeps it and the window open).
    if ((DatedNotes && !DatedNotes->PostNote()) || (AddApplicants && !AddApplicants->PostPending()))
        return false;
    if (!RecordEditing())
        return true;
    TTable& p = *m_tblProspects;
    if (!editing(p)) {
        // Only the list row is in edit: nothing of the record to write.
        quietly(Starting, [this] { m_memTblProspects->Post(); });
        return true;
    }
    const QString guid = field(p, "GUID");
    const QString client = field(p, "ClientGUID");
    const TApplicantCriteria criteria = Criteria();
    QList<TEventParams> events;
    const TField& neg = p.FieldByName(QStringLiteral("NegotiatorGUID"));
    // The old value is taken before the post, while both negotiators are at hand; the event is
    // added only if the setting asks for it and the new one is not empty.
    const QString oldNeg = neg.OldValue().toString();
    if (m_dm.AdminSettings.RecordNegChange && !neg.AsString().isEmpty() && neg.AsString() != oldNeg) {
        TEventParams e;
        e.ProspGUID = guid;
        e.EventType = etGeneral;
        e.Comments = NegotiatorChangeComment(cbNegotiator->currentText(), oldNeg);
        events << e;
    }
    const TField& reg = p.FieldByName(QStringLiteral("RegistrationDate"));
    // Clearing the date adds no event, nor does a save that leaves the day unchanged.
    if (!reg.IsNull() && reg.AsDate() != reg.OldValue().toDate()) {
        TEventParams e;
        e.ProspGUID = guid;
        e.EventType = etGeneral;
        e.Comments = QStringLiteral("Applicant Registered");
        events << e;
    }
    TField& solicitor = p.FieldByName(QStringLiteral("SolicitorGUID"));
    // A solicitor of blanks is stored as null, so that "none" has one form in the table.
    if (!solicitor.IsNull() && solicitor.AsString().trimmed().isEmpty())
        solicitor.Clear();
    // A new row is written without its null columns, which then take their
    // defaults: an unanswered referral must stay unanswered.
    const bool referralUnanswered = p.State() == dsInsert && p.FieldByName(QStringLiteral("MtgRefMade")).IsNull();
    const QDate today = m_dm.ServerDate();
    const bool inserting = p.State() == dsInsert;
    // A copy of every field that is not calculated, taken before the post, for restoreTyped to put
    // back if the write fails.
    QVariantMap typed;
    for (int i = 0; i < p.FieldCount(); ++i)
        if (!p.Fields(i).Calculated())
            typed.insert(p.Fields(i).FieldName(), p.Fields(i).AsVariant());
    bool saved = false;
    try {
        // The row, its wanted classifications and areas, the client's review and
        // the events: all of it or nothing.
        saved = m_dm.OptimisticPostAll(m_dm.dbHollowmere(), {m_tblProspects.get()}, [&](db::Unit& unit) {
            // Runs in the same unit as the insert and needs the new row to be there already;
            // otherwise it would match nothing.
            if (referralUnanswered)
                sql::exec(unit.db(), QStringLiteral("UPDATE Prospects SET MtgRefMade = NULL WHERE \"GUID\" = ?"), {guid});
            WriteApplicantCriteria(unit, guid, criteria);
            if (inserting) {
                // The outline viewings the applicant was registered with.
                const QDateTime now = m_dm.ServerNow();
                for (const QString& house : std::as_const(PendingViewings))
                    sql::exec(unit.db(),
                              QStringLiteral("INSERT INTO Viewings (HouseGUID, ProspGUID, DateEntered, \"Date\", "
                                             "\"Time\") VALUES (?, ?, ?, ?, ?)"),
                              {house, guid, now.date(), now.date(), now.time()});
            }
            PushClientReview(unit, m_dm.AdminSettings, client, rvwAppData, today);
            for (const TEventParams& e : events)
                m_dm.SQLStoreEvent(unit, e);
        });
    } catch (const EAbort&) {
        // An abort goes on to the caller without the restore or the message; aTBSaveExecute, for
        // one, catches it quietly.
        throw;
    } catch (const std::exception& e) {
        // Nothing was written, but the row may have taken the posted values as
        // stored: it is read again and what was typed goes back into it, to be
        // saved again.
        restoreTyped(typed, inserting);
        ShowMessageDlg(this, QStringLiteral("The applicant could not be saved.\n\n") + QString::fromUtf8(e.what()),
                       mtError, {mbOK});
        updateActions();
        return false;
    }
    if (!saved) {
        // The post was not made, though nothing was thrown: the list row's edit is dropped and the
        // record is taken through the scroll handler again.
        quietly(Starting, [this] {
            if (editing(*m_memTblProspects))
                m_memTblProspects->Cancel();
        });
        LastGUID.clear();
        tblProspectsAfterScroll();
        return false;
    }
    // Emptied only after a successful save, so a failed one keeps the viewings for the next try.
    PendingViewings.clear();
    tblProspectsAfterPost();
    return true;
}

// Brings the detail row back into edit after a failed save. A new applicant is reopened under a
// fresh GUID, which no row has, so the set is empty and Append starts clean; the loop then puts
// the original GUID back with the other typed values. An existing row is read again by its own
// GUID, and if it has gone, nothing is restored.
void TProspPurchaserForm::restoreTyped(const QVariantMap& typed, bool inserting)
{
    const QString guid = typed.value(QStringLiteral("GUID")).toString();
    quietly(Starting, [&] {
        TTable& p = *m_tblProspects;
        p.Cancel();
        openDetail(inserting ? NewGuid() : guid);
        if (inserting)
            p.Append();
        else if (p.RecNo() > 0)
            p.Edit();
        else
            return;
        for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
            // This column keeps the value just read, not the one held before the failed save.
            if (it.key() == QLatin1String("RecRv"))
                continue;
            TField& f = p.FieldByName(it.key());
            // In an existing row only real differences are set, so untouched fields do not count
            // as changed: with 250000 stored and 260000 typed, the price alone is set. A new row
            // takes every value.
            if (inserting || !fieldValuesEqual(f.DataType(), f.AsVariant(), it.value()))
                f.SetValue(it.value());
        }
    });
    m_links->Reload();
}

void TProspPurchaserForm::tblProspectsAfterPost()
{
    // The flag is remembered before it is cleared, because the list update below still needs it.
    const bool classesChanged = SearchCriteriaChanged;
    SearchCriteriaChanged = false;
    AdvancedSearchChanged = false;
    quietly(Starting, [this, classesChanged] {
        TMemTable& list = *m_memTblProspects;
        // A row already in edit or insert is left so; one in browse has to be opened before the
        // fields are copied.
        if (list.State() == dsBrowse)
            list.Edit();
        ListGrid()->BeginUpdate();
        CopyMatchingFields(*m_tblProspects, list);
        if (classesChanged)
            LoadClasses(true);
        list.Post();
        ListGrid()->EndUpdate();
    });
    const QString guid = currentGUID();
    if (IFrame* main = FrameOf(m_owner)) {
        main->addRecentRecord(QStringLiteral("P"), guid);
        main->setApplicantsExist(true);
    }
    LastGUID.clear();
    tblProspectsAfterScroll();
}

void TProspPurchaserForm::DiscardRecord()
{
    quietly(Starting, [this] {
        TMemTable& list = *m_memTblProspects;
        // The state and the number are read before the Cancel calls below, which would lose both.
        if (list.State() == dsInsert) {
            // The new applicant's number goes back, unless another was taken since.
            bool ok = false;
            // Skips the three-character prefix and reads up to seven digits: ABC0001234 gives
            // 1234. If that part is not a number, nothing is returned.
            const int number = field(list, "ProspRef").mid(3, 7).toInt(&ok);
            if (ok)
                ReturnRefNo(QStringLiteral("P"), number);
        }
        m_tblProspects->Cancel();
        list.Cancel();
    });
    if (AddApplicants && AddApplicants->IsEditing())
        AddApplicants->CancelPending();
    if (DatedNotes && DatedNotes->IsEditing())
        DatedNotes->CancelNote();
    SearchCriteriaChanged = false;
    AdvancedSearchChanged = false;
    PendingViewings.clear();
    LastSaleType = 0;
    LastGUID.clear();
    // A caller that is already working under Starting does its own loading, so the scroll handler
    // is left out.
    if (!Starting)
        tblProspectsAfterScroll();
    updateActions();
}

void TProspPurchaserForm::aTBSaveExecute()
{
    if (!aTBSave->isEnabled())
        return;
    // If the cursor is still in this box, losing the focus ends the edit there, so validation sees
    // the finished price.
    edMaxPrice->clearFocus();
    try {
        if (ValidateApplicant())
            SaveRecord();
    } catch (const EAbort&) {
        // refused with the reason shown; the record stays as typed
    }
    updateActions();
}

void TProspPurchaserForm::aTBCancelExecute()
{
    if (!aTBCancel->isEnabled())
        return;
    if (ShowMessageDlg(this, QStringLiteral("Are you sure you want to discard changes?"), mtConfirmation, {mbYes, mbNo},
                       0, {QStringLiteral("Discard"), QStringLiteral("Don't Discard")}) != mrYes)
        return;
    DiscardRecord();
}

// The client window can end in three ways: a client was chosen, which starts a new applicant; the
// user wants to go to an applicant the client already has, which is looked up and restored if
// archived; or neither, and nothing happens.
void TProspPurchaserForm::aTBAddExecute()
{
    if (!aTBAdd->isEnabled())
        return;
    ListGrid()->SetFindText(QString());
    if (!CanLeaveRecord())
        return;
    const TClientOutcome client = ModuleRegistry::instance().open(TClientRequest{
        .owner = this, .owningForm = this,
        .banner = QStringLiteral("Either choose an existing client as the applicant or enter new details")});
    if (client.accepted && !client.clientGUID.isEmpty()) {
        PClientGUIDToInsert = client.clientGUID;
        ClientBranchToInsert = client.newClientRef.left(3);
        AddNewApplicant();
        return;
    }
    if (!client.goToInstead || client.clientGUID.isEmpty())
        return;
    QSqlDatabase& db = m_dm.dbHollowmere();
    const int current = sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Prospects WHERE ClientGUID = ? AND "
                                                       "Archived = FALSE"),
                                    {client.clientGUID})
                            .toInt();
    // No current applicant for this client means that the one asked for is in the archive. The
    // update below restores all of the client's archived applicants, since it selects by client.
    if (current == 0) {
        if (ShowMessageDlg(this, QStringLiteral("This applicant is archived. Do you wish to restore it?"),
                           mtConfirmation, {mbYes, mbNo}, 0,
                           {QStringLiteral("Restore"), QStringLiteral("Don't Restore")}) != mrYes)
            return;
        {
            db::Unit unit(db);
            sql::exec(unit.db(), QStringLiteral("UPDATE Prospects SET Archived = FALSE WHERE ClientGUID = ?"),
                      {client.clientGUID});
            unit.commit();
        }
        // The list is read again first, so that LocateRecord can find the restored applicant in
        // it.
        aRefreshExecute();
    }
    LocateRecord(QStringLiteral("ClientGUID"), client.clientGUID);
}

// Creates the list row and the detail row under one GUID and reference, without writing either to
// the database; that waits for SaveRecord. Starting is held from the first Append until both rows
// are filled, and the dependent parts are loaded afterwards.
void TProspPurchaserForm::AddNewApplicant()
{
    const QString prefix = ApplicantRefPrefix(ClientBranchToInsert, m_dm.Branch.ThisBranchRef);
    const QString guid = NewGuid();
    // The number is taken now and not at the save; DiscardRecord hands it back if the applicant is
    // given up.
    const QString ref = GetNextRefNo(prefix, QStringLiteral("P"));
    const QString client = PClientGUIDToInsert;
    Starting = true;
    TMemTable& list = *m_memTblProspects;
    list.Append();
    list.FieldByName(QStringLiteral("GUID")).SetValue(guid);
    list.FieldByName(QStringLiteral("ClientGUID")).SetValue(client);
    list.FieldByName(QStringLiteral("ProspRef")).SetValue(ref);
    list.FieldByName(QStringLiteral("Archived")).SetValue(false);
    PopulateMemRecord(client);

    // No stored row has this GUID yet, so the detail opens empty and the Append adds its one row.
    openDetail(guid);
    m_tblProspects->Append();
    TNewApplicantContext c;
    c.guid = guid;
    c.prospRef = ref;
    c.clientGUID = client;
    c.loginGUID = m_dm.Session.LoginGUID;
    c.today = m_dm.ServerDate();
    c.defSaleType = m_dm.Session.DefSaleTypeInt;
    c.fillSearchTown = m_dm.AdminSettings.ProspectFillinSearchTown;
    c.branchName = m_dm.Branch.ThisBranch;
    c.defInclMatching = m_dm.AdminSettings.DefAppInclMatching;
    ApplyNewApplicantDefaults(*m_tblProspects, c);
    m_links->Reload();
    PClientGUIDToInsert.clear();
    ClientBranchToInsert.clear();
    Starting = false;
    // Marks the new applicant as the loaded one, since its parts are loaded directly below and not
    // by the scroll handler.
    LastGUID = guid;
    LastProspectGUID = guid;
    loadClientBlock();
    loadContacts();
    LastSaleType = 0;
    LoadClasses(false);
    loadCounts();
    loadDocuments();
    loadAddApplicants();
    IsMyProspect = true;
    MainPageControl->setCurrentWidget(MainPageControl->widget(0));
    showRecordPages();
    updateActions();
}

// An applicant with a client is archived after a question; a blank one without a client is deleted
// for good. Either is refused while BuyingThruUsCount is 1 or more.
void TProspPurchaserForm::aTBDeleteExecute()
{
    if (!aTBDelete->isEnabled() || UseArchive || m_memTblProspects->RecNo() <= 0)
        return;
    if (BuyingThruUsCount >= 1) {
        QApplication::beep();
        ShowMessageDlg(this,
                       QStringLiteral("Cannot archive an applicant who is renting or purchasing a property. The "
                                      "property must be archived first!"),
                       mtError, {mbOK});
        return;
    }
    const QString guid = currentGUID();
    // Copied now, because the list row may be gone by the time the client window is opened.
    const QString client = field(*m_memTblProspects, "ClientGUID");
    const QString ref = field(*m_memTblProspects, "ProspRef");
    if (!client.isEmpty()) {
        THLMArchiveForm ask(this, QStringLiteral("Move Applicant to Archive?"), false);
        if (RunModal(ask) != mrYes)
            return;
        const bool editClient = ask.cbEditClient->isChecked();
        Archiving = true;
        if (IFrame* main = FrameOf(m_owner); main && !ref.isEmpty())
            main->removeRecentRecord(QStringLiteral("P"), guid);
        const bool archived = MarkApplicantAsDeleted();
        if (archived)
            removeListRow();
        Archiving = false;
        if (archived && editClient)
            ModuleRegistry::instance().open(TClientRequest{.owner = this, .owningForm = this, .clientGUID = client});
        return;
    }
    if (ShowMessageDlg(this, QStringLiteral("Do you wish to delete this blank applicant?"), mtConfirmation,
                       {mbYes, mbNo}, 0, {QStringLiteral("Delete"), QStringLiteral("Don't Delete")}) != mrYes)
        return;
    // An applicant not yet saved has no rows to delete, so discarding it is enough and also
    // returns its number.
    if (m_memTblProspects->State() == dsInsert) {
        DiscardRecord();
        return;
    }
    if (IFrame* main = FrameOf(m_owner); main && !ref.isEmpty())
        main->removeRecentRecord(QStringLiteral("P"), guid);
    quietly(Starting, [this] {
        m_tblProspects->Cancel();
        m_memTblProspects->Cancel();
    });
    // Nothing typed for the applicant outlives it.
    AddApplicants->CancelPending();
    DatedNotes->CancelNote();
    {
        db::Unit unit(m_dm.dbHollowmere());
        // The dependent rows go first and the applicant's own row last, all in one unit with a
        // single commit. A new table keyed by ProspGUID has to be added to this list, or its rows
        // would stay behind.
        for (const char* table : {"CSPNotes", "Tenants", "TenantsMeters", "TenantsExpenditure", "ProspectsSC",
                                  "ProspectsSearch"})
            sql::exec(unit.db(), QStringLiteral("DELETE FROM %1 WHERE ProspGUID = ?").arg(sql::ident(QLatin1String(table))),
                      {guid});
        sql::exec(unit.db(), QStringLiteral("DELETE FROM Prospects WHERE \"GUID\" = ?"), {guid});
        unit.commit();
    }
    removeListRow();
}

// CanLeaveRecord settles any open edit first, so that this post carries the archive mark alone.
// The event is stored in the same unit as the mark. On false the caller leaves the list row where
// it is.
bool TProspPurchaserForm::MarkApplicantAsDeleted()
{
    if (!CanLeaveRecord() || m_tblProspects->RecNo() <= 0)
        return false;
    const QString guid = currentGUID();
    m_tblProspects->Edit();
    m_tblProspects->FieldByName(QStringLiteral("Archived")).SetValue(true);
    TEventParams e;
    e.ProspGUID = guid;
    e.EventType = etArchived;
    e.Comments = QStringLiteral("Applicant Archived");
    return m_dm.OptimisticPostAll(m_dm.dbHollowmere(), {m_tblProspects.get()},
                                  [&](db::Unit& unit) { m_dm.SQLStoreEvent(unit, e); });
}

void TProspPurchaserForm::removeListRow()
{
    quietly(Starting, [this] {
        m_tblProspects->Close();
        // An open edit on the list row is cancelled before the row itself is deleted.
        if (editing(*m_memTblProspects))
            m_memTblProspects->Cancel();
        if (m_memTblProspects->RecNo() > 0)
            m_memTblProspects->Delete();
    });
    if (m_memTblProspects->IsEmpty()) {
        if (IFrame* main = FrameOf(m_owner))
            main->setApplicantsExist(false);
    }
    LastGUID.clear();
    tblProspectsAfterScroll();
}

// Sends nothing itself: it clears both passed-on marks and the sent date, so the applicant no
// longer counts as passed on, and saves the record.
void TProspPurchaserForm::aResendReferralExecute()
{
    if (!aResendReferral->isEnabled())
        return;
    TTable& p = *m_tblProspects;
    p.Edit();
    p.FieldByName(QStringLiteral("FSPassedAsReferred")).SetValue(false);
    p.FieldByName(QStringLiteral("FSPassedAsNonReferred")).SetValue(false);
    p.FieldByName(QStringLiteral("MtgRefAutoSent")).Clear();
    SaveRecord();
}

} // namespace hlm
