/*
 * Builds the vendor side of the property window and keeps it in step with the record on show.
 * BuildPage makes the tabs, contact grids and ribbon commands. RecordLoaded then takes a
 * property's GUID and opens its additional-vendor rows, while tblVendorsAfterScroll fills in what
 * hangs on the vendor's client, such as the address, review settings and telephone numbers.
 * m_loading is shared by these paths: it is set while code fills the controls, so that the change
 * handlers ignore what the user did not do. The page has to be built before a record is loaded,
 * because the loading code uses its widgets without testing for them.
 */
#include "property/record/HouseVendors.h"
#include "shell/record/FinancialServices.h"

#include "applicants/api/ApplicantWindows.h"
#include "letters/api/LetterWindows.h"
#include "lettings/api/LettingsWindows.h"

#include "contacts/api/ClientWindow.h"
#include "contacts/api/ClientLookupWindow.h"
#include "shell/data/ClientNames.h"
#include "shell/clients/ContactEntries.h"
#include "shell/data/DataModule.h"
#include "platform/db/DbError.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/common/EditorDefs.h"
#include "shell/record/FieldLinks.h"
#include "platform/widgets/Grid.h"
#include "shell/main/HLMGenericFrm.h"
#include "shell/common/HWCurrencyEdit.h"
#include "platform/widgets/HWMisc.h"
#include "property/record/HouseDet.h"
#include "property/record/HouseExpenses.h"
#include "property/record/HouseMedia.h"
#include "shell/record/RecordDocs.h"
#include "property/record/HouseRules.h"
#include "shell/main/Frame.h"
#include "platform/db/MemTable.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/clients/Professionals.h"
#include "shell/clients/ClientRules.h"
#include "shell/record/RecordForm.h"
#include "shell/data/ReviewDates.h"
#include "platform/widgets/Ribbon.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/text/UKFormat.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

const QString kCaption = QStringLiteral("Vendor");

// A combo of a shared pick list bound to a vendor field.
QPlainTextEdit* linkedMemo(TFieldLinks& links, QWidget* parent, const QString& name, const QString& field,
                           int maxHeight = 0)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    // A maxHeight of 0, the default, leaves the memo free to grow with its layout.
    if (maxHeight > 0)
        m->setMaximumHeight(maxHeight);
    links.Link(m, field);
    return m;
}

// A memo beside its ellipsis button.
QWidget* withEllipsis(QWidget* editor, const QString& buttonName, QToolButton** button)
{
    // The row is created under the editor's present parent before the editor moves into it, so the
    // row takes the editor's place in the widget tree. The button goes back through the pointer
    // for the caller to connect.
    auto* row = new QWidget(editor->parentWidget());
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    editor->setParent(row);
    l->addWidget(editor, 1, Qt::AlignTop);
    auto* b = new QToolButton(row);
    b->setObjectName(buttonName);
    b->setText(QStringLiteral("..."));
    l->addWidget(b, 0, Qt::AlignTop);
    *button = b;
    return row;
}

// A combo that reads its items again each time its list drops down.
class TRefreshingCombo : public QComboBox {
public:
    TRefreshingCombo(QWidget* parent, std::function<void()> refill) : QComboBox(parent), m_refill(std::move(refill)) {}
    void showPopup() override
    {
        // The refill runs before the base class opens the list, so the list opens with the fresh
        // items. The function must be set: calling an empty std::function throws.
        m_refill();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_refill;
};

} // namespace

QString THouseVendorPage::memoText(QString text)
{
    // The address blocks are stored with CR LF; the memos show plain lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

THouseVendorPage::THouseVendorPage(THouseDetailsForm& form, THWDataModule& dm)
    : QObject(&form), m_form(form), m_dm(dm)
{
    setObjectName(QStringLiteral("VendorPage"));
    m_addVendors = std::make_unique<TTable>(dm.dbHollowmere(), QStringLiteral("AddVendors"));
    m_addVendors->SetName(QStringLiteral("qAddVendors"));
    // One property's few rows, read again on every move of the window.
    m_addVendors->SetWholeResult(true);
    // Rows are ordered by AmendDateTime, and the GUID settles ties, so that rows with the same
    // time keep a steady order.
    m_addVendors->SetIndexFieldNames(QStringLiteral("AmendDateTime;\"GUID\""));
    // Ties each new row to the property on show. m_addClientToInsert works once only: it is set
    // before the insert and cleared here, so the next insert does not pick up the same client.
    m_addVendors->OnNewRecord = [this](TDataSet& ds) {
        ds.FieldByName(QStringLiteral("HouseGUID")).SetValue(m_house);
        if (!m_addClientToInsert.isEmpty())
            ds.FieldByName(QStringLiteral("ClientGUID")).SetValue(m_addClientToInsert);
        m_addClientToInsert.clear();
    };
    m_addVendors->AfterScroll = [this](TDataSet&) { addVendorScrolled(); };
    if (form.UseArchive)
        m_addVendors->SetReadOnly(true);
    m_addVendorLinks = std::make_unique<TFieldLinks>(*m_addVendors);
    m_addVendorLinks->OnFieldChanged = [this](const QString&) { updateActions(); };

    // A new property's vendor row starts with the agency's terms.
    form.tblVendors().OnNewRecord = [this](TDataSet& ds) {
        // The context is read when the row is inserted, not when the page is built, so a
        // commission rate or review setting changed meanwhile counts. Without a current house row,
        // houseGUID is left at its default.
        TNewVendorContext c;
        if (m_form.tblHouses().Active() && m_form.tblHouses().RecNo() > 0)
            c.houseGUID = m_form.tblHouses().FieldByName(QStringLiteral("GUID")).AsString();
        c.clientGUID = m_form.ClientGUIDToInsert;
        c.soleCommRate = m_dm.Branch.ThisCommissionRate;
        c.reviewWhenArchived = m_dm.AdminSettings.ReviewWhenPropArchived;
        ApplyNewVendorDefaults(ds, c);
    };
}

THouseVendorPage::~THouseVendorPage()
{
    // The links were built on *m_addVendors, so they go first, while the table still exists,
    // whatever the order in which the members are declared.
    m_addVendorLinks.reset();
}

QString THouseVendorPage::houseGUID() const
{
    return m_house;
}

// The vendor row decides if there is one, even when its ClientGUID is empty; the list row is asked
// only when the vendor table is closed or has no current row. An empty result means no client, and
// callers test for it before they read or write client data.
QString THouseVendorPage::vendorClientGUID() const
{
    TTable& v = m_form.tblVendors();
    if (v.Active() && v.RecNo() > 0)
        return v.FieldByName(QStringLiteral("ClientGUID")).AsString();
    TMemTable& list = m_form.memTblHouses();
    if (list.Active() && list.RecNo() > 0)
        return list.FieldByName(QStringLiteral("ClientGUID")).AsString();
    return {};
}

// updateActions uses this to keep commands such as adding an additional vendor disabled in an
// archive window.
bool THouseVendorPage::currentMode() const
{
    return !m_form.UseArchive;
}

bool THouseVendorPage::listHasRows() const
{
    TMemTable& list = m_form.memTblHouses();
    return list.Active() && list.RecNo() > 0;
}

// --- building -----------------------------------------------------------------------------------

QWidget* THouseVendorPage::BuildPage(QGroupBox* contactsOnMain)
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    m_form.VendorPageControl = new QTabWidget(page);
    m_form.VendorPageControl->setObjectName(QStringLiteral("VendorPageControl"));
    v->addWidget(m_form.VendorPageControl);
    QTabWidget* tabs = m_form.VendorPageControl;

    tabs->addTab(buildGeneralTab(), QStringLiteral("General"));
    tabs->addTab(buildNotesTab(), QStringLiteral("Notes"));
    tabs->addTab(buildAddVendorsTab(), QStringLiteral("Additional Vendors"));
    m_form.DocsPanel = new TRecordDocsPanel(tabs);
    m_form.DocsPanel->setObjectName(QStringLiteral("DocsPanel"));
    m_form.DocsPanel->SetArchive(m_form.UseArchive);
    tabs->addTab(m_form.DocsPanel, QStringLiteral("Docs"));
    m_form.ExpensesPanel = new TMarketingExpensesPanel(m_dm.dbHollowmere(), tabs);
    m_form.ExpensesPanel->setObjectName(QStringLiteral("ExpensesPanel"));
    m_form.ExpensesPanel->SetArchive(m_form.UseArchive);
    tabs->addTab(m_form.ExpensesPanel, QStringLiteral("Marketing Expenses"));
    tabs->addTab(buildFinancialTab(), QStringLiteral("Financial Services"));

    // The copy of the vendor's contact numbers on the "Property" page.
    if (contactsOnMain) {
        TelGrid2 = contactGrid(contactsOnMain, QStringLiteral("TelGrid2"), true);
        TelGrid2->setMaximumHeight(110);
        contactsOnMain->layout()->addWidget(TelGrid2);
    }

    // The ribbon comes after the tabs because it wires up the re-send button made by
    // buildFinancialTab and looks for btnAMLRisks inside the General tab.
    buildRibbon();
    // A change of "Referred" names the referrer; the window's own handler follows.
    TFieldLinks& links = m_form.VendorLinks();
    // The handler found here is kept and called from the new one. Code that assigns OnFieldChanged
    // later must chain in the same way, or vendorFieldChanged is no longer called.
    auto previous = links.OnFieldChanged;
    links.OnFieldChanged = [this, previous](const QString& field) {
        vendorFieldChanged(field);
        if (previous)
            previous(field);
    };
    fillSolicitors();
    return page;
}

// The button hands this very box, not a copy, to a modal THLMGenericForm that lives only as long
// as RunModal. The name is also the stem of the button's own: layVendorGroupContacts gives
// layVendorGroupContactsEnlarge.
QGroupBox* THouseVendorPage::enlargeable(const QString& caption, const QString& name, QWidget* parent)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(name);
    QToolButton* b = AddGroupButton(g, QStringLiteral("Enlarge"), [this, g] {
        THLMGenericForm generic(&m_form, g, 0);
        RunModal(generic);
    });
    b->setObjectName(name + QStringLiteral("Enlarge"));
    b->setText(QStringLiteral("\u2922"));
    b->resize(18, 18);
    return g;
}

// Both lambdas are evaluated when the grid calls them, not when it is built, so they see the
// HasDefaultEmail and m_house of the record then on show. For vendor rows the key is the letter V
// followed by the property's GUID; for an additional vendor it is empty.
TGrid* THouseVendorPage::contactGrid(QWidget* parent, const QString& name, bool vendorRows)
{
    // The vendor's rows belong to the property; an additional vendor's to nobody.
    return NewContactNumbersGrid(parent, &m_form, name, vendorRows, vendorRows ? 1 : 0, [this] { return HasDefaultEmail; },
                                 [this, vendorRows] { return vendorRows ? QStringLiteral("V") + m_house : QString(); });
}

QWidget* THouseVendorPage::buildGeneralTab()
{
    auto* tab = new QWidget(m_form.VendorPageControl);
    m_form.VendorGeneralTab = tab;
    tab->setObjectName(QStringLiteral("VendorGeneralTab"));
    auto* grid = new QGridLayout(tab);
    TFieldLinks& L = m_form.VendorLinks();
    const TPickLists& lists = m_dm.PickLists();

    auto* owner = new QGroupBox(QStringLiteral("Vendor"), tab);
    owner->setObjectName(QStringLiteral("layVendorGroupVendor"));
    auto* of = new QFormLayout(owner);
    m_form.edClient = new QPlainTextEdit(owner);
    m_form.edClient->setObjectName(QStringLiteral("edClient"));
    m_form.edClient->setReadOnly(true);
    m_form.edClient->setMaximumHeight(90);
    QToolButton* editClient = nullptr;
    of->addRow(QStringLiteral("Vendor"), withEllipsis(m_form.edClient, QStringLiteral("btnEditClient"), &editClient));
    connect(editClient, &QToolButton::clicked, this, &THouseVendorPage::EditVendorClient);
    // This button is tied to the registration of the client window here; updateActions does not
    // touch it.
    EnableWhileRegistered(editClient, &Registered<TClientRequest>);
    // The review date and frequency are not linked to a vendor field, because they are held on the
    // client. tblVendorsAfterScroll fills them, and reviewDateEdited and reviewFreqEdited write
    // them to the client directly, apart from any save of the vendor row.
    edNextReviewDate = m_dm.CreateSharedEditor(QStringLiteral("DatedNotesDate"), owner);
    edNextReviewDate->setObjectName(QStringLiteral("edNextReviewDate"));
    // The shared editor comes back as a plain widget, so its type is checked before use. The
    // dateChanged signal also fires when code sets the date, which is why reviewDateEdited has to
    // test m_loading.
    if (auto* d = qobject_cast<TDateTodayEdit*>(edNextReviewDate))
        connect(d, &TDateTodayEdit::dateChanged, this, [this] { reviewDateEdited(); });
    of->addRow(QStringLiteral("Next Review"), edNextReviewDate);
    cbReviewFreq = new QComboBox(owner);
    cbReviewFreq->setObjectName(QStringLiteral("cbReviewFreq"));
    TFieldLinks::FillCombo(cbReviewFreq, lists[QStringLiteral("ReviewFreq")], false);
    // Qt emits activated only when the user picks an item, not on setCurrentIndex, so showing
    // another client's frequency does not write it back.
    connect(cbReviewFreq, &QComboBox::activated, this, [this] { reviewFreqEdited(); });
    of->addRow(QStringLiteral("Review Every"), cbReviewFreq);
    // Solicitors added meanwhile (by another user, say) are offered at once.
    cbSolicitorGUID = new TRefreshingCombo(owner, [this] { fillSolicitors(); });
    cbSolicitorGUID->setObjectName(QStringLiteral("cbSolicitorGUID"));
    L.Link(cbSolicitorGUID, QStringLiteral("SolicitorGUID"));
    auto* solicitorRow = new QWidget(owner);
    auto* sr = new QHBoxLayout(solicitorRow);
    sr->setContentsMargins(0, 0, 0, 0);
    sr->addWidget(cbSolicitorGUID, 1);
    btnNewSolicitor = new QToolButton(solicitorRow);
    btnNewSolicitor->setObjectName(QStringLiteral("btnNewSolicitor"));
    btnNewSolicitor->setText(QStringLiteral("+"));
    btnNewSolicitor->setToolTip(QStringLiteral("New Solicitor"));
    btnNewSolicitor->setVisible(m_dm.Session.AdminAccessRights >= 1);
    connect(btnNewSolicitor, &QToolButton::clicked, this, &THouseVendorPage::NewSolicitor);
    sr->addWidget(btnNewSolicitor);
    of->addRow(QStringLiteral("Solicitor"), solicitorRow);
    // The button is left blank here. buildRibbon finds it by its object name and gives it the AML
    // action, which supplies its text, enabled state and click, so the name must stay the same in
    // both places.
    auto* aml = new QToolButton(owner);
    aml->setObjectName(QStringLiteral("btnAMLRisks"));
    of->addRow(QString(), aml);
    grid->addWidget(owner, 0, 0);

    auto* terms = new QGroupBox(QStringLiteral("Agency Terms"), tab);
    terms->setObjectName(QStringLiteral("layVendorGroupTerms"));
    auto* tf = new QFormLayout(terms);
    auto* agency = new QComboBox(terms);
    agency->setObjectName(QStringLiteral("cbAgencyType"));
    // The blank first item carries a null value and stands for no agency type chosen.
    agency->addItem(QString(), QVariant());
    for (const auto& [text, value] : AgencyTypeItems())
        agency->addItem(text, value);
    L.Link(agency, QStringLiteral("AgencyType"));
    tf->addRow(QStringLiteral("Agency Type"), agency);
    auto* weeks = new QSpinBox(terms);
    weeks->setObjectName(QStringLiteral("edVendorAgreedWeeks"));
    weeks->setRange(0, 520);
    L.Link(weeks, QStringLiteral("VendorAgreedWeeks"));
    tf->addRow(QStringLiteral("Weeks Agreed"), weeks);
    auto* rate = new QLineEdit(terms);
    rate->setObjectName(QStringLiteral("edCommissionRate"));
    L.Link(rate, QStringLiteral("CommissionRate"));
    tf->addRow(QStringLiteral("Commission %"), rate);
    auto* amount = new QLineEdit(terms);
    amount->setObjectName(QStringLiteral("edCommissionAmount"));
    CurrencyThousandsFilter::install(amount);
    L.Link(amount, QStringLiteral("CommissionAmount"));
    tf->addRow(QStringLiteral("Commission £"), amount);
    tf->addRow(QString(), NewLinkedCheck(L, terms, QStringLiteral("Fixed Commission"), QStringLiteral("cbFixedComm"),
                                      QStringLiteral("FixedComm")));
    tf->addRow(QString(), NewLinkedCheck(L, terms, QStringLiteral("Signed Agency Agreement"),
                                      QStringLiteral("cbReceivedSignedAgencyAgreement"),
                                      QStringLiteral("ReceivedSignedAgencyAgreement")));
    QWidget* agreed = m_dm.CreateSharedEditor(QStringLiteral("DatedNotesDate"), terms);
    agreed->setObjectName(QStringLiteral("edAgencyAgreementDate"));
    L.LinkUser(agreed, QStringLiteral("AgencyAgreementDate"));
    tf->addRow(QStringLiteral("Agreement Date"), agreed);
    tf->addRow(QString(), NewLinkedCheck(L, terms, QStringLiteral("Misdescriptions Questionnaire"),
                                      QStringLiteral("cbReceivedMisDescriptionsQuestion"),
                                      QStringLiteral("ReceivedMisDescriptionsQuestion")));
    QWidget* misdescribed = m_dm.CreateSharedEditor(QStringLiteral("DatedNotesDate"), terms);
    misdescribed->setObjectName(QStringLiteral("edMisDescriptionsDate"));
    L.LinkUser(misdescribed, QStringLiteral("MisDescriptionsDate"));
    tf->addRow(QStringLiteral("Questionnaire Date"), misdescribed);
    grid->addWidget(terms, 0, 1);

    layVendorGroupContacts = enlargeable(QStringLiteral("Contact Details"), QStringLiteral("layVendorGroupContacts"), tab);
    auto* cl = new QVBoxLayout(layVendorGroupContacts);
    TelGrid = contactGrid(layVendorGroupContacts, QStringLiteral("TelGrid"), true);
    cl->addWidget(TelGrid);
    grid->addWidget(layVendorGroupContacts, 1, 0);

    layVendorGroupArrangements =
        enlargeable(QStringLiteral("Viewing Arrangements"), QStringLiteral("layVendorGroupArrangements"), tab);
    auto* al = new QVBoxLayout(layVendorGroupArrangements);
    al->addWidget(linkedMemo(L, layVendorGroupArrangements, QStringLiteral("edViewingArrangements"),
                             QStringLiteral("ViewingArrangements")));
    al->addWidget(new QLabel(QStringLiteral("Vendor Situation"), layVendorGroupArrangements));
    al->addWidget(linkedMemo(L, layVendorGroupArrangements, QStringLiteral("edVendorSituation"),
                             QStringLiteral("VendorSituation")));
    grid->addWidget(layVendorGroupArrangements, 1, 1);
    grid->setRowStretch(1, 1);
    return tab;
}

QWidget* THouseVendorPage::buildNotesTab()
{
    auto* tab = new QWidget(m_form.VendorPageControl);
    m_form.VendorNotesTab = tab;
    tab->setObjectName(QStringLiteral("VendorNotesTab"));
    auto* nl = new QVBoxLayout(tab);
    nl->addWidget(linkedMemo(m_form.VendorLinks(), tab, QStringLiteral("edVendorNotes"), QStringLiteral("Notes")));
    return tab;
}

QWidget* THouseVendorPage::buildAddVendorsTab()
{
    AddVendorsTab = new QWidget(m_form.VendorPageControl);
    AddVendorsTab->setObjectName(QStringLiteral("AddVendorsTab"));
    auto* layout = new QGridLayout(AddVendorsTab);

    layAdditionalVendorsGroupAdditionalVendors = enlargeable(
        QStringLiteral("Additional Vendors"), QStringLiteral("layAdditionalVendorsGroupAdditionalVendors"), AddVendorsTab);
    auto* vl = new QVBoxLayout(layAdditionalVendorsGroupAdditionalVendors);
    auto* bar = new QHBoxLayout;
    vl->addLayout(bar);
    gAddVends = new TGrid(layAdditionalVendorsGroupAdditionalVendors);
    gAddVends->setObjectName(QStringLiteral("gAddVends"));
    // The column needs a field to hang on but shows nothing of its value: OnGetText returns the
    // same envelope sign whatever the row holds. It starts hidden if no letter history is
    // registered, and the modulesChanged handler in buildRibbon switches it later.
    TGridColumn letters = TGridColumn::Field(QStringLiteral("gAddVendsLetters"), QStringLiteral("HouseGUID"),
                                             QStringLiteral("Letters"));
    letters.Width = 40;
    letters.Sortable = false;
    letters.OnGetText = [](const QVariant&) { return QStringLiteral("\u2709"); };
    letters.Visible = ModuleRegistry::instance().has<TLetterHistoryRequest>();
    // Two columns read ClientGUID: this hidden one holds the raw value, while the Name & Address
    // column below turns the same value into text.
    TGridColumn client = TGridColumn::Field(QStringLiteral("gAddVendsClientGUID"), QStringLiteral("ClientGUID"));
    client.Visible = false;
    client.Choosable = false;
    TGridColumn name = TGridColumn::Field(QStringLiteral("gAddVendsName"), QStringLiteral("ClientGUID"),
                                          QStringLiteral("Name & Address"));
    name.Width = 360;
    // The key is upper-cased before the look-up, so m_names has to be keyed by upper-case GUIDs. A
    // client it does not hold gives a blank cell.
    name.OnGetText = [this](const QVariant& v) { return m_names.value(v.toString().toUpper()); };
    gAddVends->SetColumns({letters, client, name});
    gAddVends->SetReadOnly(true);
    gAddVends->SetSwallowInsertDelete(true);
    gAddVends->SetNoRowsText(QStringLiteral("<No Additional Vendors>"));
    connect(gAddVends->View(), &QAbstractItemView::doubleClicked, this, [this] { EditAddVendorClient(); });
    connect(gAddVends->View(), &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // Letters comes first in SetColumns, so column 0 is its cell. The test goes by position:
        // putting another column first in that list would move the letters click to it. A click
        // with Shift held does not open the letters.
        if (index.column() == 0 && !(QApplication::keyboardModifiers() & Qt::ShiftModifier))
            AddVendorLettersClick();
    });
    vl->addWidget(gAddVends);
    layout->addWidget(layAdditionalVendorsGroupAdditionalVendors, 0, 0, 2, 1);

    auto* details = new QGroupBox(QStringLiteral("Additional Vendor"), AddVendorsTab);
    details->setObjectName(QStringLiteral("layAdditionalVendorsGroupVendor"));
    auto* dl = new QVBoxLayout(details);
    edAddVClient = new QPlainTextEdit(details);
    edAddVClient->setObjectName(QStringLiteral("edAddVClient"));
    edAddVClient->setReadOnly(true);
    edAddVClient->setMaximumHeight(90);
    QToolButton* editAdd = nullptr;
    dl->addWidget(withEllipsis(edAddVClient, QStringLiteral("btnEditAddVClient"), &editAdd));
    connect(editAdd, &QToolButton::clicked, this, &THouseVendorPage::EditAddVendorClient);
    EnableWhileRegistered(editAdd, &Registered<TClientRequest>);
    dl->addStretch();
    layout->addWidget(details, 0, 1);

    QGroupBox* notes = enlargeable(QStringLiteral("Notes"), QStringLiteral("layAdditionalVendorsGroupNotes"),
                                   AddVendorsTab);
    auto* nl = new QVBoxLayout(notes);
    edAddVendorsNotes = new QPlainTextEdit(notes);
    edAddVendorsNotes->setObjectName(QStringLiteral("edAddVendorsNotes"));
    // These notes belong to the additional vendor's row, so they go through the page's own links
    // on m_addVendors and not through the form's vendor links.
    m_addVendorLinks->Link(edAddVendorsNotes, QStringLiteral("Notes"));
    nl->addWidget(edAddVendorsNotes);
    layout->addWidget(notes, 1, 1);

    QGroupBox* phones = enlargeable(QStringLiteral("Telephones"), QStringLiteral("layAdditionalVendorsGroupTelephones"),
                                    AddVendorsTab);
    auto* pl = new QVBoxLayout(phones);
    gAddVendTels = contactGrid(phones, QStringLiteral("gAddVendTels"), false);
    pl->addWidget(gAddVendTels);
    layout->addWidget(phones, 2, 0, 1, 2);

    // The bar's actions are made here and shown as its buttons.
    auto action = [this, bar](const QString& name, const QString& caption, void (THouseVendorPage::*run)()) {
        // The action belongs to the form and the button to the tab. As the button's default action
        // it passes on its text and enabled state, so updateActions only has to deal with the
        // actions.
        auto* a = new QAction(caption, &m_form);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, run);
        auto* b = new QToolButton(AddVendorsTab);
        b->setDefaultAction(a);
        bar->addWidget(b);
        return a;
    };
    aAVAdd = action(QStringLiteral("aAVAdd"), QStringLiteral("Add"), &THouseVendorPage::aAVAddExecute);
    aAVAddSame = action(QStringLiteral("aAVAddSame"), QStringLiteral("Add using primary vendor's details"),
                        &THouseVendorPage::aAVAddSameExecute);
    aAVSave = action(QStringLiteral("aAVSave"), QStringLiteral("Save"), &THouseVendorPage::aAVSaveExecute);
    aAVCancel = action(QStringLiteral("aAVCancel"), QStringLiteral("Cancel"), &THouseVendorPage::aAVCancelExecute);
    aAVDelete = action(QStringLiteral("aAVDelete"), QStringLiteral("Delete"), &THouseVendorPage::aAVDeleteExecute);
    bar->addStretch();
    return AddVendorsTab;
}

QWidget* THouseVendorPage::buildFinancialTab()
{
    QWidget* tab = new QWidget(m_form.VendorPageControl);
    m_form.tabFS = tab;
    tab->setObjectName(QStringLiteral("tabFS"));
    auto* ff = new QFormLayout(tab);
    // The helper makes the widgets and returns them in a struct; the pointers are then shared out
    // between the form and this page. The last argument is true only if the FSNonReferredEmail
    // setting contains an @ sign, so an empty setting gives false.
    const TFSPage page = BuildFinancialServicesPage(
        ff, tab, m_form.VendorLinks(), m_dm.PickLists(), TFSFields{QStringLiteral("MortgageReqd")},
        [this](QWidget* parent) { return m_dm.CreateSharedEditor(QStringLiteral("DatedNotesDate"), parent); },
        m_dm.AdminSettings.FSNonReferredEmail.contains(QLatin1Char('@')));
    m_form.cbMortgageReqd = page.MortgageReqd;
    m_form.cbMtgRefMade = page.MtgRefMade;
    m_form.cbFSNonReferral = page.NonReferral;
    m_form.cbFSCancelled = page.Cancelled;
    m_form.cbFSCancellation = page.Cancellation;
    m_form.cbFSReferrer = page.Referrer;
    layMortgageItemEmailSent = page.AutoSent;
    layMortgageReSendReferral = page.ResendReferral;
    return tab;
}

void THouseVendorPage::buildRibbon()
{
    const QString group = kCaption;
    // Small buttons, as the window's other commands, so that the tab fits the screen.
    aChangeVendor =
        m_form.addRibbonAction(group, QStringLiteral("aChangeVendor"), QStringLiteral("Change Owner"), false);
    aRegister = m_form.addRibbonAction(group, QStringLiteral("aRegister"), QStringLiteral("Register"), false);
    auto* menu = new QMenu(&m_form);
    menu->setObjectName(QStringLiteral("RegisterMenu"));
    aRegisterAsApp = menu->addAction(QStringLiteral("Register as Applicant"));
    aRegisterAsApp->setObjectName(QStringLiteral("aRegisterAsApp"));
    aRegisterAsLandlord = menu->addAction(QStringLiteral("Register as Landlord"));
    aRegisterAsLandlord->setObjectName(QStringLiteral("aRegisterAsLandlord"));
    aRegister->setMenu(menu);
    aBuyingThruUs =
        m_form.addRibbonAction(group, QStringLiteral("aBuyingThruUs"), QStringLiteral("Buying thru Us"), false);
    btnAMLRisks = m_form.addRibbonAction(group, QStringLiteral("aAMLRisks"), QStringLiteral("AML Risk Score"), false);
    aResendReferral = new QAction(QStringLiteral("Re-send Referral"), &m_form);
    aResendReferral->setObjectName(QStringLiteral("aResendReferral"));
    layMortgageReSendReferral->setEnabled(false);
    // A push button cannot take a default action as a tool button can, so the two are joined by
    // hand: a click triggers the action, and a change of the action copies its enabled state to
    // the button. Code should therefore enable or disable the action, not the button.
    connect(layMortgageReSendReferral, &QPushButton::clicked, aResendReferral, &QAction::trigger);
    connect(aResendReferral, &QAction::changed, layMortgageReSendReferral,
            [this] { layMortgageReSendReferral->setEnabled(aResendReferral->isEnabled()); });
    if (auto* aml = m_form.VendorGeneralTab->findChild<QToolButton*>(QStringLiteral("btnAMLRisks")))
        aml->setDefaultAction(btnAMLRisks);

    connect(aChangeVendor, &QAction::triggered, this, &THouseVendorPage::aChangeVendorExecute);
    connect(aRegisterAsApp, &QAction::triggered, this, &THouseVendorPage::aRegisterAsAppExecute);
    connect(aRegisterAsLandlord, &QAction::triggered, this, &THouseVendorPage::aRegisterAsLandlordExecute);
    connect(aBuyingThruUs, &QAction::triggered, this, &THouseVendorPage::aBuyingThruUsExecute);
    connect(aResendReferral, &QAction::triggered, this, &THouseVendorPage::aResendReferralExecute);
    connect(btnAMLRisks, &QAction::triggered, this, &THouseVendorPage::btnAMLRisksClick);
    // Registering or removing a subsystem's windows switches its commands.
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, [this] {
        if (gAddVends)
            gAddVends->SetColumnVisible(QStringLiteral("gAddVendsLetters"),
                                        ModuleRegistry::instance().has<TLetterHistoryRequest>());
        updateActions();
    });
}

// --- the record ---------------------------------------------------------------------------------

void THouseVendorPage::fillSolicitors()
{
    // Refilling replaces the combo's items, so the links are reloaded to show the vendor's
    // solicitor again, with m_loading set to keep vendorFieldChanged quiet. The earlier value is
    // put back instead of false, because the call may come from within a longer load.
    const bool was = m_loading;
    m_loading = true;
    FillProfessionalPicker(cbSolicitorGUID, m_dm.dbHollowmere(), ccSolicitor);
    m_form.VendorLinks().Reload();
    m_loading = was;
}

// Moves the additional vendors over to another property: the old grids, numbers and rows are let
// go first, then the new rows are opened. An empty GUID stops after the first half and leaves the
// table closed, which in turn disables the add commands.
void THouseVendorPage::RecordLoaded(const QString& houseGUID)
{
    // A row still being edited is posted before anything is taken down, as the post needs the
    // table open on the old property.
    PostPendingAddVendor();
    // The grid lets go of its data set before m_telephones2 is destroyed, or it would be left
    // pointing at a query that no longer exists.
    if (gAddVendTels)
        gAddVendTels->SetDataSet(nullptr);
    m_telephones2.reset();
    edAddVClient->clear();
    gAddVends->SetDataSet(nullptr);
    m_addVendors->Close();
    m_house = houseGUID;
    m_names.clear();
    if (!houseGUID.isEmpty()) {
        const bool was = m_loading;
        // While m_loading is set, addVendorScrolled returns at once, so the scroll caused by
        // opening the table reads nothing. The address and numbers are then read by the direct
        // call after the flag is restored. The names are fetched before the grid gets its rows, so
        // they are there when it asks for text.
        m_loading = true;
        m_names = AdditionalVendorNames(m_dm.dbHollowmere(), houseGUID);
        m_addVendors->SetWhere(QStringLiteral("HouseGUID = ?"), {houseGUID});
        m_addVendors->Open();
        gAddVends->SetDataSet(m_addVendors.get());
        m_loading = was;
        addVendorScrolled();
    }
    fillSolicitors();
    updateActions();
}

void THouseVendorPage::openTelephones(std::unique_ptr<TQuery>& query, const QList<TGrid*>& grids,
                                      const QString& client, bool vendorParties)
{
    // Points a set of grids at a fresh query of one client's numbers. The grids are detached
    // before the old query is destroyed, and the new query is handed over only once it has opened,
    // so a failed read leaves the pointer null and the grids empty. An empty client does just the
    // clearing, and null entries in the list are skipped, since TelGrid2 is made only when the
    // Property page supplies a box for it.
    for (TGrid* g : grids) {
        if (g)
            g->SetDataSet(nullptr);
    }
    query.reset();
    if (client.isEmpty())
        return;
    // vendorParties decides which argument carries the client: the first for the vendor's own
    // grids, the third for the additional vendor's.
    const SqlFragment f = vendorParties ? BuildContactNumbersSQL(client, {}, {}, false)
                                        : BuildContactNumbersSQL({}, {}, client, false);
    auto q = std::make_unique<TQuery>(m_dm.dbHollowmere(), f.text);
    q->SetParams(f.params);
    q->SetWholeResult(true); // one client's numbers, read again on every move
    try {
        q->Open();
    } catch (const std::exception&) {
        return; // the numbers stay empty: the rest of the page still shows
    }
    // The caller's pointer takes ownership before the grids are attached, so the query they show
    // outlives this call.
    query = std::move(q);
    for (TGrid* g : grids) {
        if (g)
            g->SetDataSet(query.get());
    }
}

// Refreshes what depends on the vendor's client. Everything is cleared first and filled again only
// if there is a client, so nothing of the previous vendor stays on show when the new one has no
// client or its address cannot be read.
void THouseVendorPage::tblVendorsAfterScroll()
{
    if (m_form.Starting || !listHasRows())
        return;
    const bool was = m_loading;
    // Without this flag the setDate calls below would reach reviewDateEdited, which would write
    // the blank or newly loaded date to the client.
    m_loading = true;
    HasDefaultEmail = false;
    m_form.edClient->clear();
    if (auto* d = qobject_cast<TDateTodayEdit*>(edNextReviewDate))
        d->setDate(QDate());
    // The frequency starts at the value from the settings and gives way to the client's own only
    // if that is above 0 and in the list. A client with a null ReviewFreq reads as 0, for example,
    // so the setting stays. A setting that is not in the list gives index -1, which shows no
    // choice.
    cbReviewFreq->setCurrentIndex(cbReviewFreq->findData(m_dm.AdminSettings.ProspectReviewFreq));
    SellingThruUsCount = 0;
    const QString client = vendorClientGUID();
    QString company;
    openTelephones(m_telephones, {TelGrid, TelGrid2}, QString(), true);
    if (!client.isEmpty()) {
        QSqlDatabase& db = m_dm.dbHollowmere();
        try {
            m_form.edClient->setPlainText(memoText(GetClientAddressBlock(client, true, false, true, false)));
        } catch (const std::exception&) {
            m_form.edClient->clear(); // the memo stays empty
        }
        // The client's company and review in one read on the window's connection.
        const QSqlRecord row = sql::firstRow(
            db, QStringLiteral("SELECT Company, NextReviewDate, ReviewFreq FROM Clients WHERE \"GUID\" = ?"), {client});
        company = row.value(0).toString();
        if (auto* d = qobject_cast<TDateTodayEdit*>(edNextReviewDate))
            d->setDate(VariantToDate(row.value(1)));
        const int freq = row.value(2).toInt();
        if (freq > 0 && cbReviewFreq->findData(freq) >= 0)
            cbReviewFreq->setCurrentIndex(cbReviewFreq->findData(freq));
        HasDefaultEmail = ClientHasDefaultEmail(db, client);
        openTelephones(m_telephones, {TelGrid, TelGrid2}, client, true);
        SellingThruUsCount = ClientApplicantCount(db, client);
    }
    // Without a current house row the sale type counts as 1, as it does in updateActions, where
    // only values above 1 give the renting wording.
    const int saleType = m_form.tblHouses().Active() && m_form.tblHouses().RecNo() > 0
                             ? m_form.tblHouses().FieldByName(QStringLiteral("SaleTypeInt")).AsInteger()
                             : 1;
    m_form.MainPageControl->setTabText(
        m_form.MainPageControl->indexOf(m_form.VendorTabSheet),
        VendorPageCaption(saleType, company, m_form.edClient->toPlainText()));
    m_loading = was;
    updateActions();
}

// Shows the client of the current additional vendor. It runs when the table scrolls and is also
// called directly after a load or a cancel. With no row, or a row without a client, the address is
// blank and openTelephones only clears the grid.
void THouseVendorPage::addVendorScrolled()
{
    if (m_loading || m_form.Starting)
        return;
    edAddVClient->clear();
    QString client;
    if (m_addVendors->Active() && m_addVendors->RecNo() > 0)
        client = m_addVendors->FieldByName(QStringLiteral("ClientGUID")).AsString();
    if (!client.isEmpty()) {
        try {
            edAddVClient->setPlainText(memoText(GetClientAddressBlock(client, true, false, false, false)));
        } catch (const std::exception&) {
            edAddVClient->clear();
        }
    }
    openTelephones(m_telephones2, {gAddVendTels}, client, false);
    updateActions();
}

// Puts the rate from the branch's commission scale into the vendor row. It needs a current row in
// both the vendor and the house table, and does nothing when either is lacking or when
// CommissionScaleRate returns no rate.
void THouseVendorPage::ApplyCommissionScale()
{
    TTable& v = m_form.tblVendors();
    TTable& h = m_form.tblHouses();
    if (!v.Active() || v.RecNo() <= 0 || !h.Active() || h.RecNo() <= 0)
        return;
    // A null rate is passed on as 0.0, so the scale cannot tell a rate not yet entered from one
    // entered as zero.
    const TField& current = v.FieldByName(QStringLiteral("CommissionRate"));
    const auto rate = CommissionScaleRate(m_dm.Branch.Commission, v.FieldByName(QStringLiteral("FixedComm")).AsBoolean(),
                                          h.FieldByName(QStringLiteral("SalePrice")).AsMoney(),
                                          h.FieldByName(QStringLiteral("AskPrice")).AsMoney(),
                                          current.IsNull() ? 0.0 : current.AsFloat());
    if (!rate)
        return;
    // A row that is only being browsed is put into edit first, unless the table cannot be
    // modified; one already in edit or insert takes the value as it stands. Nothing is posted
    // here, so the new rate waits in the row until it is saved.
    if (v.State() == dsBrowse) {
        if (!v.CanModify())
            return;
        v.Edit();
    }
    v.FieldByName(QStringLiteral("CommissionRate")).SetValue(*rate);
}

// Gathers what the vendor's post needs to know about the property and returns the plan to the
// caller. Without a current house row the GUID, archived flag and asking price stay at their
// defaults.
TVendorPostPlan THouseVendorPage::PrepareVendorSave()
{
    TTable& h = m_form.tblHouses();
    TVendorPostContext c;
    if (h.Active() && h.RecNo() > 0) {
        c.houseGUID = h.FieldByName(QStringLiteral("GUID")).AsString();
        c.archived = h.FieldByName(QStringLiteral("Archived")).AsBoolean();
        c.askPrice = h.FieldByName(QStringLiteral("AskPrice")).AsMoney();
    }
    c.now = m_dm.ServerNow();
    return PrepareVendorPost(m_form.tblVendors(), c);
}

bool THouseVendorPage::AddVendorsEditing() const
{
    return m_addVendors->State() == dsEdit || m_addVendors->State() == dsInsert;
}

// True means that nothing is left pending: either no row was being edited or the post succeeded.
// An exception is shown to the user and becomes false, so it does not reach the caller; a false
// from OptimisticPost is passed on without a message from here.
bool THouseVendorPage::PostPendingAddVendor()
{
    if (!AddVendorsEditing())
        return true;
    try {
        return m_dm.OptimisticPost(*m_addVendors);
    } catch (const std::exception& e) {
        ShowMessageDlg(&m_form, QString::fromUtf8(e.what()), mtError, {mbOK});
        return false;
    }
}

void THouseVendorPage::CancelAddVendor()
{
    if (AddVendorsEditing())
        m_addVendors->Cancel();
    // The address and numbers are read again even if nothing was cancelled, as giving up an insert
    // can bring back a row with a different client. This also refreshes the Save and Cancel
    // actions.
    addVendorScrolled();
}

void THouseVendorPage::vendorFieldChanged(const QString& field)
{
    if (m_loading)
        return;
    TTable& v = m_form.tblVendors();
    // Keeps the referrer in line with the Referred tick. The row must already be in edit or
    // insert, because another field is about to be written. That write concerns FSReferrerGUID,
    // which matches none of the tests here, so it cannot set off a second round.
    if (field == QLatin1String("MtgRefMade") && (v.State() == dsEdit || v.State() == dsInsert)) {
        const QString referrer = ReferrerAfterReferralChange(v.FieldByName(field).AsBoolean(), m_dm.Session.LoginGUID);
        TField& f = v.FieldByName(QStringLiteral("FSReferrerGUID"));
        // An empty answer clears the field instead of storing an empty text in it.
        if (referrer.isEmpty())
            f.Clear();
        else
            f.SetValue(referrer);
    }
    // These two fields bear on the form's commands, so it is the form's updateActions that is
    // called, not this page's method of the same name.
    if (field == QLatin1String("MortgageReqd") || field == QLatin1String("MtgRefMade"))
        m_form.updateActions();
}

void THouseVendorPage::reviewDateEdited()
{
    const QString client = vendorClientGUID();
    auto* d = qobject_cast<TDateTodayEdit*>(edNextReviewDate);
    if (m_loading || client.isEmpty() || !d)
        return;
    // The date is written and then read back, so the editor shows what is stored for the client.
    // m_loading keeps the setDate call from coming back into this method. Setting it to plain
    // false afterwards is enough, as the method has already returned if it was set on entry.
    SetClientNextReviewDate(client, d->date());
    m_loading = true;
    d->setDate(GetClientNextReviewDate(client));
    m_loading = false;
}

void THouseVendorPage::reviewFreqEdited()
{
    const QString client = vendorClientGUID();
    if (m_loading || client.isEmpty())
        return;
    try {
        // The frequency is passed together with the server's date, and the next review date is
        // read again below because it may have moved with the frequency. That reading also happens
        // after a database error, so the editor shows the stored date in either case.
        SetClientReviewFreq(client, cbReviewFreq->currentData().toInt(), m_dm.ServerDate());
    } catch (const DbError& e) {
        ShowMessageDlg(&m_form, e.message(), mtError, {mbOK});
    }
    m_loading = true;
    if (auto* d = qobject_cast<TDateTodayEdit*>(edNextReviewDate))
        d->setDate(GetClientNextReviewDate(client));
    m_loading = false;
}

// --- actions -------------------------------------------------------------------------------------

void THouseVendorPage::updateActions()
{
    // aChangeVendor stands for the whole set: it is made in buildRibbon, after the tabs, so while
    // it is null the actions and editors used below may not exist yet.
    if (!aChangeVendor)
        return;
    TTable& v = m_form.tblVendors();
    TTable& h = m_form.tblHouses();
    const ModuleRegistry& modules = ModuleRegistry::instance();
    const bool current = currentMode();
    const bool rows = listHasRows();
    const bool vendorRow = v.Active() && v.RecNo() > 0;
    const bool vendorEditing = v.State() == dsEdit || v.State() == dsInsert;
    const bool houseRow = h.Active() && h.RecNo() > 0;
    // False while a new property is still being inserted, and before RecordLoaded has supplied a
    // GUID. Additional vendors carry the property's GUID in their rows, so they can be added only
    // once it is there.
    const bool saved = rows && m_form.memTblHouses().State() != dsInsert && !m_house.isEmpty();
    const bool avOpen = m_addVendors->Active();
    const bool avEditing = AddVendorsEditing();
    const bool avRow = avOpen && m_addVendors->RecNo() > 0;

    // The client look-up and the client record belong to the contacts subsystem.
    const bool lookup = modules.has<TClientLookupRequest>();
    const bool clients = modules.has<TClientRequest>();
    // The owner can be changed only while the vendor row is not being edited, so a half-finished
    // edit has to be saved or cancelled first.
    aChangeVendor->setEnabled(current && vendorRow && !vendorEditing && saved && lookup);
    aAVAdd->setEnabled(current && avOpen && saved && clients);
    aAVAddSame->setEnabled(current && avOpen && saved && !vendorClientGUID().isEmpty() && clients);
    aAVSave->setEnabled(current && avEditing);
    aAVCancel->setEnabled(current && avEditing);
    aAVDelete->setEnabled(current && avRow);
    edAddVClient->setEnabled(avRow);
    edAddVendorsNotes->setEnabled(avRow);

    auto* main = AsFrame(m_form.m_owner.data());
    // Without a main frame to ask, applicants are taken to exist, so that the command is not held
    // back on that account.
    const bool applicantsExist = main ? main->applicantsExist() : true;
    aRegister->setEnabled(current && rows);
    // SellingThruUsCount, the number of applicant records found for the vendor's client, makes
    // this command and Buying thru Us exclude each other: with 0 only registering is possible,
    // with 2, say, only Buying thru Us.
    aRegisterAsApp->setEnabled(current && rows && SellingThruUsCount == 0 && applicantsExist
                               && modules.has<TApplicantsRequest>() && !vendorClientGUID().isEmpty());
    const int saleType = houseRow ? h.FieldByName(QStringLiteral("SaleTypeInt")).AsInteger() : 1;
    // Offered only for sale types above 1 and while the property has no landlord yet. The houseRow
    // test comes before the field is read, so LandlordGUID is not asked for without a current row.
    aRegisterAsLandlord->setEnabled(
        current && rows && houseRow && h.FieldByName(QStringLiteral("LandlordGUID")).AsString().isEmpty()
        && saleType > 1 && modules.has<TLettingsRequest>() && !vendorClientGUID().isEmpty());
    aBuyingThruUs->setText(saleType > 1 ? QStringLiteral("Renting thru Us") : QStringLiteral("Buying thru Us"));
    aBuyingThruUs->setEnabled(rows && SellingThruUsCount >= 1 && modules.has<TApplicantsRequest>());
    btnAMLRisks->setEnabled(rows && modules.has<TAMLRiskRequest>());

    // isVisibleTo asks whether the button would show if its tab were in front. A plain isVisible
    // would be false whenever another tab is open, and the action would then depend on the tab the
    // user happens to be on.
    bool resend = vendorRow && !vendorEditing && layMortgageReSendReferral->isVisibleTo(m_form.tabFS);
    if (resend) {
        // The fields are read only after vendorRow has been found true. A referral can be sent
        // again if it was passed on before, as referred or as non-referred, and has not been
        // cancelled since.
        resend = !v.FieldByName(QStringLiteral("FSCancelled")).AsBoolean() &&
                 (v.FieldByName(QStringLiteral("FSPassedAsReferred")).AsBoolean() ||
                  v.FieldByName(QStringLiteral("FSPassedAsNonReferred")).AsBoolean());
    }
    aResendReferral->setEnabled(resend);
}

} // namespace hlm
