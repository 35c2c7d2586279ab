/*
 * Edits the lease columns of one property row and shows beside them the contact entries of the
 * chosen estate agent. The constructor opens the row, builds the editors, fills the agent combo
 * and loads the values before it hooks field changes. A change of the agent field, a newly entered
 * agent and a reloaded row all end in AgentChanged, which swaps the dataset behind the contact
 * grid. The grid only borrows that dataset from m_telephones, so it is detached before the dataset
 * is freed.
 */
#include "property/subwindows/HouseLease.h"

#include "contacts/api/ClientWindow.h"
#include "shell/data/ClientNames.h"
#include "shell/clients/ClientRecord.h"
#include "shell/clients/ClientRules.h"
#include "shell/clients/ContactEntries.h"
#include "shell/data/DataModule.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/record/FieldLinks.h"
#include "platform/widgets/Grid.h"
#include "shell/common/HWCurrencyEdit.h"
#include "property/subwindows/HouseLeaseRules.h"
#include "platform/db/SqlDataset.h"
#include "shell/common/ModuleRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

// The combo's popup is about to show: the owner reads its list again first.
class AgentCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> BeforePopup;
    void showPopup() override
    {
        // The callback may refill the list, so it has to run before the base class sizes and shows
        // the popup. Left unset, the combo behaves like a plain QComboBox.
        if (BeforePopup)
            BeforePopup();
        QComboBox::showPopup();
    }
};

} // namespace

THouseLeaseForm::THouseLeaseForm(QWidget* owner, QWidget* HForm, const QString& HGUID, const QString& VClientGUID,
                                 bool UseArch, THWDataModule& dm)
    : THouseRowForm(owner, HForm, HGUID, VClientGUID, UseArch, dm, QStringLiteral("Lease"), 2254)
{
    openRow();
    buildLayout();
    ReloadAgents();
    links().Reload();
    links().SetReadOnly(UseArchive);
    // Set after the first Reload, so filling the editors cannot reach this handler; the direct
    // AgentChanged and updateActions calls below make the first pass instead.
    links().OnFieldChanged = [this](const QString& field) {
        if (field == QLatin1String("LeaseEstateAgentGUID"))
            AgentChanged();
        updateActions();
    };
    AgentChanged();
    updateActions();
}

THouseLeaseForm::~THouseLeaseForm()
{
    // Members are destroyed before the QWidget base deletes its child widgets, so m_telephones
    // goes before the grid does. Detaching here keeps the grid from holding a pointer to a freed
    // dataset.
    LeaseTelephones->SetDataSet(nullptr);
}

void THouseLeaseForm::buildLayout()
{
    auto* body = new QHBoxLayout;
    // The cast is unchecked: it relies on the base form having installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addLayout(body, 1);
    auto* lease = new QGroupBox(QStringLiteral("Lease"), this);
    lease->setObjectName(QStringLiteral("grpLease"));
    auto* f = new QFormLayout(lease);

    auto* agentRow = new QHBoxLayout;
    auto* agents = new AgentCombo(lease);
    agents->BeforePopup = [this] { ReloadAgents(); };
    cbLeaseEstateAgentGUID = agents;
    cbLeaseEstateAgentGUID->setObjectName(QStringLiteral("cbLeaseEstateAgentGUID"));
    cbLeaseEstateAgentGUID->setMinimumWidth(320);
    agentRow->addWidget(cbLeaseEstateAgentGUID, 1);
    // Without administrator rights btnNewAgent stays null, so other code must test it before use.
    if (dm().Session.AdminAccessRights > 0) {
        btnNewAgent = new QToolButton(lease);
        btnNewAgent->setObjectName(QStringLiteral("btnNewAgent"));
        btnNewAgent->setText(QStringLiteral("+"));
        btnNewAgent->setToolTip(QStringLiteral("New estate agent"));
        connect(btnNewAgent, &QToolButton::clicked, this, &THouseLeaseForm::NewAgentButtonClick);
        EnableWhileRegistered(btnNewAgent, &Registered<TClientRequest>, [this] { return !UseArchive; });
        agentRow->addWidget(btnNewAgent);
    }
    f->addRow(QStringLiteral("Agent"), agentRow);

    QWidget* commencement = dm().CreateSharedEditor(QStringLiteral("DatedNotesDate"), lease);
    commencement->setObjectName(QStringLiteral("edLeaseCommencementDate"));
    links().LinkUser(commencement, QStringLiteral("LeaseCommencementDate"));
    f->addRow(QStringLiteral("Commencement Date"), commencement);
    // The object name is made from the field name, so "LeaseRentFixed" gives cbLeaseRentFixed.
    // Both helper lambdas capture by reference because they run only within this call.
    auto check = [&](const QString& caption, const QString& field) {
        auto* c = new QCheckBox(caption, lease);
        c->setObjectName(QStringLiteral("cb") + field);
        links().Link(c, field);
        f->addRow(QString(), c);
    };
    check(QStringLiteral("Copy of Lease Available"), QStringLiteral("LeaseCopyAvailable"));
    check(QStringLiteral("Fixed"), QStringLiteral("LeaseRentFixed"));
    auto money = [&](const QString& caption, const QString& field) {
        auto* edit = new QLineEdit(lease);
        edit->setObjectName(QStringLiteral("ed") + field);
        CurrencyThousandsFilter::install(edit);
        links().Link(edit, field);
        f->addRow(caption, edit);
    };
    money(QStringLiteral("Ground Rent Per Annum"), QStringLiteral("LeaseGroundRentPA"));
    check(QStringLiteral("Insurances Included"), QStringLiteral("LeaseInsIncluded"));
    money(QStringLiteral("Maintenance Charge"), QStringLiteral("LeaseMaintCharge"));
    auto* years = new QLineEdit(lease);
    years->setObjectName(QStringLiteral("edLeaseNoYears"));
    // Limits typing to whole numbers from 0 to 99999. The line edit is the validator's parent and
    // so deletes it.
    years->setValidator(new QIntValidator(0, 99999, years));
    links().Link(years, QStringLiteral("LeaseNoYears"));
    f->addRow(QStringLiteral("No of Years"), years);
    check(QStringLiteral("Sitting Tenants"), QStringLiteral("LeaseAnySittingTenants"));
    auto* notes = new QPlainTextEdit(lease);
    notes->setObjectName(QStringLiteral("edLeaseNotes"));
    links().Link(notes, QStringLiteral("LeaseNotes"));
    f->addRow(QStringLiteral("Notes"), notes);
    body->addWidget(lease, 3);

    auto* contacts = new QGroupBox(QStringLiteral("Contact Details"), this);
    contacts->setObjectName(QStringLiteral("grpContacts"));
    auto* cl = new QVBoxLayout(contacts);
    // A getter is passed as well as the later SetDataSet calls, because AgentChanged replaces the
    // m_telephones object and a pointer captured here would go stale.
    LeaseTelephones = NewContactEntriesGrid(this, [this]() -> TDataSet* { return m_telephones.get(); });
    LeaseTelephones->setObjectName(QStringLiteral("LeaseTelephones"));
    cl->addWidget(LeaseTelephones);
    body->addWidget(contacts, 2);
    resize(900, 560);
}

void THouseLeaseForm::ReloadAgents()
{
    // Clearing and refilling move the combo's current index. Unblocked, those signals would look
    // like the user picking another agent; the block lasts until the function returns, so it also
    // covers the Reload at the end.
    const QSignalBlocker block(cbLeaseEstateAgentGUID);
    cbLeaseEstateAgentGUID->clear();
    // The blank first entry carries a null value and stands for a lease with no agent.
    cbLeaseEstateAgentGUID->addItem(QString(), QVariant());
    for (const TEstateAgentItem& agent : EstateAgentsLookup(dm().dbHollowmere()))
        cbLeaseEstateAgentGUID->addItem(agent.Text, agent.GUID);
    // Linked once, on the first call, when the list already has its entries; later calls find the
    // existing editor and skip this.
    if (!links().Editor(QStringLiteral("LeaseEstateAgentGUID")))
        links().Link(cbLeaseEstateAgentGUID, QStringLiteral("LeaseEstateAgentGUID"));
    // The refill dropped the selection, but the row still holds the agent's GUID, so loading the
    // editors from the row selects it again.
    links().Reload();
}

void THouseLeaseForm::AgentChanged()
{
    // The order matters: the grid lets go of the dataset first, then the dataset is freed. With no
    // agent chosen the method stops after this, leaving the grid without data.
    LeaseTelephones->SetDataSet(nullptr);
    m_telephones.reset();
    const QString agent = qHouses().FieldByName(QStringLiteral("LeaseEstateAgentGUID")).AsString();
    if (agent.isEmpty())
        return;
    QString client;
    {
        // The lease stores the GUID of an EstateAgents row while contact entries hang on a client,
        // hence this translation. The block ends the temporary session before the entries are
        // opened on the main connection.
        TDBWithSession s;
        client = ProfessionalClient(s.db(), ccEstateAgent, agent);
    }
    m_telephones = OpenContactEntries(dm().dbHollowmere(), client);
    LeaseTelephones->SetDataSet(m_telephones.get());
}

void THouseLeaseForm::NewAgentButtonClick()
{
    const TClientOutcome form = ModuleRegistry::instance().open(TClientRequest{
        .owner = this, .category = ccEstateAgent, .createProfessionalLink = true,
        .banner = QStringLiteral("Either choose an existing estate agent or enter the new details")});
    if (!form.accepted)
        return;
    // The window hands back a client GUID, but the lease field needs the GUID of the agent linked
    // to that client.
    const QString agent = ProfessionalOfClient(dm().dbHollowmere(), ccEstateAgent, form.clientGUID);
    // Has to come before the field is set and the editors reloaded, or the combo would have no
    // entry for the new agent to select.
    ReloadAgents();
    if (agent.isEmpty())
        return;
    // The field can be assigned only while the row is in edit state.
    if (!editing())
        qHouses().Edit();
    qHouses().FieldByName(QStringLiteral("LeaseEstateAgentGUID")).SetAsString(agent);
    links().Reload();
    // The field was set on the dataset and not through the combo, so the contact grid is refreshed
    // directly instead of counting on OnFieldChanged.
    AgentChanged();
    updateActions();
}

void THouseLeaseForm::rowReloaded()
{
    // The fresh row may name a different agent, so the contact entries are looked up again.
    AgentChanged();
}

} // namespace hlm
