/*
 * Builds the window that shows one sale's chain as two trees, with the selected node's parties,
 * notes and contacts beside them. ReloadTrees fills the two node lists and their charts; entering
 * a chart or selecting in it leads to qChainDownAfterScroll, which finds the selected key in the
 * current list and refills the details. Typed notes live only in the editor until saveNotes writes
 * them, so it runs before another node, tree or the closing of the window takes the editor away.
 * Notices from the change hub reload the same lists and details.
 */
#include "sales/chain/Chain2.h"

#include "platform/db/DbError.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/RibbonIcons.h"
#include "platform/widgets/TreeChart.h"
#include "sales/api/SalesWindows.h"
#include "sales/chain/ChainMilestonesFrm.h"
#include "shell/clients/ContactEntries.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ChangeHub.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/data/GuidParam.h"
#include "shell/data/SqlFragments.h"
#include "shell/main/HLMGenericFrm.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

// Copies the rows into the chart's own node type, keeping key and parent so that a chart selection
// can be traced back to its row. The image is an index into the list given to SetImages in
// buildLayout: 0 the house, 1 the people, -1 for a node that is neither property nor applicant.
QList<TTreeChartNode> chartNodes(const QList<TChainNode>& nodes)
{
    QList<TTreeChartNode> out;
    for (const TChainNode& n : nodes) {
        TTreeChartNode t;
        t.key = n.key;
        t.parent = n.parent;
        t.order = n.order;
        t.text = n.text;
        t.image = n.isProperty() ? 0 : n.isApplicant() ? 1 : -1;
        out << t;
    }
    return out;
}

QPlainTextEdit* addressEdit(QWidget* parent, const char* name)
{
    auto* e = new QPlainTextEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setTabChangesFocus(true);
    e->setFixedHeight(52);
    return e;
}

QLineEdit* readOnlyLine(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
}

} // namespace

// The order matters: buildLayout makes the charts and the contacts query, and buildActions the
// actions, before EnterChain fills the details and updates the actions. The hub subscription comes
// last, so no change notice can reach a half-built window.
TChain2Form::TChain2Form(QWidget* owner, THWDataModule& dm, const QString& PGUID, const QString& HGUID)
    : QWidget(owner), HouseGUID(NormaliseGuid(HGUID)), ProspGUID(NormaliseGuid(PGUID)), m_dm(dm)
{
    // An accepted close also deletes the window, so nobody may keep a plain pointer to it past
    // that point.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Chain2Form"));
    setWindowTitle(QStringLiteral("Chain"));
    CanDisplayMilestones = dm.AdminSettings.ShowMilestonesInChain;
    // The lookup uses the normalised member, not the HGUID argument. A SaleTypeInt of 1 makes this
    // a sale; another value, or one that converts to 0, does not.
    IsSale = sql::scalar(dm.dbHollowmere(), QStringLiteral("SELECT SaleTypeInt FROM Houses WHERE \"GUID\" = ?"),
                         {GuidParam(HouseGUID)})
                 .toInt()
             == 1;
    buildLayout();
    buildActions();
    buildRibbon();
    ReloadTrees();
    oChainDown->ExpandAll();
    oChainUp->ExpandAll();
    if (CanDisplayMilestones) {
        LoadChain();
        Pages->setCurrentWidget(tabMilestones);
    } else {
        // The milestones page still exists here, with its frame, so HasChanged can be called;
        // hiding the tab bar only takes away the way to it.
        Pages->tabBar()->hide();
        Pages->setCurrentWidget(tabChain);
    }
    m_page = Pages->currentIndex();
    // Connected after the first page is chosen, so that choice does not pass through pageChanging.
    // The tab widget has already switched when this runs: a refusal has to switch it back to
    // m_page, with signals blocked so that the return does not ask again.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (!pageChanging(index)) {
            const QSignalBlocker block(Pages);
            Pages->setCurrentIndex(m_page);
            return;
        }
        m_page = index;
        UpdateActions();
    });
    EnterChain(true);
    TChangeHub::instance().subscribe(this, [this](const db::ChangeSet& c) { changesArrived(c); });
}

TChain2Form::~TChain2Form() = default;

// Covers the milestone dates alone. Unsaved notes are not reported here, because saveNotes stores
// them without asking.
bool TChain2Form::HasChanged() const
{
    return Milestones->HasChanged();
}

TTreeChart* TChain2Form::CurrentChain() const
{
    return m_downCurrent ? oChainDown : oChainUp;
}

// Gives a pointer into m_down or m_up, so it holds only until ReloadTrees replaces those lists;
// fetch it again after a reload. It is null when the current chart has no selection or its key has
// no row.
const TChainNode* TChain2Form::SelectedNode() const
{
    const std::optional<int> key = CurrentChain()->Selected();
    if (!key)
        return nullptr;
    for (const TChainNode& n : CurrentNodes())
        if (n.key == *key)
            return &n;
    return nullptr;
}

void TChain2Form::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(Pages);

    tabMilestones = new QWidget(Pages);
    auto* mLayout = new QVBoxLayout(tabMilestones);
    mLayout->setContentsMargins(2, 2, 2, 2);
    Milestones = new TChainMilestonesFrame(tabMilestones);
    mLayout->addWidget(Milestones);
    Pages->addTab(tabMilestones, QStringLiteral("Milestones"));
    connect(Milestones, &TChainMilestonesFrame::Changed, this, [this] { UpdateActions(); });
    // The column number indexes Columns() directly, so the frame has to send one from 0 to the
    // column count less 1.
    connect(Milestones, &TChainMilestonesFrame::PropertyHeaderClicked, this, [this](int column) {
        const TMilestoneColumn& c = Milestones->Columns().at(column);
        openSalesProgression(c.origHouseGUID, c.caption);
    });

    tabChain = new QWidget(Pages);
    Pages->addTab(tabChain, QStringLiteral("Chain"));
    auto* chainLayout = new QHBoxLayout(tabChain);
    chainLayout->setContentsMargins(2, 2, 2, 2);
    auto* split = new QSplitter(Qt::Horizontal, tabChain);
    chainLayout->addWidget(split);

    auto* trees = new QWidget(split);
    auto* treesLayout = new QHBoxLayout(trees);
    treesLayout->setContentsMargins(0, 0, 0, 0);
    // The chart parameter is a reference to the member pointer, which is set here before the
    // signals are connected. The handlers copy down, as they outlive this call.
    const auto treeGroup = [&](const QString& caption, const char* name, TTreeChart*& chart, bool down) {
        auto* g = new QGroupBox(caption, trees);
        g->setObjectName(QLatin1String(name));
        auto* l = new QVBoxLayout(g);
        chart = new TTreeChart(g);
        chart->setObjectName(down ? QStringLiteral("oChainDown") : QStringLiteral("oChainUp"));
        // The positions in this list are the image numbers chartNodes hands out, so the two must
        // change together.
        chart->SetImages({BuiltInIcon(QStringLiteral("go-home")).pixmap(16).toImage(),
                          BuiltInIcon(QStringLiteral("system-users")).pixmap(16).toImage()});
        l->addWidget(chart);
        treesLayout->addWidget(g, 1);
        connect(chart, &TTreeChart::Entered, this, [this, down] { EnterChain(down); });
        // A selection change in the tree that is not current is ignored; otherwise it would
        // refresh the details from the other tree's selection. Entering that tree makes it current
        // and refreshes them then.
        connect(chart, &TTreeChart::SelectionChanged, this, [this, down] {
            if (down == m_downCurrent)
                qChainDownAfterScroll();
        });
        AddEnlargeButton(this, g);
        return g;
    };
    grpChainDown = treeGroup(QStringLiteral("Chain Down"), "grpChainDown", oChainDown, true);
    grpChainUp = treeGroup(QStringLiteral("Chain Up"), "grpChainUp", oChainUp, false);

    auto* details = new QWidget(split);
    details->setMinimumWidth(280);
    auto* dLayout = new QVBoxLayout(details);
    dLayout->setContentsMargins(0, 0, 0, 0);
    // The edit must already exist, while the button is made here and handed back through the
    // reference, so its clicked signal can be connected only after this has run.
    const auto addressRow = [&](QFormLayout* form, QPlainTextEdit* edit, QToolButton*& button, const char* name) {
        auto* row = new QWidget(details);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(edit, 1);
        button = new QToolButton(row);
        button->setObjectName(QLatin1String(name));
        button->setText(QStringLiteral("..."));
        button->setToolTip(QStringLiteral("Open the client record"));
        h->addWidget(button, 0, Qt::AlignTop);
        form->addRow(QStringLiteral("Address"), row);
    };
    auto* vendor = new QGroupBox(QStringLiteral("Vendor"), details);
    auto* vForm = new QFormLayout(vendor);
    edVendorName = readOnlyLine(vendor, "edVendorName");
    vForm->addRow(QStringLiteral("Name"), edVendorName);
    edChainAddress = addressEdit(vendor, "edChainAddress");
    addressRow(vForm, edChainAddress, btnClientAddress, "btnClientAddress");
    dLayout->addWidget(vendor);
    // Builds the same group for a solicitor or an agent and sets the four member pointers passed
    // by reference. The prefix makes the object names: "Agent" gives edAgentName, edAgentCompany,
    // edAgentAddress and btnAgentAddress.
    const auto party = [&](const QString& caption, QLineEdit*& name, QLineEdit*& company, QPlainTextEdit*& address,
                           QToolButton*& button, const char* prefix) {
        auto* g = new QGroupBox(caption, details);
        auto* f = new QFormLayout(g);
        name = readOnlyLine(g, (QByteArray("ed") + prefix + "Name").constData());
        company = readOnlyLine(g, (QByteArray("ed") + prefix + "Company").constData());
        address = addressEdit(g, (QByteArray("ed") + prefix + "Address").constData());
        f->addRow(QStringLiteral("Name"), name);
        f->addRow(QStringLiteral("Company"), company);
        addressRow(f, address, button, (QByteArray("btn") + prefix + "Address").constData());
        dLayout->addWidget(g);
    };
    party(QStringLiteral("Solicitor"), edSolicitorName, edSolicitorCompany, edSolicitorAddress, btnSolicitorAddress,
          "Solicitor");
    party(QStringLiteral("Estate Agent"), edAgentName, edAgentCompany, edAgentAddress, btnAgentAddress, "Agent");

    auto* notes = new QGroupBox(QStringLiteral("Chain Notes"), details);
    notes->setObjectName(QStringLiteral("grpChainNotes"));
    auto* nLayout = new QVBoxLayout(notes);
    edNotes = new QPlainTextEdit(notes);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    // Tab moves on to the next control instead of typing a tab character into the notes.
    edNotes->setTabChangesFocus(true);
    nLayout->addWidget(edNotes);
    dLayout->addWidget(notes, 1);
    // The notes get their own button handler rather than AddEnlargeButton, so that text edited in
    // the enlarged group is stored as soon as ShowGroupEnlarged returns.
    AddGroupButton(notes, QStringLiteral("Enlarge"), [this, notes] {
        ShowGroupEnlarged(this, notes);
        saveNotes();
    });

    auto* contacts = new QGroupBox(QStringLiteral("Contact Details"), details);
    contacts->setObjectName(QStringLiteral("grpContacts"));
    auto* cLayout = new QVBoxLayout(contacts);
    qTelephones = std::make_unique<TQuery>(m_dm.dbHollowmere());
    qTelephones->SetName(QStringLiteral("qTelephones"));
    ContactsGrid = new TGrid(contacts);
    ContactsGrid->setObjectName(QStringLiteral("ContactsGrid"));
    ContactsGrid->SetReadOnly(true);
    ContactsGrid->SetColumns(ContactNumberColumns(true));
    // Both functions run at the time of the click, so they follow the node selected then. The data
    // set is null while the query is closed. The second gives a letter and the record's GUID: "V"
    // and the house for a property, "P" and the applicant for an applicant, and an empty string
    // for another node or none.
    ConnectContactClicks(
        ContactsGrid, this, [this]() -> TDataSet* { return qTelephones->Active() ? qTelephones.get() : nullptr; },
        [this] {
            const TChainNode* n = SelectedNode();
            if (!n)
                return QString();
            return n->isProperty() ? QStringLiteral("V") + n->origHouseGUID
                                   : n->isApplicant() ? QStringLiteral("P") + n->origProspGUID : QString();
        });
    cLayout->addWidget(ContactsGrid);
    dLayout->addWidget(contacts, 1);
    AddEnlargeButton(this, contacts);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    // The number passed to openClient goes with the banner: 0 for the node's client, 1 for an
    // estate agent, 2 for a solicitor. The solicitor and agent GUIDs are read at the click, from
    // what qChainDownAfterScroll last stored.
    connect(btnClientAddress, &QToolButton::clicked, this, [this] {
        if (const TChainNode* n = SelectedNode())
            openClient(n->clientGUID, 0, QStringLiteral("Editing existing client"));
    });
    connect(btnSolicitorAddress, &QToolButton::clicked, this,
            [this] { openClient(m_solicitorClient, 2, QStringLiteral("Editing existing solicitor")); });
    connect(btnAgentAddress, &QToolButton::clicked, this,
            [this] { openClient(m_agentClient, 1, QStringLiteral("Editing existing estate agent")); });
}

// Replaces both lists, which ends the life of pointers got from SelectedNode. The charts' signals
// are blocked while they are filled, so the details do not refresh by themselves: the caller has
// to follow with EnterChain or qChainDownAfterScroll.
void TChain2Form::ReloadTrees()
{
    QSqlDatabase& db = m_dm.dbHollowmere();
    const TChainSale sale{HouseGUID, ProspGUID};
    m_down = LoadChainTree(db, sale, true);
    m_up = LoadChainTree(db, sale, false);
    const QSignalBlocker blockDown(oChainDown), blockUp(oChainUp);
    oChainDown->SetNodes(chartNodes(m_down));
    oChainUp->SetNodes(chartNodes(m_up));
}

// Entering the tree that is already current only refreshes the details. On a switch the notes are
// stored while the old tree is still the current one.
void TChain2Form::EnterChain(bool down)
{
    if (down != m_downCurrent)
        saveNotes();
    m_downCurrent = down;
    qChainDownAfterScroll();
}

void TChain2Form::qChainDownAfterScroll()
{
    // Must come before m_notesGUID and the editor's text are replaced below; later, the old node's
    // text would be written to the new node.
    saveNotes();
    const TChainNode* n = SelectedNode();
    IsOurProp = n && n->isProperty();
    IsOurApp = n && n->isApplicant();
    QSqlDatabase& db = m_dm.dbHollowmere();
    // Starts empty and stays so without a selected node, which clears the fields below instead of
    // leaving the previous node's parties on show.
    TChainNodeDetails d;
    qTelephones->Close();
    if (n) {
        try {
            d = ChainNodeDetails(db, *n);
        } catch (const DbError&) {
            d = {}; // a party that cannot be read shows empty, as a missing one does
        }
        if (!n->clientGUID.isEmpty()) {
            // For the agency's own property or applicant, the entries of its
            // vendor or applicant clients with their solicitors; otherwise the
            // node's client's own.
            const QString vendor = IsOurProp ? GetPartyClientGUID(db, false, n->origHouseGUID) : QString();
            const QString buyer = IsOurApp ? GetPartyClientGUID(db, true, n->origProspGUID) : QString();
            // At most one of vendor and buyer is filled, as each is looked up for its own kind of
            // node. When both are empty, also because the look-up gave nothing, the node's own
            // client is used.
            const SqlFragment contacts = vendor.isEmpty() && buyer.isEmpty()
                                             ? BuildContactNumbersSQL({}, {}, n->clientGUID, true)
                                             : BuildContactNumbersSQL(vendor, buyer, {}, true);
            try {
                qTelephones->SetSQL(contacts.text);
                qTelephones->SetParams(contacts.params);
                qTelephones->Open();
            } catch (const std::exception&) {
                qTelephones->Close(); // an entry list that cannot be read stays empty
            }
        }
    }
    ContactsGrid->SetDataSet(qTelephones->Active() ? qTelephones.get() : nullptr);
    edVendorName->setText(d.client.fullName);
    edChainAddress->setPlainText(d.client.address);
    edSolicitorName->setText(d.solicitor.fullName);
    edSolicitorCompany->setText(d.solicitor.company);
    edSolicitorAddress->setPlainText(d.solicitor.address);
    edAgentName->setText(d.agent.fullName);
    edAgentCompany->setText(d.agent.company);
    edAgentAddress->setPlainText(d.agent.address);
    m_solicitorClient = d.solicitor.clientGUID;
    m_agentClient = d.agent.clientGUID;
    // Names the row the editor's text belongs to, so it has to change together with that text. It
    // is empty without a node, which makes saveNotes do nothing.
    m_notesGUID = n ? n->guid : QString();
    {
        // Loading the text must not send textChanged, which a listener would take for typing.
        const QSignalBlocker block(edNotes);
        edNotes->setPlainText(n ? n->notes : QString());
    }
    edNotes->setEnabled(n != nullptr);
    UpdateActions();
}

// Can be called at any time, because it writes only when the text differs from the loaded copy.
// With "A" loaded and "AB" typed, it stores "AB" and updates the copies, and the next call stops
// at the comparison. A node found in neither tree is not written.
void TChain2Form::saveNotes()
{
    if (m_notesGUID.isEmpty())
        return;
    const QString text = edNotes->toPlainText();
    TChainNode* shown = nullptr;
    // Both trees are searched, since the notes shown may belong to the tree that is not current.
    for (QList<TChainNode>* tree : {&m_down, &m_up})
        for (TChainNode& n : *tree)
            if (n.guid == m_notesGUID)
                shown = &n;
    if (!shown || shown->notes == text)
        return;
    try {
        db::Unit unit(m_dm.dbHollowmere());
        SaveChainNotes(unit, m_notesGUID, text);
        unit.commit();
        // The copies change only after the commit, so a failed write leaves them at the old text.
        // Every row with this GUID is updated, in either tree.
        for (QList<TChainNode>* tree : {&m_down, &m_up})
            for (TChainNode& n : *tree)
                if (n.guid == m_notesGUID)
                    n.notes = text;
    } catch (const DbError& e) {
        ShowMessageDlg(this, e.message(), mtError, {mbOK});
    }
}

void TChain2Form::changesArrived(const db::ChangeSet& changes)
{
    // Deletion on close is deferred, so a notice can still arrive after closeEvent; handling it
    // would open the contacts query again.
    if (m_closing)
        return;
    if (changes.touches(QStringLiteral("Chain")) || changes.touches(QStringLiteral("Clients"))
        || changes.touches(QStringLiteral("Houses")) || changes.touches(QStringLiteral("Telephones"))) {
        saveNotes();
        ReloadTrees();
        qChainDownAfterScroll();
    }
}

void TChain2Form::closeEvent(QCloseEvent* event)
{
    // Closing never asks: the notes and the milestone dates are kept.
    saveNotes();
    // SaveMilestones runs only when the page is offered and has changes. If it gives false the
    // window stays open, and m_closing is still unset, so change notices go on being handled.
    if (CanDisplayMilestones && HasChanged() && !SaveMilestones()) {
        event->ignore();
        return;
    }
    m_closing = true;
    qTelephones->Close();
    QWidget::closeEvent(event);
}

} // namespace hlm
