#include "property/record/HouseNotes.h"

#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "applicants/api/ApplicantWindows.h"
#include "sales/api/DiaryWindow.h"
#include "sales/api/SalesWindows.h"
#include "platform/widgets/Grid.h"
#include "property/record/HouseNotesRules.h"
#include "shell/record/DatedNotesGrid.h"
#include "property/record/VendorRules.h"
#include "shell/main/Frame.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ImageLists.h"
#include "shell/data/ReviewDates.h"
#include "platform/db/SqlDataset.h"
#include "platform/text/UKFormat.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace hlm {

namespace {

const QString kPrefix = QStringLiteral("gDatedNotesDBTableView1");
const QString kDate = kPrefix + QStringLiteral("Date");
const QString kReason = kPrefix + QStringLiteral("ContactReason");
const QString kMethod = kPrefix + QStringLiteral("ContactMethod");
const QString kComments = kPrefix + QStringLiteral("Comments");
const QString kApplicant = kPrefix + QStringLiteral("HasProspRef");

QString field(const TDataSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name)).AsString();
}

} // namespace

TDatedNotesPanel::TDatedNotesPanel(THWDataModule& dm, QWidget* parent)
    : QGroupBox(QStringLiteral("Dated Notes"), parent), m_dm(dm),
      m_q(std::make_unique<TQuery>(dm.dbHollowmere(),
                                   QStringLiteral("SELECT * FROM CSVNotes WHERE HouseGUID = ? "
                                                  "ORDER BY \"DateTime\" DESC")))
{
    setObjectName(QStringLiteral("layHousesGroupDatedNotes"));
    m_q->SetName(QStringLiteral("qCSVNotes"));
    // One property's notes, read again on every move of the window.
    m_q->SetWholeResult(true);
    m_q->SetUpdateTable(QStringLiteral("CSVNotes"));
    m_q->AddCalcField(QStringLiteral("HasPRef"), ftBoolean);
    m_q->OnCalcFields = [](TDataSet& ds) {
        ds.FieldByName(QStringLiteral("HasPRef")).SetValue(!field(ds, "ProspGUID").isEmpty());
    };
    m_q->OnNewRecord = [this](TDataSet& ds) {
        const TDatedNoteDefaults n = NewDatedNote(m_dm.ServerNow(), m_dm.Session.LoginInits, m_dm.Branch.ThisBranchRef);
        ds.FieldByName(QStringLiteral("HouseGUID")).SetValue(m_house);
        ds.FieldByName(QStringLiteral("DateTime")).SetValue(n.dateTime);
        ds.FieldByName(QStringLiteral("Comments")).SetValue(QString());
        ds.FieldByName(QStringLiteral("BranchRef")).SetValue(n.branchRef);
        ds.FieldByName(QStringLiteral("Initials")).SetValue(n.initials);
        ds.FieldByName(QStringLiteral("ContactReason")).SetValue(n.contactReason);
        ds.FieldByName(QStringLiteral("ContactMethod")).SetValue(n.contactMethod);
    };
    m_q->BeforePost = [this](TDataSet& ds) {
        ds.FieldByName(QStringLiteral("AmendDateTime")).SetValue(m_dm.ServerNow());
    };
    m_q->AfterScroll = [this](TDataSet&) { stateChanged(); };

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("barDatedNotes"));
    const auto action = [this, bar](const char* name, const QString& caption, std::function<void()> run) {
        QAction* a = bar->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setProperty("HelpContext", 1196);
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    aDNAdd = action("aDNAdd", QStringLiteral("Add"), [this] { aDNAddExecute(); });
    aDNSave = action("aDNSave", QStringLiteral("Save"), [this] { PostNote(); });
    aDNCancel = action("aDNCancel", QStringLiteral("Cancel"), [this] { aDNCancelExecute(); });
    aDNDelete = action("aDNDelete", QStringLiteral("Delete"), [this] { aDNDeleteExecute(); });
    aDNRefresh = action("aDNRefresh", QStringLiteral("Refresh"), [this] { aDNRefreshExecute(); });
    bar->addSeparator();
    aDNDiarise = action("aDNDiarise", QStringLiteral("Diarise"), [this] { aDNDiariseExecute(); });
    aDNToDo = action("aDNToDo", QStringLiteral("ToDo"), [this] { aDNToDoExecute(); });
    aDNChain = action("aDNChain", QStringLiteral("Copy"), [this] { aDNChainExecute(); });
    aDNChain->setToolTip(QStringLiteral("Copy to a property of the chain"));
    aDNProspect = action("aDNProspect", QStringLiteral("Copy"), [this] { aDNProspectExecute(); });
    aDNProspect->setToolTip(QStringLiteral("Copy to an applicant"));
    lblNextReview = new QLabel(bar);
    lblNextReview->setObjectName(QStringLiteral("lblNextReview"));
    bar->addSeparator();
    bar->addWidget(lblNextReview);
    layout->addWidget(bar);

    gDatedNotes = new TGrid(this);
    gDatedNotes->setObjectName(QStringLiteral("gDatedNotes"));
    const auto date = [](const char* format) {
        return [format](const QVariant& v) {
            const QDateTime dt = v.toDateTime();
            return dt.isValid() ? dt.toString(QString::fromLatin1(format)) : QString();
        };
    };
    TGridColumn c = TGridColumn::Field(kDate, QStringLiteral("DateTime"), QStringLiteral("Date"));
    c.Editor = QStringLiteral("DatedNotesDate");
    c.OnGetText = date("dd/MM/yyyy");
    c.Width = 80;
    QList<TGridColumn> cols{c};
    c = TGridColumn::Field(kPrefix + QStringLiteral("AmendDateTime"), QStringLiteral("AmendDateTime"),
                           QStringLiteral("Amended"));
    c.ReadOnly = true;
    c.OnGetText = date("dd/MM/yyyy hh:mm");
    c.Visible = m_dm.Session.ShowNotesAmendDT;
    c.Width = 120;
    cols << c;
    c = TGridColumn::Field(kReason, QStringLiteral("ContactReason"), QStringLiteral("Reason"));
    c.Values = GridValueList(m_dm.PickList(QStringLiteral("ContactReasonsCombo")));
    cols << c;
    c = TGridColumn::Field(kPrefix + QStringLiteral("BranchRef"), QStringLiteral("BranchRef"), QStringLiteral("Branch"));
    c.ReadOnly = true;
    c.Width = 50;
    cols << c;
    c = TGridColumn::Field(kPrefix + QStringLiteral("Initials"), QStringLiteral("Initials"));
    c.ReadOnly = true;
    c.Width = 40;
    cols << c;
    c = TGridColumn::Field(kComments, QStringLiteral("Comments"), QStringLiteral("Notes"));
    c.Editor = QStringLiteral("GenericRichEditWithSpellCheck");
    c.Width = 320;
    cols << c;
    c = TGridColumn::Field(kApplicant, QStringLiteral("HasPRef"));
    c.ReadOnly = true;
    c.Width = 24;
    c.PicturesOnly = true;
    const QIcon person = QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView);
    c.Values = [person] { return QList<TGridValueItem>{{QString(), true, person}}; };
    c.Hint = QStringLiteral("Copied to an applicant: click to open the applicant");
    cols << c;
    c = TGridColumn::Field(kMethod, QStringLiteral("ContactMethod"), QStringLiteral("Method"));
    c.Values = GridValueList(m_dm.PickList(QStringLiteral("ContactMethodsCombo")));
    cols << c;
    gDatedNotes->SetColumns(cols);
    gDatedNotes->SetKeyField(QStringLiteral("GUID"));
    gDatedNotes->SetSwallowInsertDelete(true);
    gDatedNotes->SetNoRowsText(QStringLiteral("<No Dated Notes>"));
    // Cells change the note; it is written by "Save", or when the focus leaves it.
    gDatedNotes->SetPostHandler([this](TDataSet&) { updateActions(); });
    gDatedNotes->OnCanLeaveRow = [this] { return PostNote(); };
    gDatedNotes->SetDataSet(m_q.get());
    connect(gDatedNotes->View(), &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() != gDatedNotes->Model()->columnIndex(kApplicant) || IsEditing())
            return;
        const int row = gDatedNotes->Model()->sourceRow(index);
        if (row < 0)
            return;
        m_q->SetRecNo(row + 1);
        const QString prosp = field(*m_q, "ProspGUID");
        if (!prosp.isEmpty())
            OpenApplicant(prosp);
    });
    layout->addWidget(gDatedNotes, 1);
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, &TDatedNotesPanel::updateActions);
    updateActions();
}

TDatedNotesPanel::~TDatedNotesPanel()
{
    gDatedNotes->SetDataSet(nullptr);
}

TDatedNotesContext TDatedNotesPanel::context() const
{
    return Context ? Context() : TDatedNotesContext{m_house, {}, {}, {}, false, nullptr};
}

bool TDatedNotesPanel::open() const
{
    return m_q->Active();
}

bool TDatedNotesPanel::hasNote() const
{
    return open() && m_q->RecNo() > 0;
}

bool TDatedNotesPanel::IsEditing() const
{
    return open() && (m_q->State() == dsEdit || m_q->State() == dsInsert);
}

void TDatedNotesPanel::LoadNotes(const QString& houseGUID)
{
    m_house = houseGUID;
    gDatedNotes->BeginUpdate();
    m_q->Close();
    if (!houseGUID.isEmpty()) {
        m_q->SetParams({houseGUID});
        m_q->Open();
        if (!m_q->IsEmpty())
            m_q->First();
    }
    gDatedNotes->EndUpdate();
    lblNextReview->clear();
    stateChanged();
}

void TDatedNotesPanel::applyRights()
{
    // A saved note with text keeps its words unless the user may edit old notes.
    bool canChange = true;
    if (hasNote()) {
        canChange = CanChangeDatedNote(!field(*m_q, "Comments").isEmpty(), m_q->State() == dsInsert,
                                       m_dm.Session.CanEditDatedNotes);
    }
    ApplyDatedNoteEditors(*gDatedNotes, {kDate, kReason, kMethod, kComments}, canChange);
}

void TDatedNotesPanel::stateChanged()
{
    applyRights();
    updateActions();
}

void TDatedNotesPanel::writeReview(db::Unit& unit)
{
    const TDatedNotesContext c = context();
    if (c.archive || c.vendorClientGUID.isEmpty())
        return;
    PushVendorReview(unit, m_dm, c.vendorClientGUID, rvwVendDatedNote, m_dm.ServerDate());
}

bool TDatedNotesPanel::refused()
{
    const QString problem = DatedNoteProblem(m_dm.AdminSettings.MandatoryContactReasons,
                                             m_q->FieldByName(QStringLiteral("ContactReason")).AsInteger(),
                                             m_q->FieldByName(QStringLiteral("ContactMethod")).AsInteger());
    if (problem.isEmpty())
        return false;
    QApplication::beep();
    ShowMessageDlg(this, problem, mtError, {mbOK});
    return true;
}

bool TDatedNotesPanel::PostNote()
{
    if (!IsEditing())
        return true;
    if (refused()) {
        updateActions();
        return false;
    }
    // The note and the vendor's next review move together.
    const bool saved =
        m_dm.OptimisticPostAll(m_dm.dbHollowmere(), {m_q.get()}, [this](db::Unit& unit) { writeReview(unit); });
    if (saved) {
        const TDatedNotesContext c = context();
        if (!c.archive && !c.vendorClientGUID.isEmpty()) {
            const QDate next = GetClientNextReviewDate(c.vendorClientGUID);
            lblNextReview->setText(next.isValid() ? QStringLiteral("Next Review: ") + DateToStrUK(next) : QString());
        }
    }
    stateChanged();
    return saved;
}

void TDatedNotesPanel::CancelNote()
{
    if (IsEditing())
        m_q->Cancel();
    stateChanged();
}

void TDatedNotesPanel::aDNAddExecute()
{
    if (!open() || !PostNote())
        return;
    m_q->First();
    m_q->Insert();
    m_q->FieldByName(QStringLiteral("DateTime")).SetValue(QDateTime::currentDateTime());
    stateChanged();
    const QModelIndex at = gDatedNotes->Model()->indexOfSourceRow(m_q->RecNo() - 1,
                                                                  gDatedNotes->Model()->columnIndex(kComments));
    if (at.isValid())
        gDatedNotes->View()->setCurrentIndex(at);
}

void TDatedNotesPanel::aDNCancelExecute()
{
    if (ShowMessageDlg(this, QStringLiteral("Are you sure you want to discard changes?"), mtConfirmation,
                       {mbYes, mbNo}, 0, {QStringLiteral("Discard"), QStringLiteral("Don't Discard")}) == mrYes)
        CancelNote();
}

void TDatedNotesPanel::aDNDeleteExecute()
{
    if (!hasNote() ||
        ShowMessageDlg(this, QStringLiteral("Do you wish to delete this entry?"), mtConfirmation, {mbYes, mbNo}, 0,
                       {QStringLiteral("Delete"), QStringLiteral("Don't Delete")}) != mrYes)
        return;
    try {
        m_q->Delete();
    } catch (const EDataSetError& e) {
        // Changed or deleted by another user meanwhile: show what is stored now.
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtWarning, {mbOK});
        m_q->Cancel();
        m_q->Refresh();
    }
    stateChanged();
}

void TDatedNotesPanel::aDNRefreshExecute()
{
    if (!open() || IsEditing())
        return;
    LoadNotes(m_house);
}

void TDatedNotesPanel::aDNDiariseExecute()
{
    if (!hasNote() || IsEditing())
        return;
    const TDatedNotesContext c = context();
    const TNoteAppointment a = NoteAppointment(m_q->FieldByName(QStringLiteral("DateTime")).AsDateTime().date(),
                                               m_dm.ServerNow(), m_dm.AdminSettings.DefAlarmActive);
    OpenModal(this,
              TDiaryEventRequest{.owner = c.diary,
                                 .caption = GetClientAddressBlock(c.vendorClientGUID, false, false, false, false),
                                 .message = field(*m_q, "Comments"),
                                 .resourceGUID = m_dm.Session.LoginGUID,
                                 .houseGUID = c.houseGUID,
                                 .start = a.start,
                                 .durationMinutes = a.durationMinutes,
                                 .reminder = a.reminder});
}

void TDatedNotesPanel::aDNToDoExecute()
{
    if (!hasNote() || IsEditing())
        return;
    const TDatedNotesContext c = context();
    const TAddTaskRequest r{.owner = this,
                            .date = m_dm.ServerDate(),
                            .userGUID = m_dm.Session.LoginGUID,
                            .text = NoteTaskText(field(*m_q, "Comments"), c.vendorText),
                            .hasChanged = true};
    QDate date;
    QString user, text;
    const int result = OpenModal(this, r, [&](QWidget& w) {
        if (auto* task = dynamic_cast<ITaskDialog*>(&w)) {
            date = task->TaskDate();
            user = task->TaskUserGUID();
            text = task->TaskText();
        }
    });
    if (result != mrOk || !date.isValid())
        return;
    db::InOwnUnit([&](db::Unit& unit) { InsertToDo(unit, date, user, text); });
    if (auto* diary = dynamic_cast<IDiaryWindow*>(context().diary))
        diary->FilterToDoTable();
}

bool TDatedNotesPanel::askCopyTarget(bool applicants, const QString& preselect, QString& chosen, QString& chosenText,
                                     QString& text)
{
    const TDatedNoteCopyRequest r{.owner = this,
                                  .forApplicants = applicants,
                                  .forChain = !applicants,
                                  .fromGUID = m_house,
                                  .note = field(*m_q, "Comments"),
                                  .preselectGUID = preselect};
    const int result = OpenModal(this, r, [&](QWidget& w) {
        if (auto* d = dynamic_cast<IDatedNoteCopyDialog*>(&w)) {
            chosen = d->ChosenGUID();
            chosenText = d->ChosenText();
            text = d->NoteText();
        }
    });
    return result == mrOk && !chosen.isEmpty();
}

void TDatedNotesPanel::aDNChainExecute()
{
    if (!hasNote() || IsEditing())
        return;
    QString chosen, chosenText, text;
    if (!askCopyTarget(false, QString(), chosen, chosenText, text))
        return;
    const TDatedNoteCopy copy{chosen, m_house, field(*m_q, "BranchRef"), field(*m_q, "Initials"), text,
                              m_dm.ServerNow()};
    db::InOwnUnit([&](db::Unit& unit) { InsertChainNoteCopy(unit, copy); });
    ShowMessageDlg(this, QStringLiteral("Dated note copied to: ") + chosenText, mtInformation, {mbOK});
}

void TDatedNotesPanel::aDNProspectExecute()
{
    if (!hasNote() || IsEditing())
        return;
    QString chosen, chosenText, text;
    if (!askCopyTarget(true, context().purchaserGUID, chosen, chosenText, text))
        return;
    // The note is marked only where its copy is written: a note that may not be
    // saved as it stands is refused before either row is written.
    if (refused())
        return;
    const TDatedNoteCopy copy{chosen, field(*m_q, "HouseGUID"), field(*m_q, "BranchRef"), field(*m_q, "Initials"),
                              text, m_dm.ServerNow()};
    m_q->Edit();
    m_q->FieldByName(QStringLiteral("ProspGUID")).SetValue(chosen);
    bool copied = false;
    try {
        copied = m_dm.OptimisticPostAll(m_dm.dbHollowmere(), {m_q.get()}, [&](db::Unit& unit) {
            InsertApplicantNoteCopy(unit, copy);
            writeReview(unit);
        });
    } catch (...) {
        // Neither row was written: show the note as it is stored.
        if (m_q->Active()) {
            m_q->Cancel();
            m_q->Refresh();
        }
        updateActions();
        throw;
    }
    stateChanged();
    if (copied)
        ShowMessageDlg(this, QStringLiteral("Dated note copied to: ") + chosenText, mtInformation, {mbOK});
}

void TDatedNotesPanel::OpenApplicant(const QString& prospGUID)
{
    OpenDocument(this, TApplicantsRequest{.applicantGUID = prospGUID});
}

void TDatedNotesPanel::updateActions()
{
    const bool isOpen = open();
    const bool editing = IsEditing();
    const bool note = hasNote();
    const ModuleRegistry& registry = ModuleRegistry::instance();
    const bool diary = context().diary != nullptr;
    aDNAdd->setEnabled(isOpen);
    aDNSave->setEnabled(editing);
    aDNCancel->setEnabled(editing);
    aDNDelete->setEnabled(note && m_dm.Session.CanEditDatedNotes);
    aDNRefresh->setEnabled(isOpen && !editing);
    aDNDiarise->setEnabled(diary && note && !editing && registry.has<TDiaryEventRequest>());
    aDNToDo->setEnabled(diary && note && !editing && registry.has<TAddTaskRequest>());
    aDNChain->setEnabled(note && !editing && registry.has<TDatedNoteCopyRequest>());
    aDNProspect->setEnabled(note && !editing && registry.has<TDatedNoteCopyRequest>());
}

} // namespace hlm
