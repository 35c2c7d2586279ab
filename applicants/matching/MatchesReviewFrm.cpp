/*
 * Shows the matches due for review in a grid, with the contact numbers and notes of the focused
 * one below, and acts on that match from a ribbon. LoadList keeps the rows read in m_rows and
 * copies them to m_table for the grid; RecIndex in each table row is its index in m_rows, and
 * FocusedRow goes through it. A change of focus runs focusedChanged, which refills the lower
 * panels and ends in updateActions. Put off, Actioned and Delete write to the database first and
 * then call removeFocused, which drops the row without reading the list again. A new As Of date
 * does reload it.
 */
#include "applicants/matching/MatchesReviewFrm.h"

#include "applicants/api/ApplicantWindows.h"
#include "contacts/api/ContactsModules.h"
#include "letters/api/LetterWindows.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/report/GridReport.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridModel.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/Ribbon.h"
#include "platform/widgets/WaitCursor.h"
#include "property/api/PropertyWindows.h"
#include "sales/api/SalesWindows.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/common/PickLists.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/main/Frame.h"
#include "shell/record/RowForm.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

namespace hlm {

namespace {

// The field name serves as the column's name too, which is what OpenAt compares with to see which
// column was double-clicked.
TGridColumn column(const QString& field, const QString& caption, int width)
{
    TGridColumn c = TGridColumn::Field(field, field, caption);
    c.Width = width;
    c.ReadOnly = true;
    return c;
}

} // namespace

TMatchesReviewForm::TMatchesReviewForm(QWidget* owner, const QString& HGUID, const QString& PGUID)
    : QWidget(owner), HouseGUID(HGUID), ProspGUID(PGUID)
{
    setObjectName(QStringLiteral("MatchesReviewForm"));
    setWindowTitle(QStringLiteral("Matches Review"));
    // Set before buildActions, since both date boxes start from it. The table's fields must
    // likewise exist before buildLayout hands the table to the grid, and LoadList needs all the
    // widgets, so it comes last.
    ReviewDate = today();
    for (const auto& [name, type] : {std::pair{"RecIndex", ftInteger}, {"Purchasing", ftBoolean}, {"Branch", ftString},
                                     {"MatchDate", ftDate}, {"ProspName", ftString}, {"Neg", ftString},
                                     {"SaleType", ftString}, {"AddressString", ftString}, {"AppStatus", ftString},
                                     {"FromScreen", ftString}})
        m_table.AddField(QLatin1String(name), type, type == ftString ? 250 : 0);
    m_table.CreateDataSet();
    buildActions();
    buildLayout();
    LoadList();
}

TMatchesReviewForm::~TMatchesReviewForm()
{
    // TelGrid is a child widget, deleted by the QWidget base only after the members have gone.
    // Letting go of the query here keeps the grid from holding a pointer to a destroyed
    // qTelephones.
    TelGrid->SetDataSet(nullptr);
}

QDate TMatchesReviewForm::today() const
{
    // The server's date decides what counts as today, so a wrong clock on the workstation has no
    // effect while the data module exists.
    return HWDataModule ? HWDataModule->ServerDate() : QDate::currentDate();
}

void TMatchesReviewForm::buildActions()
{
    ribbon = new Ribbon(this);
    RibbonTab* tab = ribbon->addTab(QStringLiteral("Matches Review"));
    RibbonGroup* act = tab->addGroup(QStringLiteral("Action"));
    edDateAs = new QDateEdit(ReviewDate, this);
    edDateAs->setObjectName(QStringLiteral("edDateAs"));
    edDateAs->setCalendarPopup(true);
    edDateAs->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    auto* asOf = new QLabel(QStringLiteral("As Of"), this);
    asOf->setBuddy(edDateAs);
    act->addWidget(asOf);
    act->addWidget(edDateAs);
    // editingFinished also comes when the box is left unchanged; SetAsOf returns early for the
    // same date, so that costs no reload.
    connect(edDateAs, &QDateEdit::editingFinished, this, [this] { SetAsOf(edDateAs->date()); });
    // A day picked in the calendar counts at once, as a typed one does when the box is left.
    connect(edDateAs->calendarWidget(), &QCalendarWidget::clicked, this, [this](QDate date) { SetAsOf(date); });
    aDelete = NewFormAction(this, QStringLiteral("Delete"), "aDelete", [this] { DeleteMatch(); });
    aActioned = NewFormAction(this, QStringLiteral("Actioned"), "aActioned", [this] { Actioned(); });
    aRefresh = NewFormAction(this, QStringLiteral("Refresh"), "aRefresh", [this] { LoadList(); });
    aRefresh->setVisible(false);
    aAddViewing = NewFormAction(this, QStringLiteral("Add Viewing"), "aAddViewing", [this] {
        const int row = FocusedRow();
        if (row >= 0 && aAddViewing->isEnabled())
            OpenDocument(this, TApplicantViewingRequest{.owner = this, .prospGUID = Row(row).prospGUID,
                                                        .houseGUID = Row(row).houseGUID});
    });
    for (QAction* a : {aDelete, aActioned, aRefresh, aAddViewing})
        act->addLargeButton(a);

    RibbonGroup* review = tab->addGroup(QStringLiteral("Review"));
    aTomorrow = NewFormAction(this, QStringLiteral("Tomorrow"), "aTomorrow", [this] { PutOff(TPutOff::Tomorrow); });
    aWeek = NewFormAction(this, QStringLiteral("1 Week"), "aWeek", [this] { PutOff(TPutOff::Week); });
    aMonth = NewFormAction(this, QStringLiteral("1 Month"), "aMonth", [this] { PutOff(TPutOff::Month); });
    // edNewReviewDate is created further down; the lambda reads it only when the action runs, so
    // it takes the date then in the box.
    aDate = NewFormAction(this, QStringLiteral("On"), "aDate", [this] { PutOffTo(edNewReviewDate->date()); });
    for (QAction* a : {aTomorrow, aWeek, aMonth, aDate})
        review->addLargeButton(a);
    edNewReviewDate = new QDateEdit(ReviewDate, this);
    edNewReviewDate->setObjectName(QStringLiteral("edNewReviewDate"));
    edNewReviewDate->setCalendarPopup(true);
    edNewReviewDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    review->addWidget(edNewReviewDate);
    // aDate depends on the date in this box, so each change has to check the actions again.
    connect(edNewReviewDate, &QDateEdit::dateChanged, this, &TMatchesReviewForm::updateActions);

    RibbonGroup* comms = tab->addGroup(QStringLiteral("Communications"));
    aContacts = NewFormAction(this, QStringLiteral("Contacts"), "aContacts", [this] {
        const int row = FocusedRow();
        if (row >= 0 && aContacts->isEnabled())
            OpenDocument(this, TSaleContactsRequest{.owner = this, .houseGUID = Row(row).houseGUID,
                                                    .prospGUID = Row(row).prospGUID});
    });
    aNewLetter = NewFormAction(this, QStringLiteral("New"), "aNewLetter", [this] {
        const int row = FocusedRow();
        if (row < 0 || !aNewLetter->isEnabled())
            return;
        // The row is copied, so the request does not lean on m_rows while the letter window is
        // open.
        const TMatchReviewRow r = Row(row);
        OpenModal(this, TNewLetterRequest{.owner = this,
                                          .callingForm = TCallingForm::cfMatchesReviewForm,
                                          .recipients = GetPartyClientGUIDList(true, r.prospGUID),
                                          .houseGUID = r.houseGUID,
                                          .prospGUID = r.prospGUID,
                                          .recipientsCaption = QStringLiteral("Applicant")});
    });
    aPrint = NewFormAction(this, QStringLiteral("Print"), "aPrint", [this] { PrintList(); });
    for (QAction* a : {aContacts, aNewLetter, aPrint})
        comms->addLargeButton(a);
    // Some actions need a window registered by another module, so they are checked again when the
    // set of modules changes.
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, &TMatchesReviewForm::updateActions);
}

void TMatchesReviewForm::buildLayout()
{
    gMatches = new TGrid(this);
    gMatches->setObjectName(QStringLiteral("gMatches"));
    gMatches->SetReadOnly(true);
    gMatches->SetSwallowInsertDelete(true);
    // A house icon where the applicant is buying or renting a property through the agency.
    TGridColumn purchasing = column(QStringLiteral("Purchasing"), QString(), 22);
    purchasing.PicturesOnly = true;
    purchasing.Sortable = false;
    const QIcon buying = QApplication::style()->standardIcon(QStyle::SP_DirHomeIcon);
    // Only true has an entry, with an icon and no text, so a false value has no picture to show.
    purchasing.Values = [buying] { return QList<TGridValueItem>{{QString(), true, buying}}; };
    purchasing.Hint = QStringLiteral("Buying or renting a property through the agency");
    TGridColumn branch = column(QStringLiteral("Branch"), QStringLiteral("Branch"), 60);
    // With a single branch the column would say the same on every row.
    branch.Visible = HWDataModule && HWDataModule->Branch.BranchMnemList.size() > 1;
    TGridColumn matched = column(QStringLiteral("MatchDate"), QStringLiteral("Matched"), 80);
    matched.GroupInterval = TGroupInterval::Month;
    TGridColumn applicant = column(QStringLiteral("ProspName"), QStringLiteral("Applicant"), 280);
    applicant.Footer = TGridSummary{TAggregateKind::Count, QStringLiteral("0, Matches")};
    // A window opened for one applicant would repeat that name on each row, so the column is
    // hidden; the property column follows the same rule for HouseGUID.
    applicant.Visible = ProspGUID.isEmpty();
    TGridColumn property = column(QStringLiteral("AddressString"), QStringLiteral("Property"), 240);
    property.Visible = HouseGUID.isEmpty();
    gMatches->SetColumns({purchasing, branch, matched, applicant, column(QStringLiteral("Neg"), QStringLiteral("Neg"), 50),
                          column(QStringLiteral("SaleType"), QStringLiteral("Sale Type"), 70), property,
                          column(QStringLiteral("AppStatus"), QStringLiteral("App Status"), 90),
                          column(QStringLiteral("FromScreen"), QStringLiteral("From"), 70)});
    // RecIndex is unique within a load and is not renumbered when a row is removed.
    gMatches->SetKeyField(QStringLiteral("RecIndex"));
    gMatches->SetDataSet(&m_table);
    gMatches->SetIncrementalSearch(true);
    gMatches->SetSearchColumn(QStringLiteral("ProspName"));
    connect(gMatches, &TGrid::FocusedRowChanged, this, &TMatchesReviewForm::focusedChanged);
    connect(gMatches->View(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // The clicked index is in the order shown, so it is first turned into a table row, and
        // RecIndex then gives the entry in m_rows. A negative row stands for no record and is
        // ignored.
        const int row = gMatches->Model()->sourceRow(index);
        if (row >= 0)
            OpenAt(m_table.VariantAt(row, m_table.FieldIndex(QStringLiteral("RecIndex"))).toInt(),
                   gMatches->Model()->columns().value(index.column()).Name);
    });

    TelGrid = new TGrid(this);
    TelGrid->setObjectName(QStringLiteral("TelGrid"));
    TelGrid->SetReadOnly(true);
    TelGrid->SetSwallowInsertDelete(true);
    TelGrid->SetColumns({column(QStringLiteral("Whom"), QStringLiteral("Whom"), 140),
                         column(QStringLiteral("Address"), QStringLiteral("Number/Email"), 200),
                         column(QStringLiteral("Detail"), QStringLiteral("Detail"), 60)});
    DatedNotes = new TProspectNotesPanel(*HWDataModule, this);
    DatedNotes->setObjectName(QStringLiteral("DatedNotes"));
    // Beside a match the notes are written and followed up, not refreshed or made tasks of.
    DatedNotes->aDNRefresh->setVisible(false);
    DatedNotes->aDNToDo->setVisible(false);
    DatedNotes->aDNDiarise->setToolTip(QStringLiteral("Add to diary"));
    // The panel gets a copy of m_notes as it is at the moment of asking, with the diary window
    // looked up then from the frame that holds this form. Without a frame the diary stays unset.
    DatedNotes->Context = [this] {
        TProspectNotesContext c = m_notes;
        if (const IFrame* main = FrameOf(this))
            c.diary = main->diaryWindow();
        return c;
    };

    auto* contacts = new QGroupBox(QStringLiteral("Contact Details"), this);
    (new QVBoxLayout(contacts))->addWidget(TelGrid);
    auto* details = new QSplitter(Qt::Horizontal, this);
    details->addWidget(contacts);
    details->addWidget(DatedNotes);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(gMatches);
    split->addWidget(details);
    // Spare height is shared 3 to 2: of 500 extra pixels the list takes 300 and the details 200.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ribbon);
    layout->addWidget(split, 1);
}

void TMatchesReviewForm::LoadList()
{
    const TWaitCursor wait;
    // The branch matters only when the form was opened for neither a property nor an applicant;
    // the loader ignores it otherwise.
    const QString branch = HWDataModule ? HWDataModule->Branch.ThisBranchRef : QString();
    m_rows = LoadMatchesForReview(m_session.db(), ReviewDate, HouseGUID, ProspGUID, branch);
    // Read once into a hash so that the loop needs no query per row. A negotiator not found there
    // shows as empty.
    QHash<QString, QString> initials;
    QSqlQuery users = sql::exec(m_session.db(), QStringLiteral("SELECT \"GUID\", Initials FROM Users"));
    while (users.next())
        initials.insert(users.value(0).toString(), users.value(1).toString());
    // Without the pick list the status is shown as its bare number.
    const TPickList* statuses = HWDataModule ? HWDataModule->PickLists().Find(QStringLiteral("OwnStatusCombo")) : nullptr;
    // While this is set focusedChanged returns at once, so focus signals from a half-filled table
    // do not query contacts and notes.
    m_loading = true;
    gMatches->BeginUpdate();
    m_table.EmptyTable();
    for (int i = 0; i < m_rows.size(); ++i) {
        const TMatchReviewRow& r = m_rows.at(i);
        m_table.Append();
        // RecIndex is given i, the place of the row in m_rows, whatever order the grid later
        // shows.
        auto set = [this](const char* f, const QVariant& v) { m_table.FieldByName(QLatin1String(f)).SetValue(v); };
        set("RecIndex", i);
        set("Purchasing", r.purchasing);
        set("Branch", r.branch);
        set("MatchDate", r.matchDate);
        set("ProspName", r.prospName);
        set("Neg", initials.value(r.negotiatorGUID));
        set("SaleType", r.purchase ? QStringLiteral("Purchase") : QStringLiteral("Rent"));
        set("AddressString", r.addressString);
        set("AppStatus", statuses ? statuses->DescriptionOf(r.ownStatus) : QString::number(r.ownStatus));
        set("FromScreen", FromScreenText(r.fromScreen));
        m_table.Post();
    }
    gMatches->EndUpdate();
    m_loading = false;
    if (!m_rows.isEmpty())
        gMatches->FocusRow(0);
    // Called outright because an empty list has no row to focus, and the contacts, notes and
    // actions of the former list still have to be cleared.
    focusedChanged(FocusedRow());
}

// Returns an index into m_rows, not a grid position, or -1 when nothing is focused. The empty
// table is tested first, so the grid is not asked for a focus when there are no records.
int TMatchesReviewForm::FocusedRow() const
{
    auto& t = const_cast<TMemTable&>(m_table);
    const int source = t.IsEmpty() ? -1 : gMatches->FocusedRow();
    return source < 0 ? -1 : t.VariantAt(source, t.FieldIndex(QStringLiteral("RecIndex"))).toInt();
}

// The row passed by the signal is not used; FocusedRow is asked instead, as it gives the index
// into m_rows.
void TMatchesReviewForm::focusedChanged(int)
{
    if (m_loading)
        return;
    const int row = FocusedRow();
    // The grid lets go of the old query before make_unique below replaces and destroys it.
    TelGrid->SetDataSet(nullptr);
    // Starts from an empty context, so with no focused row the notes are loaded for an empty
    // applicant GUID instead of the last one.
    m_notes = TProspectNotesContext{.markCopies = false};
    if (row >= 0 && row < m_rows.size()) {
        const TMatchReviewRow r = m_rows.at(row);
        // The contact entries are a help beside the list: ones that cannot be read stay empty.
        try {
            // Asks for the numbers of both sides of the match: false picks the property's client,
            // true the applicant's.
            const SqlFragment sql =
                BuildContactNumbersSQL(GetPartyClientGUID(m_session.db(), false, r.houseGUID),
                                       GetPartyClientGUID(m_session.db(), true, r.prospGUID), {}, false);
            qTelephones = std::make_unique<TQuery>(m_session.db(), sql.text);
            qTelephones->SetParams(sql.params);
            qTelephones->Open();
            // Attached only once the query is open; if a step above throws, the grid keeps no data
            // set.
            TelGrid->SetDataSet(qTelephones.get());
        } catch (const std::exception&) {
        }
        m_notes.prospGUID = r.prospGUID;
        m_notes.clientGUID = GetPartyClientGUID(m_session.db(), true, r.prospGUID);
        m_notes.nameAndAddress = r.prospName;
        m_notes.buyingHouseGUID = r.houseGUID;
        m_notes.saved = true;
    }
    DatedNotes->LoadNotes(m_notes.prospGUID);
    updateActions();
}

// Returns true when the date is in force afterwards and false when it was refused. With today at
// 10 June, 9 June is refused, while 17 June lists what falls due up to and including the 17th.
bool TMatchesReviewForm::SetAsOf(const QDate& date)
{
    // Tested before the range, so a window left open past midnight keeps its date without a beep.
    if (date == ReviewDate)
        return true;
    if (!date.isValid() || date < today()) {
        QApplication::beep();
        // The box goes back to the date in force, with its signals held so that this does not
        // count as a new entry.
        const QSignalBlocker block(edDateAs);
        edDateAs->setDate(ReviewDate);
        return false;
    }
    // Stored before LoadList, which reads the matches by ReviewDate.
    ReviewDate = date;
    const QSignalBlocker block(edDateAs);
    edDateAs->setDate(date);
    LoadList();
    return true;
}

void TMatchesReviewForm::removeFocused()
{
    // The list is not read again: the row alone goes, the same place keeps the focus.
    const int row = FocusedRow();
    if (row < 0)
        return;
    // The place in the view is noted before the delete, since the current index may move with it.
    const int shownAt = gMatches->View()->currentIndex().row();
    // Holds back focusedChanged while the table and m_rows disagree; it runs once at the end.
    m_loading = true;
    // Record numbers start at 1 and grid rows at 0, so focused row 4 is record 5.
    m_table.SetRecNo(gMatches->FocusedRow() + 1);
    m_table.Delete();
    // The entry is blanked, not taken out, so the RecIndex of the other rows stays right. After
    // removing the second of three matches, table row 1 holds RecIndex 2, which still finds the
    // third entry.
    m_rows[row] = TMatchReviewRow();
    m_loading = false;
    if (!m_table.IsEmpty()) {
        // The row that moved up gets the focus. If the last of five rows went, shownAt is 4 and
        // four rows remain, so min gives row 3.
        const QModelIndex next = gMatches->Model()->index(std::min(shownAt, gMatches->Model()->rowCount() - 1), 0);
        gMatches->View()->setCurrentIndex(next);
    }
    focusedChanged(FocusedRow());
}

void TMatchesReviewForm::PutOff(TPutOff preset)
{
    // Counts from the As Of date, not from today: with As Of at 20 June, one week gives 27 June
    // even when today is the 10th.
    PutOffTo(PutOffDate(ReviewDate, preset));
}

void TMatchesReviewForm::PutOffTo(const QDate& date)
{
    const int row = FocusedRow();
    // The data module is required because the automatic review settings come from it.
    if (row < 0 || !date.isValid() || !HWDataModule)
        return;
    const TWaitCursor wait;
    // The write comes before the row is removed: if it throws, removeFocused is not reached and
    // the match stays listed. Actioned and DeleteMatch keep the same order.
    PutOffMatch(Row(row).guid, Row(row).prospGUID, date, HWDataModule->AdminSettings, today());
    removeFocused();
}

void TMatchesReviewForm::Actioned()
{
    const int row = FocusedRow();
    if (row < 0)
        return;
    const TWaitCursor wait;
    // The GUID has to be read before removeFocused, which blanks the entry in m_rows.
    MarkMatchReviewed(Row(row).guid, today());
    removeFocused();
}

void TMatchesReviewForm::DeleteMatch()
{
    const int row = FocusedRow();
    if (row < 0)
        return;
    const TWaitCursor wait;
    DeleteReviewedMatch(Row(row).guid);
    removeFocused();
}

// Takes an index into m_rows. Only the applicant and property columns open a window; a
// double-click on another column does nothing.
void TMatchesReviewForm::OpenAt(int row, const QString& column)
{
    const TMatchReviewRow r = Row(row);
    const TWaitCursor wait;
    if (column == QLatin1String("ProspName"))
        OpenDocument(this, TApplicantsRequest{.owner = this, .applicantGUID = r.prospGUID});
    else if (column == QLatin1String("AddressString"))
        OpenDocument(this, TPropertyWindowRequest{.owner = this, .houseGUID = r.houseGUID});
}

void TMatchesReviewForm::PrintList(const QString& pdfFile)
{
    report::TGridPrintStyle style;
    style.landscape = true;
    style.documentName = QStringLiteral("Matching Review Report");
    style.margins = QMarginsF(12.7, 12.7, 12.7, 12.7);
    // Opens the month groups so that their rows are on show for the print; they stay open on
    // screen afterwards.
    gMatches->ExpandAll();
    // With no file name the report goes to the screen, otherwise to a PDF of that name.
    report::PrintGrid(*gMatches, QStringLiteral("MATCHES REVIEW REPORT"), style,
                      pdfFile.isEmpty() ? report::TDeviceType::Screen : report::TDeviceType::PDF, pdfFile, this);
}

// Works everything out afresh from the focused row, the new date and the registered modules, so it
// can be called at any time after the actions exist.
void TMatchesReviewForm::updateActions()
{
    const bool row = FocusedRow() >= 0;
    // The administrator can switch the three presets off; the On action is not affected. Without a
    // data module they count as allowed.
    const bool presets = row && !(HWDataModule && HWDataModule->AdminSettings.DisableReviewPresets);
    for (QAction* a : {aTomorrow, aWeek, aMonth})
        a->setEnabled(presets);
    // Strictly later than today, so the action starts disabled: the box opens on today's date.
    aDate->setEnabled(row && edNewReviewDate->date() > today());
    for (QAction* a : {aActioned, aDelete, aPrint})
        a->setEnabled(row);
    // These actions need both a focused match and a module that has registered to take the
    // request.
    EnableAction(aAddViewing, row && Registered<TApplicantViewingRequest>(),
                 QStringLiteral("Waits for the viewings window for an applicant"));
    EnableAction(aContacts, row && Registered<TSaleContactsRequest>(), QStringLiteral("Waits for the contact sheet"));
    EnableAction(aNewLetter, row && Registered<TNewLetterRequest>(), QStringLiteral("Waits for the communications window"));
}

} // namespace hlm
