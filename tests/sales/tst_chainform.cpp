/*
 * Drives the chain window through its public actions, trees and milestone grid, then checks both
 * the screen and the database rows behind it. Each test starts from a fresh fixture: init writes
 * the milestones and registers handlers for the client and property requests, and cleanup removes
 * them again. A sale with an accepted offer is created first, then its chain rows, then the
 * window, because the window reads them as it is built. The tests cover saving, cancelling, adding
 * and deleting nodes, changes from another connection and printing. PDF output is read back as
 * text and compared with the stored data.
 */
#include "OfferFixture.h"
#include "Shots.h"
#include "contacts/api/ClientWindow.h"
#include "platform/db/Sql.h"
#include "platform/db/Unit.h"
#include "platform/report/ReportOutput.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/PrinterRunner.h"
#include "platform/widgets/TreeChart.h"
#include "property/api/PropertyLookup.h"
#include "sales/api/SalesWindows.h"
#include "sales/chain/Chain2.h"
#include "sales/chain/ChainMilestonesFrm.h"
#include "sales/chain/RepChainFrm.h"
#include "sales/offers/OfferFrm.h"
#include "sales/offers/OfferRules.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ChangeHub.h"
#include "shell/data/DataModule.h"
#include "shell/data/RecordUtils.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QFile>
#include <QGroupBox>
#include <QTabBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace hlm;

namespace {

// Fixed, so that expected texts stay constant. The cell's Today button must produce this same day,
// 15/06/2026, in the first test.
const QDate Today(2026, 6, 15);

// Returns the PDF's text as one line. KC normalisation splits ligatures into plain letters and
// simplified() folds the column gaps of -layout into single spaces, so a phrase is found wherever
// the report placed it. If pdftotext can't be run the result is empty, and the contains checks
// fail.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).simplified();
}

// Finds a chain window that was opened by an action and so gave the test no pointer. The
// visibility check skips one that is closed but still waits for its deletion; the result is null
// when none is open.
TChain2Form* openChainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* chain = qobject_cast<TChain2Form*>(w); chain && chain->isVisible())
            return chain;
    return nullptr;
}

} // namespace

// One object serves all tests, so the fields below live on from test to test; init and cleanup run
// around each test function and around each data row.
class TstChainForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { f.stop(); }
    void init();
    void cleanup();

    void fromTheOffersWindowAddSetSaveReopen();
    void pageChangeRefusedWhileDatesUnsaved();
    void withoutMilestonesOnlyTheChain();
    void progressionOpensFromHeaderAndEditSelected();
    void anotherUsersNodeArrives();
    void chainReportReadsBack_data();
    void chainReportReadsBack();

private:
    // The two GUIDs that together identify a chain; both nodes and window are looked up by this
    // pair.
    struct Sale {
        QString house, prosp;
    };
    Sale acceptedSale(const QString& address);
    // The caller owns the window, and it goes when the test function returns, before cleanup ends
    // the fixture.
    std::unique_ptr<TChain2Form> chainOf(const Sale& s);
    test::OfferFixture f;
    // Filled by the client handler when the window asks for a new client, then compared with the
    // node that was added.
    QString m_newClient;
    // The answer of the property lookup. The handler reads it at the time of the call, so a test
    // sets it just before it triggers the action.
    QStringList m_pickedProperty;
    // A copy of the last lookup request, kept so that the test can check how the window asked.
    TPropertyLookupRequest m_lookup;
};

// Runs once. The chain window is registered for the whole run, unlike the handlers in init, which
// come and go with each test.
void TstChainForm::initTestCase()
{
    QVERIFY(f.start());
    RegisterChainWindow();
}

void TstChainForm::init()
{
    // The fixture must have begun before any row is inserted. In the list below Map 2 marks the
    // heading and -1 the hidden row, so IDs 1, 3, 4 and 5 take dates and a column's percentage is
    // out of four.
    f.begin();
    // Sales milestones: a heading, two dates and a hidden one.
    for (const auto& [id, name, map] : QList<std::tuple<int, QString, int>>{
             {1, "Memorandum sent", 0}, {2, "Legal", 2}, {3, "Searches received", 0}, {4, "Exchanged", 0},
             {5, "Keys", -1}})
        test::InsertRow(f.db(), "SubClasses", {{"ClassID", -3}, {"SubID", id}, {"SubName", name}, {"Map", map}});
    // Must follow the inserts, since the window takes its milestones from the loaded
    // classifications and not from the rows just written.
    f.dm().LoadClassifications();
    f.dm().AdminSettings.ShowMilestonesInChain = true;
    auto& registry = ModuleRegistry::instance();
    // Plays the user who fills in the client form. It creates a client just for a new-client
    // request with the chain's own banner and a chain window as owner; any other request gets an
    // outcome with nothing set, and no node should come of it.
    registry.add<TClientRequest>([this](const TClientRequest& r) {
        TClientOutcome out;
        const auto* owner = dynamic_cast<const TClientFormOwner*>(r.owningForm);
        if (r.clientGUID.isEmpty() && r.banner == QLatin1String("Adding external property to chain") && owner
            && owner->ClientOwnerKind() == TClientOwnerKind::Chain) {
            m_newClient = test::InsertRow(f.db(), "Clients", {{"Salutation", "Ms"}, {"FirstNames", "Olive"},
                                                             {"Surname", "Outside"}, {"Address", "9 Far Road"}});
            // A single telephone, so the details panel must show exactly one record for the new
            // node.
            test::InsertRow(f.db(), "Telephones", {{"ClientGUID", m_newClient}, {"DeviceType", 2},
                                                   {"Address", "07700 900123"}, {"Detail", "Mobile"}});
            out.accepted = true;
            out.clientGUID = m_newClient;
        }
        return out;
    });
    // Answers with the chosen property only if the request names something to ignore. A window
    // that forgot to leave out its own property would get no choice, and the add would fail the
    // test.
    registry.add<TPropertyLookupRequest>([this](const TPropertyLookupRequest& r) {
        m_lookup = r;
        return r.ignore.isEmpty() ? std::optional<QStringList>() : std::optional<QStringList>(m_pickedProperty);
    });
}

void TstChainForm::cleanup()
{
    // The handlers capture this object and would be added a second time by the next init.
    auto& registry = ModuleRegistry::instance();
    registry.remove<TClientRequest>();
    registry.remove<TPropertyLookupRequest>();
    // Closes chain windows opened through the offers window, which no test owns. The loop runs
    // over a copy of the widget list, so closing while iterating is fine.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TChain2Form*>(w))
            w->close();
    // A window deleted on close is only queued for deletion, and processEvents may leave it there.
    // Sending the event by hand destroys it now, while the fixture's database and data module
    // still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f.end();
}

// Builds the least a chain needs: a buyer, a property that points to it, and an offer with an
// accepted entry dated 12 June, three days before Today. No chain rows are written here.
TstChainForm::Sale TstChainForm::acceptedSale(const QString& address)
{
    const QString prosp = f.addApplicant(QStringLiteral("Buyer"));
    const QString house = f.addProperty(address, {{"SaleStatusInt", 4}, {"ProspGUID", prosp}});
    f.addOffer(house, prosp);
    f.addEntry(house, prosp, 250000, osAccepted, Today.addDays(-3));
    return {house, prosp};
}

// Opens the window directly, without the offers window, and lets pending events run so that layout
// and selection are settled before the test looks.
std::unique_ptr<TChain2Form> TstChainForm::chainOf(const Sale& s)
{
    // Links are added only when the house has no chain rows, so a test may prepare its own chain
    // first without getting a second home and buyer.
    if (f.count("SELECT COUNT(*) FROM Chain WHERE HouseGUID = ?", {s.house}) == 0)
        AddChainLinks(s.house, s.prosp);
    // The window takes the applicant before the property, the reverse of AddChainLinks. Both are
    // plain strings, so a swap would compile and find no chain.
    auto w = std::make_unique<TChain2Form>(nullptr, f.dm(), s.prosp, s.house);
    // The unique_ptr deletes the window; with the attribute left on, close() would delete it as
    // well.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->setWindowTitle(QStringLiteral("Chain - 1 Home Street"));
    w->resize(1024, 740);
    w->show();
    QCoreApplication::processEvents();
    return w;
}

// The whole round trip in one test: open from the offers window, extend both trees, reload the
// milestones, set dates, save, close and open again. The later steps rely on the nodes added by
// the earlier ones.
void TstChainForm::fromTheOffersWindowAddSetSaveReopen()
{
    const Sale sale = acceptedSale(QStringLiteral("1 Home Street"));
    // The property added up the chain is sold too, with a chain of its own.
    const Sale other = acceptedSale(QStringLiteral("7 Other Street"));
    AddChainLinks(other.house, other.prosp);
    const QString above = test::InsertRow(f.db(), "Clients", {{"Surname", "Above"}, {"Address", "5 Upper Way"}});
    // Written straight to the table: StaticDownUp 2 is the tree up, and key 1 under parent 0 hangs
    // from the other sale's home node. Only the client is bound, as for an outside party.
    test::InsertRow(f.db(), "Chain", {{"HouseGUID", other.house}, {"ProspGUID", other.prosp}, {"ClientGUID", above},
                                      {"StaticDownUp", 2}, {"KeyField", 1}, {"ParentField", 0}, {"OrderNo", 1}});
    m_pickedProperty = {other.house};

    auto offers = std::make_unique<TOfferForm>(nullptr, f.dm(), f.vendorClientOf(sale.house), sale.house, QString(), false);
    offers->setAttribute(Qt::WA_DeleteOnClose, false);
    offers->setWindowTitle(QStringLiteral("Offers - 1 Home Street"));
    offers->resize(1024, 740);
    offers->show();
    QCoreApplication::processEvents();
    QVERIFY(offers->aChain->isEnabled());
    offers->aChain->trigger();
    // The action opens the window before trigger() returns, so it can be looked up at once.
    TChain2Form* w = openChainWindow();
    QVERIFY(w);
    w->resize(1024, 740);
    QCOMPARE(w->windowTitle(), QStringLiteral("Chain - 1 Home Street"));
    // A new chain: the milestones first, home and buyer down, the home alone up.
    QCOMPARE(w->Pages->currentWidget(), w->tabMilestones);
    // Key 0 is the home node and key 1 the buyer. The home node appears in both trees, which is
    // why the tree up holds one node and still has no band of its own in the grid.
    QCOMPARE(w->oChainDown->Nodes().size(), 2);
    QCOMPARE(w->oChainUp->Nodes().size(), 1);
    QVERIFY(!w->Milestones->BandVisible(csUp));
    QVERIFY(w->Milestones->BandVisible(csDown));
    // Edit Selected waits for the progression window, and says so.
    QVERIFY(!w->aSalesChasing->isEnabled());
    QVERIFY(w->aSalesChasing->toolTip().contains(QStringLiteral("sales progression")));

    w->Pages->setCurrentWidget(w->tabChain);
    QVERIFY(!w->aDeleteNode->isEnabled()); // the home node
    // An outside client under the buyer.
    w->oChainDown->setFocus();
    // Selects by node key. The new node hangs from the selected one, so this choice decides the
    // parent.
    QVERIFY(w->oChainDown->Select(1));
    QVERIFY(w->aAddNode->isEnabled());
    // Runs the client handler of init within the call; the client it inserts becomes the new node,
    // which is selected straight away.
    w->aAddNode->trigger();
    QCOMPARE(w->oChainDown->Nodes().size(), 3);
    QCOMPARE(w->SelectedNode()->clientGUID, m_newClient);
    // A node shows the client's address, while the name goes to the details panel.
    QCOMPARE(w->SelectedNode()->text, QStringLiteral("9 Far Road"));
    QCOMPARE(w->edVendorName->text(), QStringLiteral("Ms Olive Outside"));
    QCOMPARE(w->qTelephones->RecordCount(), 1);
    QVERIFY(w->aDeleteNode->isEnabled());
    // Its notes are kept as the focus moves on.
    QTest::keyClicks(w->edNotes, QStringLiteral("Waiting for the survey"));
    // The agency's sold property up the chain: its home and buyer in one line.
    w->EnterChain(false);
    // Leaving the tree down is what stores the typed notes; the query further on reads them from
    // the Chain row.
    w->oChainUp->setFocus();
    QVERIFY(w->aAddExistingProperty->isEnabled());
    w->aAddExistingProperty->trigger();
    QCOMPARE(m_lookup.caption, QStringLiteral("Existing Properties"));
    QCOMPARE(m_lookup.ignore, QStringList{sale.house}); // not the sale's own property
    QVERIFY(m_lookup.anySaleType && !m_lookup.withArchived);
    // Home is 0, 7 Other Street is 1 and 5 Upper Way is 2: along with the property comes the line
    // above it from its own chain, each node under the one before.
    QCOMPARE(w->oChainUp->Nodes().size(), 3);
    QCOMPARE(w->oChainUp->Node(2)->parent, std::optional<int>(1));
    QCOMPARE(f.value("SELECT Notes FROM Chain WHERE ClientGUID = ?", {m_newClient}).toString(),
             QStringLiteral("Waiting for the survey"));
    QCoreApplication::processEvents();
    test::SaveShot(w->grab().toImage(), QStringLiteral("chain/chain-trees"));

    // Back to the milestones: the chain changed, so they may be read again.
    {
        ScriptedDialogRunner runner;
        // Queued beforehand, because the question comes up inside setCurrentWidget. Yes makes the
        // grid load its columns again, and the band for the chain up appears only then.
        runner.answer(mrYes);
        w->Pages->setCurrentWidget(w->tabMilestones);
        QCOMPARE(runner.seen().size(), 1);
        QVERIFY(runner.seen().first().text.contains(QStringLiteral("The chain has changed.")));
    }
    QVERIFY(w->Milestones->BandVisible(csUp));
    QCOMPARE(w->Milestones->Columns().size(), 5);
    // Columns: the outsider, the buyer, home, the other property and above it.
    const QList<TMilestoneColumn>& columns = w->Milestones->Columns();
    // The tree down runs backwards, deepest node first, so the columns read from the far end
    // below, through home, to the far end above: keys 2, 1, home, 1, 2.
    QCOMPARE(columns.at(0).caption, QStringLiteral("9 Far Road"));
    QCOMPARE(columns.at(2).caption, QStringLiteral("1 Home Street"));
    QCOMPARE(columns.at(3).caption, QStringLiteral("7 Other Street"));
    QCOMPARE(columns.at(4).caption, QStringLiteral("5 Upper Way"));
    // One date through the cell's Today button, one typed, one N/A.
    QTableWidget* table = w->Milestones->Table();
    // Table cells are counted differently from the grid's own methods: the table has one column in
    // front, and its rows are positions. Row 0, column 3 is therefore milestone ID 1 in chain
    // column 2, read below as CellText(2, 1).
    table->setCurrentCell(0, 3);
    table->edit(table->model()->index(0, 3));
    // The button belongs to the cell's editor, so it exists only after edit() has opened one.
    auto* today = table->viewport()->findChild<QToolButton*>(QStringLiteral("btnToday"));
    QVERIFY(today);
    QTest::mouseClick(today, Qt::LeftButton);
    // Arguments are the chain column and the milestone ID, not a table row.
    QVERIFY(w->Milestones->SetDate(0, 3, QDate(2026, 6, 1)));
    // N/A is kept as a special date value, so it is saved like any other date but shown as text
    // and left out of the percentage.
    QVERIFY(w->Milestones->SetDate(3, 4, NotApplicableDate));
    QVERIFY(!w->Milestones->SetDate(3, 2, Today)); // a heading takes no date
    QCOMPARE(w->Milestones->CellText(2, 1), QStringLiteral("15/06/2026"));
    QCOMPARE(w->Milestones->CellText(3, 4), QStringLiteral("N/A"));
    QCOMPARE(w->Milestones->FooterText(2), QStringLiteral("25%")); // 1 of 4, the hidden one counted
    QCOMPARE(w->Milestones->FooterText(3), QStringLiteral("0%"));  // 0 of 3, N/A left out
    QVERIFY(w->aSaveMilestones->isEnabled());
    QCoreApplication::processEvents();
    test::SaveShot(w->grab().toImage(), QStringLiteral("chain/milestones"));
    w->aSaveMilestones->trigger();
    QVERIFY(!w->HasChanged());
    QVERIFY(!w->aSaveMilestones->isEnabled());
    w->close();
    QCoreApplication::processEvents();

    // Reopened from the offers window: everything as it was set.
    offers->aChain->trigger();
    // The old pointer must not be used after the close; the reopened window is a new object.
    w = openChainWindow();
    QVERIFY(w);
    QCOMPARE(w->oChainDown->Nodes().size(), 3);
    QCOMPARE(w->oChainUp->Nodes().size(), 3);
    QCOMPARE(w->Milestones->CellText(2, 1), QStringLiteral("15/06/2026"));
    QCOMPARE(w->Milestones->CellText(0, 3), QStringLiteral("01/06/2026"));
    QCOMPARE(w->Milestones->CellText(3, 4), QStringLiteral("N/A"));
    // The buyer's column was never edited and must come back empty.
    QCOMPARE(w->Milestones->CellText(1, 1), QString());
    // The outsider's dates sit on a sales-chasing row of its client.
    QCOMPARE(f.count("SELECT COUNT(*) FROM SalesChasing WHERE ChainGUID = ?", {m_newClient}), 1);
    // A property's row is found by its HouseGUID, an outside client's by ChainGUID.
    QCOMPARE(f.count("SELECT COUNT(*) FROM SalesChasing WHERE HouseGUID = ?", {sale.house}), 1);
}

// Unsaved dates hold the user on the milestones page. Column 0 is the buyer and column 1 the home
// property.
void TstChainForm::pageChangeRefusedWhileDatesUnsaved()
{
    auto w = chainOf(acceptedSale(QStringLiteral("1 Home Street")));
    QVERIFY(w->Milestones->SetDate(1, 1, Today));
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    w->Pages->setCurrentWidget(w->tabChain);
    // Exactly one message: moving the tab back must not raise the warning a second time.
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains(
        QStringLiteral("Changes have been made to the Milestones. Please save or cancel before changing tabs!")));
    QCOMPARE(w->Pages->currentWidget(), w->tabMilestones);
    // Cancel Changes reads the stored dates again; closing saves what is left.
    w->aCancelMilestoneChanges->trigger();
    QCOMPARE(w->Milestones->CellText(1, 1), QString());
    // Left unsaved on purpose. The close has to store milestone 3, while milestone 1, which was
    // cancelled, must not reach the table.
    QVERIFY(w->Milestones->SetDate(1, 3, Today));
    w->close();
    QCOMPARE(f.count("SELECT COUNT(*) FROM SalesChasingDates WHERE ID = 3"), 1);
    QCOMPARE(f.count("SELECT COUNT(*) FROM SalesChasingDates WHERE ID = 1"), 0);
}

void TstChainForm::withoutMilestonesOnlyTheChain()
{
    // Set before chainOf, since the window decides on its pages while it is built.
    f.dm().AdminSettings.ShowMilestonesInChain = false;
    auto w = chainOf(acceptedSale(QStringLiteral("1 Home Street")));
    QCOMPARE(w->Pages->currentWidget(), w->tabChain);
    QVERIFY(!w->Pages->tabBar()->isVisible());
    QVERIFY(!w->aSaveMilestones->isEnabled());
    // Deleting: never the home node, nor a node with children.
    w->oChainDown->Select(1);
    // Reads as an implication: if the action is enabled, the node has no children.
    QVERIFY(!w->aDeleteNode->isEnabled() || !w->oChainDown->HasChildren(1));
    w->aDeleteNode->trigger();
    QCOMPARE(w->oChainDown->Nodes().size(), 1);
    // The selection falls back to the parent of the deleted node, here the home node, which in
    // turn disables the action.
    QCOMPARE(w->oChainDown->Selected(), std::optional<int>(0));
    QVERIFY(!w->aDeleteNode->isEnabled());
    // Hide and Show the trees.
    w->aHideUpChain->trigger();
    // isHidden tells whether the group itself was hidden, whatever the state of its parents.
    QVERIFY(w->grpChainUp->isHidden());
    QCOMPARE(w->aHideUpChain->text(), QStringLiteral("Show"));
    w->aHideUpChain->trigger();
    QVERIFY(!w->grpChainUp->isHidden());
    // The milestones print fitted on A4 landscape.
    w->CanDisplayMilestones = true;
    QTemporaryDir dir;
    // Must exist before PrintMilestones so that the print goes to this file; the folder vanishes
    // with dir, so the text is read before the test ends.
    PdfPrinterRunner printer(dir.filePath(QStringLiteral("m.pdf")));
    w->PrintMilestones();
    QCOMPARE(printer.prints(), 1);
    QVERIFY(pdfText(dir.filePath(QStringLiteral("m.pdf"))).contains(QStringLiteral("Milestones")));
}

void TstChainForm::progressionOpensFromHeaderAndEditSelected()
{
    QStringList opened;
    // Records each request as house, caption and a sale mark, and opens nothing. The lambda refers
    // to the local list, hence the removal in the last line of this test.
    ModuleRegistry::instance().add<TSalesProgressionRequest>([&](const TSalesProgressionRequest& r) -> QWidget* {
        opened << r.houseGUID + QLatin1Char(' ') + r.caption + (r.isSale ? QStringLiteral(" sale") : QString());
        return nullptr;
    });
    const Sale sale = acceptedSale(QStringLiteral("1 Home Street"));
    auto w = chainOf(sale);
    // A date typed and taken with Enter.
    QTableWidget* table = w->Milestones->Table();
    // Table row 2 is milestone ID 3 and table column 1 is the buyer, so the result is read as
    // CellText(0, 3).
    table->setCurrentCell(2, 1);
    table->edit(table->model()->index(2, 1));
    auto* edit = table->viewport()->findChild<QDateEdit*>();
    QVERIFY(edit);
    edit->setDate(QDate(2026, 6, 2));
    // Return goes to the editor and commits the date; setDate alone changes just the editor.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(w->Milestones->CellText(0, 3), QStringLiteral("02/06/2026"));
    // Delete clears it again; a heading row stays as it is.
    table->setCurrentCell(2, 1);
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(w->Milestones->CellText(0, 3), QString());
    table->setCurrentCell(1, 1);
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(w->Milestones->CellText(0, 2), QString());
    // The header of a property column opens its progression.
    const int home = 2; // the buyer's column, then the home property's
    // Header sections are one ahead of the column list because of the table's leading column.
    QVERIFY(!w->Milestones->Columns().at(home - 1).origHouseGUID.isEmpty());
    table->horizontalHeader()->sectionClicked(1); // the buyer: no property, nothing opens
    table->horizontalHeader()->sectionClicked(home);
    // A single entry also proves that the click on the buyer's header opened nothing.
    QCOMPARE(opened, QStringList{sale.house + QStringLiteral(" Sales Status - 1 Home Street sale")});
    // Without milestones, Edit Selected opens it for the selected property node.
    w->Milestones->SetUnchanged();
    // The dates typed and deleted above count as changes; without SetUnchanged just before, this
    // page change would be refused.
    w->Pages->setCurrentWidget(w->tabChain);
    w->oChainDown->Select(0);
    QVERIFY(w->aSalesChasing->isEnabled());
    w->aSalesChasing->trigger();
    QCOMPARE(opened.size(), 2);
    w->oChainDown->Select(1); // the buyer is no property
    QVERIFY(!w->aSalesChasing->isEnabled());
    ModuleRegistry::instance().remove<TSalesProgressionRequest>();
}

// A node committed elsewhere has to appear without the window being told by the test.
void TstChainForm::anotherUsersNodeArrives()
{
    f.dm().AdminSettings.ShowMilestonesInChain = false;
    const Sale sale = acceptedSale(QStringLiteral("1 Home Street"));
    auto w = chainOf(sale);
    const QString outsider = test::InsertRow(f.db(), "Clients", {{"Surname", "Outside"}, {"Address", "9 Far Road"}});
    {
        // Another connection, as another user's program.
        db::Unit unit;
        // Hangs the outsider from the home node in the tree up. Only the commit makes the row
        // visible to the window's own connection.
        AddChainNode(unit, TChainSale{sale.house, sale.prosp}, false, 0, {.clientGUID = outsider});
        unit.commit();
    }
    // Hands over the waiting change notices; the events that follow let the tree reload and paint.
    TChangeHub::deliverPending();
    QCoreApplication::processEvents();
    QCOMPARE(w->oChainUp->Nodes().size(), 2);
    QCOMPARE(w->oChainUp->Node(1)->text, QStringLiteral("9 Far Road"));
    // Brothers side by side under their parent.
    w->EnterChain(false);
    w->oChainUp->Select(0);
    w->AddClient(outsider);
    QCOMPARE(w->oChainUp->Selected(), std::optional<int>(2)); // the new node
    // The add before moved the selection to node 2. Going back to the home node makes the third
    // one a brother and not a child.
    w->oChainUp->Select(0);
    w->AddExistingApplicant(sale.prosp);
    QCOMPARE(w->oChainUp->Children(0).size(), 3);
    // Nodes 1, 2 and 3 share a parent, so they stand at one height and run from left to right in
    // the order added.
    QCOMPARE(w->oChainUp->NodeRect(1).top(), w->oChainUp->NodeRect(3).top());
    QVERIFY(w->oChainUp->NodeRect(1).right() < w->oChainUp->NodeRect(2).left());
    QCoreApplication::processEvents();
    test::SaveShot(w->grab().toImage(), QStringLiteral("chain/chain-branching"));
}

void TstChainForm::chainReportReadsBack_data()
{
    QTest::addColumn<bool>("hideUp");
    QTest::newRow("both trees") << false;
    QTest::newRow("the chain down alone") << true;
}

// Prints the chain once with both trees and once with the tree up hidden, then reads the PDF. The
// pictures and the layout are checked in the callback and after it.
void TstChainForm::chainReportReadsBack()
{
    QFETCH(bool, hideUp);
    const Sale sale = acceptedSale(QStringLiteral("1 Home Street"));
    // The vendor's solicitor and contact entries, an outsider up the chain.
    const QString vendor = f.vendorClientOf(sale.house);
    const QString solClient = test::InsertRow(f.db(), "Clients", {{"Surname", "Lawson"}, {"Company", "Lawson & Co"},
                                                                 {"Address", "3 Court Lane"}, {"Category", 2}});
    const QString sol = test::InsertRow(f.db(), "Solicitors", {{"ClientGUID", solClient}});
    // The link holds the GUID of the Solicitors row, which leads on to the solicitor's client; it
    // is not the client's own GUID.
    sql::exec(f.db(), QStringLiteral("UPDATE Clients SET SolicitorGUID = ? WHERE \"GUID\" = ?"), {sol, vendor});
    test::InsertRow(f.db(), "Telephones", {{"ClientGUID", vendor}, {"DeviceType", 1}, {"Address", "01632 960001"}, {"Detail", "Home"}});
    // Type 4 has to come out as "Vendor Email", type 1 as a phone with its detail behind it.
    test::InsertRow(f.db(), "Telephones", {{"ClientGUID", vendor}, {"DeviceType", 4}, {"Address", "victor@example.com"}});
    test::InsertRow(f.db(), "Telephones", {{"ClientGUID", solClient}, {"DeviceType", 1}, {"Address", "01632 960999"}});
    auto w = chainOf(sale);
    w->Pages->setCurrentWidget(w->tabChain);
    const QString outsider = test::InsertRow(f.db(), "Clients", {{"Surname", "Outside"}, {"Address", "9 Far Road"}});
    w->EnterChain(false);
    w->AddClient(outsider);
    if (hideUp)
        w->aHideUpChain->trigger();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("chain.pdf"));
    QImage down, up;
    // The callback gets the report before it is output, which is the moment to direct it to a
    // file. The pictures are copied out because they are compared after PrintChain has returned.
    w->PrintChain([&](TRepChainForm& report) {
        down = report.DownImage;
        up = report.UpImage;
        report.ppReport.DeviceType = report::TDeviceType::PDF;
        report.ppReport.OutputFileName = pdf;
        const auto* img = report.ppReport.Template().component(QStringLiteral("imgDown"));
        // A tree alone takes the page's width.
        QCOMPARE(img->rect.width() > 200, hideUp);
    });
    QVERIFY(!down.isNull());
    QCOMPARE(up.isNull(), hideUp);
    // The pictures carry no selection and are cropped to the boxes.
    QVERIFY(down.width() < w->oChainDown->width() + 40);
    const QString text = pdfText(pdf);
    // Keeps a copy for viewing when a shot folder is set, as the temporary one is removed.
    if (const QString shots = test::ShotFolder(QStringLiteral("chain")); !shots.isEmpty())
        QFile::copy(pdf, QDir(shots).filePath(hideUp ? QStringLiteral("chain-report-down.pdf")
                                                     : QStringLiteral("chain-report.pdf")));
    for (const QString& expected :
         {QStringLiteral("1 HOME STREET"), QStringLiteral("Base Property"), QStringLiteral("Chain Down"),
          QStringLiteral("Chain Up"), QStringLiteral("Property Address"), QStringLiteral("9 Far Road"),
          QStringLiteral("2 Buyer Lane"), QStringLiteral("Lawson & Co"), QStringLiteral("Vendor Phone 01632 960001 Home"),
          QStringLiteral("Vendor Email victor@example.com"), QStringLiteral("Solicitor Phone 01632 960999"),
          QStringLiteral("Page 1 of "), QStringLiteral("Mr Victor Vendor")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + text));
    // A small tree prints at its own size, a large one shrinks to the box.
    QImage small(100, 50, QImage::Format_RGB32);
    small.fill(Qt::blue);
    const QImage placed = FittedPicture(small, QSizeF(136, 82));
    // The box of 136 by 82 becomes 514 by 310 pixels, about 3.78 to the unit. The small picture is
    // padded to that size and not enlarged.
    QCOMPARE(placed.size(), QSize(514, 310));
    // The blue picture sits in the top left corner: its last pixel is at 99, 49 and the white
    // filling begins right after it.
    QCOMPARE(placed.pixel(99, 49), qRgb(0, 0, 255));
    QCOMPARE(placed.pixel(100, 50), qRgb(255, 255, 255));
    const QImage wide(2000, 100, QImage::Format_RGB32);
    // At 2000 pixels it is wider than the 514 of the box, so it comes back in its own size and the
    // shrinking is left to the print.
    QCOMPARE(FittedPicture(wide, QSizeF(136, 82)).size(), wide.size());
    // Base property first, then down, then up.
    QVERIFY(text.indexOf(QStringLiteral("Base Property")) < text.indexOf(QStringLiteral("2 Buyer Lane")));
    QVERIFY(text.indexOf(QStringLiteral("2 Buyer Lane")) < text.indexOf(QStringLiteral("9 Far Road")));
}

// The trees and windows need a QApplication, which this macro creates; the moc file is included
// because the test class is declared in this source file.
QTEST_MAIN(TstChainForm)
#include "tst_chainform.moc"
