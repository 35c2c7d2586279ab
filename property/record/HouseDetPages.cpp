/*
 * Builds the property window's ribbon and its three pages: Property, Advanced and Vendor. The
 * helpers at the top create an editor, give it an object name and bind it to a field of the record
 * through TFieldLinks, so the property page has no loading or saving code of its own. Ribbon
 * actions are connected to handlers of the same form, many of them defined elsewhere. The property
 * page must be built before the vendor page, which places contact details in a group box on it.
 */
#include "property/record/HouseDet.h"
#include "shell/data/DataModule.h"
#include "shell/record/FieldLinks.h"
#include "platform/widgets/Grid.h"
#include "shell/common/HWCurrencyEdit.h"
#include "platform/widgets/HWMisc.h"
#include "property/record/HouseCommands.h"
#include "property/record/HouseExpenses.h"
#include "property/record/HouseMedia.h"
#include "property/record/HouseVendors.h"
#include "platform/db/MemTable.h"
#include "platform/widgets/Ribbon.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "shell/common/CheckListEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSqlQuery>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace hlm {

namespace {

// Pads to two digits for the numbered fields and pick lists: 1 gives "01" and 10 gives "10".
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QGroupBox* group(const QString& caption, const QString& name, QWidget* parent)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(name);
    return g;
}

// The range starts at 0, so a negative number can't be entered. Qt also clamps values set from
// code, so max has to cover what the field may hold: with the default, 1200 would show as 999.
QSpinBox* spin(QWidget* parent, const QString& name, int max = 999)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(0, max);
    return s;
}

// A combo of a shared pick list bound to a field.
QComboBox* linkedCombo(TFieldLinks& links, const TPickLists& lists, QWidget* parent, const QString& name,
                       const QString& list, const QString& field, bool blank)
{
    // The items go in before the link is made, so the combo already has its choices when the field
    // is bound to it. With blank set, the list also gets an empty choice.
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    TFieldLinks::FillCombo(c, lists[list], blank);
    links.Link(c, field);
    return c;
}

// The portal property types (the data module's qRMLU): "Group - Type", the ID
// stored; a blank first item stores 0 (none chosen).
QComboBox* portalClassCombo(TFieldLinks& links, TDataSet& rmlu, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("cbRMLU"));
    c->addItem(QString(), 0);
    // The dataset belongs to the data module and is shared, so it is opened only if needed and
    // left open afterwards. The loop starts with First because the cursor may be anywhere, and it
    // ends at the end of the data.
    if (!rmlu.Active())
        rmlu.Open();
    for (rmlu.First(); !rmlu.Eof(); rmlu.Next())
        c->addItem(rmlu.FieldByName(QStringLiteral("Group")).AsString() + QStringLiteral(" - ") +
                       rmlu.FieldByName(QStringLiteral("Type")).AsString(),
                   rmlu.FieldByName(QStringLiteral("ID")).AsInteger());
    c->setMaxVisibleItems(20);
    links.Link(c, QStringLiteral("RMClass"));
    return c;
}

// A date editor of the shared kind (with its "today" button) bound to a field.
QWidget* linkedDate(TFieldLinks& links, THWDataModule& dm, QWidget* parent, const QString& name, const QString& field)
{
    // The data module decides which widget this is, and the code here knows it only as a QWidget.
    // That is why it is bound with LinkUser, not with the Link call used for the standard Qt
    // editors.
    QWidget* d = dm.CreateSharedEditor(QStringLiteral("DatedNotesDate"), parent);
    d->setObjectName(name);
    links.LinkUser(d, field);
    return d;
}

} // namespace

// Creates the actions and connects them, but leaves their enabled states to the update methods. It
// has to run before buildListColumns, which uses aTBFilter. The order of the calls here is also
// the order in which actions are added to their groups.
void THouseDetailsForm::buildRibbon()
{
    const QString recordGroup = QStringLiteral("Record");
    aTBAdd = addRibbonAction(recordGroup, QStringLiteral("aTBAdd"), QStringLiteral("Add"));
    aTBSave = addRibbonAction(recordGroup, QStringLiteral("aTBSave"), QStringLiteral("Save"));
    aTBCancel = addRibbonAction(recordGroup, QStringLiteral("aTBCancel"), QStringLiteral("Undo"));
    aTBDelete = addRibbonAction(recordGroup, QStringLiteral("aTBDelete"), QStringLiteral("Delete"));
    // Uses the platform's own Save key, which is Ctrl+S on Windows.
    aTBSave->setShortcut(QKeySequence::Save);
    connect(aTBAdd, &QAction::triggered, this, &THouseDetailsForm::aTBAddExecute);
    // A new property starts with its vendor's client record, which the contacts subsystem opens.
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, &THouseDetailsForm::updateActions);
    connect(aTBSave, &QAction::triggered, this, &THouseDetailsForm::aTBSaveExecute);
    connect(aTBCancel, &QAction::triggered, this, &THouseDetailsForm::aTBCancelExecute);
    connect(aTBDelete, &QAction::triggered, this, &THouseDetailsForm::aTBDeleteExecute);
    aTBFilter = addRibbonAction(QStringLiteral("List"), QStringLiteral("aTBFilter"), QStringLiteral("Filter"));
    connect(aTBFilter, &QAction::triggered, this, &THouseDetailsForm::aTBFilterExecute);
    const QString propertyGroup = QStringLiteral("Property");
    // The tab holds many commands: all but the record's own are small buttons, three to a column.
    aImages = addRibbonAction(propertyGroup, QStringLiteral("aImages"), QStringLiteral("Images"), false);
    aEPC = addRibbonAction(propertyGroup, QStringLiteral("aEPC"), QStringLiteral("EPC"), false);
    connect(aImages, &QAction::triggered, this, &THouseDetailsForm::aImagesExecute);
    connect(aEPC, &QAction::triggered, this, &THouseDetailsForm::aEPCExecute);
    aGoogleMapSelected =
        addRibbonAction(propertyGroup, QStringLiteral("aGoogleMapSelected"), QStringLiteral("Map"), false);
    aGoogleMaps = addRibbonAction(propertyGroup, QStringLiteral("aGoogleMaps"), QStringLiteral("Map All"), false);
    connect(aGoogleMapSelected, &QAction::triggered, this, &THouseDetailsForm::aGoogleMapSelectedExecute);
    connect(aGoogleMaps, &QAction::triggered, this, &THouseDetailsForm::aGoogleMapsExecute);
    buildSubRecordActions();
    // THouseCommands adds its buttons through this callback, so they land in the form's ribbon.
    // The false passed on here makes them small buttons, like the other property commands.
    Commands = new THouseCommands(*this, [this](const QString& group, const QString& name, const QString& caption) {
        return addRibbonAction(group, name, caption, false);
    });
    // The archive's own group is shown only in archive mode.
    RibbonGroup* archive = ribbonGroup(QStringLiteral("Archive"));
    archive->setObjectName(QStringLiteral("BarArchive"));
    // The group is hidden, not left out, in the live window. buildArchiveActions then asks for it
    // by the same caption and fills it in either mode, so the archive actions exist even when they
    // can't be seen.
    archive->setVisible(UseArchive);
    buildArchiveActions();
}

// The order matters: buildPropertyPage creates layHousesGroupTelOnMainTab, and buildVendorPage
// hands that box to the vendor page. Building the vendor page first would pass a box that doesn't
// exist yet.
void THouseDetailsForm::buildPages()
{
    MainPageControl = new QTabWidget(PageArea());
    MainPageControl->setObjectName(QStringLiteral("MainPageControl"));
    PageLayout()->addWidget(MainPageControl);

    auto* scroll = new QScrollArea(MainPageControl);
    // Lets the page grow with the scroll area and scroll only when there is too little room.
    // Without it the page would keep its own size in a larger window.
    scroll->setWidgetResizable(true);
    // The page is created without a parent, and setWidget below makes the scroll area its owner.
    TabsheetMain = buildPropertyPage();
    TabsheetMain->setObjectName(QStringLiteral("TabsheetMain"));
    scroll->setWidget(TabsheetMain);
    MainPageControl->addTab(scroll, QStringLiteral("Property"));

    AdvancedTab = new QWidget(MainPageControl);
    AdvancedTab->setObjectName(QStringLiteral("AdvancedTab"));
    auto* adv = new QVBoxLayout(AdvancedTab);
    SearchCheckList = new QListWidget(AdvancedTab);
    SearchCheckList->setObjectName(QStringLiteral("SearchCheckList"));
    SearchCheckList->setViewMode(QListView::ListMode);
    // Items run down a column and wrap into the next at the bottom edge. With cells 22 pixels
    // high, a list about 220 pixels high holds ten to a column.
    SearchCheckList->setFlow(QListView::TopToBottom);
    SearchCheckList->setWrapping(true); // four columns across
    SearchCheckList->setGridSize(QSize(180, 22));
    // Qt sends itemChanged for changes made by code as well as by the user. Filling or ticking the
    // list from a record therefore also reaches searchTicksChanged, unless the list's signals are
    // blocked meanwhile.
    connect(SearchCheckList, &QListWidget::itemChanged, this, [this] { searchTicksChanged(); });
    adv->addWidget(SearchCheckList);
    MainPageControl->addTab(AdvancedTab, QStringLiteral("Advanced"));

    VendorTabSheet = buildVendorPage();
    VendorTabSheet->setObjectName(QStringLiteral("VendorTabSheet"));
    MainPageControl->addTab(VendorTabSheet, QStringLiteral("Vendor"));
}

// Lays out group boxes in a two-column grid, with the pictures and dated notes across both columns
// at the bottom. Each record editor is bound to its field through m_houseLinks, which must exist
// before this runs. Editors that other methods need are kept in members; the rest are reached
// through their links or object names.
QWidget* THouseDetailsForm::buildPropertyPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    TFieldLinks& L = *m_houseLinks;
    const TPickLists& lists = m_dm.PickLists();

    // Address and price.
    QGroupBox* address = group(QStringLiteral("Address"), QStringLiteral("layHousesGroupAddress"), page);
    auto* af = new QFormLayout(address);
    edHouseAddress = new QPlainTextEdit(address);
    edHouseAddress->setTabChangesFocus(true); // Tab moves on; an address holds no tabs
    edHouseAddress->setObjectName(QStringLiteral("edHouseAddress"));
    edHouseAddress->setMaximumHeight(90);
    L.Link(edHouseAddress, QStringLiteral("HouseAddress"));
    // The address is entered through the address dialog (not for the archive).
    auto* addressRow = new QWidget(address);
    auto* ar = new QHBoxLayout(addressRow);
    ar->setContentsMargins(0, 0, 0, 0);
    ar->addWidget(edHouseAddress);
    btnHouseAddress = new QToolButton(addressRow);
    btnHouseAddress->setObjectName(QStringLiteral("btnHouseAddress"));
    btnHouseAddress->setText(QStringLiteral("..."));
    // Hidden in the archive window, so EditHouseAddress can't be started from this button there.
    btnHouseAddress->setVisible(!UseArchive);
    ar->addWidget(btnHouseAddress, 0, Qt::AlignTop);
    connect(btnHouseAddress, &QToolButton::clicked, this, [this] { EditHouseAddress(); });
    af->addRow(QStringLiteral("Address"), addressRow);
    // The field name also supplies the object name, so Address_Town gives edAddress_Town. Renaming
    // a field here changes the name by which the editor can be found.
    for (const auto& [field, caption] : {std::pair{"Address_Town", "Town"}, std::pair{"Address_County", "County"},
                                         std::pair{"Address_PostCode", "Postcode"},
                                         std::pair{"Address_Country", "Country"}}) {
        auto* e = new QLineEdit(address);
        e->setObjectName(QStringLiteral("ed") + QString::fromLatin1(field));
        L.Link(e, QString::fromLatin1(field));
        af->addRow(QString::fromLatin1(caption), e);
    }
    auto* tax = new QComboBox(address);
    tax->setObjectName(QStringLiteral("cbTaxBand"));
    tax->addItem(QString());
    for (const char* band : {"A", "B", "C", "D", "E", "F", "G", "H"})
        tax->addItem(QString::fromLatin1(band), QString::fromLatin1(band));
    // New Home is stored as a single space, which is a value of its own and not the same as the
    // empty first choice. Trimming the band would remove the difference between the two.
    tax->addItem(QStringLiteral("New Home"), QStringLiteral(" "));
    L.Link(tax, QStringLiteral("TaxBand"));
    af->addRow(QStringLiteral("Tax Band"), tax);
    grid->addWidget(address, 0, 0);

    QGroupBox* price = group(QStringLiteral("Price"), QStringLiteral("layHousesGroupPrice"), page);
    auto* pf = new QFormLayout(price);
    edAskPrice = new QLineEdit(price);
    edAskPrice->setObjectName(QStringLiteral("edAskPrice"));
    CurrencyThousandsFilter::install(edAskPrice);
    L.Link(edAskPrice, QStringLiteral("AskPrice"));
    lblAskPrice = new QLabel(QStringLiteral("Ask Price"), price);
    pf->addRow(lblAskPrice, edAskPrice);
    auto* salePrice = new QLineEdit(price);
    salePrice->setObjectName(QStringLiteral("edSalePrice"));
    L.Link(salePrice, QStringLiteral("SalePrice"));
    lblSalePrice = new QLabel(QStringLiteral("Sale price"), price);
    pf->addRow(lblSalePrice, salePrice);
    auto* details = new QLineEdit(price);
    details->setObjectName(QStringLiteral("edUserPriceDetails"));
    L.Link(details, QStringLiteral("UserPriceDetails"));
    pf->addRow(QStringLiteral("Price Details"), details);
    // Shortens the calls below by filling in the links and pick lists. It captures both by
    // reference, so it must not be kept beyond this method. Without the last argument the combo
    // has no blank choice.
    auto combo = [&L, &lists](QWidget* parent, const QString& name, const QString& list, const QString& field,
                              bool blank = false) { return linkedCombo(L, lists, parent, name, list, field, blank); };
    cbSaleType = combo(price, QStringLiteral("cbSaleType"), QStringLiteral("SaleRentCombo"), QStringLiteral("SaleTypeInt"));
    pf->addRow(QStringLiteral("Type"), cbSaleType);
    // This combo and cbLettingStatus below edit the same field, SaleStatusInt, with different
    // lists of texts. A change to how that field is bound or stored has to be made with both in
    // mind.
    cbSaleStatus = combo(price, QStringLiteral("cbSaleStatus"), QStringLiteral("SaleStatusIntCombo"),
                         QStringLiteral("SaleStatusInt"));
    pf->addRow(QStringLiteral("Status"), cbSaleStatus);
    cbLettingStatus = combo(price, QStringLiteral("cbLettingStatus"), QStringLiteral("LettingStatusIntCombo"),
                            QStringLiteral("SaleStatusInt"));
    pf->addRow(QStringLiteral("Letting Status"), cbLettingStatus);
    pf->addRow(QStringLiteral("Tenure"), combo(price, QStringLiteral("cbTenure"), QStringLiteral("TenureCombo"),
                                               QStringLiteral("LeaseInt")));
    auto* hasToBuy = new QCheckBox(QStringLiteral("Has to Buy"), price);
    hasToBuy->setObjectName(QStringLiteral("cbDependentPurchase"));
    L.Link(hasToBuy, QStringLiteral("DependentPurchase"));
    pf->addRow(QString(), hasToBuy);
    // Qt sends activated only when the user picks an item, not when code sets the index. Showing
    // another record therefore doesn't run these handlers, and code that changes the combos must
    // call SaleTypeLayout and applyStatusColour itself.
    connect(cbSaleType, &QComboBox::activated, this, [this] { SaleTypeLayout(); });
    connect(cbSaleStatus, &QComboBox::activated, this, [this] { applyStatusColour(); });
    connect(cbLettingStatus, &QComboBox::activated, this, [this] { applyStatusColour(); });
    grid->addWidget(price, 0, 1);

    // Rooms, keys and alarm.
    QGroupBox* rooms = group(QStringLiteral("Rooms"), QStringLiteral("layHousesGroupRooms"), page);
    auto* rf = new QFormLayout(rooms);
    for (const auto& [field, caption] : {std::pair{"NumBeds", "Bedrooms"}, std::pair{"NumBaths", "Bathrooms"},
                                         std::pair{"NumRecept", "Receptions"}, std::pair{"NumGarage", "Garages"}}) {
        QSpinBox* s = spin(rooms, QStringLiteral("ed") + QString::fromLatin1(field));
        L.Link(s, QString::fromLatin1(field));
        rf->addRow(QString::fromLatin1(caption), s);
    }
    // Needs a far higher limit than the room counts: with the default of 999, an area of 1,500
    // square feet would be cut to 999.
    QSpinBox* sq = spin(rooms, QStringLiteral("edSqFeet"), 999999);
    L.Link(sq, QStringLiteral("SqFeet"));
    rf->addRow(QStringLiteral("Square Feet"), sq);
    QSpinBox* key = spin(rooms, QStringLiteral("edKeyNo"), 99999);
    L.Link(key, QStringLiteral("KeyNo"));
    rf->addRow(QStringLiteral("Key No"), key);
    auto* keyLetter = new QLineEdit(rooms);
    keyLetter->setObjectName(QStringLiteral("edKeyLetter"));
    // Qt applies the limit to text set from code too, so a longer stored value shows just its
    // first character.
    keyLetter->setMaxLength(1);
    L.Link(keyLetter, QStringLiteral("KeyLetter"));
    rf->addRow(QStringLiteral("Key Letter"), keyLetter);
    auto* alarmed = new QCheckBox(QStringLiteral("Alarmed"), rooms);
    alarmed->setObjectName(QStringLiteral("cbAlarmed"));
    L.Link(alarmed, QStringLiteral("Alarmed"));
    rf->addRow(QString(), alarmed);
    edAlarmCode = new QLineEdit(rooms);
    edAlarmCode->setObjectName(QStringLiteral("edAlarmCode"));
    // The code is masked on screen but bound like the other fields. The event filter lets this
    // form see the editor's events before the editor does.
    edAlarmCode->setEchoMode(QLineEdit::Password);
    edAlarmCode->setMaxLength(10);
    edAlarmCode->installEventFilter(this);
    L.Link(edAlarmCode, QStringLiteral("AlarmCode"));
    rf->addRow(QStringLiteral("Code"), edAlarmCode);
    grid->addWidget(rooms, 1, 0);

    // Branch, negotiator and classifications.
    QGroupBox* classes = group(QStringLiteral("Classifications"), QStringLiteral("layHousesGroupClasses"), page);
    auto* cf = new QFormLayout(classes);
    // The true at the end adds a blank choice, so the branch can be left unset. The same goes for
    // the negotiators and the upload branch below.
    cbBranch = combo(classes, QStringLiteral("cbBranch"), QStringLiteral("BranchMnemCombo"),
                     QStringLiteral("ManagingMnem"), true);
    cf->addRow(QStringLiteral("Branch"), cbBranch);
    cbNegotiatorGUID = combo(classes, QStringLiteral("cbNegotiatorGUID"), QStringLiteral("NegotiatorCombo"),
                             QStringLiteral("NegotiatorGUID"), true);
    cf->addRow(QStringLiteral("Negotiator"), cbNegotiatorGUID);
    cbSalesNegotiatorGUID = combo(classes, QStringLiteral("cbSalesNegotiatorGUID"), QStringLiteral("NegotiatorCombo"),
                                  QStringLiteral("SalesNegotiatorGUID"), true);
    cf->addRow(QStringLiteral("Sales Negotiator"), cbSalesNegotiatorGUID);
    cbUploadBranch = combo(classes, QStringLiteral("cbUploadBranch"), QStringLiteral("BranchMnemCombo"),
                           QStringLiteral("UploadMnem"), true);
    cf->addRow(QStringLiteral("Upload Branch"), cbUploadBranch);
    // The portal feeds' property type: without one no portal takes the property.
    cbRMLU = portalClassCombo(L, m_dm.qRMLU(), classes);
    cf->addRow(QStringLiteral("Rightmove"), cbRMLU);
    // The fields count from 1 and the arrays from 0: i = 1 fills cbClassVal[0], bound to
    // ClassVal01 with the list ClassVal01Combo. The labels are kept next to their combos under the
    // same index, starting with plain captions such as "Class 01".
    for (int i = 1; i <= 10; ++i) {
        const QString n = two(i);
        cbClassVal[i - 1] = combo(classes, QStringLiteral("cbClassVal") + n, QStringLiteral("ClassVal") + n +
                                  QStringLiteral("Combo"), QStringLiteral("ClassVal") + n, true);
        layHousesItemClassVal[i - 1] = new QLabel(QStringLiteral("Class ") + n, classes);
        layHousesItemClassVal[i - 1]->setObjectName(QStringLiteral("layHousesItemClassVal") + n);
        cf->addRow(layHousesItemClassVal[i - 1], cbClassVal[i - 1]);
    }
    grid->addWidget(classes, 1, 1);

    QGroupBox* vclasses = group(QStringLiteral("Vendor Classifications"), QStringLiteral("layHousesGroupVendClasses"),
                                page);
    auto* vf = new QFormLayout(vclasses);
    // Same scheme as above, but the list's name differs from the field's: j = 2 binds VendVal02 to
    // the list VendClassVal02Combo and stores both widgets at index 1.
    for (int j = 1; j <= 5; ++j) {
        const QString n = two(j);
        cbVendVal[j - 1] = combo(vclasses, QStringLiteral("cbVendVal") + n,
                                 QStringLiteral("VendClassVal") + n + QStringLiteral("Combo"),
                                 QStringLiteral("VendVal") + n, true);
        layHousesItemVendVal[j - 1] = new QLabel(QStringLiteral("Class ") + n, vclasses);
        layHousesItemVendVal[j - 1]->setObjectName(QStringLiteral("layHousesItemVendVal") + n);
        vf->addRow(layHousesItemVendVal[j - 1], cbVendVal[j - 1]);
    }
    // The two pipeline combos share one list but are bound to different fields, PipelineGUID for
    // the branch and RefPipelineGUID for the referrer.
    auto* plBranch = combo(vclasses, QStringLiteral("cbPLBranch"), QStringLiteral("PipelineBranchCombo"),
                           QStringLiteral("PipelineGUID"), true);
    auto* plRef = combo(vclasses, QStringLiteral("cbPlRef"), QStringLiteral("PipelineBranchCombo"),
                        QStringLiteral("RefPipelineGUID"), true);
    auto* plBranchLabel = new QLabel(QStringLiteral("Pipeline Branch"), vclasses);
    plBranchLabel->setObjectName(QStringLiteral("layHousesItemPipelineBranch"));
    auto* plRefLabel = new QLabel(QStringLiteral("Referred By"), vclasses);
    plRefLabel->setObjectName(QStringLiteral("layHousesItemRefPipeline"));
    vf->addRow(plBranchLabel, plBranch);
    vf->addRow(plRefLabel, plRef);
    grid->addWidget(vclasses, 2, 0);

    // Lettings, review and notes.
    QGroupBox* lettings = group(QStringLiteral("Lettings"), QStringLiteral("layHousesGroupLettings"), page);
    auto* lf = new QFormLayout(lettings);
    lf->addRow(QStringLiteral("Available From"),
               linkedDate(L, m_dm, lettings, QStringLiteral("edLetAvailableFrom"), QStringLiteral("LetAvailableFrom")));
    lf->addRow(QStringLiteral("Letting Type"), combo(lettings, QStringLiteral("cbLettingType"),
                                                     QStringLiteral("LettingType"), QStringLiteral("LettingType")));
    // Who may live there: a bit per item of the shared list, "Not Specified" when none is ticked.
    const TPickList& lettingClasses = lists[QStringLiteral("LettingClasses")];
    // Several classes can be ticked at once and are stored together in one field as bits, so an
    // ordinary combo wouldn't do. The items and the drop-down text are set before the link is
    // made.
    cbLettingClasses = new TCheckListEdit(TCheckListStore::Bits, lettings);
    cbLettingClasses->setObjectName(QStringLiteral("cbLettingClasses"));
    QList<QPair<QString, int>> classItems;
    // The item values are turned into numbers because the bits need them. A value that isn't a
    // number becomes 0.
    for (const TPickItem& item : lettingClasses.Items())
        classItems.append({item.Description, item.Value.toInt()});
    cbLettingClasses->setItems(classItems);
    cbLettingClasses->setDropDown(lettingClasses.EmptySelectionText);
    L.LinkUser(cbLettingClasses, QStringLiteral("LettingClasses"));
    lf->addRow(QStringLiteral("Letting Classes"), cbLettingClasses);
    auto* bond = new QLineEdit(lettings);
    bond->setObjectName(QStringLiteral("edLetBond"));
    L.Link(bond, QStringLiteral("LetBond"));
    lf->addRow(QStringLiteral("Bond"), bond);
    cbPropMgrGUID = combo(lettings, QStringLiteral("cbPropMgrGUID"), QStringLiteral("NegotiatorCombo"),
                          QStringLiteral("PropMgrGUID"), true);
    lf->addRow(QStringLiteral("Property Manager"), cbPropMgrGUID);
    grid->addWidget(lettings, 2, 1);

    QGroupBox* notes = group(QStringLiteral("Notes"), QStringLiteral("layHousesGroupNotes"), page);
    auto* nf = new QFormLayout(notes);
    nf->addRow(QStringLiteral("Review"), combo(notes, QStringLiteral("cbReviewFreq"), QStringLiteral("ReviewFreq"),
                                               QStringLiteral("ReviewFreq"), true));
    nf->addRow(QStringLiteral("Next Review"),
               linkedDate(L, m_dm, notes, QStringLiteral("edHouseNextReviewDate"), QStringLiteral("NextReviewDate")));
    auto* propNotes = new QPlainTextEdit(notes);
    propNotes->setObjectName(QStringLiteral("edPropertyNotes"));
    propNotes->setMaximumHeight(80);
    L.Link(propNotes, QStringLiteral("PropertyNotes"));
    // The phrases offered on the notes' menu; choosing one inserts nothing here.
    PhraseMenu = new QMenu(this);
    PhraseMenu->setObjectName(QStringLiteral("PhraseMenu"));
    // The fractions take two bytes each in UTF-8, so fromUtf8 is needed here; fromLatin1, used for
    // the plain captions above, would turn each into two characters.
    for (const char* phrase : {"\u00BC", "\u00BD", "\u00BE", "Bullet"})
        PhraseMenu->addAction(QString::fromUtf8(phrase));
    {
        // The phrases are read once, while the page is built, so one added later shows up only in
        // a window opened after that. The block ends the query as soon as the menu is filled.
        QSqlQuery q = sql::exec(m_dm.dbHollowmere(), QStringLiteral("SELECT PhraseName FROM Phrases"));
        while (q.next())
            PhraseMenu->addAction(q.value(0).toString());
    }
    // This policy replaces the editor's usual cut, copy and paste menu with PhraseMenu. The
    // position arrives in the editor's own coordinates, so it is converted to screen coordinates
    // before the menu pops up there.
    propNotes->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(propNotes, &QWidget::customContextMenuRequested, this,
            [this, propNotes](const QPoint& at) { PhraseMenu->popup(propNotes->mapToGlobal(at)); });
    nf->addRow(QStringLiteral("Property Notes"), propNotes);
    auto* warning = new QPlainTextEdit(notes);
    warning->setObjectName(QStringLiteral("edWarningNote"));
    warning->setMaximumHeight(60);
    L.Link(warning, QStringLiteral("WarningNote"));
    nf->addRow(QStringLiteral("Warning Note"), warning);
    grid->addWidget(notes, 3, 0);

    layHousesGroupTelOnMainTab = group(QStringLiteral("Contact Details"), QStringLiteral("layHousesGroupTelOnMainTab"),
                                       page);
    new QVBoxLayout(layHousesGroupTelOnMainTab); // the vendor page puts the contact grid in
    grid->addWidget(layHousesGroupTelOnMainTab, 3, 1);
    // The property's pictures, one card at a time, under its details.
    ImageStrip = new TPropertyImageStrip(page);
    ImageStrip->setObjectName(QStringLiteral("ImageStrip"));
    ImageStrip->setMinimumHeight(220);
    ImageStrip->setMaximumHeight(260);
    // Opening a picture from the strip goes through the same handler as the Images button, so both
    // follow the same path.
    ImageStrip->OpenImages = [this] { aImagesExecute(); };
    grid->addWidget(ImageStrip, 4, 0, 1, 2);
    DatedNotes = new TDatedNotesPanel(m_dm, page);
    DatedNotes->setMinimumHeight(220);
    // A callback, not a fixed value: the context is worked out from the form whenever the panel
    // asks, so it follows the current property without being set again on each move.
    DatedNotes->Context = [this] { return DatedNotesContextOf(*this); };
    grid->addWidget(DatedNotes, 5, 0, 1, 2);
    // The other rows have no stretch, so any spare height on the page goes to the dated notes.
    grid->setRowStretch(5, 1);
    return page;
}

// Needs layHousesGroupTelOnMainTab from buildPropertyPage, as the contact details go there while
// the returned widget becomes the Vendor tab. VendorPage is kept for later use by the form.
QWidget* THouseDetailsForm::buildVendorPage()
{
    VendorPage = new THouseVendorPage(*this, m_dm);
    return VendorPage->BuildPage(layHousesGroupTelOnMainTab);
}

} // namespace hlm
