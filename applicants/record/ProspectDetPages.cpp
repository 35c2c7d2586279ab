// The applicant window's ribbon tab and record pages.
#include "applicants/record/ProspectDet.h"

#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/Ribbon.h"
#include "shell/clients/ContactEntries.h"
#include "shell/clients/Professionals.h"
#include "shell/common/HWCurrencyEdit.h"
#include "shell/data/DataModule.h"
#include "shell/record/FieldLinks.h"
#include "shell/record/RecordDocs.h"
#include "shell/record/FinancialServices.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace hlm {

namespace {

// Builds the ribbon actions and the tabbed record pages of the applicant window. Editors are tied
// to record fields by name through m_links, while a few, such as the client's review date, call
// back into the form instead. buildRibbon has to run before buildPages, because the Financial
// Services page connects its button to aResendReferral. buildPages creates MainPageControl first,
// since several page builders use it as the parent of their tab. The small helpers that follow
// make the repeated group boxes, number boxes and editor-with-button rows.
QGroupBox* group(const QString& caption, const QString& name, QWidget* parent)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(name);
    return g;
}

// The box holds 0 to 99 and Qt clamps what is set into it, so a stored 120 would show as 99.
QSpinBox* linkedSpin(TFieldLinks& links, QWidget* parent, const QString& name, const QString& field)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(0, 99);
    links.Link(s, field);
    return s;
}

QLineEdit* linkedMoney(TFieldLinks& links, QWidget* parent, const QString& name, const QString& field)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    links.Link(e, field);
    CurrencyThousandsFilter::install(e);
    return e;
}

// An editor with a small button on its right.
QWidget* withButton(QWidget* editor, QToolButton* button)
{
    // The row starts under the editor's present parent and then takes over both widgets, so
    // deleting that parent frees all three.
    auto* row = new QWidget(editor->parentWidget());
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    editor->setParent(row);
    button->setParent(row);
    // The editor takes the spare width; the button keeps its own size and stays level with the
    // first line of a tall editor.
    l->addWidget(editor, 1);
    l->addWidget(button, 0, Qt::AlignTop);
    return row;
}

} // namespace

// Each action is created under an object name and wired to its handler. Match, link and archive
// actions come from their own builders, called here so that their place on the ribbon follows the
// order of the calls.
void TProspPurchaserForm::buildRibbon()
{
    const QString record = QStringLiteral("Record");
    aTBAdd = addRibbonAction(record, QStringLiteral("aTBAdd"), QStringLiteral("Add"));
    aTBSave = addRibbonAction(record, QStringLiteral("aTBSave"), QStringLiteral("Save"));
    aTBCancel = addRibbonAction(record, QStringLiteral("aTBCancel"), QStringLiteral("Undo"));
    aTBDelete = addRibbonAction(record, QStringLiteral("aTBDelete"), QStringLiteral("Delete"));
    aTBSave->setShortcut(QKeySequence::Save);
    connect(aTBAdd, &QAction::triggered, this, &TProspPurchaserForm::aTBAddExecute);
    connect(aTBSave, &QAction::triggered, this, &TProspPurchaserForm::aTBSaveExecute);
    connect(aTBCancel, &QAction::triggered, this, &TProspPurchaserForm::aTBCancelExecute);
    connect(aTBDelete, &QAction::triggered, this, &TProspPurchaserForm::aTBDeleteExecute);

    const QString listGroup = QStringLiteral("List");
    aRefresh = addRibbonAction(listGroup, QStringLiteral("aRefresh"), QStringLiteral("Refresh"));
    aTBInfo = addRibbonAction(listGroup, QStringLiteral("aTBInfo"), QStringLiteral("Info"));
    aTBFilter = addRibbonAction(listGroup, QStringLiteral("aTBFilter"), QStringLiteral("Filter"));
    connect(aRefresh, &QAction::triggered, this, &TProspPurchaserForm::aRefreshExecute);
    connect(aTBInfo, &QAction::triggered, this, &TProspPurchaserForm::aTBInfoExecute);
    connect(aTBFilter, &QAction::triggered, this, &TProspPurchaserForm::aTBFilterExecute);

    const QString actions = QStringLiteral("Actions");
    aDisableValidation = addRibbonAction(actions, QStringLiteral("aDisableValidation"),
                                         QStringLiteral("Disable Validation"), false);
    aDisableValidation->setCheckable(true);
    aDisableValidation->setToolTip(QStringLiteral("Disable Validation"));

    buildMatchAction();
    buildLinkActions();
    buildArchiveActions();

    // This action gets no ribbon button: it is made directly, and the button on the Financial
    // Services page triggers it and follows its enabled state.
    aResendReferral = new QAction(QStringLiteral("Re-send Referral"), this);
    aResendReferral->setObjectName(QStringLiteral("aResendReferral"));
    connect(aResendReferral, &QAction::triggered, this, &TProspPurchaserForm::aResendReferralExecute);

}

// The order of the addTab calls is the order of the tabs. The primary page has to stay first,
// because AddNewApplicant goes back to it as widget(0).
void TProspPurchaserForm::buildPages()
{
    MainPageControl = new QTabWidget(PageArea());
    MainPageControl->setObjectName(QStringLiteral("MainPageControl"));
    PageLayout()->addWidget(MainPageControl);

    auto* scroll = new QScrollArea(MainPageControl);
    scroll->setWidgetResizable(true);
    tabPrimary = buildPrimaryPage();
    tabPrimary->setObjectName(QStringLiteral("tabPrimary"));
    // The scroll area takes ownership of the page, which was built without a parent. The tab's
    // widget is therefore the scroll area and not tabPrimary, so tabPrimary cannot be passed to
    // setCurrentWidget.
    scroll->setWidget(tabPrimary);
    MainPageControl->addTab(scroll, QStringLiteral("Primary Applicant"));

    tabAdvanced = new QWidget(MainPageControl);
    tabAdvanced->setObjectName(QStringLiteral("tabAdvanced"));
    auto* adv = new QVBoxLayout(tabAdvanced);
    SearchCheckList = new QListWidget(tabAdvanced);
    SearchCheckList->setObjectName(QStringLiteral("SearchCheckList"));
    // Items fill a column downwards before the next one starts: with rows of 22 pixels, a list 220
    // pixels high holds about ten items in each column.
    SearchCheckList->setFlow(QListView::TopToBottom);
    SearchCheckList->setWrapping(true); // four columns across
    SearchCheckList->setGridSize(QSize(180, 22));
    // itemChanged also fires when code sets a tick, so filling the list reaches searchTicksChanged
    // as well as a click does.
    connect(SearchCheckList, &QListWidget::itemChanged, this, [this] { searchTicksChanged(); });
    adv->addWidget(SearchCheckList);
    MainPageControl->addTab(tabAdvanced, QStringLiteral("Advanced Requirements"));

    tabFS = buildFSPage();
    MainPageControl->addTab(tabFS, QStringLiteral("Financial Services"));
    tabCriteria = buildCriteriaPage();
    MainPageControl->addTab(tabCriteria, QStringLiteral("Search Criteria"));
    MainPageControl->addTab(buildAddApplicantsPage(), QStringLiteral("Additional Applicants"));
    tabDocuments = buildDocumentsPage();
    MainPageControl->addTab(tabDocuments, QStringLiteral("Documents"));
}

// Lays the groups out in two columns: basic information beside price and rooms, then
// classifications beside matching, contacts beside notes, and the dated notes across the full
// width. The page is returned without a parent; the caller's scroll area adopts it.
QWidget* TProspPurchaserForm::buildPrimaryPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    TFieldLinks& L = *m_links;
    const TPickLists& lists = m_dm.PickLists();

    // Basic information: the client, status and who looks after the applicant.
    QGroupBox* basic = group(QStringLiteral("Basic Information"), QStringLiteral("layProspGroupBasic"), page);
    auto* bf = new QFormLayout(basic);
    edClient = new QPlainTextEdit(basic);
    edClient->setObjectName(QStringLiteral("edClient"));
    // The client's text is shown here but not typed here; changes go through the button beside it,
    // which calls EditApplicantClient.
    edClient->setReadOnly(true);
    edClient->setTabChangesFocus(true);
    edClient->setMaximumHeight(80);
    btnClient = new QToolButton(basic);
    btnClient->setObjectName(QStringLiteral("btnClient"));
    btnClient->setText(QStringLiteral("..."));
    btnClient->setToolTip(QStringLiteral("Edit the applicant's client"));
    connect(btnClient, &QToolButton::clicked, this, &TProspPurchaserForm::EditApplicantClient);
    bf->addRow(QStringLiteral("Client"), withButton(edClient, btnClient));
    cbOwnStatus = NewLinkedCombo(L, lists[QStringLiteral("OwnStatusCombo")], basic, QStringLiteral("cbOwnStatus"),
                                 QStringLiteral("OwnStatusInt"));
    // The form sees this combo's events first, in its eventFilter; the solicitor, classification
    // and non-referral combos are hooked in the same way.
    cbOwnStatus->installEventFilter(this);
    bf->addRow(QStringLiteral("Status"), cbOwnStatus);
    cbSolicitor = new QComboBox(basic);
    cbSolicitor->setObjectName(QStringLiteral("cbSolicitor"));
    FillProfessionalPicker(cbSolicitor, m_dm.dbHollowmere(), 2);
    L.Link(cbSolicitor, QStringLiteral("SolicitorGUID"));
    cbSolicitor->installEventFilter(this);
    btnNewSolicitor = new QToolButton(basic);
    btnNewSolicitor->setObjectName(QStringLiteral("btnNewSolicitor"));
    btnNewSolicitor->setText(QStringLiteral("+"));
    btnNewSolicitor->setToolTip(QStringLiteral("A new solicitor"));
    connect(btnNewSolicitor, &QToolButton::clicked, this, &TProspPurchaserForm::NewSolicitor);
    bf->addRow(QStringLiteral("Override Solicitor"), withButton(cbSolicitor, btnNewSolicitor));
    cbSaleType = NewLinkedCombo(L, lists[QStringLiteral("SaleRentCombo")], basic, QStringLiteral("cbSaleType"),
                             QStringLiteral("SaleTypeInt"), false);
    bf->addRow(QStringLiteral("Purchase/Rent"), cbSaleType);
    // SaveRecord takes the text shown here for the comment of its negotiator-change event, so the
    // combo must show the name and not the GUID.
    cbNegotiator = NewLinkedCombo(L, lists[QStringLiteral("NegotiatorCombo")], basic, QStringLiteral("cbNegotiator"),
                               QStringLiteral("NegotiatorGUID"));
    bf->addRow(QStringLiteral("Negotiator"), cbNegotiator);
    bf->addRow(QString(), NewLinkedCheck(L, basic, QStringLiteral("Has to Sell"), QStringLiteral("cbDependentSale"),
                                      QStringLiteral("DependentSale")));
    QWidget* registered = m_dm.CreateSharedEditor(QStringLiteral("DatedNotesDate"), basic);
    registered->setObjectName(QStringLiteral("edRegistrationDate"));
    L.LinkUser(registered, QStringLiteral("RegistrationDate"));
    bf->addRow(QStringLiteral("Registered"), registered);
    // The review schedule is the client's: it is read and written there.
    edNextReview = new QDateEdit(basic);
    edNextReview->setObjectName(QStringLiteral("edNextReview"));
    edNextReview->setCalendarPopup(true);
    edNextReview->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // Qt shows the special text whenever the date equals the minimum, so 01/01/1900 appears as a
    // blank and can serve as "no date". Moving the minimum without moving the value used for "no
    // date" would make that value visible.
    edNextReview->setMinimumDate(QDate(1900, 1, 1));
    edNextReview->setSpecialValueText(QStringLiteral(" "));
    // dateChanged fires for dates set by code too, so reviewDateEdited is also reached while a
    // record is being loaded. The frequency combo below uses activated, which reports a user's
    // choice alone.
    connect(edNextReview, &QDateEdit::dateChanged, this, [this] { reviewDateEdited(); });
    bf->addRow(QStringLiteral("Next Review"), edNextReview);
    cbBranch = NewLinkedCombo(L, lists[QStringLiteral("BranchMnemCombo")], basic, QStringLiteral("cbBranch"),
                           QStringLiteral("ManagingMnem"), false);
    bf->addRow(QStringLiteral("Branch"), cbBranch);
    cbReviewFreq = new QComboBox(basic);
    cbReviewFreq->setObjectName(QStringLiteral("cbReviewFreq"));
    TFieldLinks::FillCombo(cbReviewFreq, lists[QStringLiteral("ReviewFreq")], false);
    connect(cbReviewFreq, &QComboBox::activated, this, [this] { reviewFreqEdited(); });
    bf->addRow(QStringLiteral("Review Freq"), cbReviewFreq);
    // Spans two rows, so that Price and Beds, Baths, etc. stack beside it.
    grid->addWidget(basic, 0, 0, 2, 1);

    QGroupBox* price = group(QStringLiteral("Price"), QStringLiteral("layProspGroupPrice"), page);
    auto* pf = new QFormLayout(price);
    edMaxPrice = linkedMoney(L, price, QStringLiteral("edMaxPrice"), QStringLiteral("MaxPrice"));
    edMinPrice = linkedMoney(L, price, QStringLiteral("edMinPrice"), QStringLiteral("MinPrice"));
    pf->addRow(QStringLiteral("Maximum"), edMaxPrice);
    pf->addRow(QStringLiteral("Minimum"), edMinPrice);
    grid->addWidget(price, 0, 1);

    QGroupBox* rooms = group(QStringLiteral("Beds, Baths, etc."), QStringLiteral("layProspGroupRooms"), page);
    auto* rf = new QFormLayout(rooms);
    rf->addRow(QStringLiteral("Bedrooms"), linkedSpin(L, rooms, QStringLiteral("edNumBeds"), QStringLiteral("NumBeds")));
    rf->addRow(QStringLiteral("Bathrooms"), linkedSpin(L, rooms, QStringLiteral("edNumBaths"), QStringLiteral("NumBaths")));
    rf->addRow(QStringLiteral("Receptions"),
               linkedSpin(L, rooms, QStringLiteral("edNumRecept"), QStringLiteral("NumRecept")));
    rf->addRow(QStringLiteral("Garages"), linkedSpin(L, rooms, QStringLiteral("edNumGarage"), QStringLiteral("NumGarage")));
    rf->addRow(QString(), NewLinkedCheck(L, rooms, QStringLiteral("Exact Match"), QStringLiteral("cbExactMatch"),
                                      QStringLiteral("ExactMatch")));
    grid->addWidget(rooms, 1, 1);

    QGroupBox* classes = group(QStringLiteral("Applicant Classifications"), QStringLiteral("layProspGroupClasses"), page);
    auto* cf = new QFormLayout(classes);
    // The number ties the label, pick list, object name and field together. For i = 0 the suffix
    // is 01, giving "Class 01", the list AppClassVal01Combo, the combo cbProspVal01 and the field
    // ProspVal01. The fixed leading zero fits single digits: a tenth class would come out as 010.
    for (int i = 0; i < 5; ++i) {
        const QString two = QStringLiteral("0%1").arg(i + 1);
        lblProspVal[i] = new QLabel(QStringLiteral("Class ") + two, classes);
        cbProspVal[i] = NewLinkedCombo(L, lists[QStringLiteral("AppClassVal") + two + QStringLiteral("Combo")], classes,
                                    QStringLiteral("cbProspVal") + two, QStringLiteral("ProspVal") + two);
        cbProspVal[i]->installEventFilter(this);
        cf->addRow(lblProspVal[i], cbProspVal[i]);
    }
    grid->addWidget(classes, 2, 0);

    QGroupBox* matching = group(QStringLiteral("Matching"), QStringLiteral("layProspGroupMatching"), page);
    auto* mf = new QVBoxLayout(matching);
    mf->addWidget(NewLinkedCheck(L, matching, QStringLiteral("Include in"), QStringLiteral("cbIncInSearch"),
                              QStringLiteral("IncInSearch")));
    mf->addWidget(NewLinkedCheck(L, matching, QStringLiteral("Send Texts"), QStringLiteral("cbAllowMatchingText"),
                              QStringLiteral("AllowMatchingText")));
    mf->addStretch();
    grid->addWidget(matching, 2, 1);

    QGroupBox* contacts = group(QStringLiteral("Contact Details"), QStringLiteral("layProspGroupContacts"), page);
    auto* tl = new QVBoxLayout(contacts);
    // The entries of the applicant's people; a click on the kind dials, writes
    // or browses for this applicant.
    TGrid* tel = NewContactNumbersGrid(contacts, this, QStringLiteral("gContacts"), true, 3,
                                       [this] { return HasDefaultEmail; }, [this] {
                                           // The GUID is asked for at the time of use, so the grid
                                           // follows the current record. Without an applicant the
                                           // result is empty, not a bare "P".
                                           const QString guid = currentGUID();
                                           return guid.isEmpty() ? QString() : QStringLiteral("P") + guid;
                                       });
    tel->setMinimumHeight(110);
    gContacts = tel;
    tl->addWidget(tel);
    grid->addWidget(contacts, 3, 0);

    QGroupBox* notes = group(QStringLiteral("Notes"), QStringLiteral("layProspGroupNotes"), page);
    auto* nl = new QVBoxLayout(notes);
    auto* edNotes = new QPlainTextEdit(notes);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    edNotes->setTabChangesFocus(true);
    L.Link(edNotes, QStringLiteral("Notes"));
    nl->addWidget(edNotes);
    grid->addWidget(notes, 3, 1);
    grid->setRowStretch(3, 1);
    // The dated notes span both columns. With stretch 2 against 1 for the contacts row, they get
    // about two thirds of the spare height: 200 of 300 pixels.
    grid->addWidget(buildDatedNotes(page), 4, 0, 1, 2);
    grid->setRowStretch(4, 2);
    return page;
}

// The shared builder creates the usual rows and returns their widgets, which are kept in members
// for the rest of the form. The applicant's own appointment row is then slipped in among them, and
// the referral button is tied to the action.
QWidget* TProspPurchaserForm::buildFSPage()
{
    auto* tab = new QWidget(MainPageControl);
    tab->setObjectName(QStringLiteral("tabFS"));
    auto* ff = new QFormLayout(tab);
    // The last argument tells the builder whether a non-referred address is set up; a setting
    // without an @ counts as none.
    const TFSPage page = BuildFinancialServicesPage(
        ff, tab, *m_links, m_dm.PickLists(), TFSFields{QStringLiteral("MortgageRequired")},
        [this](QWidget* parent) { return m_dm.CreateSharedEditor(QStringLiteral("DatedNotesDate"), parent); },
        m_dm.AdminSettings.FSNonReferredEmail.contains(QLatin1Char('@')));
    cbMortgageRequired = page.MortgageReqd;
    cbMtgRefMade = page.MtgRefMade;
    cbFSNonReferral = page.NonReferral;
    cbFSNonReferral->installEventFilter(this);
    cbFSCancellation = page.Cancellation;
    cbFSReferrer = page.Referrer;
    edMtgRefAutoSent = page.AutoSent;
    auto* appointment = new QDateTimeEdit(tab);
    appointment->setObjectName(QStringLiteral("edFSAppointDT"));
    appointment->setCalendarPopup(true);
    appointment->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    m_links->LinkUser(appointment, QStringLiteral("FSAppointDT"));
    // The row goes in above the last three the shared builder made: with 8 rows it is inserted at
    // index 5, leaving three below it. If the builder's closing rows change in number, the 3 has
    // to change with them.
    ff->insertRow(ff->rowCount() - 3, QStringLiteral("Appointment Date/Time"), appointment);
    connect(page.ResendReferral, &QPushButton::clicked, aResendReferral, &QAction::trigger);
    // The button is the connection's context, so the link ends when the button is destroyed. Its
    // pointer is captured by value because page is a local that is gone once this method returns.
    connect(aResendReferral, &QAction::changed, page.ResendReferral,
            [this, button = page.ResendReferral] { button->setEnabled(aResendReferral->isEnabled()); });
    return tab;
}

// The property tree gets two thirds of the width and the area text one third. The tree is filled
// here once, while the page is built.
QWidget* TProspPurchaserForm::buildCriteriaPage()
{
    auto* tab = new QWidget(MainPageControl);
    tab->setObjectName(QStringLiteral("tabCriteria"));
    auto* layout = new QHBoxLayout(tab);
    QGroupBox* property = group(QStringLiteral("Property"), QStringLiteral("layCriteriaGroupProperty"), tab);
    auto* pl = new QVBoxLayout(property);
    auto* buttons = new QHBoxLayout;
    btnTickAll = new QToolButton(property);
    btnTickAll->setObjectName(QStringLiteral("btnTickAll"));
    btnTickAll->setText(QStringLiteral("Tick All"));
    btnUntickAll = new QToolButton(property);
    btnUntickAll->setObjectName(QStringLiteral("btnUntickAll"));
    btnUntickAll->setText(QStringLiteral("Untick All"));
    connect(btnTickAll, &QToolButton::clicked, this, [this] { tickAll(true); });
    connect(btnUntickAll, &QToolButton::clicked, this, [this] { tickAll(false); });
    buttons->addWidget(btnTickAll);
    buttons->addWidget(btnUntickAll);
    buttons->addStretch();
    pl->addLayout(buttons);
    tvCriteria = new QTreeWidget(property);
    tvCriteria->setObjectName(QStringLiteral("tvCriteria"));
    tvCriteria->setColumnCount(2);
    tvCriteria->setHeaderHidden(true);
    // With sorting off, the rows keep the order in which buildCriteriaTree adds them.
    tvCriteria->setSortingEnabled(false);
    pl->addWidget(tvCriteria);
    layout->addWidget(property, 2);
    // The tree has to exist with its columns set before this call fills it.
    buildCriteriaTree();

    QGroupBox* area = group(QStringLiteral("Area"), QStringLiteral("layCriteriaGroupArea"), tab);
    auto* al = new QVBoxLayout(area);
    auto* words = new QPlainTextEdit(area);
    words->setObjectName(QStringLiteral("edSearchString"));
    words->setTabChangesFocus(true);
    // ScreenCriteria hands this field to the matching as areaText, separately from the ticked
    // search areas.
    m_links->Link(words, QStringLiteral("SearchString"));
    al->addWidget(words);
    layout->addWidget(area, 1);
    return tab;
}

// Documents and the warning note share the height equally. The documents panel works through its
// own object, while the warning note is an ordinary linked field saved with the applicant.
QWidget* TProspPurchaserForm::buildDocumentsPage()
{
    auto* tab = new QWidget(MainPageControl);
    tab->setObjectName(QStringLiteral("tabDocuments"));
    auto* layout = new QVBoxLayout(tab);
    QGroupBox* docs = group(QStringLiteral("Documents"), QStringLiteral("layDocsGroupDocuments"), tab);
    auto* dl = new QVBoxLayout(docs);
    DocsPanel = new TRecordDocsPanel(docs, QStringLiteral("Do you wish to delete this entry?"));
    DocsPanel->setObjectName(QStringLiteral("DocsPanel"));
    // The archive state is passed on once, as the page is built, so UseArchive must already hold
    // its value by then.
    DocsPanel->SetArchive(UseArchive);
    dl->addWidget(DocsPanel);
    layout->addWidget(docs, 1);
    QGroupBox* warning = group(QStringLiteral("Warning Note"), QStringLiteral("layDocsGroupWarning"), tab);
    auto* wl = new QVBoxLayout(warning);
    edWarningNote = new QPlainTextEdit(warning);
    edWarningNote->setObjectName(QStringLiteral("edWarningNote"));
    edWarningNote->setTabChangesFocus(true);
    edWarningNote->setToolTip(QStringLiteral("If any text is entered here on scrolling to the property this text will "
                                             "be automatically displayed"));
    m_links->Link(edWarningNote, QStringLiteral("WarningNote"));
    wl->addWidget(edWarningNote);
    layout->addWidget(warning, 1);
    return tab;
}

} // namespace hlm
