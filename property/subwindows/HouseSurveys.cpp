/*
 * Lists the surveys of one property in a grid and edits the current one through editors linked to
 * its row. Moving to another row refreshes the firm's contact entries and the agenda for the final
 * date, and so does choosing another firm or date before anything is saved. A save first works out
 * a plan from the row's old and new values, then posts the row, the history event and the diary
 * change in one unit. The query is opened before the field links are made, the links exist before
 * the editors, and scroll events are ignored until the window is complete.
 */
#include "property/subwindows/HouseSurveys.h"

#include "contacts/api/ClientWindow.h"
#include "shell/data/ClientNames.h"
#include "shell/clients/ClientRecord.h"
#include "shell/clients/ClientRules.h"
#include "platform/system/Clock.h"
#include "shell/clients/ContactEntries.h"
#include "shell/data/DataModule.h"
#include "property/record/DayAgenda.h"
#include "platform/db/DbError.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/main/DiaryAppointments.h"
#include "shell/record/FieldLinks.h"
#include "platform/widgets/Grid.h"
#include "platform/db/Guid.h"
#include "shell/common/HWCurrencyEdit.h"
#include "platform/widgets/HWMisc.h"
#include "property/HouseRowForm.h"
#include "platform/widgets/Ribbon.h"
#include "platform/db/SqlDataset.h"
#include "shell/common/ModuleRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

// The members are filled before FormCreate runs, because it reads the house, the archive flag and
// the data module.
THouseSurveysForm::THouseSurveysForm(QWidget* owner, QWidget* HForm, const QString& HGUID, const QString& VClientGUID,
                                     const QString& HAddress, bool UseArch, THWDataModule& dm)
    : QWidget(owner)
    , ParentForm(HForm)
    , ThisHouseGUID(HGUID)
    , VendorClientGUID(VClientGUID)
    , HouseAddress(HAddress)
    , UseArchive(UseArch)
    , m_dm(dm)
{
    // Closing the window deletes it, so it has to be created with new, and a plain pointer to it
    // is dead after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Surveys"));
    setProperty("helpContext", 1800);
    FormCreate();
}

// The grids are child widgets and are destroyed by the QWidget base, after the queries held by
// this class have gone. Detaching them here keeps them from pointing at destroyed data sets.
THouseSurveysForm::~THouseSurveysForm()
{
    SurveysGrid->SetDataSet(nullptr);
    SurveyTelephones->SetDataSet(nullptr);
}

// True for a changed row and for a newly added one. The null test lets it be called before the
// query has been made.
bool THouseSurveysForm::editing() const
{
    return m_qSurveys && (m_qSurveys->State() == dsEdit || m_qSurveys->State() == dsInsert);
}

// Searches the loaded firms without regard to case and gives an empty text when none matches, as
// for a survey with no firm chosen. It serves both the grid's Company column and the comment
// written to the history.
QString THouseSurveysForm::firmText(const QString& surveyorGUID) const
{
    for (const TSurveyorItem& firm : m_firms)
        if (firm.GUID.compare(surveyorGUID, Qt::CaseInsensitive) == 0)
            return firm.Text;
    return {};
}

// Sets up the query with its handlers, then the links, the editors and the firm list, and shows
// the first row last. Each step uses what the one before it made.
void THouseSurveysForm::FormCreate()
{
    QSqlDatabase& db = m_dm.dbHollowmere();
    // The CASE gives 0 for a missing date and 1 for a present one, so surveys dated 1 July,
    // undated and 3 May come out as undated, 3 May, 1 July.
    m_qSurveys = std::make_unique<TQuery>(
        // Surveys without a final date first, on both engines.
        db, QStringLiteral("SELECT * FROM Surveys WHERE HouseGUID = ? "
                           "ORDER BY CASE WHEN FinalDate IS NULL THEN 0 ELSE 1 END, FinalDate"));
    m_qSurveys->SetName(QStringLiteral("qSurveys"));
    m_qSurveys->SetUpdateTable(QStringLiteral("Surveys"));
    m_qSurveys->SetParams({ThisHouseGUID});
    m_qSurveys->SetReadOnly(UseArchive);
    // A new row gets its house, so that the query above finds it again, and its own GUID, under
    // which PrepareSurveyPost files the diary appointment.
    m_qSurveys->AfterInsert = [this](TDataSet& ds) {
        ds.FieldByName(QStringLiteral("HouseGUID")).SetAsString(ThisHouseGUID);
        ds.FieldByName(QStringLiteral("GUID")).SetAsString(NewGuid());
        if (m_newSurveyorState)
            m_newSurveyorState();
    };
    // Posting and cancelling both end the insert state on which the new-surveyor button depends,
    // so they share one handler.
    auto newSurveyorOff = [this](TDataSet&) {
        if (m_newSurveyorState)
            m_newSurveyorState();
        updateActions();
    };
    m_qSurveys->AfterPost = newSurveyorOff;
    m_qSurveys->AfterCancel = newSurveyorOff;
    m_qSurveys->AfterScroll = [this](TDataSet&) { qSurveysAfterScroll(); };
    m_qSurveys->Open();
    m_links = std::make_unique<TFieldLinks>(*m_qSurveys);
    buildLayout();
    // The firm picker is linked in here, as the last of the editors, and read-only is set after
    // that.
    reloadFirms();
    m_links->SetReadOnly(UseArchive);
    // Whom the surveyor is met by only matters to the diary.
    cbAccompaniedBy->setEnabled(GlobalDiaryAppointments() && !UseArchive);
    // Reacts to the edited row before it is saved: another firm brings its contacts, another final
    // date its day in the agenda.
    m_links->OnFieldChanged = [this](const QString& field) {
        if (field == QLatin1String("SurveyorGUID"))
            reloadContacts();
        else if (field == QLatin1String("FinalDate"))
            ShowAppointmentsFor(m_qSurveys->FieldByName(field).AsDate());
        updateActions();
    };
    // The Company column takes its text from m_firms, so the rows are handed to the grid after the
    // firms have been loaded.
    SurveysGrid->SetDataSet(m_qSurveys.get());
    if (!m_qSurveys->IsEmpty())
        SurveysGrid->FocusRow(0);
    // Scroll events up to here were ignored, so the first row's agenda and contacts are fetched by
    // an explicit call.
    m_showing = true;
    qSurveysAfterScroll();
    updateActions();
}

// Creates the actions, the grid and the editors, linking the editors to their fields as it goes;
// m_links must therefore exist already. The firm picker is left empty and unlinked for
// reloadFirms.
void THouseSurveysForm::buildLayout()
{
    const bool diary = GlobalDiaryAppointments() != nullptr;
    auto* layout = new QVBoxLayout(this);
    auto* ribbon = new Ribbon(this);
    RibbonTab* tab = ribbon->addTab(QStringLiteral("Surveys"));
    auto action = [this](const QString& caption, const char* name, std::function<void()> slot) {
        return NewFormAction(this, caption, name, std::move(slot));
    };
    // Closes only after a successful save. With no edit pending the save returns true and the
    // window closes as well.
    aSave = action(QStringLiteral("Save && Exit"), "aSave", [this] {
        if (aSurveysSaveExecute())
            close();
    });
    // Cancelling the row first leaves no edit pending, so closeEvent does not ask about saving.
    aCancel = action(QStringLiteral("Cancel && Exit"), "aCancel", [this] {
        m_qSurveys->Cancel();
        close();
    });
    aSurveysAdd = action(QStringLiteral("Add"), "aSurveysAdd", [this] { aSurveysAddExecute(); });
    aSurveysSave = action(QStringLiteral("Save"), "aSurveysSave", [this] { aSurveysSaveExecute(); });
    aSurveysCancel = action(QStringLiteral("Cancel"), "aSurveysCancel", [this] { aSurveysCancelExecute(); });
    aSurveysDelete = action(QStringLiteral("Delete"), "aSurveysDelete", [this] { aSurveysDeleteExecute(); });
    RibbonGroup* file = tab->addGroup(QStringLiteral("File"));
    file->addLargeButton(aSave);
    file->addLargeButton(aCancel);
    RibbonGroup* surveys = tab->addGroup(QStringLiteral("Surveys"));
    for (QAction* a : {aSurveysAdd, aSurveysSave, aSurveysCancel, aSurveysDelete})
        surveys->addLargeButton(a);
    layout->addWidget(ribbon);

    auto* split = new QSplitter(this);
    layout->addWidget(split, 1);
    SurveysGrid = new TGrid(split);
    SurveysGrid->setObjectName(QStringLiteral("SurveysGrid"));
    TGridColumn date = TGridColumn::Field(QStringLiteral("FinalDate"), QStringLiteral("FinalDate"), QStringLiteral("Date"));
    date.Width = 80;
    // The row holds just the firm's GUID; the column reads that field and OnGetText turns it into
    // the firm's text.
    TGridColumn company = TGridColumn::Field(QStringLiteral("Company"), QStringLiteral("SurveyorGUID"),
                                             QStringLiteral("Company"));
    company.Width = 200;
    company.OnGetText = [this](const QVariant& v) { return firmText(v.toString()); };
    SurveysGrid->SetColumns({date, company});
    SurveysGrid->SetReadOnly(true);
    SurveysGrid->SetSwallowInsertDelete(true);
    split->addWidget(SurveysGrid);

    auto* right = new QWidget(split);
    auto* grid = new QGridLayout(right);
    split->addWidget(right);
    split->setStretchFactor(1, 3);

    auto* survey = new QGroupBox(QStringLiteral("Surveys"), right);
    survey->setObjectName(QStringLiteral("grpSurveys"));
    auto* f = new QGridLayout(survey);
    auto* firmRow = new QHBoxLayout;
    cbSurveyorRef = new QComboBox(survey);
    cbSurveyorRef->setObjectName(QStringLiteral("cbSurveyorRef"));
    cbSurveyorRef->setMinimumWidth(240);
    firmRow->addWidget(cbSurveyorRef, 1);
    // For other users btnNewSurveyor stays null and m_newSurveyorState stays empty, which is why
    // the handlers test the function before calling it.
    if (m_dm.Session.AdminAccessRights > 0) {
        btnNewSurveyor = new QToolButton(survey);
        btnNewSurveyor->setObjectName(QStringLiteral("btnNewSurveyor"));
        btnNewSurveyor->setText(QStringLiteral("+"));
        btnNewSurveyor->setToolTip(QStringLiteral("New surveyor"));
        connect(btnNewSurveyor, &QToolButton::clicked, this, &THouseSurveysForm::NewSurveyorButtonClick);
        // Only for a survey being added, and through the client record of the contacts subsystem.
        m_newSurveyorState = EnableWhileRegistered(btnNewSurveyor, &Registered<TClientRequest>,
                                                   [this] { return m_qSurveys && m_qSurveys->State() == dsInsert; });
        firmRow->addWidget(btnNewSurveyor);
    }
    // The last item of each line moves row on. Company takes row 0; Survey Type and Lender share
    // row 1 in columns 0 to 3, and adding the Lender editor makes row 2.
    int row = 0;
    auto label = [&](const QString& caption, int r, int c) { f->addWidget(new QLabel(caption, survey), r, c); };
    label(QStringLiteral("Company"), row, 0);
    f->addLayout(firmRow, row++, 1, 1, 3);
    auto* type = new QComboBox(survey);
    type->setObjectName(QStringLiteral("cbSurveyType"));
    // A QComboBox has a line edit only once it is editable, so this must come before the length
    // limit is set.
    type->setEditable(true);
    type->addItems({QString(), QStringLiteral("Survey"), QStringLiteral("Survey & Valuation"), QStringLiteral("Valuation")});
    type->lineEdit()->setMaxLength(30);
    // The field's name contains a space, unlike the other fields linked here, and must match the
    // column exactly.
    m_links->Link(type, QStringLiteral("Survey Type"));
    label(QStringLiteral("Survey Type"), row, 0);
    f->addWidget(type, row, 1);
    // Names the editor after its field, so Lender becomes edLender, and limits what can be typed
    // before linking it.
    auto line = [&](const QString& field, int maxLength) {
        auto* edit = new QLineEdit(survey);
        edit->setObjectName(QStringLiteral("ed") + field);
        edit->setMaxLength(maxLength);
        m_links->Link(edit, field);
        return edit;
    };
    label(QStringLiteral("Lender"), row, 2);
    f->addWidget(line(QStringLiteral("Lender"), 50), row++, 3);
    label(QStringLiteral("Surveyor"), row, 0);
    f->addWidget(line(QStringLiteral("Surveyor"), 30), row, 1);
    auto* valuation = new QLineEdit(survey);
    valuation->setObjectName(QStringLiteral("edValuation"));
    CurrencyThousandsFilter::install(valuation);
    m_links->Link(valuation, QStringLiteral("Valuation"));
    label(QStringLiteral("Valuation"), row, 2);
    f->addWidget(valuation, row++, 3);
    // Adds one line with a date and a time and moves row on by one, so the three calls below fill
    // rows 3, 4 and 5.
    auto when = [&](const QString& caption, const QString& dateField, const QString& timeField) {
        QWidget* d = m_dm.CreateSharedEditor(QStringLiteral("DatedNotesDate"), survey);
        d->setObjectName(QStringLiteral("ed") + dateField);
        m_links->LinkUser(d, dateField);
        auto* t = new QLineEdit(survey);
        t->setObjectName(QStringLiteral("ed") + timeField);
        t->setPlaceholderText(QStringLiteral("hh:mm"));
        m_links->Link(t, timeField);
        label(caption, row, 0);
        f->addWidget(d, row, 1);
        label(QStringLiteral("Time"), row, 2);
        f->addWidget(t, row++, 3);
    };
    when(QStringLiteral("Proposed"), QStringLiteral("PropDate"), QStringLiteral("PropTime"));
    when(QStringLiteral("Alternate"), QStringLiteral("AltDate"), QStringLiteral("AltTime"));
    when(QStringLiteral("Final"), QStringLiteral("FinalDate"), QStringLiteral("FinalTime"));
    auto* confirms = new QHBoxLayout;
    // Puts the boxes side by side in one layout, which takes a single row of the grid after the
    // last call.
    auto check = [&](const QString& caption, const QString& field) {
        auto* c = new QCheckBox(caption, survey);
        c->setObjectName(QStringLiteral("cb") + field);
        m_links->Link(c, field);
        confirms->addWidget(c);
    };
    check(QStringLiteral("Vendor"), QStringLiteral("CfmVend"));
    check(QStringLiteral("Purchaser"), QStringLiteral("CfmPurch"));
    check(QStringLiteral("Surveyor"), QStringLiteral("CfmSurv"));
    label(QStringLiteral("Confirmed"), row, 0);
    f->addLayout(confirms, row++, 1, 1, 3);
    cbAccompaniedBy = new QComboBox(survey);
    cbAccompaniedBy->setObjectName(QStringLiteral("cbAccompaniedBy"));
    TFieldLinks::FillCombo(cbAccompaniedBy, m_dm.PickList(QStringLiteral("ValuerCombo")), false);
    m_links->Link(cbAccompaniedBy, QStringLiteral("AccompaniedBy"));
    label(QStringLiteral("Accomp By"), row, 0);
    f->addWidget(cbAccompaniedBy, row++, 1);
    AddEnlargeButton(this, survey);
    grid->addWidget(survey, 0, 0);

    auto* notes = new QGroupBox(QStringLiteral("Notes"), right);
    notes->setObjectName(QStringLiteral("grpNotes"));
    auto* nl = new QVBoxLayout(notes);
    auto* memo = new QPlainTextEdit(notes);
    memo->setObjectName(QStringLiteral("edNotes"));
    m_links->Link(memo, QStringLiteral("Notes"));
    nl->addWidget(memo);
    AddEnlargeButton(this, notes);
    grid->addWidget(notes, 1, 0);

    auto* contacts = new QGroupBox(QStringLiteral("Contact Details"), right);
    contacts->setObjectName(QStringLiteral("grpContacts"));
    auto* cl = new QVBoxLayout(contacts);
    // The grid gets a function and not a pointer, because reloadContacts replaces the query each
    // time and a stored pointer would go stale.
    SurveyTelephones = NewContactEntriesGrid(this, [this]() -> TDataSet* { return m_telephones.get(); });
    SurveyTelephones->setObjectName(QStringLiteral("SurveyTelephones"));
    cl->addWidget(SurveyTelephones);
    AddEnlargeButton(this, contacts);
    grid->addWidget(contacts, 0, 1);

    grpAppointments = new QGroupBox(QStringLiteral("Appointments"), right);
    grpAppointments->setObjectName(QStringLiteral("grpAppointments"));
    auto* al = new QVBoxLayout(grpAppointments);
    Agenda = new TDayAgenda(m_dm.dbHollowmere(), grpAppointments);
    al->addWidget(Agenda);
    AddEnlargeButton(this, grpAppointments, 900);
    // The agenda is created even without a diary, so its pointer is valid; the hidden group tells
    // ShowAppointmentsFor to do nothing.
    grpAppointments->setVisible(diary);
    grid->addWidget(grpAppointments, 1, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    resize(1100, 640);
}

// Reads the firms again and refills the picker without touching the row. It runs when the window
// is built and after a client record has been accepted or gone to.
void THouseSurveysForm::reloadFirms()
{
    m_firms = SurveyorsList(m_dm.dbHollowmere());
    {
        // Clearing and filling a combo box changes its current item. With signals on, that could
        // pass for the user's choice and overwrite the firm in the row.
        const QSignalBlocker block(cbSurveyorRef);
        cbSurveyorRef->clear();
        // The empty first entry stands for a survey without a firm.
        cbSurveyorRef->addItem(QString(), QVariant());
        for (const TSurveyorItem& firm : m_firms)
            cbSurveyorRef->addItem(firm.Text, firm.GUID);
    }
    // The link is made on the first call only; later calls find the editor already linked.
    if (!m_links->Editor(QStringLiteral("SurveyorGUID")))
        m_links->Link(cbSurveyorRef, QStringLiteral("SurveyorGUID"));
    // Refilling lost the picker's selection, so the row's value is shown again.
    m_links->Reload();
}

// Brings everything that depends on the current row up to date. Besides scrolling, it is called
// directly after a cancel, a delete and a save that changed the diary.
void THouseSurveysForm::qSurveysAfterScroll()
{
    if (!m_showing)
        return;
    const TField& date = m_qSurveys->FieldByName(QStringLiteral("FinalDate"));
    // Without a current row or a final date the agenda is given a null date, not the day of the
    // survey just left.
    if (m_qSurveys->RecNo() > 0 && !date.IsNull())
        ShowAppointmentsFor(date.AsDate());
    else
        ShowAppointmentsFor({});
    reloadContacts();
    updateActions();
}

// isVisibleTo tells whether the group would show once the window does. It is therefore right
// during FormCreate as well, when isVisible would still be false.
void THouseSurveysForm::ShowAppointmentsFor(const QDate& day)
{
    if (!grpAppointments->isVisibleTo(this))
        return;
    // A diary that cannot be read must not stop the user from scrolling or editing surveys, so the
    // database error ends here.
    try {
        Agenda->ShowAppointmentsFor(day);
    } catch (const DbError&) {
        // The agenda stays as it was.
    }
}

void THouseSurveysForm::reloadContacts()
{
    // The grid lets go of the old query before that is destroyed. If no row is current, it stays
    // empty.
    SurveyTelephones->SetDataSet(nullptr);
    m_telephones.reset();
    if (m_qSurveys->RecNo() <= 0)
        return;
    const QString firm = m_qSurveys->FieldByName(QStringLiteral("SurveyorGUID")).AsString();
    // Contact entries belong to a client, so the firm's GUID is first turned into its client. The
    // firm is read from the row as edited, so an unsaved choice counts too.
    m_telephones = OpenContactEntries(m_dm.dbHollowmere(), ProfessionalClient(m_dm.dbHollowmere(), ccSurveyor, firm));
    SurveyTelephones->SetDataSet(m_telephones.get());
}

// An edit in progress is saved before the new row is added; if that save fails, nothing is added
// and the user stays on the edited survey.
void THouseSurveysForm::aSurveysAddExecute()
{
    if (editing() && !aSurveysSaveExecute())
        return;
    m_qSurveys->Append();
    updateActions();
}

// Returns true when there is nothing to save, so that callers such as Save & Exit can go on.
// Otherwise it gathers the context, plans the extra writes and posts them with the row.
bool THouseSurveysForm::aSurveysSaveExecute()
{
    if (UseArchive || !editing())
        return true;
    IDiaryAppointments* diary = GlobalDiaryAppointments();
    TSurveyPostContext c;
    c.HouseGUID = ThisHouseGUID;
    c.HouseAddress = HouseAddress;
    c.VendorName = VendorNameForDiary(VendorClientGUID);
    c.FirmText = firmText(m_qSurveys->FieldByName(QStringLiteral("SurveyorGUID")).AsString());
    c.DiaryExists = diary != nullptr;
    c.Defaults = AppointmentDefaults(m_dm, m_dm.ServerNow());
    // The plan compares old with new field values, so it is made while the edit is still unposted.
    const TSurveyPostPlan plan = PrepareSurveyPost(*m_qSurveys, c);
    // The callback writes through the unit that posts the row, so the event and the appointment
    // are kept or dropped together with it.
    const bool saved = m_dm.OptimisticPostAll(m_dm.dbHollowmere(), {m_qSurveys.get()}, [&](db::Unit& unit) {
        if (plan.Event)
            m_dm.SQLStoreEvent(unit, *plan.Event);
        WriteAppointmentPlan(unit, diary, plan.Appointment);
    });
    // Told only after a successful save, so the diary does not reload for an appointment that was
    // not kept. The agenda is then read again to show the change.
    if (saved && diary && plan.Appointment.Action != TDiaryAction::None) {
        diary->AppointmentsChanged();
        qSurveysAfterScroll();
    }
    // After a failed save the editors are filled again from the row as the data set now holds it.
    if (!saved)
        m_links->Reload();
    updateActions();
    return saved;
}

void THouseSurveysForm::aSurveysCancelExecute()
{
    if (ShowMessageDlg(this, QStringLiteral("Are you sure you want to discard changes?"), mtConfirmation, {mbYes, mbNo},
                       0, {QStringLiteral("Discard"), QStringLiteral("Don't Discard")}) != mrYes)
        return;
    // Cancelling a new survey removes its row and makes another one current, so the editors,
    // agenda and contacts are all refreshed.
    m_qSurveys->Cancel();
    m_links->Reload();
    qSurveysAfterScroll();
}

void THouseSurveysForm::aSurveysDeleteExecute()
{
    if (m_qSurveys->RecNo() <= 0)
        return;
    if (ShowMessageDlg(this, QStringLiteral("Do you wish to delete this entry?"), mtConfirmation, {mbYes, mbNo}, 0,
                       {QStringLiteral("Delete"), QStringLiteral("Don't Delete")}) != mrYes)
        return;
    try {
        if (editing())
            m_qSurveys->Cancel();
        // The survey's diary appointment stays: the diary keeps its own history.
        m_qSurveys->Delete();
    } catch (const ERecordChanged&) {
        ShowMessageDlg(this, QStringLiteral("This entry was changed by another user and has not been deleted."),
                       mtWarning, {mbOK});
        // The list is read again so that the user sees the other user's values before deciding
        // anew.
        m_qSurveys->Refresh();
    } catch (const ERecordDeleted&) {
        // Another user has already deleted it, which is what was asked for, so no message is
        // shown.
        m_qSurveys->Refresh();
    }
    qSurveysAfterScroll();
}

// Opens a client record through the module registry and, when it yields a client, makes that
// client's firm the current survey's surveyor.
void THouseSurveysForm::NewSurveyorButtonClick()
{
    const TClientOutcome form = ModuleRegistry::instance().open(TClientRequest{
        .owner = this, .category = ccSurveyor, .createProfessionalLink = true,
        .banner = QStringLiteral("Either choose an existing surveyor or enter the new details")});
    // Either the record was accepted, or the user went to another client instead; the second case
    // counts only when that client's GUID came back.
    if (form.accepted || (form.goToInstead && !form.clientGUID.isEmpty())) {
        const QString firm = ProfessionalOfClient(m_dm.dbHollowmere(), ccSurveyor, form.clientGUID);
        // The firms are loaded before the field is set, so the picker already has the new entry
        // when the links show the value.
        reloadFirms();
        if (!firm.isEmpty() && editing()) {
            m_qSurveys->FieldByName(QStringLiteral("SurveyorGUID")).SetAsString(firm);
            m_links->Reload();
        }
    }
    reloadContacts();
    updateActions();
}

// An archived property allows none of these actions. Saving and cancelling need an edit in
// progress, adding needs the open query, and deleting needs a current row.
void THouseSurveysForm::updateActions()
{
    const bool open = m_qSurveys && m_qSurveys->Active();
    const bool edit = editing();
    aSave->setEnabled(!UseArchive && edit);
    aCancel->setEnabled(!UseArchive && edit);
    aSurveysAdd->setEnabled(!UseArchive && open);
    aSurveysSave->setEnabled(!UseArchive && open && edit);
    aSurveysCancel->setEnabled(!UseArchive && open && edit);
    aSurveysDelete->setEnabled(!UseArchive && open && m_qSurveys->RecNo() > 0);
}

// With an edit pending, AskSaveOnClose gets one function to save and one to discard. When it
// returns false the event is ignored, which keeps the window open and also prevents its deletion.
void THouseSurveysForm::closeEvent(QCloseEvent* e)
{
    if (editing() && !UseArchive
        && !AskSaveOnClose(this, [this] { return aSurveysSaveExecute(); }, [this] { m_qSurveys->Cancel(); })) {
        e->ignore();
        return;
    }
    e->accept();
}

} // namespace hlm
