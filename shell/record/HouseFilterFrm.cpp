/*
 * Runs the filter window of a list: a "Standard" page of ready-made choices and an "Advanced" page
 * with a free criteria editor. Applying reads the page in front, hands its criteria to the linked
 * grid and copies the grid's filter back into the editor, so the grid holds the filter that
 * counts. Save and Load keep filters in the database per login and list kind. ShowListFilter
 * creates the window once, links the grid before showing it and afterwards only refreshes it;
 * ApplyDefaultListFilter works on a grid without any window.
 */
#include "shell/record/HouseFilterFrm.h"

#include "shell/data/DataModule.h"
#include "platform/db/DbError.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/FilterEditor.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "shell/record/SaveFilterFrm.h"
#include "shell/data/SavedFilters.h"
#include "platform/db/TDBWithSession.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace hlm {

// Copies what the window needs out of the data module, so the form itself can be built from any
// context filled in by hand.
THouseFilterContext THouseFilterContext::FromDataModule(const THWDataModule& dm)
{
    THouseFilterContext c;
    // The ID is padded to two digits, so class 3 asks for "ClassVal03Combo". The function is used
    // only during this call, which is why holding dm by reference is enough.
    c.classes = BuildFilterClasses(dm.Classifications, [&dm](int id) -> const TPickList* {
        return &dm.PickList(QStringLiteral("ClassVal%1Combo").arg(id, 2, 10, QLatin1Char('0')));
    });
    for (const TPickItem& item : dm.PickList(QStringLiteral("BranchMnemCombo")).Items())
        c.branches.append({item.Value.toString(), item.Description});
    // Entries with an empty value are left out here, because a negotiator criterion compares with
    // the value and a blank one would name nobody. The branches above are taken as they come.
    for (const TPickItem& item : dm.PickList(QStringLiteral("NegInitsCombo")).Items())
        if (!item.Value.toString().isEmpty())
            c.negotiators.append({item.Value.toString(), item.Description});
    c.thisBranchRef = dm.Branch.ThisBranchRef;
    c.canRepOnOtherBranches = dm.AdminSettings.CanRepOnOtherBranches;
    c.loginGUID = dm.Session.LoginGUID;
    return c;
}

namespace {

QSpinBox* spin(QWidget* parent, const char* name, int max)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    // The lower end of 0 is what lets a room count mean "no demand" when the criteria are built.
    s->setRange(0, max);
    return s;
}

QCheckBox* filterBox(QWidget* parent, const char* name)
{
    auto* b = new QCheckBox(QStringLiteral("Filter"), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Describes one radio button to make. The first member is the address of the form's own pointer,
// which choiceGroup fills in.
struct Choice {
    QRadioButton** button;
    const char* name;
    const char* caption;
};

// A group of two exclusive ticks (the first ticked) and its "Filter" box.
QGroupBox* choiceGroup(QWidget* parent, const char* caption, Choice first, Choice second, QCheckBox** filter,
                       const char* filterName)
{
    auto* group = new QGroupBox(QString::fromLatin1(caption), parent);
    auto* layout = new QVBoxLayout(group);
    // The list copies the two descriptions, but their button addresses still lead to the form's
    // members. Both buttons get the group box as parent, and sharing a parent is what makes Qt
    // keep them exclusive.
    for (const Choice& c : {first, second}) {
        *c.button = new QRadioButton(QString::fromLatin1(c.caption), group);
        (*c.button)->setObjectName(QString::fromLatin1(c.name));
        layout->addWidget(*c.button);
    }
    (*first.button)->setChecked(true);
    *filter = filterBox(group, filterName);
    layout->addWidget(*filter);
    return group;
}

} // namespace

// Builds both pages for every kind of list and then hides what does not apply, so the widget
// members are set whatever the kind. The window has no grid yet; LinkGrid must follow before
// applying or saving can do anything.
THouseFilterForm::THouseFilterForm(QWidget* owner, TFilterListKind kind, THouseFilterContext context)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), AModule(kind), m_context(std::move(context))
{
    setObjectName(QStringLiteral("HouseFilterForm"));
    setWindowTitle(QStringLiteral("Filter"));

    auto* layout = new QVBoxLayout(this);
    auto* toolbar = new QToolBar(this);
    aSave = toolbar->addAction(QStringLiteral("Save"), this, &THouseFilterForm::aSaveExecute);
    aLoad = toolbar->addAction(QStringLiteral("Load"), this, &THouseFilterForm::aLoadExecute);
    aSave->setObjectName(QStringLiteral("aSave"));
    aLoad->setObjectName(QStringLiteral("aLoad"));
    layout->addWidget(toolbar);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // Fills the members for the page's groups, so it has to run before the hiding further down
    // touches grpStatus and grpTenure.
    tabStandard = buildStandardPage();
    PageControl->addTab(tabStandard, QStringLiteral("Standard"));
    tabAdvanced = new QWidget(this);
    auto* adv = new QVBoxLayout(tabAdvanced);
    cxFilterControl1 = new FilterEditor(tabAdvanced);
    cxFilterControl1->setObjectName(QStringLiteral("cxFilterControl1"));
    adv->addWidget(cxFilterControl1);
    PageControl->addTab(tabAdvanced, QStringLiteral("Advanced"));
    layout->addWidget(PageControl, 1);

    auto* bottom = new QHBoxLayout;
    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnApply = new QPushButton(QStringLiteral("Apply Filter"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    bottom->addWidget(btnHelp);
    bottom->addStretch(1);
    bottom->addWidget(btnApply);
    layout->addLayout(bottom);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpContext(HelpContext); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [] { ShowHelpContext(HelpContext); });

    // What does not apply to the list is hidden.
    if (IsApplicantList(kind)) {
        // Hiding is more than looks: State() asks whether these two groups are hidden and then
        // ignores their "Filter" ticks.
        grpStatus->hide();
        grpTenure->hide();
    } else if (kind == TFilterListKind::MarketingContacts) {
        // With the tab bar gone the user cannot leave the Advanced page, so ApplyToGrid takes the
        // editor's criteria for this list.
        PageControl->tabBar()->hide();
        PageControl->setCurrentWidget(tabAdvanced);
    }
    if (owner)
        CentreFormOnControl(this, owner);
    // No grid is linked at this point, so Save starts disabled.
    updateActions();
}

// Reads m_context for branches, negotiators and classes, so the context must be in place before
// the call. The order of the blocks matters in a few spots where a signal is connected only after
// its widgets have their first values.
QWidget* THouseFilterForm::buildStandardPage()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);

    auto* price = new QGroupBox(QStringLiteral("Price"), page);
    auto* pl = new QFormLayout(price);
    MinPrice = spin(price, "MinPrice", 999999999);
    MaxPrice = spin(price, "MaxPrice", 999999999);
    for (QSpinBox* s : {MinPrice, MaxPrice}) {
        s->setPrefix(QStringLiteral("£"));
        s->setGroupSeparatorShown(true);
    }
    // The same upper price that a fresh THouseFilterState starts with; the spin box itself goes
    // higher.
    MaxPrice->setValue(9999999);
    cbFilterPrice = filterBox(price, "cbFilterPrice");
    pl->addRow(QStringLiteral("Min"), MinPrice);
    pl->addRow(QStringLiteral("Max"), MaxPrice);
    pl->addRow(cbFilterPrice);
    grid->addWidget(price, 0, 0);

    grid->addWidget(choiceGroup(page, "Sale", {&rbSale, "rbSale", "Sale"}, {&rbRent, "rbRent", "Rent"},
                                &cbFilterSaleRent, "cbFilterSaleRent"),
                    0, 1);
    // Connected after choiceGroup has ticked "Sale", so relabelStatus does not run while the
    // status boxes are still to be made. Choosing "Rent" unticks "Sale" and so arrives here too.
    connect(rbSale, &QRadioButton::toggled, this, [this] { relabelStatus(); });

    auto* rooms = new QGroupBox(QStringLiteral("Beds, Baths"), page);
    auto* rl = new QFormLayout(rooms);
    edNumBeds = spin(rooms, "edNumBeds", 99);
    edNumBaths = spin(rooms, "edNumBaths", 99);
    edNumRecept = spin(rooms, "edNumRecept", 99);
    edNumGarage = spin(rooms, "edNumGarage", 99);
    rl->addRow(QStringLiteral("Bedrooms"), edNumBeds);
    rl->addRow(QStringLiteral("Bathrooms"), edNumBaths);
    rl->addRow(QStringLiteral("Receptions"), edNumRecept);
    rl->addRow(QStringLiteral("Garages"), edNumGarage);
    cbFilterAccom = filterBox(rooms, "cbFilterAccom");
    rl->addRow(cbFilterAccom);
    grid->addWidget(rooms, 0, 2);

    grpStatus = new QGroupBox(QStringLiteral("Status"), page);
    auto* stl = new QGridLayout(grpStatus);
    int i = 0;
    for (const TStatusBox& box : StatusBoxes()) {
        auto* b = new QCheckBox(QString::fromLatin1(box.salesCaption), grpStatus);
        b->setObjectName(QString::fromLatin1(box.name));
        // Available and Available Again start ticked, matching the default set in
        // THouseFilterState.
        b->setChecked(box.tag == 1 || box.tag == 7);
        // Appended in the order of StatusBoxes(); relabelStatus and State() pair the two lists by
        // index and depend on it.
        StatusBoxWidgets << b;
        // Fills downwards, five to a column: index 6 lands in row 1 of column 1. The rows from 5
        // on are left for the buttons below.
        stl->addWidget(b, i % 5, i / 5);
        ++i;
    }
    cbFilterStatus = filterBox(grpStatus, "cbFilterStatus");
    auto* tickStatus = new QPushButton(QStringLiteral("Tick All"), grpStatus);
    auto* clearStatus = new QPushButton(QStringLiteral("Clear All"), grpStatus);
    tickStatus->setObjectName(QStringLiteral("btnStatusTickAll"));
    clearStatus->setObjectName(QStringLiteral("btnStatusClearAll"));
    stl->addWidget(cbFilterStatus, 5, 0);
    stl->addWidget(tickStatus, 6, 0);
    stl->addWidget(clearStatus, 6, 1);
    connect(tickStatus, &QPushButton::clicked, this, [this] { TickAllStatus(true); });
    connect(clearStatus, &QPushButton::clicked, this, [this] { TickAllStatus(false); });
    grid->addWidget(grpStatus, 1, 0, 1, 2);

    auto* branch = new QGroupBox(QStringLiteral("Branch"), page);
    auto* bl = new QFormLayout(branch);
    cbManagingMnem = new QComboBox(branch);
    cbManagingMnem->setObjectName(QStringLiteral("cbManagingMnem"));
    for (const auto& [mnem, text] : m_context.branches)
        cbManagingMnem->addItem(text, mnem);
    // A branch that is not in the list gives index -1, which leaves the combo without a choice;
    // State() then drops the branch filter even if it is ticked.
    cbManagingMnem->setCurrentIndex(cbManagingMnem->findData(m_context.thisBranchRef));
    // Without the right to other branches the choice stays on this branch, but the user may still
    // decide whether to filter by it.
    cbManagingMnem->setEnabled(m_context.canRepOnOtherBranches);
    cbFilterBranch = filterBox(branch, "cbFilterBranch");
    cbNegotiatorGUID = new QComboBox(branch);
    cbNegotiatorGUID->setObjectName(QStringLiteral("cbNegotiatorGUID"));
    for (const auto& [guid, inits] : m_context.negotiators)
        cbNegotiatorGUID->addItem(inits, guid);
    // Starts on the user who is logged in, or on no choice if that user is not among the
    // negotiators.
    cbNegotiatorGUID->setCurrentIndex(cbNegotiatorGUID->findData(m_context.loginGUID));
    cbFilterNeg = filterBox(branch, "cbFilterNeg");
    bl->addRow(QStringLiteral("Branch"), cbManagingMnem);
    bl->addRow(cbFilterBranch);
    bl->addRow(QStringLiteral("Negotiator"), cbNegotiatorGUID);
    bl->addRow(cbFilterNeg);
    grid->addWidget(branch, 1, 2);

    grpTenure = choiceGroup(page, "Tenure", {&rbFreehold, "rbFreehold", "Freehold"},
                            {&rbLeasehold, "rbLeasehold", "Leasehold"}, &cbFilterTenure, "cbFilterTenure");
    grid->addWidget(grpTenure, 2, 0);

    auto* address = new QGroupBox(QStringLiteral("Address"), page);
    auto* al = new QFormLayout(address);
    edAddress = new QLineEdit(address);
    edAddress->setObjectName(QStringLiteral("edAddress"));
    cbFilterAddress = filterBox(address, "cbFilterAddress");
    al->addRow(QStringLiteral("Contains"), edAddress);
    al->addRow(cbFilterAddress);
    grid->addWidget(address, 2, 1, 1, 2);

    auto* classes = new QGroupBox(QStringLiteral("Selection Criteria"), page);
    auto* cl = new QVBoxLayout(classes);
    TreeList = new QTreeWidget(classes);
    TreeList->setObjectName(QStringLiteral("TreeList"));
    TreeList->setHeaderHidden(true);
    TreeList->setColumnCount(1);
    for (const TFilterClass& c : m_context.classes) {
        auto* node = new QTreeWidgetItem(TreeList, {c.name});
        // Class nodes and value nodes use the same data role, the class ID above and the stored
        // value below, so a reader must know the level it is on.
        node->setData(0, Qt::UserRole, c.classID);
        node->setCheckState(0, Qt::Unchecked);
        for (const auto& [value, text] : c.values) {
            auto* child = new QTreeWidgetItem(node, {text});
            child->setData(0, Qt::UserRole, value);
            child->setCheckState(0, Qt::Unchecked);
        }
    }
    TreeList->expandAll();
    // Connected once the tree is filled; otherwise the check states set above would already call
    // the handler.
    connect(TreeList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { classItemChanged(item); });
    auto* tickClasses = new QPushButton(QStringLiteral("Tick All"), classes);
    auto* clearClasses = new QPushButton(QStringLiteral("Clear All"), classes);
    tickClasses->setObjectName(QStringLiteral("btnClassTickAll"));
    clearClasses->setObjectName(QStringLiteral("btnClassClearAll"));
    connect(tickClasses, &QPushButton::clicked, this, [this] { TickAllClasses(true); });
    connect(clearClasses, &QPushButton::clicked, this, [this] { TickAllClasses(false); });
    cl->addWidget(TreeList);
    auto* cb = new QHBoxLayout;
    cb->addWidget(tickClasses);
    cb->addWidget(clearClasses);
    cl->addLayout(cb);
    grid->addWidget(classes, 0, 3, 3, 1);
    return page;
}

// Runs when the choice between sale and rent changes. A box hidden for rent keeps its tick, so
// returning to "Sale" restores the user's choice, and StatusCriterion leaves it out in the
// meantime.
void THouseFilterForm::relabelStatus()
{
    const bool sale = rbSale->isChecked();
    for (int i = 0; i < StatusBoxWidgets.size(); ++i) {
        const TStatusBox& box = StatusBoxes().at(i);
        QCheckBox* b = StatusBoxWidgets.at(i);
        // A box without a lettings caption keeps its sales text, since it is about to be hidden
        // and there is no other text to show.
        b->setText(QString::fromLatin1(sale || !box.lettingsCaption ? box.salesCaption : box.lettingsCaption));
        b->setVisible(sale || box.lettingsCaption);
    }
}

// Passes a class's tick down to its values. It works in one direction only: ticking or clearing a
// single value leaves the class node as it was.
void THouseFilterForm::classItemChanged(QTreeWidgetItem* item)
{
    // Value nodes have no children, and neither has a class without values, so there is nothing to
    // pass on.
    if (item->childCount() == 0)
        return;
    const Qt::CheckState state = item->checkState(0);
    // Each setCheckState below would otherwise emit itemChanged and call this handler again for
    // the child.
    const QSignalBlocker block(TreeList);
    for (int i = 0; i < item->childCount(); ++i)
        item->child(i)->setCheckState(0, state);
}

// Also sets the boxes hidden for lettings; they take effect only once "Sale" is chosen again.
void THouseFilterForm::TickAllStatus(bool ticked)
{
    for (QCheckBox* b : StatusBoxWidgets)
        b->setChecked(ticked);
}

void THouseFilterForm::TickAllClasses(bool ticked)
{
    // With the tree's signals blocked, classItemChanged does not run, so the loop has to set the
    // values as well as the class nodes.
    const QSignalBlocker block(TreeList);
    const Qt::CheckState state = ticked ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < TreeList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = TreeList->topLevelItem(i);
        node->setCheckState(0, state);
        for (int j = 0; j < node->childCount(); ++j)
            node->child(j)->setCheckState(0, state);
    }
}

// Takes a snapshot of the Standard page without changing anything. A group's values are copied
// even when its "Filter" box is clear; the flags decide later what is used.
THouseFilterState THouseFilterForm::State() const
{
    THouseFilterState s;
    s.filterPrice = cbFilterPrice->isChecked();
    s.minPrice = Money::fromPounds(MinPrice->value());
    s.maxPrice = Money::fromPounds(MaxPrice->value());
    // The text as the editor shows it, with prefix and separators, becomes the wording of the
    // price criterion; the amounts above are what is compared.
    s.minPriceText = MinPrice->text();
    s.maxPriceText = MaxPrice->text();
    s.filterSaleRent = cbFilterSaleRent->isChecked();
    s.sale = rbSale->isChecked();
    s.filterAccom = cbFilterAccom->isChecked();
    s.beds = edNumBeds->value();
    s.baths = edNumBaths->value();
    s.recept = edNumRecept->value();
    s.garage = edNumGarage->value();
    // isHidden tells whether the group itself was hidden. isVisible would also be false whenever
    // the Advanced page is in front or the window is closed, and would lose the filter.
    s.filterStatus = cbFilterStatus->isChecked() && !grpStatus->isHidden();
    // A new state already holds 1 and 7, which would otherwise count as ticked even after the user
    // cleared them.
    s.statusTicked.clear();
    for (int i = 0; i < StatusBoxWidgets.size(); ++i)
        if (StatusBoxWidgets.at(i)->isChecked())
            s.statusTicked.insert(StatusBoxes().at(i).tag);
    // A combo without a current item has no value to compare, so the tick is ignored rather than
    // filtering on an empty branch. The negotiator below follows the same rule.
    s.filterBranch = cbFilterBranch->isChecked() && cbManagingMnem->currentIndex() >= 0;
    s.branch = cbManagingMnem->currentData().toString();
    s.branchText = cbManagingMnem->currentText();
    s.filterNeg = cbFilterNeg->isChecked() && cbNegotiatorGUID->currentIndex() >= 0;
    s.negotiatorGUID = cbNegotiatorGUID->currentData().toString();
    s.negotiatorText = cbNegotiatorGUID->currentText();
    s.filterTenure = cbFilterTenure->isChecked() && !grpTenure->isHidden();
    s.freehold = rbFreehold->isChecked();
    s.filterAddress = cbFilterAddress->isChecked();
    s.address = edAddress->text();
    for (int i = 0; i < TreeList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = TreeList->topLevelItem(i);
        const int classID = node->data(0, Qt::UserRole).toInt();
        // Only the values are read. The tick on a class node is just a way to set them, so a class
        // ticked without values adds nothing.
        for (int j = 0; j < node->childCount(); ++j)
            if (node->child(j)->checkState(0) == Qt::Checked)
                s.classTicked[classID].insert(node->child(j)->data(0, Qt::UserRole).toInt());
    }
    return s;
}

// Must come before the window is first shown, since showEvent looks at the grid to choose the
// page. A null grid is accepted and leaves the editor empty.
void THouseFilterForm::LinkGrid(TGrid* grid)
{
    m_grid = grid;
    if (grid) {
        // The editor learns the grid's columns first, because the refresh at the end gives it
        // criteria that refer to them.
        cxFilterControl1->setColumns(grid->FilterColumnList());
        // Switching the filter on or off in the grid's own bar updates the Save button. The unique
        // connection keeps a second call with the same grid from connecting twice.
        connect(grid->FilterBarWidget(), &FilterBar::activeChanged, this, &THouseFilterForm::updateActions,
                Qt::UniqueConnection);
    }
    RefreshFromGrid(); // the editor shows the filter the grid already has
}

bool THouseFilterForm::AdvancedActive() const
{
    return PageControl->currentWidget() == tabAdvanced;
}

// Returns true only when the grid accepted the filter. With no grid, or with an error in the
// Advanced page, it returns before the grid is touched.
bool THouseFilterForm::ApplyToGrid()
{
    if (!m_grid)
        return false;
    bool applied = false;
    if (AdvancedActive()) {
        // The editor's text is checked first, and the user sees the message before any criteria
        // are handed over.
        if (const QString error = cxFilterControl1->checkCriteria(); !error.isEmpty()) {
            showError(error);
            return false;
        }
        applied = m_grid->SetFilter(cxFilterControl1->criteria());
    } else {
        // The update bracket is closed on the normal path whether or not the filter was accepted,
        // so nothing may return between the two calls.
        m_grid->BeginUpdate();
        applied = m_grid->SetFilter(StandardFilterCriteria(State(), m_context.classes, AModule));
        m_grid->EndUpdate();
    }
    if (applied) {
        // A filter just applied is also switched on, in case the user had turned the previous one
        // off in the filter bar.
        m_grid->SetFilterActive(true);
        // The grid's filter goes back into the editor, so a Standard choice can be refined on the
        // Advanced page.
        cxFilterControl1->setCriteria(m_grid->Filter());
    }
    updateActions();
    return applied;
}

// Brings only the Advanced editor into line with the grid; the Standard page keeps its last
// choices. A filter that is present but switched off counts as none and clears the editor.
void THouseFilterForm::RefreshFromGrid()
{
    if (m_grid && m_grid->FilterActive())
        cxFilterControl1->setCriteria(m_grid->Filter());
    else
        cxFilterControl1->setCriteria(FilterCriteria());
    updateActions();
}

void THouseFilterForm::updateActions()
{
    bool active = false;
    try {
        // Save needs a grid, a filter that is on and at least some criteria in it. Testing m_grid
        // first protects the two calls after it.
        active = m_grid && m_grid->FilterActive() && !m_grid->Filter().isEmpty();
    } catch (...) {
        active = false; // reading the grid must never stop the window
    }
    aSave->setEnabled(active);
}

void THouseFilterForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Criteria already active in the grid can be shown only by the Advanced page, so the first
    // showing opens there. Later showings leave the page the user chose.
    if (FirstTime && m_grid && m_grid->FilterActive())
        PageControl->setCurrentWidget(tabAdvanced);
    FirstTime = false;
    updateActions();
}

void THouseFilterForm::showError(const QString& message)
{
    ShowMessageDlg(this, message, mtError, {mbOK});
}

// The user names the filter in a dialog, and the grid's saved form of it is stored under that
// name. Login and list kind are part of the key, so filters of different lists stay apart.
void THouseFilterForm::aSaveExecute()
{
    if (!m_grid)
        return;
    try {
        // One session serves both the list of names and the save, so it stays open while the
        // dialog is up.
        TDBWithSession s;
        TSaveFilterForm dlg(this, UserFilterNames(s.db(), m_context.loginGUID, int(AModule)), true);
        if (RunModal(dlg) != TSaveFilterForm::SaveOrLoad)
            return;
        // Two kinds of failure are shown alike: a refusal comes back as text, a database error
        // arrives as an exception.
        const QString error =
            SaveUserFilter(s.db(), m_context.loginGUID, int(AModule), dlg.FilterName(), m_grid->SavedFilter());
        if (!error.isEmpty())
            showError(error);
    } catch (const DbError& e) {
        showError(e.message());
    }
}

// The same dialog as for saving, with its last argument false. It can end in a load, a delete or
// neither.
void THouseFilterForm::aLoadExecute()
{
    try {
        TDBWithSession s;
        TSaveFilterForm dlg(this, UserFilterNames(s.db(), m_context.loginGUID, int(AModule)), false);
        const int result = RunModal(dlg);
        // Read after the dialog has closed but while it still exists, because both the delete and
        // the load need the name.
        const QString name = dlg.cbFilterName->currentText();
        if (result == TSaveFilterForm::Delete) {
            // Removes only the stored filter; whatever the grid is filtering by at the moment
            // stays in force.
            DeleteUserFilter(s.db(), m_context.loginGUID, int(AModule), name);
        } else if (result == TSaveFilterForm::SaveOrLoad && m_grid) {
            const std::optional<QByteArray> text = LoadUserFilter(s.db(), m_context.loginGUID, int(AModule), name);
            // Both steps must succeed before the filter is switched on: the name has to be found
            // and the grid has to accept its text.
            if (text && m_grid->LoadFilter(*text)) {
                m_grid->SetFilterActive(true);
                cxFilterControl1->setCriteria(m_grid->Filter());
                // The Standard page cannot show loaded criteria, so the user is taken to the page
                // that does.
                PageControl->setCurrentWidget(tabAdvanced);
            }
        }
    } catch (const DbError& e) {
        showError(e.message());
    }
    updateActions();
}

// form is a QPointer and turns null when the window is destroyed, so the next call builds a new
// one. While it lives, kind, grid and apply of later calls are not used; the window keeps those it
// was created with.
THouseFilterForm* ShowListFilter(QPointer<THouseFilterForm>& form, QWidget* owner, TFilterListKind kind, TGrid* grid,
                                 const std::function<void()>& apply)
{
    if (!form) {
        THWDataModule& dm = *HWDataModule;
        form = new THouseFilterForm(owner, kind, THouseFilterContext::FromDataModule(dm));
        // Connected once, at creation, so repeated calls do not make one click apply several
        // times. The window only reports the click; the work is left to apply.
        QObject::connect(form->btnApply, &QPushButton::clicked, owner, apply);
        form->LinkGrid(grid);
        // Choosing "Rent" fires the toggled signal, which also relabels the status boxes. It sets
        // the starting choice only, as an existing window is not changed.
        if (dm.Session.DefSaleTypeInt == 3)
            form->rbRent->setChecked(true);
    } else {
        // The grid's filter may have changed since the window was last used, so the editor is
        // brought up to date before it is shown.
        form->RefreshFromGrid();
    }
    form->show();
    form->raise();
    return form;
}

// Loads the user's filter stored under the default name and switches it on. Returns false, without
// switching anything on, when none is stored or the grid rejects it. A DbError is not caught here,
// unlike in the window's Save and Load, and passes to the caller.
bool ApplyDefaultListFilter(TGrid* grid, TFilterListKind kind)
{
    TDBWithSession s;
    const std::optional<QByteArray> text =
        LoadUserFilter(s.db(), HWDataModule->Session.LoginGUID, int(kind), DefaultFilterName);
    // The test for stored text comes first, so a user without a default filter leaves the grid
    // untouched.
    if (!text || !grid->LoadFilter(*text))
        return false;
    grid->SetFilterActive(true);
    return true;
}

} // namespace hlm
