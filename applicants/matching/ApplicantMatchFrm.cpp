/*
 * Finds matching applicants and properties, shows the pairs in a grouped grid beside a letter and
 * the contact numbers, and starts e-mails, texts, prints, labels and maps from them. The
 * constructor runs the matching first, then builds actions, layout, list and letters, each step
 * relying on earlier ones. After that, events drive the window: a focus change reloads contacts,
 * letter and documents, and changes to rows or ticks lead to updateActions, which decides what is
 * enabled. The rows live in m_list and are addressed by source row, while m_updating silences
 * focus handling during bulk changes.
 */
#include "applicants/matching/ApplicantMatchFrm.h"

#include "applicants/api/ApplicantWindows.h"
#include "applicants/matching/MatchListGrid.h"
#include "shell/record/LetterListShape.h"
#include "applicants/matching/MatchTables.h"
#include "letters/api/LetterWindows.h"
#include "platform/widgets/GridModel.h"
#include "platform/db/SqlDataset.h"
#include "platform/text/LetterDocument.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/Ribbon.h"
#include "platform/widgets/WaitCursor.h"
#include "platform/db/Sql.h"
#include "shell/common/HWRichEdit.h"
#include "shell/data/DataModule.h"
#include "property/api/PropertyWindows.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ClientNames.h"
#include "shell/main/Frame.h"
#include "sales/api/SalesWindows.h"
#include "applicants/api/ApplicantLookup.h"
#include "platform/widgets/HWMisc.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace hlm {

namespace {

// What the actions of windows not in the program yet wait for.
const QString WaitsForMail = QStringLiteral("Waits for the e-mail editor");
const QString WaitsForTexts = QStringLiteral("Waits for the text-message window");
const QString WaitsForTextAccount = QStringLiteral("Waits for the text-message account (Options window)");
const QString WaitsForLetterStore = QStringLiteral("Waits for the letter history");
const QString WaitsForLabels = QStringLiteral("Waits for the address labels");
const QString WaitsForApplicantLookup = QStringLiteral("Waits for the applicant look-up");
const QString WaitsForPropertyLookup = QStringLiteral("Waits for the property look-up");
const QString WaitsForViewings = QStringLiteral("Waits for the viewings window for an applicant");
const QString WaitsForMap = QStringLiteral("Waits for the property map");

// Makes an action that starts disabled and gives the reason as its tooltip; updateActions enables
// it once its conditions hold. An empty waitsFor is for actions that need no other window.
QAction* waitingAction(QObject* owner, const char* name, const QString& caption, const QString& waitsFor)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    a->setEnabled(false);
    a->setToolTip(waitsFor);
    return a;
}

} // namespace

TApplicantMatchForm::TApplicantMatchForm(QWidget* owner, const TMatchArgs& args, const TMatchSettings& settings)
    : QWidget(owner), m_args(args), m_settings(settings)
{
    setObjectName(QStringLiteral("ApplicantMatchForm"));
    setWindowTitle(QStringLiteral("Applicant/Property Match"));
    const TWaitCursor wait;
    // The rows found wait in m_found until showList moves them into the list, since grouping and
    // focusing need the grid.
    m_found = RunMatching(args, settings);
    // Storing is set before the list receives its first rows.
    m_list.setStoring(storing(), args.fromScreen);
    buildActions();
    buildLayout();
    showList();
    // Comes after showList because it merges the first letter for the row focused there.
    // updateActions is last, as it reads the rows, the ticks and the focus.
    loadLetters();
    updateActions();
}

TApplicantMatchForm::~TApplicantMatchForm()
{
    // The contact query works on the session's database, so it is released here, before the
    // destruction of the members begins.
    qTelephones.reset();
}

bool TApplicantMatchForm::storing() const
{
    // The new matching method overrides the caller's wish: storeMatches on together with
    // newMatchingMethod on gives false. Code that records matches or changes ticks asks this
    // method and not m_args.
    return m_args.storeMatches && !m_settings.newMatchingMethod;
}

void TApplicantMatchForm::buildActions()
{
    aAddApplicant = waitingAction(this, "aAddApplicant", QStringLiteral("Applicant"), WaitsForApplicantLookup);
    aAddProperty = waitingAction(this, "aAddProperty", QStringLiteral("Property"), WaitsForPropertyLookup);
    connect(aAddProperty, &QAction::triggered, this, &TApplicantMatchForm::AddPropertiesClick);
    // Another window may be registered while this one is open; its action then becomes available
    // without reopening.
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, &TApplicantMatchForm::updateActions);
    connect(aAddApplicant, &QAction::triggered, this, &TApplicantMatchForm::AddApplicantsClick);
    aAddViewing = waitingAction(this, "aAddViewing", QStringLiteral("Add Viewing"), WaitsForViewings);
    connect(aAddViewing, &QAction::triggered, this, &TApplicantMatchForm::AddViewingClick);
    aQuickTick = waitingAction(this, "aQuickTick", QStringLiteral("Quick Tick"), QString());
    connect(aQuickTick, &QAction::triggered, this, &TApplicantMatchForm::QuickTickClick);
    aEmailApplicant = waitingAction(this, "aEmailApplicant", QStringLiteral("Selected"), WaitsForMail);
    connect(aEmailApplicant, &QAction::triggered, this, &TApplicantMatchForm::SendEmailToSelected);
    aEmailAllApplicants = waitingAction(this, "aEmailAllApplicants", QStringLiteral("All"), WaitsForMail);
    // A run over the included clients asks first, and an answer other than "Send", such as closing
    // the question, sends nothing.
    connect(aEmailAllApplicants, &QAction::triggered, this, [this] {
        if (ShowMessageDlg(this, QStringLiteral("You are about to send an email to all 'included' clients. Do you wish to Proceed?"),
                           mtConfirmation, {mbYes, mbNo}, 0, {QStringLiteral("Send"), QStringLiteral("Don't Send")}) == mrYes)
            EmailAllIncluded();
    });
    aTextApplicant = waitingAction(this, "aTextApplicant", QStringLiteral("Selected"), WaitsForTexts);
    connect(aTextApplicant, &QAction::triggered, this, &TApplicantMatchForm::TextSelected);
    aTextAllApplicants = waitingAction(this, "aTextAllApplicants", QStringLiteral("All"), WaitsForTexts);
    connect(aTextAllApplicants, &QAction::triggered, this, [this] {
        if (ShowMessageDlg(this, QStringLiteral("You are about to send a text message to all 'included' clients. Do you wish to Proceed?"),
                           mtConfirmation, {mbYes, mbNo}, 0, {QStringLiteral("Send"), QStringLiteral("Don't Send")}) == mrYes)
            TextAllIncluded();
    });
    aPrintLetter = waitingAction(this, "aPrintLetter", QStringLiteral("Selected"), WaitsForLetterStore);
    connect(aPrintLetter, &QAction::triggered, this, &TApplicantMatchForm::PrintSelected);
    aPrintAll = waitingAction(this, "aPrintAll", QStringLiteral("All"), WaitsForLetterStore);
    connect(aPrintAll, &QAction::triggered, this, &TApplicantMatchForm::PrintAll);
    aAppList = waitingAction(this, "aAppList", QStringLiteral("List"), QString());
    connect(aAppList, &QAction::triggered, this, [this] { AppListClick(); });
    aClearAttachments = waitingAction(this, "aClearAttachments", QStringLiteral("Clear Attachments"), QString());
    connect(aClearAttachments, &QAction::triggered, this, [this] {
        // The list and its display are separate and must be cleared together; updateActions goes
        // by the list.
        ExternalAttachmentList.clear();
        lstAttachments->clear();
        updateActions();
    });
    aAddressLabels = waitingAction(this, "aAddressLabels", QStringLiteral("Labels"), WaitsForLabels);
    connect(aAddressLabels, &QAction::triggered, this, &TApplicantMatchForm::AddressLabelsClick);
    aGoogleMap = waitingAction(this, "aGoogleMap", QStringLiteral("Map"), WaitsForMap);
    connect(aGoogleMap, &QAction::triggered, this, &TApplicantMatchForm::MapClick);

    ribbon = new Ribbon(this);
    RibbonTab* tab = ribbon->addTab(QStringLiteral("Matching"));
    RibbonGroup* add = tab->addGroup(QStringLiteral("Add"));
    add->addLargeButton(aAddApplicant);
    add->addLargeButton(aAddProperty);
    add->addLargeButton(aAddViewing);
    add->addLargeButton(aQuickTick);
    tab->addGroup(QStringLiteral("Files"))->addLargeButton(aGoogleMap);
    RibbonGroup* email = tab->addGroup(QStringLiteral("Email"));
    // The sending controls are built first because the e-mail group takes cbAsAttachment,
    // AttachMenu and cbNoDupes just below, and buildLayout later places SendAllPB and btnStop.
    buildSendControls(this);
    email->addSmallButton(aEmailApplicant);
    email->addSmallButton(aEmailAllApplicants);
    email->addSmallButton(cbAsAttachment);
    btnAttach = email->addLargeMenuButton(QStringLiteral("Attach"), QIcon(), AttachMenu);
    btnAttach->setObjectName(QStringLiteral("btnAttach"));
    email->addWidget(cbNoDupes);
    RibbonGroup* print = tab->addGroup(QStringLiteral("Print"));
    print->addLargeButton(aPrintLetter);
    print->addLargeButton(aPrintAll);
    print->addLargeButton(aAppList);
    print->addLargeButton(aAddressLabels);
    RibbonGroup* text = tab->addGroup(QStringLiteral("Text"));
    text->addLargeButton(aTextApplicant);
    text->addLargeButton(aTextAllApplicants);
}

void TApplicantMatchForm::buildLayout()
{
    gSearch = new TGrid(this);
    gSearch->setObjectName(QStringLiteral("gSearch"));
    SetUpMatchGrid(*gSearch, m_list, m_found);
    connect(gSearch, &TGrid::FocusedRowChanged, this, &TApplicantMatchForm::focusedRowChanged);
    // The view's index is turned into a row of m_list, because grouping makes the two differ. A
    // negative result means there is no row behind the index, and nothing opens.
    connect(gSearch->View(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const int row = gSearch->Model()->sourceRow(index);
        if (row >= 0)
            OpenRecord(row);
    });
    // The tick column is looked up by name at the click, so this keeps working wherever the column
    // stands.
    connect(gSearch->View()->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (gSearch->Model()->columnIndex(QStringLiteral("Include")) == section)
            IncHeaderClick();
    });

    gTels = new TGrid(this);
    gTels->setObjectName(QStringLiteral("gTels"));
    gTels->SetReadOnly(true);
    gTels->SetSwallowInsertDelete(true);
    TGridColumn whom = TGridColumn::Field(QStringLiteral("Whom"), QStringLiteral("Whom"), QStringLiteral("Whom"));
    TGridColumn number = TGridColumn::Field(QStringLiteral("Address"), QStringLiteral("Address"), QStringLiteral("Number/Email"));
    number.Width = 220;
    TGridColumn detail = TGridColumn::Field(QStringLiteral("Detail"), QStringLiteral("Detail"), QStringLiteral("Detail"));
    gTels->SetColumns({whom, number, detail});

    cbFindLetter = new QComboBox(this);
    cbFindLetter->setObjectName(QStringLiteral("cbFindLetter"));
    cbFindLetter->setMinimumWidth(240);
    lblMergeNote = new QLabel(QStringLiteral("The letter is shown as written: its merge fields are filled in once "
                                             "letters can be merged."),
                              this);
    lblMergeNote->setObjectName(QStringLiteral("lblMergeNote"));
    lblMergeNote->setWordWrap(true);
    StandardLetter = new QTextEdit(this);
    StandardLetter->setObjectName(QStringLiteral("StandardLetter"));
    PhraseMenu = new QMenu(this);
    // The fixed symbols come first, then the stored phrases by name. The menu text is also what
    // InsertSymbolOrPhrase is given to find what to insert.
    QStringList items{QStringLiteral("¼"), QStringLiteral("½"), QStringLiteral("¾"), QStringLiteral("Bullet")};
    items << sql::firstColumn(m_session.db(), QStringLiteral("SELECT PhraseName FROM Phrases ORDER BY PhraseName"));
    for (const QString& item : items) {
        // The action keeps its own copy of the name, since the loop variable is gone by the time
        // the menu is used.
        if (!item.isEmpty())
            PhraseMenu->addAction(item, this, [this, item] { InsertSymbolOrPhrase(item, StandardLetter); });
    }
    // The phrase menu takes the place of the editor's own context menu.
    StandardLetter->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StandardLetter, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PhraseMenu->popup(StandardLetter->mapToGlobal(at)); });

    auto* letterBar = new QHBoxLayout;
    auto* letterCaption = new QLabel(QStringLiteral("Letter"), this);
    letterCaption->setBuddy(cbFindLetter);
    letterBar->addWidget(letterCaption);
    letterBar->addWidget(cbFindLetter, 1);
    letterBar->addWidget(SendAllPB);
    letterBar->addWidget(btnStop);
    QSplitter* split = LetterListSplitter(this, gSearch, gTels, letterBar, {lblMergeNote, StandardLetter});
    // Spare space is shared 3 to 2, so of 100 extra pixels about 60 go to the first pane.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ribbon);
    layout->addWidget(split, 1);
}

void TApplicantMatchForm::showList()
{
    // Keeps focusedRowChanged quiet while the rows go in and are grouped; otherwise a passing
    // focus could load contacts and merge a letter for nothing.
    m_updating = true;
    gSearch->BeginUpdate();
    m_list.append(m_found.rows);
    GroupMatchGrid(*gSearch, m_found.grouping);
    if (m_found.grouping == TMatchGrouping::ByApplicant) {
        // One applicant: the runs over every applicant have nothing to run over.
        HideAddApplicant();
        for (QAction* a : {aEmailAllApplicants, aTextAllApplicants, aPrintAll})
            a->setVisible(false);
    }
    gSearch->EndUpdate();
    gSearch->ExpandAll();
    // Cleared before the first row is focused, so that its contacts and documents are loaded. An
    // empty list focuses nothing.
    m_updating = false;
    if (m_list.count() > 0)
        gSearch->FocusRow(0);
}

void TApplicantMatchForm::loadLetters()
{
    m_letters = LoadMatchLetters(m_session.db());
    // Stays in force to the end of the method. Adding the first item and setCurrentIndex would
    // otherwise emit a text change, and after the connect below that would run ChooseLetter; the
    // first letter is loaded directly instead.
    const QSignalBlocker block(cbFindLetter);
    for (const TMatchLetter& l : m_letters)
        cbFindLetter->addItem(l.desc);
    connect(cbFindLetter, &QComboBox::currentTextChanged, this, &TApplicantMatchForm::ChooseLetter);
    if (!m_letters.isEmpty()) {
        m_letter = 0;
        cbFindLetter->setCurrentIndex(0);
        // The stored UTF-8 letter is turned into HTML for the editor before the merge, which works
        // on the editor's own document.
        SetDocumentHtml(*StandardLetter->document(), LetterDocument::fromUtf8(m_letters.at(0).letter).body().toHtml());
        MergeLetterFor(gSearch->FocusedRow());
    }
}

void TApplicantMatchForm::ChooseLetter(const QString& desc)
{
    // Letters are found by description, because that is what the combo's signal carries; the
    // search stops at the first match.
    for (int i = 0; i < m_letters.size(); ++i) {
        if (m_letters.at(i).desc != desc)
            continue;
        // Choosing the current letter again keeps the "sent" marks; a different one clears them.
        if (i != m_letter) {
            // Nothing has gone with this letter yet.
            m_updating = true;
            m_list.clearSent();
            m_updating = false;
        }
        m_letter = i;
        // The stored text is loaded afresh, so the merge starts from unfilled fields and not from
        // the previous row's values.
        SetDocumentHtml(*StandardLetter->document(), LetterDocument::fromUtf8(m_letters.at(i).letter).body().toHtml());
        // Must be cleared before the merge: MergeLetterFor keeps a remembered subject, so the
        // previous letter's would stay.
        m_letterSubject.clear();
        MergeLetterFor(gSearch->FocusedRow());
        StandardLetter->moveCursor(QTextCursor::Start);
        break;
    }
    updateActions();
}

void TApplicantMatchForm::SetInclude(int row, bool include)
{
    m_updating = true;
    m_list.setIncluded({row}, include, storing(), m_args.fromScreen);
    m_updating = false;
    // A single tick leaves rows and groups in place, so the grid is not expanded again as after a
    // bulk change; refreshing the footers is enough.
    gSearch->Model()->refreshFooters();
    updateActions();
}

void TApplicantMatchForm::IncHeaderClick()
{
    m_updating = true;
    gSearch->BeginUpdate();
    m_list.toggleAll(storing(), m_args.fromScreen);
    gSearch->EndUpdate();
    // Groups the user had closed open again, which also brings their rows back into what RowsShown
    // returns.
    gSearch->ExpandAll();
    m_updating = false;
    updateActions();
}

void TApplicantMatchForm::focusedRowChanged(int sourceRow)
{
    // A negative row means no list row has the focus; contacts and letter then stay as they were.
    if (m_updating || sourceRow < 0)
        return;
    const TMatchRow row = m_list.row(sourceRow);
    reloadContacts(row);
    MergeLetterFor(sourceRow);
    // The documents belong to the property, so moving between applicants of the same one need not
    // refill them.
    if (!row.houseGUID.isEmpty() && row.houseGUID != m_lastHouseGUID)
        FillDocuments(row.houseGUID);
    updateActions();
}

void TApplicantMatchForm::reloadContacts(const TMatchRow& row)
{
    // The contact list is a help beside the list: a failure to read it leaves it empty.
    try {
        // The flag picks the side: false takes a property's GUID and gives its vendor's client,
        // true takes an applicant's.
        const QString vendor = GetPartyClientGUID(m_session.db(), false, row.houseGUID);
        const QString applicant = GetPartyClientGUID(m_session.db(), true, row.prospGUID);
        const SqlFragment sql = BuildContactNumbersSQL(vendor, applicant, {}, false);
        // The grid must let go of the old query first, because the assignment below destroys it
        // and the grid would be left pointing at a deleted object.
        gTels->SetDataSet(nullptr);
        qTelephones = std::make_unique<TQuery>(m_session.db(), sql.text);
        qTelephones->SetParams(sql.params);
        qTelephones->Open();
        gTels->SetDataSet(qTelephones.get());
    } catch (const std::exception&) {
        // Needed even when the failure came before the new query was made: the grid would still
        // show the previous row's numbers beside this row.
        gTels->SetDataSet(nullptr);
    }
}

// Opens the side the list was not made from: a property's list opens the row's applicant, an
// applicant's list opens the row's property.
void TApplicantMatchForm::OpenRecord(int row)
{
    const TMatchRow r = m_list.row(row);
    const TWaitCursor wait;
    if (m_args.houseListIsProps) {
        if (!r.prospGUID.isEmpty())
            OpenDocument(this, TApplicantsRequest{.owner = this, .applicantGUID = r.prospGUID});
    } else if (!r.houseGUID.isEmpty()) {
        OpenDocument(this, TPropertyWindowRequest{.owner = this, .houseGUID = r.houseGUID});
    }
}

void TApplicantMatchForm::HideAddApplicant()
{
    m_hideAddApplicant = true;
    aAddApplicant->setVisible(false);
}

void TApplicantMatchForm::HideAddProperty()
{
    aAddProperty->setVisible(false);
}

void TApplicantMatchForm::DisableAddViewing()
{
    // A lasting flag is needed, since updateActions recomputes the enabled state after each change
    // and would switch a plainly disabled action on again.
    m_disableAddViewing = true;
    updateActions();
}

void TApplicantMatchForm::DisableAddApplicant()
{
    // Kept as a flag for the same reason; updateActions also reads it to choose the tooltip.
    m_disableAddApplicant = true;
    updateActions();
}

// Counterpart of AddApplicantsClick: pairs one applicant with the chosen properties, and refuses a
// list made from properties.
void TApplicantMatchForm::AddPropertiesClick()
{
    if (m_args.houseListIsProps || !Registered<TPropertyPickRequest>())
        return;
    const QStringList chosen =
        ModuleRegistry::instance().open(TPropertyPickRequest{.owner = this, .statuses = {1, 4, 7, 10}});
    if (chosen.isEmpty())
        return;
    const int focused = gSearch->FocusedRow();
    // In this kind of list houseList holds applicant GUIDs, so its first entry serves when no row
    // is focused.
    const QString applicant = focused >= 0 ? m_list.row(focused).prospGUID : m_args.houseList.value(0);
    const QList<TMatchApplicant> who = LoadMatchApplicants(m_session.db(), {applicant}, m_settings, false);
    // Without the applicant's data there is nothing to fill the rows with, so nothing is recorded
    // or added.
    if (who.isEmpty())
        return;
    QList<TMatchRow> rows;
    // Rows come from the properties that load, so there may be fewer of them than were chosen. The
    // applicant's part is filled in anew for each one.
    for (const TMatchProperty& h : LoadMatchProperties(m_session.db(), chosen, {1, 4, 7, 10}, m_settings, false)) {
        TMatchRow row;
        row.houseGUID = h.guid;
        who.first().fill(row);
        h.fill(row);
        rows << row;
    }
    if (storing())
        RecordMatches(rows, stPropManuallyAdded);
    m_updating = true;
    gSearch->BeginUpdate();
    m_list.append(rows);
    // The added rows share one applicant, so the list is grouped by applicant: that column moves
    // into the group heading and is hidden, while the property column is shown to tell the rows
    // apart.
    gSearch->SetColumnVisible(QStringLiteral("HouseGUID"), true);
    gSearch->GroupBy(QStringLiteral("ProspGUID"));
    gSearch->SetColumnVisible(QStringLiteral("ProspGUID"), false);
    gSearch->EndUpdate();
    gSearch->ExpandAll();
    m_updating = false;
    gSearch->FocusRow(m_list.count() - 1);
    updateActions();
}

void TApplicantMatchForm::MapClick()
{
    const int focused = gSearch->FocusedRow();
    if (focused < 0 || !Registered<TPropertyMapRequest>())
        return;
    const TMatchRow first = m_list.row(focused);
    // The focused row's property leads whether ticked or not; ticked rows follow without repeats.
    // With A focused and B, B and C ticked, the map gets A, B, C.
    QStringList houses{first.houseGUID};
    for (const QString& key : GridKeysShown(*gSearch)) {
        // The grid's keys are row numbers as text, hence the conversion.
        const TMatchRow r = m_list.row(key.toInt());
        if (r.include && !houses.contains(r.houseGUID))
            houses << r.houseGUID;
    }
    OpenDocument(this, TPropertyMapRequest{.owner = this,
                                           .callerForm = this,
                                           .houseGUIDs = houses,
                                           .applicantGUID = m_found.singleApplicant ? first.prospGUID : QString()});
}

// Gives the source rows in display order, leaving out those in closed groups: an open group of
// three and a closed one of two give three rows. The list report and the labels work on this
// selection.
QList<int> TApplicantMatchForm::RowsShown() const
{
    QList<int> rows;
    TGridModel* model = gSearch->Model();
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex top = model->index(r, 0);
        const int children = model->rowCount(top);
        // Without grouping the rows themselves stand at the top level. The source row is tested
        // too, as an entry without children need not be a list row.
        if (children == 0 && model->sourceRow(top) >= 0)
            rows << model->sourceRow(top);
        if (children > 0 && !gSearch->View()->isExpanded(top))
            continue;
        for (int c = 0; c < children; ++c)
            if (const int row = model->sourceRow(model->index(c, 0, top)); row >= 0)
                rows << row;
    }
    return rows;
}

void TApplicantMatchForm::AddressLabelsClick()
{
    QStringList applicants;
    // Ticked rows inside a closed group get no label, because RowsShown skips them.
    for (int row : RowsShown()) {
        const TMatchRow r = m_list.row(row);
        if (r.include && !r.prospGUID.isEmpty())
            applicants << r.prospGUID;
    }
    if (applicants.isEmpty() || !Registered<TAddressLabelsRequest>())
        return;
    ModuleRegistry::instance().open(TAddressLabelsRequest{.owner = this, .guids = applicants, .kind = QStringLiteral("P")});
}

// Hands the merge the whole list in its own order, unticked rows and closed groups included,
// unlike RowsShown.
QList<letters::TMatchRow> TApplicantMatchForm::matchRows() const
{
    QList<letters::TMatchRow> rows;
    for (int i = 0; i < m_list.count(); ++i) {
        const TMatchRow r = m_list.row(i);
        rows.append({r.prospGUID, r.houseGUID, r.include});
    }
    return rows;
}

void TApplicantMatchForm::MergeLetterFor(int row)
{
    const bool merges = Registered<letters::TMergeLetterRequest>();
    // The note explains unfilled merge fields, so it shows just while no merging module is
    // registered; it is set even when no letter is chosen.
    lblMergeNote->setVisible(!merges);
    if (m_letter < 0)
        return;
    const QString company = HWDataModule ? HWDataModule->AdminSettings.CompanyName : QString();
    // Without a row the context stays blank and no merge is run, but a subject is still taken from
    // the letter.
    letters::TMergeContext context;
    if (row >= 0) {
        const TMatchRow r = m_list.row(row);
        context.HouseGUID = r.houseGUID;
        context.ProspGUID = r.prospGUID;
        context.BranchMnem = m_settings.thisBranchRef;
        context.CallerRows = this;
    }
    // A letter that cannot be merged for this row stays as it was: the list goes on.
    try {
        // The client look-ups read the database, so they stand inside the try: a failure there
        // leaves the letter and the subject as they were.
        if (row >= 0) {
            context.VendorClientGUID = GetPartyClientGUID(m_session.db(), false, context.HouseGUID);
            context.ApplicantClientGUID = GetPartyClientGUID(m_session.db(), true, context.ProspGUID);
        }
        // The merge is passed in as a step of the subject extraction, and the company name serves
        // for the default subject.
        const QString subject = ExtractEmailSubject(
            *StandardLetter->document(),
            [&](QTextDocument& letter) {
                if (merges && row >= 0)
                    ModuleRegistry::instance().open(letters::TMergeLetterRequest{.letter = &letter, .context = context});
            },
            company);
        // The subject paragraph goes with the first merge; the loaded letter keeps its subject.
        if (m_letterSubject.isEmpty() && subject != QStringLiteral("Letter from ") + company)
            m_letterSubject = subject;
        // The remembered subject wins. Once the subject paragraph has left the document, a later
        // row yields the default "Letter from " and the company, and the letter's own subject from
        // the first merge is used instead.
        EmailSubject = m_letterSubject.isEmpty() ? subject : m_letterSubject;
    } catch (const std::exception&) {
    }
}

void TApplicantMatchForm::updateActions()
{
    // During a batch run the states are left alone, whatever calls this.
    if (BatchProcessing)
        return;
    // Adding properties needs the property look-up and an applicant to add them for.
    aAddProperty->setEnabled(!m_args.houseListIsProps && Registered<TPropertyPickRequest>());
    aAddProperty->setToolTip(aAddProperty->isEnabled() ? QString() : WaitsForPropertyLookup);
    const int focused = gSearch->FocusedRow();
    // With no focus a blank row stands in, so the tests for an e-mail address, a mobile number and
    // a property fail without a separate check.
    const TMatchRow row = focused >= 0 ? m_list.row(focused) : TMatchRow();
    const bool rows = m_list.count() > 0;
    // Condition for the runs over all included clients: rows, at least one tick, and a list not
    // grouped by applicant, for which showList hides these actions.
    const bool all = rows && m_found.grouping != TMatchGrouping::ByApplicant && NumIncludes() > 0;
    // A latitude or longitude of 0 counts as no position.
    aGoogleMap->setEnabled(Registered<TPropertyMapRequest>() && row.latitude != 0 && row.longtitude != 0);
    aGoogleMap->setToolTip(Registered<TPropertyMapRequest>() ? QString() : WaitsForMap);
    aAddressLabels->setEnabled(Registered<TAddressLabelsRequest>() && rows && NumIncludes() > 0);
    aAddressLabels->setToolTip(Registered<TAddressLabelsRequest>() ? QString() : WaitsForLabels);
    // A button barred by the caller says so, even when the look-up is missing as well.
    EnableAction(aAddApplicant, Registered<TApplicantLookupRequest>() && !m_disableAddApplicant,
                 m_disableAddApplicant ? QStringLiteral("Not offered here") : WaitsForApplicantLookup);
    EnableAction(aAddViewing, Registered<TApplicantViewingRequest>() && !m_disableAddViewing && !row.houseGUID.isEmpty(),
                 m_disableAddViewing ? QStringLiteral("Not offered here") : WaitsForViewings);
    // The same limit as in QuickTickClick, which returns for fewer than two rows.
    aQuickTick->setEnabled(m_list.count() > 1);
    const bool mail = Registered<TMailRequest>();
    // "Selected" depends on the focused row's own address, ticked or not; "All" depends on the
    // ticks.
    EnableAction(aEmailApplicant, mail && !row.appEmail.isEmpty(), WaitsForMail);
    EnableAction(aEmailAllApplicants, mail && all, WaitsForMail);
    const bool account = HWDataModule && HWDataModule->AdminSettings.TextGatewaySet();
    const bool texts = Registered<TSendTextRequest>() && account;
    // A missing account is named first, even if the text-message window is missing too.
    const QString textsWait = !account ? WaitsForTextAccount : WaitsForTexts;
    EnableAction(aTextApplicant, texts && rows && !row.appMobile.isEmpty(), textsWait);
    EnableAction(aTextAllApplicants, texts && all, textsWait);
    const bool store = Registered<TFileLetterRequest>();
    EnableAction(aPrintLetter, store && rows, WaitsForLetterStore);
    EnableAction(aPrintAll, store && all, WaitsForLetterStore);
    // Needs no other module, so rows with at least one tick are enough.
    aAppList->setEnabled(rows && NumIncludes() > 0);
    aClearAttachments->setEnabled(!ExternalAttachmentList.isEmpty());
}

} // namespace hlm
