/*
 * Shows one record's dated notes in an editable grid and runs the commands on them, from adding
 * and saving to copying a note or following it up in the diary. Everything works on one query,
 * which LoadNotes reopens for each record; the buttons and the grid's editors are set from its
 * state. PostNote is the gate between notes: the grid, LoadNotes and Add call it before they move
 * on. The note and what writeReview writes are posted together through OptimisticPostAll. The
 * table, key column and link column come from TDatedNotesKind, so the same code serves different
 * kinds of record.
 */
#include "shell/record/RecordNotesPanel.h"

#include "platform/db/SqlDataset.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "sales/api/DiaryWindow.h"
#include "sales/api/SalesWindows.h"
#include "shell/common/ImageLists.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/DataModule.h"
#include "shell/record/DatedNotesGrid.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace hlm {

namespace {

// The names below are built from this one when the program starts, in the order written, so it
// must stay first.
const QString kPrefix = QStringLiteral("gDatedNotesDBTableView1");
const QString kDate = kPrefix + QStringLiteral("Date");
const QString kReason = kPrefix + QStringLiteral("ContactReason");
const QString kMethod = kPrefix + QStringLiteral("ContactMethod");
const QString kComments = kPrefix + QStringLiteral("Comments");

} // namespace

// Builds the query, then the toolbar, then the grid. The query's scroll handler uses the buttons
// and the grid's editors, so the query must stay closed until all of them exist; LoadNotes opens
// it. The table and key column are put into the SQL text, and only the record's GUID is a
// parameter.
TRecordNotesPanel::TRecordNotesPanel(THWDataModule& dm, const TDatedNotesKind& kind, QWidget* parent)
    : QGroupBox(QStringLiteral("Dated Notes"), parent), m_dm(dm), m_kind(kind),
      m_q(std::make_unique<TQuery>(dm.dbHollowmere(), QStringLiteral("SELECT * FROM %1 WHERE %2 = ? "
                                                                     "ORDER BY \"DateTime\" DESC")
                                                          .arg(kind.table, kind.keyColumn)))
{
    m_q->SetName(QStringLiteral("q") + kind.table);
    // One record's notes, read again on every move of the window.
    m_q->SetWholeResult(true);
    m_q->SetUpdateTable(kind.table);
    m_q->AddCalcField(kind.linkField, ftBoolean);
    // The link field is worked out for each row and not stored: it is true when the link column
    // holds a GUID and false when that column is empty. The grid's picture column shows it.
    m_q->OnCalcFields = [this](TDataSet& ds) {
        ds.FieldByName(m_kind.linkField).SetValue(!ds.FieldByName(m_kind.linkColumn).AsString().isEmpty());
    };
    const QString kLinked = kPrefix + kind.linkCell;
    // The record's key is read from m_record at the moment of the insert, so a new note belongs to
    // the record loaded then, not to the one loaded when the handler was set.
    m_q->OnNewRecord = [this](TDataSet& ds) {
        const TDatedNoteDefaults n = NewDatedNote(m_dm.ServerNow(), m_dm.Session.LoginInits, m_dm.Branch.ThisBranchRef);
        ds.FieldByName(m_kind.keyColumn).SetValue(m_record);
        ds.FieldByName(QStringLiteral("DateTime")).SetValue(n.dateTime);
        ds.FieldByName(QStringLiteral("Comments")).SetValue(QString());
        ds.FieldByName(QStringLiteral("BranchRef")).SetValue(n.branchRef);
        ds.FieldByName(QStringLiteral("Initials")).SetValue(n.initials);
        ds.FieldByName(QStringLiteral("ContactReason")).SetValue(n.contactReason);
        ds.FieldByName(QStringLiteral("ContactMethod")).SetValue(n.contactMethod);
    };
    // Each post of a note stamps it with the server's time, so the amended times of different
    // workstations can be compared.
    m_q->BeforePost = [this](TDataSet& ds) {
        ds.FieldByName(QStringLiteral("AmendDateTime")).SetValue(m_dm.ServerNow());
    };
    m_q->AfterScroll = [this](TDataSet&) { stateChanged(); };

    auto* layout = new QVBoxLayout(this);
    bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("barDatedNotes"));
    const auto action = [this](const char* name, const QString& caption, std::function<void()> run) {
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
    lblNextReview = new QLabel(bar);
    lblNextReview->setObjectName(QStringLiteral("lblNextReview"));
    // Kept as a marker: addCopyAction puts its buttons before this separator, which leaves the
    // review label at the end of the bar.
    m_beforeLabel = bar->addSeparator();
    bar->addWidget(lblNextReview);
    layout->addWidget(bar);

    gDatedNotes = new TGrid(this);
    gDatedNotes->setObjectName(QStringLiteral("gDatedNotes"));
    // Makes the display function for a date column. The format is kept as a pointer, so it must be
    // a string literal that outlives the grid. A null or invalid date shows as an empty cell.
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
    // The variable c is used again for each column. Assigning a new TGridColumn::Field result
    // drops the editor, width and other settings of the column before.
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
    c = TGridColumn::Field(kLinked, kind.linkField);
    c.ReadOnly = true;
    c.Width = 24;
    c.PicturesOnly = true;
    const QIcon linked = QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView);
    // Only the value true has an item, the icon, so a note without a link finds no picture.
    c.Values = [linked] { return QList<TGridValueItem>{{QString(), true, linked}}; };
    c.Hint = kind.linkHint;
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
    // PostNote gives true when nothing is pending, so moving between unchanged notes is free; a
    // refused note holds the focus.
    gDatedNotes->OnCanLeaveRow = [this] { return PostNote(); };
    gDatedNotes->SetDataSet(m_q.get());
    connect(gDatedNotes->View(), &QAbstractItemView::clicked, this, [this, kLinked](const QModelIndex& index) {
        // Clicks on the link are ignored during an edit, because setting the record number below
        // would move off the note being typed.
        if (index.column() != gDatedNotes->Model()->columnIndex(kLinked) || IsEditing())
            return;
        // The view can be sorted differently from the query, so the clicked row is first turned
        // into the query's row. That row counts from 0 and RecNo from 1: a click on the query's
        // third note gives row 2 and RecNo 3.
        const int row = gDatedNotes->Model()->sourceRow(index);
        if (row < 0)
            return;
        m_q->SetRecNo(row + 1);
        const QString linkedGUID = m_q->FieldByName(m_kind.linkColumn).AsString();
        if (!linkedGUID.isEmpty())
            openLinked(linkedGUID);
    });
    layout->addWidget(gDatedNotes, 1);
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, &TRecordNotesPanel::updateActions);
}

TRecordNotesPanel::~TRecordNotesPanel()
{
    // The query is a member and is destroyed before the grid, which is a child widget deleted
    // later by the base class. Letting go of it here keeps the grid from holding a destroyed
    // dataset.
    gDatedNotes->SetDataSet(nullptr);
}

QAction* TRecordNotesPanel::addCopyAction(const QString& name, const QString& tip, std::function<void()> run)
{
    auto* a = new QAction(QStringLiteral("Copy"), bar);
    a->setObjectName(name);
    a->setToolTip(tip);
    a->setProperty("HelpContext", 1196);
    connect(a, &QAction::triggered, this, std::move(run));
    // Each button goes directly before the separator, so several of them stand in the order of the
    // calls.
    bar->insertAction(m_beforeLabel, a);
    return a;
}

QString TRecordNotesPanel::noteField(const char* name) const
{
    // Reads the focused row, so the callers here test hasNote first.
    return m_q->FieldByName(QString::fromLatin1(name)).AsString();
}

bool TRecordNotesPanel::open() const
{
    return m_q->Active();
}

bool TRecordNotesPanel::hasNote() const
{
    // RecNo is 0 when the open query has no focused row, as with a record that has no notes.
    return open() && m_q->RecNo() > 0;
}

bool TRecordNotesPanel::IsEditing() const
{
    return open() && (m_q->State() == dsEdit || m_q->State() == dsInsert);
}

void TRecordNotesPanel::LoadNotes(const QString& recordGUID)
{
    // A note still being typed is saved before the panel moves on (or dropped
    // when it may not be saved).
    if (IsEditing() && !PostNote())
        CancelNote();
    // Set once the pending note is settled and before the query opens, so later inserts and
    // refreshes use the new record.
    m_record = recordGUID;
    gDatedNotes->BeginUpdate();
    m_q->Close();
    // With an empty GUID the query stays closed, which turns off Add, Refresh and the commands
    // that need a note.
    if (!recordGUID.isEmpty()) {
        m_q->SetParams({recordGUID});
        m_q->Open();
        if (!m_q->IsEmpty())
            m_q->First();
    }
    gDatedNotes->EndUpdate();
    lblNextReview->clear();
    stateChanged();
}

void TRecordNotesPanel::applyRights()
{
    // A saved note with text keeps its words unless the user may edit old notes.
    bool canChange = !archived();
    // With no note focused, the editors follow the archive state alone; the rule for old notes
    // needs a row to read.
    if (canChange && hasNote()) {
        canChange = CanChangeDatedNote(!noteField("Comments").isEmpty(), m_q->State() == dsInsert,
                                       m_dm.Session.CanEditDatedNotes);
    }
    ApplyDatedNoteEditors(*gDatedNotes, {kDate, kReason, kMethod, kComments}, canChange);
}

void TRecordNotesPanel::stateChanged()
{
    applyRights();
    updateActions();
}

bool TRecordNotesPanel::refused()
{
    // An empty text means the note may be saved. Otherwise the user is told here, so callers only
    // have to stop when this returns true.
    const QString problem = DatedNoteProblem(m_dm.AdminSettings.MandatoryContactReasons,
                                             m_q->FieldByName(QStringLiteral("ContactReason")).AsInteger(),
                                             m_q->FieldByName(QStringLiteral("ContactMethod")).AsInteger());
    if (problem.isEmpty())
        return false;
    QApplication::beep();
    ShowMessageDlg(this, problem, mtError, {mbOK});
    return true;
}

bool TRecordNotesPanel::PostNote()
{
    // Nothing to save counts as success, which lets callers use the result as leave to move on.
    if (!IsEditing())
        return true;
    if (refused()) {
        updateActions();
        return false;
    }
    // The note and the client's next review move together.
    const bool saved =
        m_dm.OptimisticPostAll(m_dm.dbHollowmere(), {m_q.get()}, [this](db::Unit& unit) { writeReview(unit); });
    // The review is shown again only after a successful post, so the label does not run ahead of
    // what is stored.
    if (saved)
        showReview();
    stateChanged();
    return saved;
}

void TRecordNotesPanel::CancelNote()
{
    // This drops the changes without asking; the question belongs to the Cancel command.
    if (IsEditing())
        m_q->Cancel();
    stateChanged();
}

void TRecordNotesPanel::aDNAddExecute()
{
    // PostNote comes last, so a pending note is saved only when a new one may really be added. If
    // it is refused, it stays in edit and nothing is inserted.
    if (!open() || archived() || !mayAdd() || !PostNote())
        return;
    // The query lists the newest note first, so the new row is inserted from the top.
    m_q->First();
    m_q->Insert();
    m_q->FieldByName(QStringLiteral("DateTime")).SetValue(QDateTime::currentDateTime());
    stateChanged();
    // Puts the cursor in the new note's text. RecNo 1 is source row 0, and the index is invalid
    // when the grid does not show that cell.
    const QModelIndex at = gDatedNotes->Model()->indexOfSourceRow(m_q->RecNo() - 1,
                                                                  gDatedNotes->Model()->columnIndex(kComments));
    if (at.isValid())
        gDatedNotes->View()->setCurrentIndex(at);
}

void TRecordNotesPanel::aDNCancelExecute()
{
    // The buttons are only relabelled: "Discard" still answers mrYes, and any other answer keeps
    // the note in edit.
    if (ShowMessageDlg(this, QStringLiteral("Are you sure you want to discard changes?"), mtConfirmation,
                       {mbYes, mbNo}, 0, {QStringLiteral("Discard"), QStringLiteral("Don't Discard")}) == mrYes)
        CancelNote();
}

void TRecordNotesPanel::aDNDeleteExecute()
{
    // The question comes last, so the user is not asked about a delete that could not run.
    if (!hasNote() || archived() ||
        ShowMessageDlg(this, QStringLiteral("Do you wish to delete this entry?"), mtConfirmation, {mbYes, mbNo}, 0,
                       {QStringLiteral("Delete"), QStringLiteral("Don't Delete")}) != mrYes)
        return;
    try {
        m_q->Delete();
    } catch (const EDataSetError& e) {
        // Changed or deleted by another user meanwhile: show what is stored now.
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtWarning, {mbOK});
        // The pending state is dropped before the reread, so the refresh starts from a dataset at
        // rest.
        m_q->Cancel();
        m_q->Refresh();
    }
    stateChanged();
}

void TRecordNotesPanel::aDNRefreshExecute()
{
    // During an edit LoadNotes would save the note or drop it, so a refresh is refused until the
    // user has settled it.
    if (!open() || IsEditing())
        return;
    LoadNotes(m_record);
}

void TRecordNotesPanel::aDNDiariseExecute()
{
    // prepareFollowUp is called only when a saved note is focused in a live record, so it does not
    // have to test that itself.
    if (!hasNote() || IsEditing() || archived() || !prepareFollowUp())
        return;
    const TNoteDiaryParty party = diaryParty();
    const TNoteAppointment a = NoteAppointment(m_q->FieldByName(QStringLiteral("DateTime")).AsDateTime().date(),
                                               m_dm.ServerNow(), m_dm.AdminSettings.DefAlarmActive);
    OpenModal(this, TDiaryEventRequest{.owner = diary(),
                                       .caption = party.caption,
                                       .message = noteField("Comments"),
                                       .resourceGUID = m_dm.Session.LoginGUID,
                                       .houseGUID = party.houseGUID,
                                       .prospGUID = party.prospGUID,
                                       .start = a.start,
                                       .durationMinutes = a.durationMinutes,
                                       .reminder = a.reminder});
}

void TRecordNotesPanel::aDNToDoExecute()
{
    if (!hasNote() || IsEditing() || archived() || !prepareFollowUp())
        return;
    const TAddTaskRequest r{.owner = this,
                            .date = m_dm.ServerDate(),
                            .userGUID = m_dm.Session.LoginGUID,
                            .text = taskText(noteField("Comments")),
                            .hasChanged = true};
    // Filled from the dialog by the callback below. If the dialog does not offer ITaskDialog, the
    // date stays invalid and nothing is stored.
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
    // The task is written in a unit of its own, as the note itself does not change.
    db::InOwnUnit([&](db::Unit& unit) { InsertToDo(unit, date, user, text); });
    // The cast gives null both when there is no diary and when the window is not an IDiaryWindow;
    // the task is stored either way.
    if (auto* d = dynamic_cast<IDiaryWindow*>(diary()))
        d->FilterToDoTable();
}

bool TRecordNotesPanel::askCopyTarget(const TDatedNoteCopyRequest& request, QString& chosen, QString& chosenText,
                                      QString& text)
{
    // The outputs may be filled although the user did not confirm, so only the returned value
    // tells whether to use them. Confirming without a chosen target counts as no choice.
    const int result = OpenModal(this, request, [&](QWidget& w) {
        if (auto* d = dynamic_cast<IDatedNoteCopyDialog*>(&w)) {
            chosen = d->ChosenGUID();
            chosenText = d->ChosenText();
            text = d->NoteText();
        }
    });
    return result == mrOk && !chosen.isEmpty();
}

bool TRecordNotesPanel::copyNote(const QString& target, const QString& targetText, bool mark,
                                 const std::function<void(db::Unit&)>& write)
{
    bool copied = false;
    // Without a mark the source note is left alone, and the copy is the only thing written.
    if (!mark) {
        db::InOwnUnit([&](db::Unit& unit) { write(unit); });
        copied = true;
    } else {
        // The note is marked only where its copy is written: a note that may not
        // be saved as it stands is refused before either row is written.
        if (refused())
            return false;
        // The edit lets the link column change. If the note was already in edit, what was typed is
        // posted along with the mark.
        m_q->Edit();
        // The target's GUID in the link column is what makes the note show the link picture and
        // open the target on a click.
        m_q->FieldByName(m_kind.linkColumn).SetValue(target);
        try {
            // The copy, the mark and the review share one unit, so a failure cannot leave a note
            // marked as copied without its copy.
            copied = m_dm.OptimisticPostAll(m_dm.dbHollowmere(), {m_q.get()}, [&](db::Unit& unit) {
                write(unit);
                writeReview(unit);
            });
        } catch (...) {
            // Neither row was written: show the note as it is stored.
            if (m_q->Active()) {
                m_q->Cancel();
                m_q->Refresh();
            }
            updateActions();
            // Passed on once the grid shows the stored note again, so the caller still learns of
            // the failure.
            throw;
        }
        if (copied)
            showReview();
        stateChanged();
    }
    // The user is told only when the copy was written; a post that returns false ends without this
    // message.
    if (copied)
        ShowMessageDlg(this, QStringLiteral("Dated note copied to: ") + targetText, mtInformation, {mbOK});
    return copied;
}

void TRecordNotesPanel::updateActions()
{
    const bool isOpen = open();
    const bool editing = IsEditing();
    const bool note = hasNote();
    const bool live = !archived();
    const ModuleRegistry& registry = ModuleRegistry::instance();
    const bool hasDiary = diary() != nullptr;
    // Add stays enabled during an edit, because it saves the pending note before it inserts a new
    // one.
    aDNAdd->setEnabled(live && isOpen);
    aDNSave->setEnabled(live && editing);
    aDNCancel->setEnabled(live && editing);
    aDNDelete->setEnabled(live && note && m_dm.Session.CanEditDatedNotes);
    // Refresh does not depend on the archive state: the notes of an archived record can be read
    // again, though not changed.
    aDNRefresh->setEnabled(isOpen && !editing);
    aDNDiarise->setEnabled(live && hasDiary && note && !editing && registry.has<TDiaryEventRequest>());
    aDNToDo->setEnabled(live && hasDiary && note && !editing && registry.has<TAddTaskRequest>());
}

} // namespace hlm
