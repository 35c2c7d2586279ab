/*
 * Builds and runs the Options window: a navigation tree beside a stack of settings pages, with one
 * shared Save. The constructor opens most of the data and makes the field links, then FormCreate
 * builds the pages and after them the tree. A chosen entry goes through navItemClicked, where
 * LeavePage deals with what is pending and then a stacked page is shown or another module's window
 * is placed in the "General" page. Dataset state changes come back through dataSetChanged to
 * switch Save on or off. Closing asks about unsaved edits, and FormClose then reloads the
 * program's settings.
 */
#include "options/PreferencesFrm.h"

#include "admin/api/AdminModules.h"
#include "shell/data/DataModule.h"
#include "platform/db/DbError.h"
#include "shell/record/FieldLinks.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/common/NetDir.h"
#include "options/OptionsRules.h"
#include "platform/widgets/Ribbon.h"
#include "options/SettingsPages.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/db/TDBWithSession.h"
#include "platform/widgets/WaitCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace hlm {

namespace {

constexpr int OptionsHelpContext = 2128;
constexpr int NavRole = Qt::UserRole + 1; // index into NavigationItems()

// The pages in the order of the page control; "General" hosts the embedded windows.
const QStringList PageNames{
    "Blank",          "Applicant Card Print",     "General Options",          "Property Templates Edit",
    "General Addresses", "Automatic Reviews",     "General Diary",            "General",
    "Modules Text",   "System Synchronisation",   "Board Erector",            "Vendor Review",
    "Options Letters", "Company General",         "Properties Sales Colours", "Property Options",
    "Options Images", "Module Financial Services", "Options Reports",         "Applicant Options"};

// Caption first, number second, the reverse of the SELECT: a row of 7 and North becomes {North,
// 7}. An empty table gives an empty list.
QList<QPair<QString, int>> portalItems(QSqlDatabase& db)
{
    QList<QPair<QString, int>> items;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT CUID, CUName FROM Portals ORDER BY CUName"));
    while (q.next())
        items.append({q.value(1).toString(), q.value(0).toInt()});
    return items;
}

} // namespace

TPreferencesForm::TPreferencesForm(QWidget* owner, bool isLocal) : QWidget(owner), Local(isLocal)
{
    setWindowFlags(Qt::Widget);
    QSqlDatabase& db = HWDataModule->dbHollowmere();
    // A default image folder that has gone is reported once and forgotten, so
    // that nothing else waits on it.
    const QString lost = ResetMissingImageFolder(db, [](const QString& folder) { return NetDirExists(folder, 4000); });
    if (!lost.isEmpty())
        ShowMessageDlg(this, MsgImageFolderReset(lost), mtConfirmation, {mbOK});

    m_admin = std::make_unique<TTable>(db, QStringLiteral("Admin"));
    m_admin->SetName(QStringLiteral("tblAdmin"));
    // Limits the table to the OPTIONS record, so that FieldByName, the links and each post work on
    // that row.
    m_admin->SetWhere(QStringLiteral("Options = ?"), {QStringLiteral("OPTIONS")});
    m_admin->SetWholeResult(true);
    m_admin->BeforePost = [this](TDataSet& ds) { tblAdminBeforePost(ds); };
    m_admin->Open();
    m_syncOptions = std::make_unique<TTable>(db, QStringLiteral("SyncOptions"));
    m_syncOptions->SetName(QStringLiteral("tblSyncOptions"));
    m_syncOptions->SetKeyFields(QStringLiteral("RecType"));
    m_syncOptions->SetWholeResult(true);
    m_syncOptions->BeforePost = [this](TDataSet& ds) { tblSyncOptionsBeforePost(ds); };
    m_branches = std::make_unique<TTable>(db, QStringLiteral("Branches"));
    m_branches->SetName(QStringLiteral("tblBranches"));
    m_branches->SetWholeResult(true);
    m_branches->Open();
    // The other branches, as a second view of the Branches table, to which SetUpdateTable sends
    // the edits. The query stays closed until pageChanged opens it.
    m_qSync = std::make_unique<TQuery>(db, QStringLiteral("SELECT * FROM Branches WHERE NOT ThisBranch ORDER BY BranchName"));
    m_qSync->SetName(QStringLiteral("qSync"));
    m_qSync->SetUpdateTable(QStringLiteral("Branches"));
    m_qDefAddresses = std::make_unique<TQuery>(db);
    m_qDefAddresses->SetName(QStringLiteral("qDefAddresses"));
    // All five datasets report to dataSetChanged, which keeps Save in step. The destructor has the
    // same list for RemoveObserver, so a dataset added to one belongs in the other too.
    for (TDataSet* ds : {static_cast<TDataSet*>(m_admin.get()), static_cast<TDataSet*>(m_syncOptions.get()),
                         static_cast<TDataSet*>(m_branches.get()), static_cast<TDataSet*>(m_qSync.get()),
                         static_cast<TDataSet*>(m_qDefAddresses.get())})
        ds->AddObserver(this);
    // The links have to exist before FormCreate, because building the pages binds editors to them.
    m_adminLinks = std::make_unique<TFieldLinks>(*m_admin);
    m_syncLinks = std::make_unique<TFieldLinks>(*m_syncOptions);
    FormCreate();
}

TPreferencesForm::~TPreferencesForm()
{
    // The embedded window goes first, while m_admin, its links and the host page are still there:
    // freeEmbedded may refresh the Admin row, and deleting the window runs updateActions.
    freeEmbedded();
    // The editors go before the links and the datasets they show.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    for (TDataSet* ds : {static_cast<TDataSet*>(m_admin.get()), static_cast<TDataSet*>(m_syncOptions.get()),
                         static_cast<TDataSet*>(m_branches.get()), static_cast<TDataSet*>(m_qSync.get()),
                         static_cast<TDataSet*>(m_qDefAddresses.get())})
        ds->RemoveObserver(this);
}

void TPreferencesForm::FormCreate()
{
    setObjectName(QStringLiteral("PreferencesForm"));
    setWindowTitle(QStringLiteral("Options"));
    setProperty("HelpContext", OptionsHelpContext);
    resize(989, 700);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The ribbon is merged into the main window's; it is never shown here.
    m_ribbon = new Ribbon(this);
    m_ribbon->hide();
    RibbonGroup* group = m_ribbon->addTab(QStringLiteral("Options"))->addGroup(QStringLiteral("Options"));
    aSave = new QAction(QStringLiteral("Save"), this);
    aSave->setObjectName(QStringLiteral("aSave"));
    connect(aSave, &QAction::triggered, this, &TPreferencesForm::aSaveExecute);
    group->addLargeButton(aSave);
    auto* advice = new QLabel(QStringLiteral("It is recommended that no other screens be open when editing admin options"));
    advice->setWordWrap(true);
    advice->setMaximumWidth(260);
    group->addWidget(advice);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    navBar = new QTreeWidget(splitter);
    navBar->setObjectName(QStringLiteral("navBar"));
    navBar->setHeaderHidden(true);
    navBar->setRootIsDecorated(true);
    QFont navFont = navBar->font();
    navFont.setPointSize(10);
    navBar->setFont(navFont);
    pageControl = new QStackedWidget(splitter);
    pageControl->setObjectName(QStringLiteral("pageControl"));
    splitter->addWidget(navBar);
    splitter->addWidget(pageControl);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({230, 759});
    outer->addWidget(splitter);

    m_syncOptions->Open();
    // Read before the pages and the tree are built, from a table the constructor has already
    // opened; buildNavigation passes the count on to decide which entries are enabled.
    BranchCount = m_branches->RecordCount();
    OrigHomeCUID = m_admin->FieldByName(QStringLiteral("HomeCUID")).AsString();
    buildPages();
    buildNavigation();
    // Connected only after building: the first page added to a QStackedWidget becomes current and
    // signals it, and pageChanged would then run on a half-built window.
    connect(pageControl, &QStackedWidget::currentChanged, this, &TPreferencesForm::pageChanged);
    ShowPage(QStringLiteral("Blank"));
    updateActions();
}

void TPreferencesForm::buildPages()
{
    QSqlDatabase& db = HWDataModule->dbHollowmere();
    const QList<QPair<QString, int>> portals = portalItems(db);
    for (const QString& name : PageNames) {
        QWidget* page = nullptr;
        // A name with a settings definition gets a page whose editors are linked to the Admin row.
        // Other names get an empty page with a vertical layout, for the build methods after the
        // loop or an embedded window to fill.
        if (const TSettingsPageDef* def = FindSettingsPage(name)) {
            page = BuildSettingsPage(*def, *m_adminLinks, HWDataModule->PickLists(), portals, nullptr).Page;
        } else {
            page = new QWidget;
            page->setObjectName(name);
            new QVBoxLayout(page);
        }
        m_pages.insert(name, page);
        // The host page goes into the stack bare, without margins or a scroll area, so that an
        // embedded window fills it. ShowPage and CurrentPage therefore deal with both forms, the
        // page itself and the wrapped page.
        if (name == QLatin1String("General")) {
            m_host = page;
            page->layout()->setContentsMargins(0, 0, 0, 0);
            pageControl->addWidget(page);
            continue;
        }
        // Long pages scroll rather than squeeze.
        auto* scroll = new QScrollArea;
        scroll->setObjectName(name + QStringLiteral("Scroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(page);
        pageControl->addWidget(scroll);
    }
    addPageExtras();
    buildSyncPage();
    buildAddressesPage();
    buildLettersParts();
}

QWidget* TPreferencesForm::Page(const QString& name) const
{
    return m_pages.value(name);
}

QString TPreferencesForm::CurrentPage() const
{
    QWidget* w = pageControl->currentWidget();
    if (auto* scroll = qobject_cast<QScrollArea*>(w))
        w = scroll->widget();
    return w ? w->objectName() : QString();
}

void TPreferencesForm::ShowPage(const QString& name)
{
    QWidget* page = Page(name);
    if (!page)
        return;
    for (int i = 0; i < pageControl->count(); ++i) {
        QWidget* w = pageControl->widget(i);
        if (w == page || (qobject_cast<QScrollArea*>(w) && qobject_cast<QScrollArea*>(w)->widget() == page)) {
            pageControl->setCurrentIndex(i);
            break;
        }
    }
    // setCurrentIndex sends no signal when the page is already current, as with Blank at the
    // start, so the call is made here as well. After a real change pageChanged runs twice; its
    // Active checks keep the second run from opening or closing m_qSync again.
    pageChanged();
}

void TPreferencesForm::pageChanged()
{
    const QString page = CurrentPage();
    if (page == QLatin1String("Blank"))
        setWindowTitle(QStringLiteral("Options"));
    // The accept list of the other branches is read only while its page shows;
    // leaving the page drops an unsaved edit.
    if (page == QLatin1String("System Synchronisation")) {
        if (!m_qSync->Active())
            m_qSync->Open();
    } else if (m_qSync->Active()) {
        if (m_qSync->State() != dsBrowse)
            m_qSync->Cancel();
        m_qSync->Close();
    }
    updateActions();
}

void TPreferencesForm::buildNavigation()
{
    TNavContext context;
    context.Local = Local;
    context.BranchCount = BranchCount;
    context.AllBranchesInOneDatabase = m_admin->FieldByName(QStringLiteral("AllBranchesInOneDatabase")).AsBoolean();
    context.Registered = [](const TEmbeddedWindow& window) { return window.registered(); };
    const QList<TNavItem>& items = NavigationItems();
    QTreeWidgetItem* group = nullptr;
    QFont groupFont = navBar->font();
    groupFont.setBold(true);
    for (int i = 0; i < items.size(); ++i) {
        const TNavItem& item = items.at(i);
        // A header starts whenever the group differs from the one before, so the items of a group
        // must stand together in NavigationItems: A, A, B makes two headers, A, B, A makes three.
        if (!group || group->text(0) != item.Group) {
            group = new QTreeWidgetItem(navBar, {item.Group});
            group->setFont(0, groupFont);
            // Enabled but not selectable. A header has no NavRole data, so a click on it ends at
            // the first check of navItemClicked.
            group->setFlags(Qt::ItemIsEnabled);
            group->setExpanded(true);
        }
        auto* entry = new QTreeWidgetItem(group, {item.Caption});
        // The entry stores the position in NavigationItems, not the item, so the list must keep
        // its order while the tree exists.
        entry->setData(0, NavRole, i);
        entry->setDisabled(!NavItemEnabled(item, context));
    }
    navBar->expandAll();
    connect(navBar, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* entry) { navItemClicked(entry); });
    connect(navBar, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* entry) { navItemClicked(entry); });
}

QTreeWidgetItem* TPreferencesForm::NavEntry(const QString& group, const QString& caption) const
{
    for (int g = 0; g < navBar->topLevelItemCount(); ++g) {
        QTreeWidgetItem* top = navBar->topLevelItem(g);
        if (top->text(0) != group)
            continue;
        for (int c = 0; c < top->childCount(); ++c) {
            if (top->child(c)->text(0) == caption)
                return top->child(c);
        }
    }
    return nullptr;
}

// True says that the entry exists and is enabled, not that its target was opened: navItemClicked
// may still stop at the classifications warning.
bool TPreferencesForm::ChooseItem(const QString& group, const QString& caption)
{
    QTreeWidgetItem* entry = NavEntry(group, caption);
    if (!entry || entry->isDisabled())
        return false;
    navItemClicked(entry);
    return true;
}

// The classifications warning comes first, so a refusal returns before the help context, the page
// or a dataset has been touched. Only then does LeavePage deal with the old page and the switch
// open the new target.
void TPreferencesForm::navItemClicked(QTreeWidgetItem* entry)
{
    if (!entry || entry->isDisabled() || !entry->data(0, NavRole).isValid())
        return;
    const TNavItem& item = NavigationItems().at(entry->data(0, NavRole).toInt());
    // Changing the property classifications touches every record: the user confirms first.
    if (item.Target == TNavTarget::Classes && item.RStart == 1 && !ShowWarningDlgOk(this, MsgPropertyClassesWarning))
        return;
    if (!LeavePage(item))
        return;
    TWaitCursor wait;
    setProperty("HelpContext", item.GroupHelp);
    switch (item.Target) {
    case TNavTarget::Page:
        ShowPage(item.Page);
        break;
    case TNavTarget::Classes:
        ShowClasses(item.RStart, item.REnd, item.CName);
        break;
    case TNavTarget::Module:
    case TNavTarget::Professionals:
        ShowEmbeddedForm(item.Window, item.Category);
        break;
    case TNavTarget::Nothing:
        break;
    }
    // ChooseItem arrives without a click, so the tree is moved to the entry here. setCurrentItem
    // does not raise itemClicked, so the handler is not entered again.
    navBar->setCurrentItem(entry);
}

bool TPreferencesForm::LeavePage(const TNavItem& item)
{
    if (embeddedRefreshHasRows()) {
        const int answer = AskSaveChanges(
            this,
            QStringLiteral("You have set properties or applicants to be refreshed. Do you wish to save these changes?"),
            mtWarning);
        if (answer == mrYes)
            saveEmbeddedRefresh();
    }
    // General Addresses is opened on its first tab each time it is chosen, even when it is already
    // showing; for other targets the query is closed if it was open.
    if (item.Target == TNavTarget::Page && item.Page == QLatin1String("General Addresses")) {
        if (tabAddresses)
            tabAddresses->setCurrentIndex(0);
        openAddresses(1);
    } else if (m_qDefAddresses->Active()) {
        // A pending address edit is posted on the way out, whereas pageChanged cancels one in the
        // accept list.
        if (m_qDefAddresses->State() != dsBrowse)
            HWDataModule->OptimisticPost(*m_qDefAddresses);
        m_qDefAddresses->Close();
    }
    // An embedded window may have written the Admin row itself (property
    // management, pipeline): the pages edit it as it is now.
    if (m_admin->State() == dsBrowse)
        m_admin->Refresh();
    // Those windows post the row on their own; edits pending here go first,
    // so that neither save overwrites nor loses the other's.
    if (item.Window.postsAdmin && m_admin->State() != dsBrowse)
        HWDataModule->OptimisticPost(*m_admin);
    return true;
}

// False when no window is embedded, because dynamic_cast of a null pointer gives null, and false
// for a window that is not an IRefreshWindow.
bool TPreferencesForm::embeddedRefreshHasRows() const
{
    auto* refresh = dynamic_cast<IRefreshWindow*>(CurrentForm.data());
    return refresh && refresh->HasRefreshRows();
}

void TPreferencesForm::saveEmbeddedRefresh()
{
    if (auto* refresh = dynamic_cast<IRefreshWindow*>(CurrentForm.data()))
        refresh->SaveRefresh();
}

void TPreferencesForm::freeEmbedded()
{
    if (!CurrentForm)
        return;
    QWidget* old = CurrentForm;
    // Cleared before the window closes: its destroyed signal runs updateActions, which must not
    // ask a window being deleted for refresh rows.
    CurrentForm = nullptr;
    old->close();
    delete old;
    // An embedded window may have written the Admin row itself (advanced
    // matching, property management, pipeline): read it again unless it is
    // being edited here, so that the next save does not meet a changed row.
    if (m_admin->Active() && m_admin->State() == dsBrowse)
        m_admin->Refresh();
}

// Replaces the embedded window. The old one is gone before the new one is made, so a null result
// means that none is embedded; that happens when the window has no make function or make returns
// null.
QWidget* TPreferencesForm::ShowEmbeddedForm(const TEmbeddedWindow& window, int category)
{
    freeEmbedded();
    QWidget* w = window.make ? window.make(this, category) : nullptr;
    if (!w)
        return nullptr;
    // Shown inside the host page, borderless, filling it.
    w->setParent(m_host, Qt::Widget);
    m_host->layout()->addWidget(w);
    CurrentForm = w;
    if (auto* branches = dynamic_cast<IBranchDetailsWindow*>(w))
        branches->LocateBranchByName(HWDataModule->Branch.ThisBranch);
    // The advanced-matching switch is a setting of this window's Admin row,
    // saved with the others rather than on its own.
    if (auto* matching = dynamic_cast<IAdvancedMatchingWindow*>(w)) {
        matching->AdvancedMatchingSwitch()->disconnect(w);
        m_adminLinks->Link(matching->AdvancedMatchingSwitch(), QStringLiteral("UseAdvancedMatching"));
    }
    w->show();
    ShowPage(QStringLiteral("General"));
    // A window can also be destroyed without freeEmbedded; the signal then still brings Save up to
    // date.
    connect(w, &QObject::destroyed, this, [this] { updateActions(); });
    updateActions();
    return w;
}

void TPreferencesForm::ShowClasses(int rStart, int rEnd, const QString& cName)
{
    QWidget* w = ShowEmbeddedForm(ClassificationsWindow());
    if (auto* classes = dynamic_cast<IClassificationsWindow*>(w))
        classes->OpenTables(rStart, rEnd, cName);
}

// Has to count the same datasets that aSaveExecute posts, or Save would stay grey over an edit or
// light up with nothing to write. The address query is in neither list; LeavePage posts it.
bool TPreferencesForm::aSaveUpdate() const
{
    auto editing = [](const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; };
    return editing(*m_admin) || editing(*m_syncOptions) || editing(*m_branches) || editing(*m_qSync)
        || embeddedRefreshHasRows();
}

void TPreferencesForm::aSaveExecute()
{
    // The settings rows go together: all of them or, on a conflict, none.
    HWDataModule->OptimisticPostAll(HWDataModule->dbHollowmere(),
                                    {m_admin.get(), m_syncOptions.get(), m_branches.get(), m_qSync.get()});
    // The refresh rows belong to the embedded window, which saves them itself, outside the joint
    // post above.
    if (embeddedRefreshHasRows())
        saveEmbeddedRefresh();
    updateActions();
}

// True lets the window close: nothing was found pending, the changes were saved, or No discarded
// them. An answer other than Yes or No, a post that reports failure, or an EAbort gives false and
// keeps the window open.
bool TPreferencesForm::FormCloseQuery()
{
    auto editing = [](const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; };
    const bool tables = editing(*m_admin) || editing(*m_syncOptions) || editing(*m_branches);
    if (!tables && !embeddedRefreshHasRows())
        return true;
    const int answer = AskSaveChanges(this, QStringLiteral("Do you wish to save changes made?"), mtWarning);
    if (answer == mrYes) {
        try {
            if (!HWDataModule->OptimisticPostAll(HWDataModule->dbHollowmere(),
                                                 {m_admin.get(), m_syncOptions.get(), m_branches.get()}))
                return false;
        } catch (const EAbort&) {
            return false; // refused, the user told why: the window stays open
        }
        if (embeddedRefreshHasRows())
            saveEmbeddedRefresh();
        return true;
    }
    if (answer == mrNo) {
        for (TDataSet* ds : {static_cast<TDataSet*>(m_admin.get()), static_cast<TDataSet*>(m_syncOptions.get()),
                             static_cast<TDataSet*>(m_branches.get())}) {
            if (editing(*ds))
                ds->Cancel();
        }
        return true;
    }
    return false;
}

void TPreferencesForm::closeEvent(QCloseEvent* event)
{
    // Once FormClose has run, further close events are accepted without asking or reloading again.
    if (m_closed) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TPreferencesForm::FormClose()
{
    m_closed = true;
    TWaitCursor wait;
    // Done before the loads below, so that whatever the window still writes on closing is included
    // in them.
    freeEmbedded();
    // The rest of the program takes the new settings from here on.
    HWDataModule->LoadClassifications();
    HWDataModule->LoadAdminSettings();
    HWDataModule->LoadSalesStatusColours();
    HWDataModule->LoadUserList();
}

void TPreferencesForm::updateActions()
{
    if (aSave)
        aSave->setEnabled(aSaveUpdate());
}

void TPreferencesForm::dataSetChanged(TDataSet&, Change change, int, int)
{
    // Save depends on the state of the datasets, not on their contents, so other kinds of notice
    // are ignored.
    if (change == Change::StateChanged || change == Change::Reset)
        updateActions();
}

} // namespace hlm
