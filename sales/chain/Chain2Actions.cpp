/*
 * Builds the chain form's commands and carries them out: adding and deleting nodes, opening
 * related records, printing, and loading and saving milestones. buildActions creates the actions
 * and must run before buildRibbon, which puts them on buttons; UpdateActions enables them by page,
 * selection and registered modules. The three add methods share addNode, which, like DeleteNode,
 * writes in one db::Unit, then reloads the trees and moves the selection. Both also set
 * ChainChanged, which pageChanging reads to offer a milestone reload. RegisterChainWindow ties the
 * form to TChainRequest, so it can be opened through the registry.
 */
#include "sales/chain/Chain2.h"

#include "applicants/api/ApplicantLookup.h"
#include "applicants/api/ApplicantWindows.h"
#include "contacts/api/ClientLookupWindow.h"
#include "contacts/api/ClientWindow.h"
#include "platform/db/DbError.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/PrinterRunner.h"
#include "platform/widgets/Ribbon.h"
#include "platform/widgets/TreeChart.h"
#include "platform/widgets/WaitCursor.h"
#include "property/api/PropertyLookup.h"
#include "property/api/PropertyWindows.h"
#include "sales/api/SalesWindows.h"
#include "sales/chain/ChainMilestonesFrm.h"
#include "sales/chain/RepChainFrm.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/main/Frame.h"

#include <QAction>
#include <QGroupBox>
#include <QPainter>
#include <QPrinter>
#include <QTabWidget>
#include <QToolButton>

namespace hlm {

void TChain2Form::buildActions()
{
    // Besides connecting the handler, this adds the action to the form itself. A shortcut limited
    // to a widget and its children works only through a widget that holds the action.
    const auto action = [this](const char* name, const QString& caption, std::function<void()> run) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, std::move(run));
        addAction(a);
        return a;
    };
    aAddExistingProperty = action("aAddExistingProperty", QStringLiteral("Add Property"), [this] {
        TPropertyLookupRequest r;
        r.owner = this;
        r.anySaleType = true;
        r.ignore = {HouseGUID};
        r.caption = QStringLiteral("Existing Properties");
        // A look-up may give no result or an empty list; neither adds anything. Of several choices
        // only the first is used.
        if (const auto chosen = ModuleRegistry::instance().open(r); chosen && !chosen->isEmpty())
            AddExistingProperty(chosen->first());
    });
    aAddNode = action("aAddNode", QStringLiteral("Add External"), [this] {
        TClientRequest r;
        r.owner = this;
        r.owningForm = this;
        r.banner = QStringLiteral("Adding external property to chain");
        const TClientOutcome out = ModuleRegistry::instance().open(r);
        // Both tests are needed: the window must have been accepted, and there must be a client to
        // hang the node on.
        if (out.accepted && !out.clientGUID.isEmpty())
            AddClient(out.clientGUID);
    });
    aAddExistingApplicant = action("aAddExistingApplicant", QStringLiteral("Add Applicant"), [this] {
        TApplicantLookupRequest r;
        r.owner = this;
        if (const auto chosen = ModuleRegistry::instance().open(r); chosen && !chosen->isEmpty())
            AddExistingApplicant(chosen->first());
    });
    aAddClient = action("aAddClient", QStringLiteral("Add Client"), [this] {
        TClientLookupRequest r;
        r.owner = this;
        if (const auto chosen = ModuleRegistry::instance().open(r); chosen && !chosen->isEmpty())
            AddClient(chosen->first());
    });
    aDeleteNode = action("aDeleteNode", QStringLiteral("Delete"), [this] { DeleteNode(); });
    aPrintChain = action("aPrintChain", QStringLiteral("Print"), [this] { PrintChain(); });
    aSalesChasing = action("aSalesChasing", QStringLiteral("Edit Selected"), [this] {
        // The selection is read when the action fires, not when it is built, and tested again here
        // because UpdateActions ran earlier.
        if (const TChainNode* n = SelectedNode())
            openSalesProgression(n->origHouseGUID, n->text);
    });
    aViewProperty = action("aViewProperty", QStringLiteral("Property"), [this] {
        if (const TChainNode* n = SelectedNode())
            OpenDocument(this, TPropertyWindowRequest{.houseGUID = n->origHouseGUID});
    });
    aViewApplicant = action("aViewApplicant", QStringLiteral("Applicant"), [this] {
        if (const TChainNode* n = SelectedNode())
            OpenDocument(this, TApplicantsRequest{.applicantGUID = n->origProspGUID});
    });
    // The lambda captures the form and reads aHideDownChain on triggering, by which time the
    // assignment on this line has been made.
    aHideDownChain = action("aHideDownChain", QStringLiteral("Hide"), [this] { toggleTree(grpChainDown, aHideDownChain); });
    aHideUpChain = action("aHideUpChain", QStringLiteral("Hide"), [this] { toggleTree(grpChainUp, aHideUpChain); });
    // Cancel and Refresh run the same reload, which replaces the grid's data and drops its unsaved
    // edits. They differ only in UpdateActions: Cancel also needs something changed.
    aCancelMilestoneChanges = action("aCancelMilestoneChanges", QStringLiteral("Cancel Changes"), [this] { LoadChain(); });
    aRefreshMilestones = action("aRefreshMilestones", QStringLiteral("Refresh"), [this] { LoadChain(); });
    aPrintMilestones = action("aPrintMilestones", QStringLiteral("Print"), [this] { PrintMilestones(); });
    aSaveMilestones = action("aSaveMilestones", QStringLiteral("Save"), [this] { SaveMilestones(); });
    aDeleteNode->setShortcut(QKeySequence::Delete);
    // The key acts only while the focus is inside this form. On the milestones page the action is
    // disabled, which leaves Delete free for the grid to clear a date.
    aDeleteNode->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    aSaveMilestones->setShortcut(QKeySequence::Save);
    aSaveMilestones->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Availability depends on which windows are registered, so a change there has to be followed
    // by a new pass over the actions.
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, [this] { UpdateActions(); });
}

void TChain2Form::buildRibbon()
{
    // The tab the main window merges: never shown here.
    m_ribbon = new Ribbon(this);
    m_ribbon->hide();
    RibbonTab* tab = m_ribbon->addTab(QStringLiteral("Chain"));
    RibbonGroup* actions = tab->addGroup(QStringLiteral("Actions"));
    for (QAction* a : {aAddExistingProperty, aAddNode, aAddExistingApplicant, aAddClient, aDeleteNode, aPrintChain})
        actions->addLargeButton(a);
    RibbonGroup* chasing = tab->addGroup(QStringLiteral("Sales Chasing"));
    chasing->addLargeButton(aSalesChasing);
    RibbonGroup* view = tab->addGroup(QStringLiteral("View"));
    view->addLargeButton(aViewProperty);
    view->addLargeButton(aViewApplicant);
    // "Hide" or "Show" as the tree is; the tip says which tree.
    aHideDownChain->setToolTip(QStringLiteral("Chain Down"));
    aHideUpChain->setToolTip(QStringLiteral("Chain Up"));
    view->addSmallButton(aHideDownChain);
    view->addSmallButton(aHideUpChain);
    RibbonGroup* milestones = tab->addGroup(QStringLiteral("Milestones"));
    for (QAction* a : {aCancelMilestoneChanges, aRefreshMilestones, aPrintMilestones, aSaveMilestones})
        milestones->addLargeButton(a);
    // With milestones the progression window opens from a column's header.
    chasing->setVisible(!CanDisplayMilestones);
    // The two groups exclude each other: either Sales Chasing or Milestones is on the tab.
    milestones->setVisible(CanDisplayMilestones);
}

void TChain2Form::UpdateActions()
{
    // Stops a call that comes before buildActions; the first action built stands for the rest.
    if (!aAddExistingProperty)
        return;
    const ModuleRegistry& registry = ModuleRegistry::instance();
    const bool chainPage = Pages->currentWidget() == tabChain;
    const bool milestonesPage = Pages->currentWidget() == tabMilestones;
    const TChainNode* n = SelectedNode();
    // True only with a selected node on the chain page. It is tested first in the conditions
    // below, so n is not null where they use it.
    const bool node = chainPage && n;
    EnableAction(aAddExistingProperty, node && registry.has<TPropertyLookupRequest>(),
                 WaitsForWindow(QStringLiteral("property look-up")));
    EnableAction(aAddNode, node && registry.has<TClientRequest>(), WaitsForWindow(QStringLiteral("client record")));
    EnableAction(aAddExistingApplicant, node && registry.has<TApplicantLookupRequest>(),
                 WaitsForWindow(QStringLiteral("applicant look-up")));
    EnableAction(aAddClient, node && registry.has<TClientLookupRequest>(), WaitsForWindow(QStringLiteral("client look-up")));
    // The same test as in DeleteNode, so the button and the method agree on which nodes may go.
    aDeleteNode->setEnabled(node && CanDeleteChainNode(CurrentNodes(), n->key));
    aPrintChain->setEnabled(chainPage);
    EnableAction(aSalesChasing, node && IsSale && n->isProperty() && registry.has<TSalesProgressionRequest>(),
                 WaitsForWindow(QStringLiteral("sales progression")));
    EnableAction(aViewProperty, node && n->isProperty() && registry.has<TPropertyWindowRequest>(),
                 WaitsForWindow(QStringLiteral("property")));
    EnableAction(aViewApplicant, node && n->isApplicant() && registry.has<TApplicantsRequest>(),
                 WaitsForWindow(QStringLiteral("applicant")));
    aHideDownChain->setEnabled(chainPage);
    aHideUpChain->setEnabled(chainPage);
    aCancelMilestoneChanges->setEnabled(milestonesPage && HasChanged());
    aRefreshMilestones->setEnabled(milestonesPage);
    aPrintMilestones->setEnabled(milestonesPage);
    aSaveMilestones->setEnabled(milestonesPage && HasChanged());
    const bool clients = registry.has<TClientRequest>();
    // The address buttons are not tied to a page: they need a client to open and the client window
    // registered, whichever tab is current.
    btnClientAddress->setEnabled(n && !n->clientGUID.isEmpty() && clients);
    btnSolicitorAddress->setEnabled(!m_solicitorClient.isEmpty() && clients);
    btnAgentAddress->setEnabled(!m_agentClient.isEmpty() && clients);
}

// Runs one insertion under the selected node. The callback gets the open unit and the parent's
// key, writes without committing, and returns the keys of the nodes it made. With no selection
// nothing is written.
void TChain2Form::addNode(const std::function<QList<int>(db::Unit&, int)>& write)
{
    const TChainNode* parent = SelectedNode();
    if (!parent)
        return;
    saveNotes();
    const int parentKey = parent->key;
    QList<int> keys;
    try {
        // Cursor and unit live inside the try block, so both are gone before the catch block shows
        // its message. An error before the commit leaves the trees and ChainChanged as they were.
        TWaitCursor wait;
        db::Unit unit(m_dm.dbHollowmere());
        keys = write(unit, parentKey);
        unit.commit();
    } catch (const DbError& e) {
        ShowMessageDlg(this, e.message(), mtError, {mbOK});
        return;
    }
    ChainChanged = true;
    ReloadTrees();
    // The last key wins: for keys 7 and 8, node 8 is selected. It must follow the reload, as the
    // new nodes are not in the trees before it.
    if (!keys.isEmpty())
        CurrentChain()->Select(keys.last());
    qChainDownAfterScroll();
}

void TChain2Form::AddExistingProperty(const QString& houseGUID)
{
    // The direction is read before addNode saves notes and reloads. Capturing by reference is
    // enough, because addNode calls the lambda before it returns.
    const bool down = m_downCurrent;
    addNode([&](db::Unit& unit, int parentKey) {
        // This call hands back a list of keys, whereas the applicant and client versions wrap a
        // single key in one.
        return AddPropertyToChain(unit, TChainSale{HouseGUID, ProspGUID}, down, parentKey, houseGUID);
    });
}

void TChain2Form::AddExistingApplicant(const QString& prospGUID)
{
    const bool down = m_downCurrent;
    addNode([&](db::Unit& unit, int parentKey) {
        TChainNodeData d;
        d.origProspGUID = prospGUID;
        // The applicant's client is looked up through the unit's own connection, so the read
        // belongs to the same piece of work as the insertion.
        d.clientGUID = GetPartyClientGUID(unit.db(), true, prospGUID);
        return QList<int>{AddChainNode(unit, TChainSale{HouseGUID, ProspGUID}, down, parentKey, d)};
    });
}

// Both Add External and Add Client end here. The node carries a client and no house or applicant
// of its own.
void TChain2Form::AddClient(const QString& clientGUID)
{
    const bool down = m_downCurrent;
    addNode([&](db::Unit& unit, int parentKey) {
        TChainNodeData d;
        d.clientGUID = clientGUID;
        return QList<int>{AddChainNode(unit, TChainSale{HouseGUID, ProspGUID}, down, parentKey, d)};
    });
}

// Deletes the selected node if the chain's rules allow it. The parent's key is copied first,
// because the reload replaces the nodes that n points into.
void TChain2Form::DeleteNode()
{
    const TChainNode* n = SelectedNode();
    if (!n || !CanDeleteChainNode(CurrentNodes(), n->key))
        return;
    // Asked no question: a node is put back as easily as it was taken away.
    const std::optional<int> parent = n->parent;
    try {
        db::Unit unit(m_dm.dbHollowmere());
        DeleteChainNode(unit, CurrentNodes(), n->key);
        unit.commit();
    } catch (const DbError& e) {
        ShowMessageDlg(this, e.message(), mtError, {mbOK});
        return;
    }
    // Reached only after the commit; a failed deletion leaves the notes key, the flag and the
    // trees alone.
    m_notesGUID.clear();
    ChainChanged = true;
    ReloadTrees();
    // A node without a parent leaves no selection to set here.
    if (parent)
        CurrentChain()->Select(*parent);
    qChainDownAfterScroll();
}

void TChain2Form::openClient(const QString& clientGUID, int category, const QString& banner)
{
    if (clientGUID.isEmpty())
        return;
    TClientRequest r;
    r.owner = this;
    r.owningForm = this;
    r.clientGUID = clientGUID;
    r.category = category;
    r.banner = banner;
    // The outcome is not looked at: the trees are reloaded whether the window was accepted or not.
    ModuleRegistry::instance().open(r);
    // What the client record saved is read again, names and entries alike.
    ReloadTrees();
    qChainDownAfterScroll();
}

void TChain2Form::openSalesProgression(const QString& houseGUID, const QString& text)
{
    // An empty GUID means the node has no house of its own, so there is nothing to open.
    if (houseGUID.isEmpty() || !Registered<TSalesProgressionRequest>())
        return;
    TSalesProgressionRequest r;
    r.houseForm = this;
    r.houseGUID = houseGUID;
    r.isSale = IsSale;
    r.caption = SalesStatusCaption(text);
    if (QWidget* w = OpenDocument(this, r))
        w->setWindowTitle(r.caption);
}

// Decides whether the tab may change; false keeps the current page. Unsaved milestone edits block
// leaving, while a changed chain only raises a question on the way in.
bool TChain2Form::pageChanging(int index)
{
    const bool toMilestones = Pages->widget(index) == tabMilestones;
    if (!toMilestones && HasChanged()) {
        ShowMessageDlg(this,
                       QStringLiteral("Changes have been made to the Milestones. Please save or cancel before "
                                      "changing tabs!"),
                       mtWarning, {mbOK});
        return false;
    }
    if (toMilestones && ChainChanged && CanDisplayMilestones) {
        // Cleared before asking, so No settles the matter too: the question returns only after
        // another node is added or deleted.
        ChainChanged = false;
        if (ShowMessageDlg(this, QStringLiteral("The chain has changed. Do you want to refresh the milestones?"),
                           mtWarning, {mbYes, mbNo})
            == mrYes)
            LoadChain();
    }
    return true;
}

void TChain2Form::toggleTree(QGroupBox* group, QAction* action)
{
    // isHidden tells whether the group itself was hidden. isVisible would also be false while the
    // form or its tab is not showing, and the toggle would then go the wrong way.
    const bool show = group->isHidden();
    group->setVisible(show);
    action->setText(show ? QStringLiteral("Hide") : QStringLiteral("Show"));
}

void TChain2Form::LoadChain()
{
    QSqlDatabase& db = m_dm.dbHollowmere();
    const QList<TMilestoneRow> rows = MilestoneRows(m_dm.Classifications, IsSale);
    // The same rows go to the grid and to the column loader, so dates and rows match. SetData
    // clears the changed flag, and UpdateActions then disables Save and Cancel.
    Milestones->SetData(rows, LoadMilestoneColumns(db, TChainSale{HouseGUID, ProspGUID}, rows));
    UpdateActions();
}

// Returns true when nothing is left unsaved, which includes having had nothing to save, and false
// only after a database error.
bool TChain2Form::SaveMilestones()
{
    if (!HasChanged())
        return true;
    try {
        TWaitCursor wait;
        db::Unit unit(m_dm.dbHollowmere());
        // The save works on a copy. If it fails, the grid still holds its edits and their changed
        // flags, and saving can be tried again.
        QList<TMilestoneColumn> columns = Milestones->Columns();
        SaveMilestoneColumns(unit, columns, Milestones->Rows(), m_dm.Branch.ThisBranchRef);
        unit.commit();
        Milestones->Columns() = columns;
        // Must follow the assignment, since the copied columns bring their changed flags with
        // them.
        Milestones->SetUnchanged();
    } catch (const DbError& e) {
        ShowMessageDlg(this, e.message(), mtError, {mbOK});
        return false;
    }
    UpdateActions();
    return true;
}

void TChain2Form::PrintChain(const std::function<void(TRepChainForm&)>& prepare)
{
    saveNotes();
    TWaitCursor wait;
    // The trees as they show, without the selection, cropped to their boxes.
    QImage down, up;
    // A tree hidden with its Hide button leaves its image null in the report.
    if (!grpChainDown->isHidden())
        down = oChainDown->RenderImage(false);
    if (!grpChainUp->isHidden())
        up = oChainUp->RenderImage(false);
    TRepChainForm report(this);
    report.DownImage = down;
    report.UpImage = up;
    report.SetTitle(ChainReportTitle(windowTitle()));
    report.OpenReport(HouseGUID, ProspGUID);
    report.ppReport.DeviceType = report::TDeviceType::Screen;
    // The hook runs after the defaults are set and just before printing, so a caller can replace
    // the screen device or other settings.
    if (prepare)
        prepare(report);
    report.Print();
}

void TChain2Form::PrintMilestones()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("Milestones"));
    if (!PrinterRunner::current().choose(printer, this))
        return;
    // Drawn only after a printer has been chosen, so a cancelled choice costs no layout work.
    const QImage grid = Milestones->RenderWhole();
    QPainter p(&printer);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // The area starts at 0,0 because the painter's origin is already the corner of the printable
    // area; the margins must not be added again.
    const QRect area(0, 0, page.width(), page.height());
    QFont title = font();
    title.setPointSize(14);
    title.setBold(true);
    p.setFont(title);
    const int titleHeight = p.fontMetrics().height() * 2;
    p.drawText(QRect(area.left(), area.top(), area.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Milestones"));
    // Scaled to fit the page, keeping its shape.
    const QRect room(area.left(), area.top() + titleHeight, area.width(), area.height() - titleHeight);
    QSize size = grid.size();
    // The tighter side decides. A 1000 by 500 grid in a room of 2000 by 1500 becomes 2000 by 1000,
    // as filling the height would need a width of 3000. Small grids are enlarged in the same way.
    size.scale(room.size(), Qt::KeepAspectRatio);
    p.drawImage(QRect(room.topLeft(), size), grid);
}

void RegisterChainWindow()
{
    ModuleRegistry::instance().add<TChainRequest>([](const TChainRequest& r) -> QWidget* {
        // Without the data module or either GUID no form is made, and the caller gets null.
        if (!HWDataModule || r.houseGUID.isEmpty() || r.prospGUID.isEmpty())
            return nullptr;
        // Mind the order: the form takes prospGUID before houseGUID, the reverse of TChainSale and
        // OpenReport.
        auto* w = new TChain2Form(r.owner, *HWDataModule, r.prospGUID, r.houseGUID);
        w->setWindowTitle(r.caption.isEmpty() ? QStringLiteral("Chain") : r.caption);
        return w;
    });
}

} // namespace hlm
