/*
 * Runs the applicant window over two datasets: an in-memory list for the grid and a one-row table
 * holding the applicant being viewed or edited. Moving in the list leads to
 * tblProspectsAfterScroll, which opens the matching row and reloads the client block, contacts,
 * counts, documents and linked panels. Editing the row puts the list row into edit too, so both
 * are saved or cancelled together. The Starting flag silences scroll handling and change notices
 * during set-up and the window's own list updates. Changes saved elsewhere arrive through
 * onChanges and refresh the affected parts.
 */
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
#include "shell/record/RecordDocs.h"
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

TProspPurchaserForm::TProspPurchaserForm(QWidget* owner, const QString& PGUID, bool UseArch)
    : TRecordForm(UseArch, UseArch ? QStringLiteral("Archived Applicants") : QStringLiteral("Applicants")),
      m_dm(*HWDataModule), m_owner(owner)
{
    CanShowWarningNote = false;
    Archiving = false;
    // Starting stays true until FormCreate has finished, so scroll events raised while the list
    // loads don't read details into a half-built window.
    Starting = true;
    UseArchive = UseArch;
    StartProspGUID = PGUID;
    setObjectName(QStringLiteral("ProspPurchaserForm"));
    setWindowTitle(QStringLiteral("Applicant"));
    setProperty("HelpContext", UseArch ? 2139 : 1692);

    QSqlDatabase& db = m_dm.dbHollowmere();
    m_memTblProspects = std::make_unique<TMemTable>();
    m_memTblProspects->SetName(QStringLiteral("memTblProspects"));
    m_tblProspects = std::make_unique<TTable>(db, QStringLiteral("Prospects"));
    m_tblProspects->SetName(QStringLiteral("tblProspects"));
    m_links = std::make_unique<TFieldLinks>(*m_tblProspects);
    m_tblProspects->BeforeEdit = [this](TDataSet&) { tblProspectsBeforeEdit(); };
    m_memTblProspects->AfterScroll = [this](TDataSet&) { tblProspectsAfterScroll(); };
    m_links->OnFieldChanged = [this](const QString& name) {
        // Only a change made during an edit counts. Answering yes records the logged-in user as
        // referrer; no or an unanswered box sets the referrer to null. The reload then shows that
        // field's new value in its editor.
        if (name == QLatin1String("MtgRefMade") && editing(*m_tblProspects)) {
            // A referral made is the user's; any other answer has no referrer.
            const TField& made = m_tblProspects->FieldByName(name);
            m_tblProspects->FieldByName(QStringLiteral("FSReferrerGUID"))
                .SetValue(!made.IsNull() && made.AsBoolean() ? QVariant(m_dm.Session.LoginGUID) : QVariant());
            m_links->Reload();
        } else if (name == QLatin1String("SaleTypeInt")) {
            // The search areas depend on the sale type, so they are loaded again whenever it
            // changes.
            LoadSearchAreaList();
        }
        updateActions();
    };
    TChangeHub::instance().subscribe(this, [this](const db::ChangeSet& changes) { onChanges(changes); });

    buildRibbon();
    buildPages();
    FormCreate();
}

// Starting is raised so that events during teardown are ignored. The links hold a reference to
// m_tblProspects, so they are released while that table still exists.
TProspPurchaserForm::~TProspPurchaserForm()
{
    Starting = true;
    m_links.reset();
}

// Sets what the user may do, loads the list and only then lowers Starting. No applicant is
// positioned here; that waits for the first showEvent.
void TProspPurchaserForm::FormCreate()
{
    LastGUID.clear();
    LastSaleType = 0;
    const TUserSession& session = m_dm.Session;
    cbBranch->setEnabled(session.CanChangeBranch && m_dm.Branch.BranchCount > 1);
    // CheckInput honours this tick only while the action is visible, so hiding it also keeps
    // validation on.
    aDisableValidation->setVisible(!UseArchive && session.CanSkipAppValidation);
    if (UseArchive) {
        m_tblProspects->SetReadOnly(true);
        m_links->SetReadOnly(true);
        tvCriteria->setEnabled(false);
        SearchCheckList->setEnabled(false);
        edNextReview->setReadOnly(true);
        cbReviewFreq->setEnabled(false);
        btnTickAll->hide();
        btnUntickAll->setEnabled(false);
        btnClient->setEnabled(false);
        btnNewSolicitor->setEnabled(false);
    }
    const TClassifications& classes = m_dm.Classifications;
    // The five applicant classes have the IDs -11 to -15: i = 0 gives -11 and i = 4 gives -15.
    // CheckInput uses the same formula and pairs them with ProspVal01 to ProspVal05, so the two
    // loops must stay in step.
    for (int i = 0; i < 5; ++i) {
        const bool shown = classes.ClassHasName(-(11 + i));
        QString name;
        for (const TClassRow& r : classes.memTblClasses)
            if (r.ClassID == -(11 + i))
                name = r.ClassName;
        lblProspVal[i]->setText(AppClassCaption(name));
        SetLayoutItemVisible(cbProspVal[i], shown);
    }
    MainPageControl->setTabVisible(MainPageControl->indexOf(tabAdvanced), m_dm.AdminSettings.UseAdditionalMatching);

    buildListColumns();
    ListGrid()->SetDataSet(m_memTblProspects.get());
    LoadList();
    if (!UseArchive)
        LoadDefaultFilter();
    // Cleared after the list and default filter are loaded, so that nothing set during loading
    // counts as a change by the user.
    SearchCriteriaChanged = false;
    AdvancedSearchChanged = false;
    Starting = false;
    MainPageControl->setCurrentIndex(0);
    showRecordPages();
    updateActions();
}

// The inner block ends the database session as soon as the rows are in memory; the grid works from
// the memory table afterwards.
void TProspPurchaserForm::FillList()
{
    {
        TDBWithSession s;
        LoadApplicantList(*m_memTblProspects, s.db(), UseArchive, m_dm.Classifications);
    }
    ListGrid()->SetDataSet(m_memTblProspects.get());
    SetListKeying(m_listKey);
}

TDataSet* TProspPurchaserForm::RecordList() const
{
    return m_memTblProspects.get();
}

TTable* TProspPurchaserForm::RecordRow() const
{
    return m_tblProspects.get();
}

void TProspPurchaserForm::showEvent(QShowEvent* event)
{
    TRecordForm::showEvent(event);
    // A window can be shown many times, for example after being minimised, but positioning may run
    // only once.
    if (m_shown)
        return;
    m_shown = true;
    // The first positioning, and then the warning notes, once the window is on the screen.
    QTimer::singleShot(0, this, [this] { FirstPositioning(); });
}

bool TProspPurchaserForm::eventFilter(QObject* watched, QEvent* event)
{
    // Opening a list that the check marked takes its mark away.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
        // The solicitor box is left out because the check marks no problem on it.
        if (auto* combo = qobject_cast<QComboBox*>(watched); combo && combo != cbSolicitor)
            HighlightEditor(combo, false);
    }
    // Delete empties the solicitor override (stored as null).
    if (watched == cbSolicitor && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && !UseArchive && m_tblProspects->RecNo() > 0 &&
        m_tblProspects->CanModify()) {
        // A field can be changed only in an edit state, so a row being browsed is put into edit
        // first.
        if (m_tblProspects->State() == dsBrowse)
            m_tblProspects->Edit();
        m_tblProspects->FieldByName(QStringLiteral("SolicitorGUID")).Clear();
        m_links->Reload();
        updateActions();
        // Returning true consumes the key, so the combo box does not handle Delete as well.
        return true;
    }
    return TRecordForm::eventFilter(watched, event);
}

// Chooses the first applicant, then carries out what the window was opened for: adding an
// applicant for a given client, or filling in a registration. Warning notes are held back until
// the end so that they don't interrupt these steps.
void TProspPurchaserForm::FirstPositioning()
{
    TMemTable& list = *m_memTblProspects;
    // The handler is called directly in case the row was already current and no scroll took place.
    // If it did run, the second call sees the same GUID and only refreshes pages and actions.
    if (!StartProspGUID.isEmpty() && list.Locate(QStringLiteral("GUID"), StartProspGUID, loCaseInsensitive)) {
        tblProspectsAfterScroll();
    } else if (!list.IsEmpty()) {
        // Going to the first row from the first row is no move, so the handler is called by hand
        // in that case.
        if (list.RecNo() != 1)
            list.First();
        else
            tblProspectsAfterScroll();
    }
    StartProspGUID.clear();
    if (!StartClientGUID.isEmpty() && !UseArchive) {
        // The branch is the first three characters of the client's reference: ABC0123 gives ABC.
        // Both values are set before AddNewApplicant, which takes no arguments.
        PClientGUIDToInsert = StartClientGUID;
        ClientBranchToInsert = sql::scalar(m_dm.dbHollowmere(),
                                           QStringLiteral("SELECT ClientRef FROM Clients WHERE \"GUID\" = ?"),
                                           {StartClientGUID})
                                   .toString()
                                   .left(3);
        StartClientGUID.clear();
        AddNewApplicant();
    }
    if (m_registration && !UseArchive) {
        const TApplicantsRequest r = *m_registration;
        // The request is copied and dropped before the add, so it can't be applied a second time.
        m_registration.reset();
        aTBAddExecute();
        // Adding may end without a new row. The requested values and viewings are then discarded
        // and are not written to whichever applicant is current.
        if (m_memTblProspects->State() == dsInsert) {
            TTable& p = *m_tblProspects;
            p.FieldByName(QStringLiteral("MaxPrice")).SetValue(QVariant::fromValue(Money::fromPounds(r.maxPrice)));
            p.FieldByName(QStringLiteral("NumBeds")).SetValue(r.numBeds);
            p.FieldByName(QStringLiteral("NumBaths")).SetValue(r.numBaths);
            p.FieldByName(QStringLiteral("NumRecept")).SetValue(r.numRecept);
            p.FieldByName(QStringLiteral("NumGarage")).SetValue(r.numGarage);
            p.FieldByName(QStringLiteral("SaleTypeInt")).SetValue(r.saleType);
            m_links->Reload();
            LoadSearchAreaList();
            PendingViewings = r.viewingHouseGUIDs;
            updateActions();
        }
    }
    CanShowWarningNote = true;
    // Positioning may have found a note while showing was still barred, so it is queued now.
    if (WarningNoteNeedsShowing)
        QTimer::singleShot(0, this, [this] { ShowWarningNote(); });
}

// The filter can change only while the table is closed. If the applicant no longer exists the
// table opens empty, which is why other methods test RecNo before reading fields.
void TProspPurchaserForm::openDetail(const QString& guid)
{
    m_tblProspects->Close();
    m_tblProspects->SetWhere(QStringLiteral("\"GUID\" = ?"), {guid});
    m_tblProspects->Open();
}

// The centre of the window: brings everything shown into line with the current list row. It
// returns early during set-up, without a row, and when the same applicant is still current. To
// force a full reload, LastGUID has to be cleared first.
void TProspPurchaserForm::tblProspectsAfterScroll()
{
    if (Starting)
        return;
    if (!m_memTblProspects->Active() || m_memTblProspects->RecNo() <= 0) {
        // Forgetting the GUID means the next row is read in full, even if it is the applicant
        // shown before.
        LastGUID.clear();
        loadAddApplicants();
        showRecordPages();
        updateActions();
        return;
    }
    clearHighlights();
    const QString guid = currentGUID();
    if (guid == LastGUID) {
        showRecordPages();
        updateActions();
        return;
    }
    // A note still to show stays pending while the same applicant is read again.
    WarningNoteNeedsShowing = false;
    LastGUID = guid;
    // A row being inserted is not in the database yet, so opening it by GUID would replace the new
    // record with an empty result.
    if (m_memTblProspects->State() != dsInsert)
        openDetail(guid);
    // Checked before the rest is loaded, since the row may have just left the list.
    if (RemoveIfArchivedElsewhere())
        return;
    const TDataSet& list = *m_memTblProspects;
    setWindowTitle(ApplicantWindowCaption(field(list, "NameAndAddressString"), field(list, "Address_Town")));
    loadClientBlock();
    loadContacts();
    LoadClasses(false);
    // Must come before loadAddApplicants, because the notes panel's context reads
    // BuyingThruUsCount.
    loadCounts();
    loadDocuments();
    loadAddApplicants();
    const QString ref = m_tblProspects->RecNo() > 0 ? field(*m_tblProspects, "ProspRef") : QString();
    // The first three characters of ProspRef name the owning branch. A row without a GUID counts
    // as this branch's own.
    IsMyProspect = guid.isEmpty() || ref.left(3) == m_dm.Branch.ThisBranchRef;
    // LastProspectGUID, unlike LastGUID, is kept when no row is current, so reading the same
    // applicant again does not repeat its note. Going from A to B and back to A does show it
    // again.
    if (m_tblProspects->RecNo() > 0 && guid != LastProspectGUID &&
        !field(*m_tblProspects, "WarningNote").trimmed().isEmpty())
        WarningNoteNeedsShowing = true;
    LastProspectGUID = guid;
    if (tvCriteria->topLevelItemCount() > 0)
        tvCriteria->setCurrentItem(tvCriteria->topLevelItem(0));
    showRecordPages();
    updateActions();
    // Deferred to the event loop, so the note opens after the scroll has been fully handled.
    if (WarningNoteNeedsShowing && CanShowWarningNote)
        QTimer::singleShot(0, this, [this] { ShowWarningNote(); });
}

void TProspPurchaserForm::ShowWarningNote()
{
    // The state is tested again because the call comes from a timer and the row may have changed
    // meanwhile. Clearing the flag before the note opens means two queued calls show it once.
    if (!WarningNoteNeedsShowing || !CanShowWarningNote || !m_tblProspects->Active() || m_tblProspects->RecNo() <= 0)
        return;
    WarningNoteNeedsShowing = false;
    ShowWarningForm(this, field(*m_tblProspects, "WarningNote"));
}

void TProspPurchaserForm::showRecordPages()
{
    MainPageControl->setVisible(m_memTblProspects->Active() && m_memTblProspects->RecNo() > 0);
}

void TProspPurchaserForm::loadClientBlock()
{
    // Filling the editors below can raise their change signals. While this flag is set,
    // reviewDateEdited and reviewFreqEdited return at once, so merely showing a client writes
    // nothing back.
    m_showingClient = true;
    const QString client = m_tblProspects->Active() && m_tblProspects->RecNo() > 0
                               ? field(*m_tblProspects, "ClientGUID")
                               : QString();
    QString block;
    if (!client.isEmpty())
        block = GetClientAddressBlock(client, true, false, true, false);
    edClient->setPlainText(block.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    const QDate next = client.isEmpty() ? QDate() : GetClientNextReviewDate(client);
    // The date editor can't be empty, so its minimum date stands for no review date. The methods
    // that read it turn that value back into a null date.
    edNextReview->setDate(next.isValid() ? next : edNextReview->minimumDate());
    const int freq = client.isEmpty() ? m_dm.AdminSettings.ProspectReviewFreq : GetClientReviewFreq(client);
    // A frequency missing from the list gives index -1, which leaves the box with no selection.
    cbReviewFreq->setCurrentIndex(cbReviewFreq->findData(freq));
    m_showingClient = false;
}

void TProspPurchaserForm::loadContacts()
{
    auto* grid = static_cast<TGrid*>(gContacts);
    // The grid is detached before its query is destroyed, so it is not left pointing at a deleted
    // dataset.
    grid->SetDataSet(nullptr);
    const QString client = m_tblProspects->Active() && m_tblProspects->RecNo() > 0
                               ? field(*m_tblProspects, "ClientGUID")
                               : QString();
    // The applicant's client's entries and those of its additional applicants.
    m_qTelephones.reset();
    HasDefaultEmail = ClientHasDefaultEmail(m_dm.dbHollowmere(), client);
    if (client.isEmpty())
        return;
    const SqlFragment numbers = BuildContactNumbersSQL({}, client, {}, false);
    m_qTelephones = std::make_unique<TQuery>(m_dm.dbHollowmere(), numbers.text);
    m_qTelephones->SetParams(numbers.params);
    m_qTelephones->SetWholeResult(true); // a few rows, read again on every move
    m_qTelephones->Open();
    grid->SetDataSet(m_qTelephones.get());
}

void TProspPurchaserForm::loadCounts()
{
    // The results are reset before the early return, so a row without a GUID can't show the
    // previous applicant's figures.
    SellingThruUsCount = 0;
    BuyingThruUsCount = 0;
    BuyingAddress.clear();
    SolicitorClientGUID.clear();
    SolicitorCaption = QStringLiteral("Solicitor");
    // Asked for before that return because it concerns the whole database and not this applicant.
    PropertiesExist = sql::scalar(m_dm.dbHollowmere(),
                                  QStringLiteral("SELECT 1 FROM Houses WHERE Archived = FALSE LIMIT 1")).isValid();
    const QString guid = currentGUID();
    if (guid.isEmpty() || m_tblProspects->RecNo() <= 0)
        return;
    QSqlDatabase& db = m_dm.dbHollowmere();
    const QString client = field(*m_tblProspects, "ClientGUID");
    if (!client.isEmpty())
        SellingThruUsCount = sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Vendors V JOIN Houses H ON H.\"GUID\" = "
                                                            "V.HouseGUID WHERE V.ClientGUID = ? AND H.Archived = FALSE"),
                                         {client})
                                 .toInt();
    // An aggregate without grouping returns one row even when nothing matches: the count is then 0
    // and the address empty. COALESCE keeps a missing house number from making the whole address
    // null, and TRIM removes the space it would leave, so "High Street" stays as it is.
    const QSqlRecord buying = sql::firstRow(
        db,
        QStringLiteral("SELECT COUNT(*), MIN(TRIM(COALESCE(Address_HouseNo, '') || ' ' || COALESCE(Address_Street, ''))) "
                       "FROM Houses WHERE ProspGUID = ? AND Archived = FALSE"),
        {guid});
    BuyingThruUsCount = buying.value(0).toInt();
    BuyingAddress = buying.value(1).toString();
    if (!client.isEmpty()) {
        // The solicitor of the applicant's client: its own client row.
        const QSqlRecord solicitor = sql::firstRow(
            db,
            QStringLiteral("SELECT SC.\"GUID\", SC.Company FROM Clients C JOIN Solicitors S ON S.\"GUID\" = "
                           "C.SolicitorGUID JOIN Clients SC ON SC.\"GUID\" = S.ClientGUID WHERE C.\"GUID\" = ?"),
            {client});
        SolicitorClientGUID = solicitor.value(0).toString();
        const QString firm = solicitor.value(1).toString().trimmed();
        // A single ampersand would be taken as a shortcut marker in the caption. Smith & Jones is
        // stored as Smith && Jones and displays correctly.
        if (!firm.isEmpty())
            SolicitorCaption = QString(firm).replace(QLatin1Char('&'), QStringLiteral("&&"));
    }
}

void TProspPurchaserForm::loadDocuments()
{
    // A new applicant has nothing to keep documents under until it is saved.
    DocsPanel->LoadDocuments(m_memTblProspects->State() == dsInsert ? QString() : currentGUID());
}

// Copies the client's name and address into the current list row, which the caller must already
// have put into edit or insert. Columns the list lacks are skipped, and an unknown client changes
// nothing.
void TProspPurchaserForm::PopulateMemRecord(const QString& clientGUID)
{
    TMemTable& list = *m_memTblProspects;
    const QSqlRecord c = sql::firstRow(m_dm.dbHollowmere(), QStringLiteral("SELECT * FROM Clients WHERE \"GUID\" = ?"),
                                       {clientGUID});
    if (c.isEmpty())
        return;
    for (const char* name : {"Address_Town", "Address_County", "NameAndAddressString", "Address_PostCode", "Surname",
                             "Address", "FirstNames", "Initials", "Salutation", "Company"}) {
        const QString n = QString::fromLatin1(name);
        if (TField* f = list.FindField(n))
            f->SetValue(c.value(n));
    }
    if (TField* f = list.FindField(QStringLiteral("LastReviewDate"))) {
        const QDate last = LastReviewDate(c.value(QStringLiteral("NextReviewDate")).toDate(),
                                          c.value(QStringLiteral("ReviewFreq")).toInt());
        f->SetValue(last.isValid() ? QVariant(last) : QVariant());
    }
    setWindowTitle(c.value(QStringLiteral("NameAndAddressString")).toString());
}

// The list row follows the table row into edit, since updateActions judges Save and Cancel by the
// list's state.
void TProspPurchaserForm::tblProspectsBeforeEdit()
{
    if (m_memTblProspects->State() == dsBrowse)
        quietly(Starting, [this] { m_memTblProspects->Edit(); });
}

bool TProspPurchaserForm::RecordEditing() const
{
    return editing(*m_tblProspects) || editing(*m_memTblProspects);
}

bool TProspPurchaserForm::IsEditing() const
{
    // The panels are tested for null because this may be asked before the pages have built them.
    return RecordEditing() || (AddApplicants && AddApplicants->IsEditing()) || (DatedNotes && DatedNotes->IsEditing());
}

bool TProspPurchaserForm::fsAsked() const
{
    // Without a row the sale type counts as 1, so the financial questions are treated as asked.
    const int saleType = m_tblProspects->Active() && m_tblProspects->RecNo() > 0
                             ? m_tblProspects->FieldByName(QStringLiteral("SaleTypeInt")).AsInteger()
                             : 1;
    return saleType == 1 || m_dm.AdminSettings.FSForRentals;
}

// Gathers what CheckApplicant needs into a plain structure, so the rules themselves touch no
// widgets. Null fields are passed on as empty variants, which lets the check tell an unanswered
// question from a zero or a no.
TApplicantCheck TProspPurchaserForm::CheckInput() const
{
    TApplicantCheck c;
    c.archive = UseArchive;
    const TDataSet& p = *m_tblProspects;
    if (!p.Active() || p.RecNo() <= 0) {
        c.archive = true; // nothing to check
        return c;
    }
    c.clientGUID = field(p, "ClientGUID");
    const TField& status = p.FieldByName(QStringLiteral("OwnStatusInt"));
    c.ownStatus = status.IsNull() ? QVariant() : QVariant(status.AsInteger());
    c.maxPrice = p.FieldByName(QStringLiteral("MaxPrice")).AsMoney();
    c.minPrice = p.FieldByName(QStringLiteral("MinPrice")).AsMoney();
    c.validationDisabled = aDisableValidation->isVisible() && aDisableValidation->isChecked();
    for (const TClassType& t : ClassTypes) {
        TCriteriaClass cls;
        cls.name = t.node->text(1);
        cls.values = int(t.values.size());
        // Only fully ticked values count: three values with two ticked give values 3 and ticked 2.
        for (const auto& v : t.values)
            cls.ticked += v.second->checkState(0) == Qt::Checked ? 1 : 0;
        c.criteria << cls;
    }
    for (int i = 0; i < 5; ++i) {
        TAppClassItem item;
        item.caption = lblProspVal[i]->text();
        item.visible = m_dm.Classifications.ClassHasName(-(11 + i));
        const TField& f = p.FieldByName(QStringLiteral("ProspVal0%1").arg(i + 1));
        item.value = f.IsNull() ? QVariant() : QVariant(f.AsInteger());
        c.appClasses << item;
    }
    c.fsAsked = m_dm.AdminSettings.ValidateMtgReqd && fsAsked();
    auto nullable = [&p](const char* name) {
        const TField& f = p.FieldByName(QString::fromLatin1(name));
        return f.IsNull() ? QVariant() : QVariant(f.AsBoolean());
    };
    c.fs.mortgageReqd = nullable("MortgageRequired");
    c.fs.mtgRefMade = nullable("MtgRefMade");
    c.fs.nonReferralVisible = true;
    c.fs.nonReferral = p.FieldByName(QStringLiteral("FSNonReferralInt")).AsInteger();
    c.fs.cancelled = p.FieldByName(QStringLiteral("FSCancelled")).AsBoolean();
    c.fs.cancellation = p.FieldByName(QStringLiteral("FSCancellationInt")).AsInteger();
    c.fs.referrerGUID = field(p, "FSReferrerGUID");
    if (m_qTelephones && m_qTelephones->Active()) {
        c.contactRows = m_qTelephones->RecordCount();
        if (c.contactRows > 0) {
            TQuery& t = *m_qTelephones;
            // The grid shows this same query, so its position is put back after the first row is
            // read. From row 3, First leads to row 1 and MoveBy(2) returns to row 3.
            const int keep = t.RecNo();
            t.First();
            c.firstContactType = t.FieldByName(QStringLiteral("DeviceType")).AsInteger();
            if (keep > 0)
                t.MoveBy(keep - t.RecNo());
        }
    }
    return c;
}

void TProspPurchaserForm::clearHighlights()
{
    // The casts give the braced list one common element type, which the loop needs.
    for (QWidget* w : {static_cast<QWidget*>(edClient), static_cast<QWidget*>(cbOwnStatus),
                       static_cast<QWidget*>(edMaxPrice), static_cast<QWidget*>(cbMortgageRequired),
                       static_cast<QWidget*>(cbMtgRefMade), static_cast<QWidget*>(cbFSReferrer)})
        HighlightEditor(w, false);
    for (QComboBox* c : cbProspVal)
        HighlightEditor(c, false);
}

// Archived applicants pass unchecked. Old marks go first, so only the problem found now is
// highlighted.
bool TProspPurchaserForm::ValidateApplicant()
{
    if (UseArchive)
        return true;
    clearHighlights();
    const std::optional<TApplicantProblem> problem = CheckApplicant(CheckInput());
    if (!problem)
        return true;
    showProblem(*problem);
    return false;
}

void TProspPurchaserForm::showProblem(const TApplicantProblem& problem)
{
    QApplication::beep();
    ShowMessageDlg(this, problem.message, mtError, {mbOK});
    QWidget* page = problem.page == TApplicantPage::Criteria            ? tabCriteria
                    : problem.page == TApplicantPage::FinancialServices ? tabFS
                                                                        : tabPrimary;
    // A page may sit inside another tab and not directly in MainPageControl. indexOf is then -1
    // and its parent is brought forward.
    MainPageControl->setCurrentWidget(MainPageControl->indexOf(page) >= 0 ? page : page->parentWidget());
    QWidget* editor = nullptr;
    using E = TApplicantEditor;
    switch (problem.editor) {
    case E::Client: editor = edClient; break;
    case E::Status: editor = cbOwnStatus; break;
    case E::MaxPrice: editor = edMaxPrice; break;
    case E::Criteria:
        editor = tvCriteria;
        // The index follows the order in which CheckInput walked ClassTypes, so the same position
        // finds the class's node.
        if (problem.index >= 0 && problem.index < ClassTypes.size())
            tvCriteria->setCurrentItem(ClassTypes.at(problem.index).node);
        break;
    // The index is clamped to the five boxes: 7 would select the last and -1 the first.
    case E::AppClass: editor = cbProspVal[std::clamp(problem.index, 0, 4)]; break;
    case E::MortgageReqd: editor = cbMortgageRequired; break;
    case E::MtgRefMade: editor = cbMtgRefMade; break;
    case E::NonReferral: editor = cbFSNonReferral; break;
    case E::Cancellation: editor = cbFSCancellation; break;
    case E::Referrer: editor = cbFSReferrer; break;
    case E::Contacts: editor = gContacts; break;
    }
    if (editor) {
        editor->setFocus();
        if (problem.yellow)
            HighlightEditor(editor, true);
    }
}

void TProspPurchaserForm::EditApplicantClient()
{
    if (UseArchive || m_tblProspects->RecNo() <= 0)
        return;
    const QString client = field(*m_tblProspects, "ClientGUID");
    if (client.isEmpty())
        return;
    ModuleRegistry::instance().open(TClientRequest{.owner = this, .owningForm = this, .addressView = edClient,
                                                   .clientGUID = client,
                                                   .banner = QStringLiteral("Editing existing applicant")});
    // The list row is refreshed before the block and contacts are read again, so the grid and
    // window title also show the edited client.
    refreshListClient();
    loadClientBlock();
    loadContacts();
}

void TProspPurchaserForm::refreshListClient()
{
    const QString client = field(*m_memTblProspects, "ClientGUID");
    if (client.isEmpty())
        return;
    quietly(Starting, [this, &client] {
        TMemTable& list = *m_memTblProspects;
        // If the row was already being edited, the new values join that edit and are not posted;
        // posting here would save the user's unfinished changes to the list.
        const bool was = editing(list);
        if (!was)
            list.Edit();
        PopulateMemRecord(client);
        if (!was)
            list.Post();
    });
}

void TProspPurchaserForm::NewSolicitor()
{
    if (UseArchive || m_tblProspects->RecNo() <= 0)
        return;
    const QString link = NewProfessionalFromPicker(this, m_dm.dbHollowmere(), 2);
    // The picker is filled again even when nobody was added. Reloading the links afterwards
    // selects the stored solicitor in the new entries.
    FillProfessionalPicker(cbSolicitor, m_dm.dbHollowmere(), 2);
    if (link.isEmpty()) {
        m_links->Reload();
        return;
    }
    if (m_tblProspects->State() == dsBrowse)
        m_tblProspects->Edit();
    m_tblProspects->FieldByName(QStringLiteral("SolicitorGUID")).SetValue(link);
    m_links->Reload();
    updateActions();
}

void TProspPurchaserForm::reviewDateEdited()
{
    if (m_showingClient || UseArchive || m_tblProspects->RecNo() <= 0)
        return;
    const QString client = field(*m_tblProspects, "ClientGUID");
    if (client.isEmpty())
        return;
    // The minimum date is the editor's form of no date, so it is stored as a null date.
    const QDate chosen = edNextReview->date() == edNextReview->minimumDate() ? QDate() : edNextReview->date();
    SetClientNextReviewDate(client, chosen);
    // The block is read back first, because the list's date is worked out from the editors it
    // fills.
    loadClientBlock();
    refreshListReviewDate();
}

void TProspPurchaserForm::reviewFreqEdited()
{
    if (m_showingClient || UseArchive || m_tblProspects->RecNo() <= 0)
        return;
    const QString client = field(*m_tblProspects, "ClientGUID");
    if (client.isEmpty())
        return;
    // The server's date is passed, so the result does not depend on this computer's clock.
    SetClientReviewFreq(client, cbReviewFreq->currentData().toInt(), m_dm.ServerDate());
    loadClientBlock();
    refreshListReviewDate();
}

void TProspPurchaserForm::refreshListReviewDate()
{
    const QDate next = edNextReview->date() == edNextReview->minimumDate() ? QDate() : edNextReview->date();
    const QDate last = LastReviewDate(next, cbReviewFreq->currentData().toInt());
    // Works from the editors and not the database, so they must be current when this is called. As
    // in refreshListClient, an edit already open is left open.
    quietly(Starting, [this, &last] {
        TMemTable& list = *m_memTblProspects;
        TField* f = list.FindField(QStringLiteral("LastReviewDate"));
        if (!f || list.RecNo() <= 0)
            return;
        const bool was = editing(list);
        if (!was)
            list.Edit();
        f->SetValue(last.isValid() ? QVariant(last) : QVariant());
        if (!was)
            list.Post();
    });
}

// Reacts to saved changes while an applicant is current. Client details are refreshed only when
// this applicant's client is among them.
void TProspPurchaserForm::onChanges(const db::ChangeSet& changes)
{
    if (Starting || !m_memTblProspects->Active())
        return;
    const QString guid = currentGUID();
    if (guid.isEmpty())
        return;
    const QString client = field(*m_memTblProspects, "ClientGUID");
    // The applicant's client saved in the client window or elsewhere.
    if (!client.isEmpty() && changes.touches(QStringLiteral("Clients"), client)) {
        refreshListClient();
        loadClientBlock();
    }
    // Any telephone change reloads the contacts, since the grid also shows entries of the
    // additional applicants.
    if (changes.touches(QStringLiteral("Telephones")))
        loadContacts();
    // Comes last, because it may reload the row that the steps above still use.
    ReloadIfRowChangedElsewhere(changes);
}

void TProspPurchaserForm::FormClose()
{
    if (UseArchive)
        return;
    // The frame may be absent, and then no last applicant is remembered. Archive windows return
    // earlier, so they don't replace it.
    if (IFrame* main = FrameOf(m_owner))
        main->setLastApplicant(currentGUID());
}

void TProspPurchaserForm::updateActions()
{
    // Field and scroll events can arrive before the ribbon exists, when there are no actions to
    // set.
    if (!aTBAdd)
        return;
    const TMemTable& list = *m_memTblProspects;
    const bool open = list.Active();
    const bool edit = open && editing(list);
    aTBAdd->setEnabled(!UseArchive && open && !edit);
    aTBSave->setEnabled(!UseArchive && edit);
    aTBCancel->setEnabled(!UseArchive && edit);
    aTBDelete->setEnabled(!UseArchive && open && list.RecNo() > 0);
    // A pending note or additional applicant is saved when Refresh is used.
    aRefresh->setEnabled(open && !RecordEditing());
    aTBInfo->setEnabled(true);
    const TDataSet& p = *m_tblProspects;
    const bool row = p.Active() && p.RecNo() > 0;
    // isHidden is used because isVisible would also be false whenever another tab is in front.
    // Resending needs an unedited, uncancelled row that was already passed on, as referred or as
    // non-referred.
    aResendReferral->setEnabled(row && !editing(p) && !edMtgRefAutoSent->isHidden() &&
                                !p.FieldByName(QStringLiteral("FSCancelled")).AsBoolean() &&
                                (p.FieldByName(QStringLiteral("FSPassedAsReferred")).AsBoolean() ||
                                 p.FieldByName(QStringLiteral("FSPassedAsNonReferred")).AsBoolean()));
    updateLinkActions();
    updateArchiveActions();
    updateMatchAction();
    idleUpdate();
}

void TProspPurchaserForm::idleUpdate()
{
    const TDataSet& p = *m_tblProspects;
    const int fsIndex = MainPageControl->indexOf(tabFS);
    if (p.Active() && p.RecNo() > 0) {
        MainPageControl->setTabVisible(fsIndex, fsAsked());
        const TField& m = p.FieldByName(QStringLiteral("MortgageRequired"));
        const QString caption = FinancialServicesCaption(m.IsNull() ? QVariant() : QVariant(m.AsBoolean()));
        // The text is set only when it differs, which avoids needless redrawing of the tabs on
        // each call.
        if (MainPageControl->tabText(fsIndex) != caption)
            MainPageControl->setTabText(fsIndex, caption);
    } else {
        // Without a row there is no sale type to judge by, so the tab is shown again and not left
        // hidden from the previous applicant.
        MainPageControl->setTabVisible(fsIndex, true);
    }
}

} // namespace hlm
