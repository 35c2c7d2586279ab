/*
 * Checks the vendor page of the property window: owners and their numbers, additional vendors,
 * change of owner, solicitor, referral and commission, and the commands that open other
 * subsystems' windows. Each test writes its rows straight to the tables, opens a real property
 * window on them, works its actions and editors, and then compares the page with the database.
 * Dialogs that open on the way are answered by a scripted runner, which must be prepared before
 * the action is triggered. Windows of other subsystems are replaced by handlers in the module
 * registry that note the request they receive.
 */
#include "contacts/api/ClientLookupWindow.h"
#include "applicants/api/ApplicantWindows.h"
#include "letters/api/LetterWindows.h"
#include "lettings/api/LettingsWindows.h"
#include "contacts/api/ContactsModules.h"
#include "contacts/ClientFrm.h"
#include "contacts/ClientLookupFrm.h"
#include "shell/clients/ClientRules.h"
#include "platform/system/Clock.h"
#include "shell/data/DataModule.h"
#include "platform/system/Desktop.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/record/FieldLinks.h"
#include "platform/widgets/Grid.h"
#include "shell/main/HLMGenericFrm.h"
#include "property/record/HouseDet.h"
#include "property/record/HouseRules.h"
#include "property/record/HouseVendors.h"
#include "platform/widgets/HWMisc.h"
#include "platform/db/MemTable.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ChangeHub.h"
#include "platform/net/Geocode.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/text/UKFormat.h"
#include "Shots.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

namespace {

// Part of the message expected when a save meets a row that was changed in the database since the
// page read it.
const QString ChangedText = QStringLiteral("Another user has updated the record you were editing.");

// A new client typed into the client window and saved there; its GUID in *guid.
ScriptedDialogRunner::Step typeNewClient(const QString& banner, const QString& surname, QString* guid)
{
    // The step runs after this function has returned, so it captures by value; references to the
    // arguments could be gone by then. The pointer is copied too, so the string behind it must
    // outlive the runner.
    return [=](QDialog& d) {
        // A cast to a reference throws when another kind of dialog comes up, so a wrong window
        // cannot pass unnoticed.
        auto& form = dynamic_cast<TClientForm&>(d);
        QCOMPARE(form.lblBanner->text(), banner);
        form.record().EnsureEditing();
        TDataSet& c = form.qClient();
        c.FieldByName(QStringLiteral("Surname")).SetValue(surname);
        c.FieldByName(QStringLiteral("FirstNames")).SetValue(QStringLiteral("Bea"));
        c.FieldByName(QStringLiteral("Salutation")).SetValue(QStringLiteral("Ms"));
        // Filled when missing, and not otherwise: a form opened with details copied from the main
        // vendor has to keep them. The telephone below follows the same rule.
        if (c.FieldByName(QStringLiteral("Address")).IsNull())
            c.FieldByName(QStringLiteral("Address")).SetValue(QStringLiteral("9 Side Street"));
        c.FieldByName(QStringLiteral("UserCategory")).SetValue(1);
        if (form.record().qTelephones().IsEmpty()) {
            form.AddContactEntry();
            TDataSet& t = form.record().qTelephones();
            t.FieldByName(QStringLiteral("DeviceType")).SetValue(1);
            t.FieldByName(QStringLiteral("Address")).SetValue(QStringLiteral("01632 960999"));
            // On failure this returns from the step before the save, and *guid stays empty. The
            // callers check for that.
            QVERIFY(form.PostContactEntry());
        }
        // The values were set in the dataset, past the editors, so the editors are brought in line
        // before the form is saved.
        form.RefreshEditors();
        form.SaveAndExit();
        *guid = form.ClientGUID;
    };
}

// Clicks the kind picture of the grid row whose field has the value.
void clickKind(TGrid* grid, const QString& field, const QVariant& value, Qt::MouseButton button = Qt::LeftButton)
{
    TDataSet* rows = grid->DataSet();
    QVERIFY(rows);
    // Locate makes the matching record current, and the grid row follows from its number: record 1
    // is row 0. If several rows match, one of them is clicked, so the tests look for values that
    // occur once.
    QVERIFY(rows->Locate(field, value));
    grid->FocusRow(rows->RecNo() - 1);
    QAbstractItemView* view = grid->View();
    // The picture is in column 0 of the focused row. An invalid index fails here, before a click
    // could land on an empty rectangle.
    const QModelIndex index = view->currentIndex().siblingAtColumn(0);
    QVERIFY(index.isValid());
    // Item views take mouse events on their viewport, and visualRect() is in viewport coordinates,
    // so the click is sent there and not to the view.
    QTest::mouseClick(view->viewport(), button, {}, view->visualRect(index).center());
}

} // namespace

// Holds one database for the whole run, while the clock, data module and parent widget are made
// anew for each test. The helpers insert rows directly, so a test's starting state does not depend
// on the windows it checks.
class TstHouseVendors : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void vendorPageShowsOwnersAndNumbers();
    void agreementAndSolicitorSaved();
    void saveOfVendorAndAdditionalVendorIsOneTransaction();
    void additionalVendorAddCancelDelete();
    void additionalVendorFromPrimaryDetails();
    void blankPropertyDeletedWithItsOwners();
    void changeOwner();
    void clientWindowsFromThePage();
    void referralAndCommissionScale();
    void handOverThroughRegisteredModules();
    void contactClicksMailBrowseAndCopy();
    void enlargeGroupAndScreenshot();

private:
    QSqlDatabase& db() { return m_session->db(); }
    QString addClient(const QString& surname, const QVariantMap& extra = {});
    QString addProperty(const QString& client, const QVariantMap& extra = {}, const QVariantMap& vendor = {});
    std::unique_ptr<THouseDetailsForm> openWindow(const QString& guid);
    int count(const QString& sql, const QVariantList& params = {})
    {
        return sql::scalar(db(), sql, params).toInt();
    }

    // Declared before the session, so that it is destroyed after it even without
    // cleanupTestCase().
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<QWidget> m_main;
    // GUID of the logged-in user; tests expect it as the referrer of a mortgage and as the user of
    // a risk assessment.
    QString m_user;
};

namespace {

// The other subsystems' windows the tests stand in for.
void removeOtherWindows()
{
    // Called before and after each test. Before, it makes sure the commands start switched off;
    // after, it drops handlers that capture a test's local lists by reference and would otherwise
    // point at variables that are gone.
    ModuleRegistry& r = ModuleRegistry::instance();
    r.remove<TApplicantsRequest>();
    r.remove<TLettingsRequest>();
    r.remove<TAMLRiskRequest>();
    r.remove<TMailRequest>();
    r.remove<TLetterHistoryRequest>();
}

} // namespace

void TstHouseVendors::initTestCase()
{
    // Registered once for the whole run. A test that takes the client windows out must register
    // them again, or the tests after it would find the client commands off.
    RegisterClientWindows();
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
    // Replaces the postcode look-up with one that answers at once with zero for both coordinates,
    // so no test depends on an outside service.
    PostcodeLocator() = [](const QString&, const QString&, QString& lat, QString& lng) { lat = lng = "0"; };
}

void TstHouseVendors::cleanupTestCase()
{
    // The session is closed before the database under it goes away.
    m_session.reset();
    m_tdb.reset();
}

void TstHouseVendors::init()
{
    // Table names cannot be bound as parameters, so they are put into the statement text. Emptying
    // the tables here is what allows tests to count whole tables, such as one row in AddVendors
    // after one addition.
    for (const char* t : {"Events", "PropStat2", "Houses", "Vendors", "AddVendors", "Clients", "Telephones", "MaxRefs",
                          "Branches", "Users", "Solicitors", "Prospects", "Landlord"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    test::ResetSettingsTables(db());
    // Branch and user are written after the tables were emptied and before the data module loads
    // its lists, which would otherwise lack them.
    test::AddBranch(db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true);
    m_user = test::AddUser(db(), QStringLiteral("JANE"), QStringLiteral("HOL"), {});
    // The time stands still at 15 June 2026, 11:00. The agreement date checked later is this day.
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
    m_dm = std::make_unique<THWDataModule>();
    m_dm->DataModuleCreate({QStringLiteral("HLM"), QStringLiteral("--data"), m_tdb->folder()});
    QVERIFY(m_dm->DatabaseOpen());
    // The login is set by hand instead of through a login window. The initials come back in the
    // text of the event written when the owner changes.
    m_dm->Session.LoginGUID = m_user;
    m_dm->Session.LoginInits = QStringLiteral("JQP");
    m_dm->Session.AdminAccessRights = 1;
    m_dm->LoadBranches();
    m_dm->LoadUserList();
    m_dm->LoadAdminSettings();
    m_dm->LoadClassifications();
    m_main = std::make_unique<QWidget>();
    m_main->resize(1280, 900);
    removeOtherWindows();
}

void TstHouseVendors::cleanup()
{
    // Taken down in the reverse order of init(): the parent widget goes while the data module and
    // the clock still exist, in case something on it uses them.
    removeOtherWindows();
    m_main.reset();
    m_dm.reset();
    m_clock.reset();
}

// The surname and the display string are inserted last and replace the same keys in extra, while a
// given address is kept. The display string has a fixed ending: "Newman" gives "Newman, 1 Mill
// Lane" whatever the address. Returns the GUID of the new row.
QString TstHouseVendors::addClient(const QString& surname, const QVariantMap& extra)
{
    QVariantMap row = extra;
    row.insert(QStringLiteral("Surname"), surname);
    if (!row.contains(QStringLiteral("Address")))
        row.insert(QStringLiteral("Address"), QStringLiteral("1 Mill Lane\r\nHollowmere"));
    row.insert(QStringLiteral("NameAndAddressString"), surname + QStringLiteral(", 1 Mill Lane"));
    return InsertRow(db(), QStringLiteral("Clients"), row);
}

// Writes the house first, since the vendor row needs its GUID, and returns that GUID. Address,
// coordinates and reference replace what the caller passes for them; other columns in extra and
// vendor are kept.
QString TstHouseVendors::addProperty(const QString& client, const QVariantMap& extra, const QVariantMap& vendor)
{
    QVariantMap row = extra;
    row.insert(QStringLiteral("HouseAddress"), QStringLiteral("1 Mill Lane\r\nHollowmere"));
    row.insert(QStringLiteral("AddressStringLower"), QStringLiteral("1 Mill Lane, Hollowmere"));
    row.insert(QStringLiteral("AddressString"), QStringLiteral("1 MILL LANE, HOLLOWMERE"));
    // Keeps the caller's value and falls back to 1: {"SaleTypeInt", 3} stays 3, and an absent key
    // becomes 1. The status works the same way.
    row.insert(QStringLiteral("SaleTypeInt"), row.value(QStringLiteral("SaleTypeInt"), 1));
    row.insert(QStringLiteral("SaleStatusInt"), row.value(QStringLiteral("SaleStatusInt"), 1));
    row.insert(QStringLiteral("Address_PostCode"), QStringLiteral("HM1 1AA"));
    row.insert(QStringLiteral("Latitude"), 51.0);
    row.insert(QStringLiteral("Longtitude"), -1.0);
    row.insert(QStringLiteral("HouseRef"), QStringLiteral("HOL0000900"));
    const QString house = InsertRow(db(), QStringLiteral("Houses"), row);
    QVariantMap v = vendor;
    // The two links are set after copying the caller's map, so the vendor row belongs to this
    // house and client whatever the map holds.
    v.insert(QStringLiteral("HouseGUID"), house);
    v.insert(QStringLiteral("ClientGUID"), client);
    InsertRow(db(), QStringLiteral("Vendors"), v);
    return house;
}

// The caller owns the window although it also has a parent. The pointer must be released before
// m_main, or the parent would delete the window a first time; as a local of the test it goes
// before cleanup() runs.
std::unique_ptr<THouseDetailsForm> TstHouseVendors::openWindow(const QString& guid)
{
    auto w = std::make_unique<THouseDetailsForm>(m_main.get(), guid, false);
    w->resize(1200, 850);
    w->show();
    // Two rounds, so that events posted while the first round runs are handled too before the page
    // is switched and the test looks at it.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    w->MainPageControl->setCurrentWidget(w->VendorTabSheet);
    return w;
}

void TstHouseVendors::vendorPageShowsOwnersAndNumbers()
{
    const QString owner = addClient(QStringLiteral("Owner"), {{"FirstNames", "Ann"}, {"Company", "Acme & Co"}});
    // Two entries are of type 4, and the second is marked as default. Both the HasDefaultEmail
    // flag and the bold row checked below depend on that mark.
    for (const auto& [kind, address, isDefault] :
         {std::tuple{1, "01632 960123", false}, std::tuple{4, "ann@example.test", false},
          std::tuple{4, "acme@example.test", true}, std::tuple{7, "www.example.test", false}})
        InsertRow(db(), QStringLiteral("Telephones"),
                  {{"ClientGUID", owner}, {"DeviceType", kind}, {"Address", address}, {"Default", isDefault}});
    const QString house = addProperty(owner);
    const QString second = addClient(QStringLiteral("Partner"));
    InsertRow(db(), QStringLiteral("Telephones"), {{"ClientGUID", second}, {"DeviceType", 2}, {"Address", "07700 900123"}});
    InsertRow(db(), QStringLiteral("AddVendors"), {{"HouseGUID", house}, {"ClientGUID", second}, {"Notes", "Co-owner"}});

    auto w = openWindow(house);
    THouseVendorPage& page = *w->VendorPage;
    QCOMPARE(w->edClient->toPlainText(), QStringLiteral("Ann Owner\nAcme & Co\n1 Mill Lane\nHollowmere"));
    // In a tab caption a single ampersand marks a shortcut key, so "Acme & Co" must be stored as
    // "Acme && Co" to show one. The memo above takes plain text and keeps the single sign.
    QCOMPARE(w->MainPageControl->tabText(w->MainPageControl->indexOf(w->VendorTabSheet)),
             QStringLiteral("Vendor: Acme && Co (Ann Owner)"));
    QVERIFY(page.HasDefaultEmail);
    QCOMPARE(page.SellingThruUsCount, 0);
    // The vendor's four entries and the additional vendor's mobile.
    QCOMPARE(page.TelGrid->DataSet()->RecordCount(), 5);
    // AppVend tells the entries of an additional vendor from the vendor's own: the row with value
    // 2 must be the partner's mobile.
    QVERIFY(page.TelGrid->DataSet()->Locate(QStringLiteral("AppVend"), 2));
    QCOMPARE(page.TelGrid->DataSet()->FieldByName(QStringLiteral("Address")).AsString(), QStringLiteral("07700 900123"));
    // This compares pointers: the two grids share one dataset, so a record made current through
    // one is current in the other.
    QCOMPARE(page.TelGrid2->DataSet(), page.TelGrid->DataSet());
    // Only the preferred e-mail of the vendor is drawn in the vendor's e-mail style.
    QStringList styled;
    TDataSet& phones = *page.TelGrid->DataSet();
    for (int row = 0; row < phones.RecordCount(); ++row) {
        // A fresh style for each row, or a bold set by one row would carry over to those after it.
        // The handler is called directly for column 1, so the test needs no painting.
        TGridCellStyle style;
        page.TelGrid->OnCellStyle(TGridRow(phones, row), page.TelGrid->Columns().at(1), style);
        if (style.Bold)
            styled << TGridRow(phones, row).Text(QStringLiteral("Address"));
    }
    QCOMPARE(styled, QStringList{QStringLiteral("acme@example.test")});

    QCOMPARE(page.qAddVendors().RecordCount(), 1);
    // Model column 2 of this grid shows the client's name and address string, which addClient()
    // built as "Partner, 1 Mill Lane".
    QCOMPARE(page.gAddVends->Model()->data(page.gAddVends->Model()->index(0, 2)).toString(),
             QStringLiteral("Partner, 1 Mill Lane"));
    QCOMPARE(page.edAddVClient->toPlainText(), QStringLiteral("Partner\n1 Mill Lane\nHollowmere"));
    QCOMPARE(page.edAddVendorsNotes->toPlainText(), QStringLiteral("Co-owner"));
    QCOMPARE(page.gAddVendTels->DataSet()->RecordCount(), 1);
    // With a row shown and nothing edited, adding and deleting are on and saving is off.
    QVERIFY(page.aAVAdd->isEnabled());
    QVERIFY(!page.aAVSave->isEnabled());
    QVERIFY(page.aAVDelete->isEnabled());
    // The letters history, the applicant and lettings windows are not there: their commands are off.
    QVERIFY(!page.aRegisterAsApp->isEnabled());
    QVERIFY(!page.aRegisterAsLandlord->isEnabled());
    QVERIFY(!page.btnAMLRisks->isEnabled());
    QVERIFY(!page.gAddVends->ColumnVisible(QStringLiteral("gAddVendsLetters")));
}

void TstHouseVendors::agreementAndSolicitorSaved()
{
    const QString owner = addClient(QStringLiteral("Owner"));
    const QString firm = addClient(QStringLiteral("Lawson"), {{"Company", "Lawson Legal"}, {"Category", 2}});
    // Two rows make a solicitor: the client with the firm's details and this one, whose GUID is
    // what the vendor stores.
    const QString solicitor = InsertRow(db(), QStringLiteral("Solicitors"), {{"ClientGUID", firm}});
    const QString house = addProperty(owner, {{"AskPrice", Money::fromPounds(300000).toVariant()}},
                                      {{"CommissionRate", 1.0}});
    auto w = openWindow(house);
    THouseVendorPage& page = *w->VendorPage;
    auto* signedBox = w->findChild<QCheckBox*>(QStringLiteral("cbReceivedSignedAgencyAgreement"));
    signedBox->click();
    QVERIFY(w->IsEditing());
    const int at = page.cbSolicitorGUID->findData(solicitor);
    // findData() gives -1 when the entry is missing. Asking for more than 0 also rules out the
    // first entry of the list.
    QVERIFY(at > 0);
    page.cbSolicitorGUID->setCurrentIndex(at);
    // Setting the index from code does not send activated(), which Qt sends on a user's choice, so
    // the test sends it. The same holds for setText() and editingFinished() below.
    emit page.cbSolicitorGUID->activated(at);
    auto* rate = w->findChild<QLineEdit*>(QStringLiteral("edCommissionRate"));
    rate->setText(QStringLiteral("1.5"));
    emit rate->editingFinished();
    w->aTBSave->trigger();
    QVERIFY(!w->IsEditing());
    const QSqlRecord v = sql::firstRow(db(), QStringLiteral("SELECT AgencyAgreementDate, SolicitorGUID, CommissionRate "
                                                            "FROM Vendors WHERE HouseGUID = ?"),
                                       {house});
    // Ticking the box stores a date rather than a yes: the day of the fixed clock.
    QCOMPARE(VariantToDate(v.value(0)), QDate(2026, 6, 15));
    QCOMPARE(v.value(1).toString(), solicitor);
    QCOMPARE(v.value(2).toDouble(), 1.5);
    const QString agreementEvents = QStringLiteral("SELECT COUNT(*) FROM Events WHERE HouseGUID = ? AND EventType = ?");
    QCOMPARE(count(agreementEvents, {house, int(etAgreement)}), 1);
    // The rate went from 1.0 to 1.5, which must leave exactly one fee entry in the statistics for
    // this save.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PropStat2 WHERE HouseGUID = ? AND ActionType = ?"),
                   {house, int(ps2FeeChanged)}),
             1);

    // Saved again without touching the agreement: no second event.
    w->findChild<QPlainTextEdit*>(QStringLiteral("edVendorNotes"))->setPlainText(QStringLiteral("Keys with neighbour"));
    QVERIFY(w->IsEditing());
    w->aTBSave->trigger();
    QCOMPARE(count(agreementEvents, {house, int(etAgreement)}), 1);
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT Notes FROM Vendors WHERE HouseGUID = ?"), {house}).toString(),
             QStringLiteral("Keys with neighbour"));
}

void TstHouseVendors::saveOfVendorAndAdditionalVendorIsOneTransaction()
{
    const QString owner = addClient(QStringLiteral("Owner"));
    const QString house = addProperty(owner, {}, {{"Notes", "before"}});
    const QString partner = addClient(QStringLiteral("Partner"));
    const QString row = InsertRow(db(), QStringLiteral("AddVendors"),
                                  {{"HouseGUID", house}, {"ClientGUID", partner}, {"Notes", "before"}});
    auto w = openWindow(house);
    THouseVendorPage& page = *w->VendorPage;
    auto* vendorNotes = w->findChild<QPlainTextEdit*>(QStringLiteral("edVendorNotes"));

    // Another user changes the additional vendor meanwhile: nothing of the save is kept.
    vendorNotes->setPlainText(QStringLiteral("vendor changed"));
    page.edAddVendorsNotes->setPlainText(QStringLiteral("partner changed"));
    QVERIFY(page.AddVendorsEditing());
    QVERIFY(page.aAVSave->isEnabled());
    // Written straight to the table, so the row the page read with "before" no longer matches the
    // stored one when the save comes to it.
    sql::exec(db(), QStringLiteral("UPDATE AddVendors SET Notes = ? WHERE \"GUID\" = ?"),
              {QStringLiteral("by another user"), row});
    {
        ScriptedDialogRunner runner;
        runner.answer(mrOk);
        w->aTBSave->trigger();
        QCOMPARE(runner.seen().size(), 1);
        QVERIFY(runner.seen()[0].text.contains(ChangedText));
    }
    // The vendor row had no conflict of its own. That it still holds "before" shows its change was
    // undone together with the failed one.
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT Notes FROM Vendors WHERE HouseGUID = ?"), {house}).toString(),
             QStringLiteral("before"));
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT Notes FROM AddVendors WHERE \"GUID\" = ?"), {row}).toString(),
             QStringLiteral("by another user"));

    // Without a conflict both rows go in the one save.
    vendorNotes->setPlainText(QStringLiteral("vendor changed"));
    page.edAddVendorsNotes->setPlainText(QStringLiteral("partner changed"));
    // For this to pass, the page must have taken up the other user's row after the conflict; the
    // old copy would meet the same message again.
    w->aTBSave->trigger();
    QVERIFY(!w->IsEditing());
    QVERIFY(!page.AddVendorsEditing());
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT Notes FROM Vendors WHERE HouseGUID = ?"), {house}).toString(),
             QStringLiteral("vendor changed"));
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT Notes FROM AddVendors WHERE \"GUID\" = ?"), {row}).toString(),
             QStringLiteral("partner changed"));

    // An additional vendor edited on its own is saved when the window closes.
    page.edAddVendorsNotes->setPlainText(QStringLiteral("saved at closing"));
    // The window itself has no edit open, so closing has to look at the page's own row as well. No
    // answer is scripted, so the save must happen without a question.
    QVERIFY(!w->IsEditing());
    QVERIFY(w->close());
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT Notes FROM AddVendors WHERE \"GUID\" = ?"), {row}).toString(),
             QStringLiteral("saved at closing"));
}

void TstHouseVendors::additionalVendorAddCancelDelete()
{
    const QString house = addProperty(addClient(QStringLiteral("Owner")));
    auto w = openWindow(house);
    THouseVendorPage& page = *w->VendorPage;
    QCOMPARE(page.qAddVendors().RecordCount(), 0);
    QVERIFY(!page.edAddVendorsNotes->isEnabled());

    // Filled by the scripted step through its address, so it is declared outside the block and
    // outlives the runner.
    QString added;
    {
        ScriptedDialogRunner runner;
        runner.expect(typeNewClient(
            QStringLiteral("Either choose an existing client as the additional vendor or enter new details"),
            QStringLiteral("Second"), &added));
        page.aAVAdd->trigger();
        QCOMPARE(runner.faults(), 0);
    }
    QVERIFY(!added.isEmpty());
    // Choosing the client fills the row but leaves it in edit; the row is checked in the table
    // after the page's own save.
    QVERIFY(page.aAVSave->isEnabled());
    QVERIFY(page.edAddVClient->toPlainText().startsWith(QStringLiteral("Second")));
    page.aAVSave->trigger();
    QVERIFY(!page.AddVendorsEditing());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM AddVendors WHERE HouseGUID = ? AND ClientGUID = ?"),
                   {house, added}),
             1);
    QVERIFY(page.gAddVends->Model()->data(page.gAddVends->Model()->index(0, 2)).toString().startsWith("Second"));

    // Cancel asks first; "Don't Discard" keeps the change.
    page.edAddVendorsNotes->setPlainText(QStringLiteral("typed"));
    {
        ScriptedDialogRunner runner;
        // Each question gets a runner in its own block, so that seen()[0] is the dialog of that
        // block and no answer is left over for the next.
        runner.click(QStringLiteral("Don't Discard"));
        page.aAVCancel->trigger();
        QVERIFY(runner.seen()[0].text.contains(QStringLiteral("Are you sure you want to discard changes?")));
    }
    QVERIFY(page.AddVendorsEditing());
    {
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("Discard"));
        page.aAVCancel->trigger();
    }
    QVERIFY(!page.AddVendorsEditing());
    // The row was saved without notes, so discarding "typed" brings back an empty text.
    QVERIFY(page.edAddVendorsNotes->toPlainText().isEmpty());
    QVERIFY(!page.edAddVClient->toPlainText().isEmpty()); // the row is shown again

    {
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("Don't Delete"));
        page.aAVDelete->trigger();
        QVERIFY(runner.seen()[0].text.contains(QStringLiteral("Do you wish to delete this vendor?")));
    }
    // The table was emptied in init() and one row was added here, so a count over the whole table
    // is enough to show that the refusal deleted nothing.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM AddVendors")), 1);
    {
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("Delete"));
        page.aAVDelete->trigger();
    }
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM AddVendors")), 0);
    // With the last row gone, the memo must not keep the deleted client, and there is nothing left
    // for the delete command to act on.
    QVERIFY(page.edAddVClient->toPlainText().isEmpty());
    QVERIFY(!page.aAVDelete->isEnabled());
}

void TstHouseVendors::additionalVendorFromPrimaryDetails()
{
    const QString owner = addClient(QStringLiteral("Owner"), {{"Company", "Acme"}, {"Address_PostCode", "HM1 1AA"}});
    InsertRow(db(), QStringLiteral("Telephones"), {{"ClientGUID", owner}, {"DeviceType", 1}, {"Address", "01632 960123"}});
    const QString house = addProperty(owner);
    auto w = openWindow(house);
    THouseVendorPage& page = *w->VendorPage;
    QString copy;
    {
        ScriptedDialogRunner runner;
        // The banner differs from that of a plain addition: the copied vendor already exists when
        // its details are shown. The step changes the name and leaves the copied address and
        // telephone alone.
        runner.expect(typeNewClient(QStringLiteral("Editing existing additional vendor"), QStringLiteral("Owner-Smith"),
                                    &copy));
        page.aAVAddSame->trigger();
        QCOMPARE(runner.faults(), 0);
    }
    // A different GUID means the form worked on a copy. On the owner's own record the new surname
    // would have renamed the owner.
    QVERIFY(!copy.isEmpty() && copy != owner);
    // The page's save command was not used here, unlike after a plain addition, yet the link is
    // already stored.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM AddVendors WHERE HouseGUID = ? AND ClientGUID = ?"), {house, copy}),
             1);
    const QSqlRecord c = sql::firstRow(db(), QStringLiteral("SELECT Surname, Company, Address_PostCode FROM Clients "
                                                            "WHERE \"GUID\" = ?"),
                                       {copy});
    QCOMPARE(c.value(0).toString(), QStringLiteral("Owner-Smith"));
    QCOMPARE(c.value(1).toString(), QStringLiteral("Acme"));
    QCOMPARE(c.value(2).toString(), QStringLiteral("HM1 1AA"));
    // The step would have added 01632 960999 to a client without numbers. Finding 01632 960123
    // shows that the owner's entry was copied before the form opened.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Telephones WHERE ClientGUID = ? AND \"Address\" = ?"),
                   {copy, QStringLiteral("01632 960123")}),
             1);
    QCOMPARE(page.qAddVendors().RecordCount(), 1);
    QVERIFY(page.edAddVClient->toPlainText().contains(QStringLiteral("Owner-Smith")));
    QVERIFY(page.gAddVends->Model()->data(page.gAddVends->Model()->index(0, 2)).toString().contains("Owner-Smith"));
}

void TstHouseVendors::blankPropertyDeletedWithItsOwners()
{
    const QString house = addProperty(addClient(QStringLiteral("Owner")));
    // addProperty() writes an address whatever it is given, so the property is made blank
    // afterwards and before the window reads it.
    sql::exec(db(), QStringLiteral("UPDATE Houses SET HouseAddress = NULL WHERE \"GUID\" = ?"), {house});
    InsertRow(db(), QStringLiteral("AddVendors"), {{"HouseGUID", house}, {"ClientGUID", addClient(QStringLiteral("Partner"))}});
    auto w = openWindow(house);
    QCOMPARE(w->VendorPage->qAddVendors().RecordCount(), 1);
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("Delete"));
    w->aTBDelete->trigger();
    QCOMPARE(runner.faults(), 0);
    // Deleting the property must take its vendor and additional vendor links along, or rows would
    // be left that point to no house. The clients themselves are not counted here.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Houses")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM AddVendors")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Vendors")), 0);
}

void TstHouseVendors::changeOwner()
{
    const QString owner = addClient(QStringLiteral("Owner"));
    const QString buyer = addClient(QStringLiteral("Newman"));
    const QString house = addProperty(owner);
    auto w = openWindow(house);
    THouseVendorPage& page = *w->VendorPage;
    QVERIFY(page.aChangeVendor->isEnabled());
    {
        // The look-up closed without a choice changes nothing.
        ScriptedDialogRunner runner;
        runner.answer(0);
        page.aChangeVendor->trigger();
    }
    // A change of owner writes an event, so an empty table shows that nothing was recorded for the
    // closed look-up.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Events")), 0);
    {
        ScriptedDialogRunner runner;
        runner.expect([&](QDialog& d) {
            auto& lookup = dynamic_cast<TClientLookupForm&>(d);
            // Finds the buyer in the look-up's own dataset, then focuses that row in the grid,
            // because SelectClick() takes the choice from there.
            QVERIFY(lookup.qLUClients().Locate(QStringLiteral("GUID"), buyer, loCaseInsensitive));
            lookup.grid()->FocusRow(lookup.qLUClients().RecNo() - 1);
            lookup.SelectClick();
        });
        page.aChangeVendor->trigger();
        QCOMPARE(runner.faults(), 0);
    }
    // The change of owner is stored at once, so the window is not left in edit and the test reads
    // the new client without saving.
    QVERIFY(!w->IsEditing());
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT ClientGUID FROM Vendors WHERE HouseGUID = ?"), {house}).toString(),
             buyer);
    // The event names the owner before the change, not the new one, so the old display string has
    // to be taken before the vendor row is rewritten. The login initials follow in brackets.
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT Comments FROM Events WHERE HouseGUID = ? AND EventType = ?"),
                         {house, int(etProperty)})
                 .toString(),
             QStringLiteral("The vendor was changed from Owner, 1 Mill Lane (JQP)"));
    QCOMPARE(w->memTblHouses().FieldByName(QStringLiteral("Vendor")).AsString(), QStringLiteral("Newman, 1 Mill Lane"));
    QVERIFY(w->edClient->toPlainText().startsWith(QStringLiteral("Newman")));
}

void TstHouseVendors::clientWindowsFromThePage()
{
    const QString owner = addClient(QStringLiteral("Owner"));
    const QString house = addProperty(owner);
    const QString partner = addClient(QStringLiteral("Partner"));
    InsertRow(db(), QStringLiteral("AddVendors"), {{"HouseGUID", house}, {"ClientGUID", partner}});
    auto w = openWindow(house);
    THouseVendorPage& page = *w->VendorPage;

    // Without the contacts subsystem's windows the client commands wait for them.
    auto* editClient = w->findChild<QToolButton*>(QStringLiteral("btnEditClient"));
    auto* editAdd = w->findChild<QToolButton*>(QStringLiteral("btnEditAddVClient"));
    // Reads the six states anew on each call, so that the same comparison serves before the
    // removal, after it and after the registration. The result shows whether the open window
    // follows the registry.
    const auto clientCommands = [&] {
        return QList<bool>{page.aChangeVendor->isEnabled(), page.aAVAdd->isEnabled(), page.aAVAddSame->isEnabled(),
                           editClient->isEnabled(),         editAdd->isEnabled(),     w->aTBAdd->isEnabled()};
    };
    QCOMPARE(clientCommands(), QList<bool>(6, true));
    ModuleRegistry::instance().remove<TClientRequest>();
    ModuleRegistry::instance().remove<TClientLookupRequest>();
    QCOMPARE(clientCommands(), QList<bool>(6, false));
    QVERIFY(editClient->toolTip().contains(WaitsForItsWindow()));
    // Also needed for the tests that follow, since initTestCase() registers these windows just
    // once.
    RegisterClientWindows();
    QCOMPARE(clientCommands(), QList<bool>(6, true));

    // The vendor's client edited through the memo's button: memo, caption and list row follow.
    {
        ScriptedDialogRunner runner;
        runner.expect([&](QDialog& d) {
            auto& form = dynamic_cast<TClientForm&>(d);
            QCOMPARE(form.lblBanner->text(), QStringLiteral("Editing existing vendor"));
            form.record().EnsureEditing();
            form.qClient().FieldByName(QStringLiteral("Surname")).SetValue(QStringLiteral("Ownerby"));
            form.qClient().FieldByName(QStringLiteral("Salutation")).SetValue(QStringLiteral("Mr"));
            form.qClient().FieldByName(QStringLiteral("FirstNames")).SetValue(QStringLiteral("Oliver"));
            form.qClient().FieldByName(QStringLiteral("UserCategory")).SetValue(1);
            if (form.record().qTelephones().IsEmpty()) {
                form.AddContactEntry();
                form.record().qTelephones().FieldByName(QStringLiteral("DeviceType")).SetValue(1);
                form.record().qTelephones().FieldByName(QStringLiteral("Address")).SetValue(QStringLiteral("01632 960001"));
                QVERIFY(form.PostContactEntry());
            }
            form.RefreshEditors();
            form.SaveAndExit();
        });
        w->findChild<QToolButton*>(QStringLiteral("btnEditClient"))->click();
        QCOMPARE(runner.faults(), 0);
    }
    // The page learns of the saved client through a queued notice, so the notice is delivered
    // before the memo and the caption are read.
    TChangeHub::deliverPending();
    QVERIFY(w->edClient->toPlainText().startsWith(QStringLiteral("Mr Oliver Ownerby\n")));
    QVERIFY(w->memTblHouses().FieldByName(QStringLiteral("Vendor")).AsString().startsWith(QStringLiteral("Ownerby")));
    // Neither client had a telephone at the start. The one row is the entry added in the client
    // window, so the grid was read again.
    QCOMPARE(page.TelGrid->DataSet()->RecordCount(), 1);

    // A new solicitor made from the list's button becomes the vendor's solicitor.
    QVERIFY(page.btnNewSolicitor->isVisibleTo(w.get()));
    {
        ScriptedDialogRunner runner;
        runner.expect([&](QDialog& d) {
            auto& form = dynamic_cast<TClientForm&>(d);
            form.record().EnsureEditing();
            TDataSet& c = form.qClient();
            c.FieldByName(QStringLiteral("Surname")).SetValue(QStringLiteral("Lawson"));
            c.FieldByName(QStringLiteral("Initials")).SetValue(QStringLiteral("P"));
            c.FieldByName(QStringLiteral("Company")).SetValue(QStringLiteral("Lawson Legal"));
            c.FieldByName(QStringLiteral("Address")).SetValue(QStringLiteral("2 Court Street"));
            c.FieldByName(QStringLiteral("UserCategory")).SetValue(1);
            form.AddContactEntry();
            form.record().qTelephones().FieldByName(QStringLiteral("DeviceType")).SetValue(1);
            form.record().qTelephones().FieldByName(QStringLiteral("Address")).SetValue(QStringLiteral("01632 960777"));
            QVERIFY(form.PostContactEntry());
            form.RefreshEditors();
            form.SaveAndExit();
        });
        page.btnNewSolicitor->click();
        QCOMPARE(runner.faults(), 0);
    }
    // The client window creates a client, while the vendor needs a Solicitors row. The join finds
    // that row through the surname and shows that the link was made as well.
    const QString link = sql::scalar(db(), QStringLiteral("SELECT S.\"GUID\" FROM Solicitors S JOIN Clients C "
                                                          "ON C.\"GUID\" = S.ClientGUID WHERE C.Surname = ?"),
                                     {QStringLiteral("Lawson")})
                             .toString();
    QVERIFY(!link.isEmpty());
    QCOMPARE(page.cbSolicitorGUID->currentData().toString(), link);
    // Picking the new solicitor changes the vendor row in the window without storing it; the save
    // that follows writes it.
    QVERIFY(w->IsEditing());
    w->aTBSave->trigger();
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT SolicitorGUID FROM Vendors WHERE HouseGUID = ?"), {house}).toString(),
             link);

    // The letters sent to an additional vendor, through the letter history's window.
    QList<TLetterHistoryRequest> requests;
    // The handler keeps a copy of each request for the checks below and returns a plain widget for
    // the page to show.
    ModuleRegistry::instance().add<TLetterHistoryRequest>([&](const TLetterHistoryRequest& r) -> QWidget* {
        requests << r;
        return new QWidget;
    });
    QVERIFY(page.gAddVends->ColumnVisible(QStringLiteral("gAddVendsLetters")));
    page.AddVendorLettersClick();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].clientGUID, partner);
    QCOMPARE(requests[0].caption, QStringLiteral("Partner"));
    QCOMPARE(requests[0].houseGUID, house);
    // Closes the widgets opened through the handlers, which go away on closing; the property
    // window is left out because the test's pointer owns it.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->testAttribute(Qt::WA_DeleteOnClose) && top != w.get())
            top->close();
    }
}

void TstHouseVendors::referralAndCommissionScale()
{
    m_dm->AdminSettings.FSNonReferredEmail = QStringLiteral("referrals@example.test");
    // Each pair is a price and the rate above it. The save below gives 1.5 for exactly 250,000, so
    // a price equal to a step still belongs to the band beneath: 2.0 would start past it.
    // CommissionCount must match the length of the list.
    m_dm->Branch.Commission = {{0, 1.0}, {100000, 1.5}, {250000, 2.0}};
    m_dm->Branch.CommissionCount = 3;
    const QString house = addProperty(addClient(QStringLiteral("Owner")), {{"AskPrice", Money::fromPounds(90000).toVariant()}},
                                      {{"CommissionRate", 1.0}, {"MtgRefMade", false}, {"FSPassedAsReferred", true},
                                       {"MtgRefAutoSent", QDateTime(QDate(2026, 6, 1), QTime(9, 0))}});
    auto w = openWindow(house);
    THouseVendorPage& page = *w->VendorPage;
    QVERIFY(page.layMortgageReSendReferral->isVisibleTo(w->tabFS));
    QVERIFY(page.aResendReferral->isEnabled());

    // Ticking "Referred" names the user as referrer; unticking takes the name away. The
    // box has three states: unanswered lies between "no" and "yes".
    w->cbMtgRefMade->click();
    // The row starts with "no", so the first click leads to unanswered, stored as null, and the
    // second to "yes".
    QVERIFY(w->tblVendors().FieldByName(QStringLiteral("MtgRefMade")).IsNull());
    w->cbMtgRefMade->click();
    QCOMPARE(w->tblVendors().FieldByName(QStringLiteral("FSReferrerGUID")).AsString(), m_user);
    QVERIFY(!page.aResendReferral->isEnabled()); // not while the vendor row is being edited
    w->cbMtgRefMade->click();
    QVERIFY(w->tblVendors().FieldByName(QStringLiteral("FSReferrerGUID")).IsNull());
    // The scale of the branch follows the new price at the save (250,000 is in the 100,000 band).
    auto* price = w->edAskPrice;
    // The old price is selected so that the typed digits replace it instead of joining it.
    // editingFinished() is sent by hand because the focus stays in the field.
    price->setFocus();
    price->selectAll();
    QTest::keyClicks(price, QStringLiteral("250000"));
    emit price->editingFinished();
    {
        ScriptedDialogRunner runner;
        // The save with a new price brings up a dialog, and this names the button that lets it go
        // on.
        runner.click(QStringLiteral("Confirmed"));
        w->aTBSave->trigger();
    }
    QVERIFY(!w->IsEditing());
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT CommissionRate FROM Vendors WHERE HouseGUID = ?"), {house}).toDouble(),
             1.5);

    QVERIFY(page.aResendReferral->isEnabled());
    page.aResendReferral->trigger();
    const QSqlRecord v = sql::firstRow(db(), QStringLiteral("SELECT FSPassedAsReferred, FSPassedAsNonReferred, "
                                                            "MtgRefAutoSent FROM Vendors WHERE HouseGUID = ?"),
                                       {house});
    // The row began as passed and sent. Resending clears both marks and the time of sending, so
    // the referral counts as not yet sent.
    QVERIFY(!v.value(0).toBool());
    QVERIFY(!v.value(1).toBool());
    QVERIFY(v.value(2).isNull());
    // The marks are stored at once without opening an edit. With no sent referral left, the
    // command switches itself off.
    QVERIFY(!w->IsEditing());
    QVERIFY(!page.aResendReferral->isEnabled());
}

void TstHouseVendors::handOverThroughRegisteredModules()
{
    const QString owner = addClient(QStringLiteral("Owner"));
    // Sale type 3 makes the page speak of renting, as the action's text below shows; addProperty()
    // would otherwise use 1.
    const QString house = addProperty(owner, {{"SaleTypeInt", 3}});
    auto w = openWindow(house);
    THouseVendorPage& page = *w->VendorPage;
    QVERIFY(!page.aRegisterAsApp->isEnabled());
    QVERIFY(!page.aRegisterAsLandlord->isEnabled());
    QCOMPARE(page.aBuyingThruUs->text(), QStringLiteral("Renting thru Us"));

    QList<TApplicantsRequest> applicants;
    QList<TLettingsRequest> landlords;
    QList<TAMLRiskRequest> assessments;
    ModuleRegistry& registry = ModuleRegistry::instance();
    // This handler returns a plain widget and the other two a QDialog. The page shows the first
    // and goes on, but runs the dialogs and waits, so those need a scripted answer.
    registry.add<TApplicantsRequest>([&](const TApplicantsRequest& r) -> QWidget* {
        applicants << r;
        return new QWidget;
    });
    // The lettings window links the property to the new landlord, as its own save would.
    registry.add<TLettingsRequest>([&](const TLettingsRequest& r) -> QWidget* {
        landlords << r;
        return new QDialog;
    });
    registry.add<TAMLRiskRequest>([&](const TAMLRiskRequest& r) -> QWidget* {
        assessments << r;
        return new QDialog;
    });
    // Adds up the requests of the three kinds, so a rise by one shows that the expected window
    // opened and no other did.
    const auto opened = [&] { return applicants.size() + landlords.size() + assessments.size(); };
    QVERIFY(page.aRegisterAsApp->isEnabled());
    QVERIFY(page.aRegisterAsLandlord->isEnabled());
    QVERIFY(page.btnAMLRisks->isEnabled());

    page.aRegisterAsApp->trigger();
    QCOMPARE(opened(), 1);
    QCOMPARE(applicants[0].clientGUIDToInsert, owner);
    // The handler stored no applicant, so the count of 1 comes from the page itself, which also
    // switches the command off against a second registration.
    QCOMPARE(page.SellingThruUsCount, 1);
    QVERIFY(!page.aRegisterAsApp->isEnabled());

    const QString landlord = InsertRow(db(), QStringLiteral("Landlord"), {{"ClientGUID", owner}});
    {
        ScriptedDialogRunner runner;
        runner.expect([&](QDialog& d) {
            // The link is written while the dialog is open and past the window's datasets, so the
            // window can know of it just by reading the property again after the dialog.
            sql::exec(db(), QStringLiteral("UPDATE Houses SET LandlordGUID = ? WHERE \"GUID\" = ?"), {landlord, house});
            d.accept();
        });
        page.aRegisterAsLandlord->trigger();
        QCOMPARE(runner.faults(), 0);
    }
    QCOMPARE(opened(), 2);
    QCOMPARE(landlords[0].clientGUIDToInsert, owner);
    QCOMPARE(landlords[0].nameAndAddressStringToInsert, QStringLiteral("Owner, 1 Mill Lane"));
    QCOMPARE(landlords[0].houseGUID, house);
    // The property row is read again: it has its landlord now.
    QCOMPARE(w->tblHouses().FieldByName(QStringLiteral("LandlordGUID")).AsString(), landlord);
    QVERIFY(!page.aRegisterAsLandlord->isEnabled());

    {
        ScriptedDialogRunner runner;
        runner.answer(mrOk);
        page.btnAMLRisks->trigger();
    }
    QCOMPARE(opened(), 3);
    QCOMPARE(assessments[0].parentGUID, house);
    QCOMPARE(assessments[0].userGUID, m_user);
    QVERIFY(assessments[0].isVendor);
    // Opened from the button, the assessment may be left without completing it, so the request is
    // not marked as mandatory.
    QVERIFY(!assessments[0].mandatory);

    // The vendor's own applicant record.
    const QString applicant = InsertRow(db(), QStringLiteral("Prospects"), {{"ClientGUID", owner}, {"Archived", false}});
    // The applicant row was inserted behind the page's back. Running the after-scroll handler
    // makes the page count again, this time from the table.
    w->tblVendorsAfterScroll();
    QCOMPARE(page.SellingThruUsCount, 1);
    QVERIFY(page.aBuyingThruUs->isEnabled());
    page.aBuyingThruUs->trigger();
    QCOMPARE(opened(), 4);
    // An existing applicant is opened by its own GUID, and no client is handed over, as that would
    // ask for a new registration.
    QCOMPARE(applicants[1].applicantGUID, applicant);
    QVERIFY(applicants[1].clientGUIDToInsert.isEmpty());
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->testAttribute(Qt::WA_DeleteOnClose) && top != w.get())
            top->close();
    }

    // A property of this branch without a vendor client cannot open the assessment.
    sql::exec(db(), QStringLiteral("UPDATE Vendors SET ClientGUID = NULL WHERE HouseGUID = ?"), {house});
    // With LastGUID cleared, the same property counts as newly shown when the handler runs, so the
    // page takes up the vendor row without its client.
    w->LastGUID.clear();
    w->tblHousesAfterScroll();
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    page.btnAMLRisks->trigger();
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen()[0].text.contains(
        QStringLiteral("Vendor information must be entered before this screen can be accessed!")));
    // Still four: the message came in place of the assessment window, and no request reached the
    // handler.
    QCOMPARE(opened(), 4);
}

void TstHouseVendors::contactClicksMailBrowseAndCopy()
{
    const QString owner = addClient(QStringLiteral("Owner"));
    InsertRow(db(), QStringLiteral("Telephones"), {{"ClientGUID", owner}, {"DeviceType", 1}, {"Address", "01632 960 123"}});
    InsertRow(db(), QStringLiteral("Telephones"), {{"ClientGUID", owner}, {"DeviceType", 4}, {"Address", "o@example.test"}});
    InsertRow(db(), QStringLiteral("Telephones"), {{"ClientGUID", owner}, {"DeviceType", 7}, {"Address", "www.example.test"}});
    const QString house = addProperty(owner);
    auto w = openWindow(house);
    THouseVendorPage& page = *w->VendorPage;
    // Keeps the links it is given in a list, so the test can compare them and no outside program
    // starts.
    RecordingDesktopLauncher desktop;

    // Without a mail editor the desktop's mail program takes the address.
    clickKind(page.TelGrid, QStringLiteral("DeviceType"), 4);
    QCOMPARE(desktop.opened.size(), 1);
    QCOMPARE(desktop.opened[0].toString(), QStringLiteral("mailto:o@example.test"));

    QList<TMailRequest> mails;
    ModuleRegistry::instance().add<TMailRequest>([&](const TMailRequest& r) -> QWidget* {
        mails << r;
        return new QDialog;
    });
    {
        ScriptedDialogRunner runner;
        runner.answer(mrCancel);
        // The same click as before, now with a mail window registered: the request goes there, and
        // the desktop's list must not grow. The web address below therefore becomes its second
        // entry.
        clickKind(page.TelGrid, QStringLiteral("DeviceType"), 4);
        QCOMPARE(runner.faults(), 0);
    }
    QCOMPARE(mails.size(), 1);
    QCOMPARE(mails[0].mailTo, QStringLiteral("o@example.test"));
    QCOMPARE(mails[0].houseGUID, house);

    clickKind(page.TelGrid, QStringLiteral("DeviceType"), 7);
    QCOMPARE(desktop.opened.size(), 2);
    // The stored address has no scheme, so the page puts one in front. QUrl holds the scheme in
    // lower case, so comparing as QUrl does not depend on how it was written.
    QCOMPARE(desktop.opened[1], QUrl(QStringLiteral("HTTP://www.example.test")));

    clickKind(page.TelGrid2, QStringLiteral("DeviceType"), 1, Qt::RightButton);
    // The spaces are taken out for the clipboard: "01632 960 123" becomes "01632960123". The right
    // button copies, and the second grid must do so as well.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("01632960123"));
}

void TstHouseVendors::enlargeGroupAndScreenshot()
{
    const QString owner = addClient(QStringLiteral("Owner"), {{"FirstNames", "Ann"}, {"Company", "Acme & Co"}});
    InsertRow(db(), QStringLiteral("Telephones"),
              {{"ClientGUID", owner}, {"DeviceType", 1}, {"Address", "01632 960123"}, {"Detail", "Home"}});
    InsertRow(db(), QStringLiteral("Telephones"),
              {{"ClientGUID", owner}, {"DeviceType", 4}, {"Address", "ann@example.test"}, {"Default", true}});
    const QString house = addProperty(owner, {{"AskPrice", Money::fromPounds(475000).toVariant()}},
                                      {{"CommissionRate", 1.5}, {"ViewingArrangements", "Call the day before"}});
    auto w = openWindow(house);
    THouseVendorPage& page = *w->VendorPage;
    auto* enlarge = page.layVendorGroupContacts->findChild<QToolButton*>(QStringLiteral("layVendorGroupContactsEnlarge"));
    QVERIFY(enlarge);
    {
        ScriptedDialogRunner runner;
        runner.expect([&](QDialog& d) {
            auto& generic = dynamic_cast<THLMGenericForm&>(d);
            // The dialog shows the page's own grid, moved over, and not a second one. Its window
            // is therefore the dialog for as long as that is open.
            QCOMPARE(page.TelGrid->window(), &generic);
            generic.accept();
        });
        enlarge->click();
        QCOMPARE(runner.faults(), 0);
    }
    // On closing, the grid has to return to its group, or the page would be left without its
    // contact list.
    QCOMPARE(page.TelGrid->parentWidget(), page.layVendorGroupContacts);

    w->resize(1280, 900);
    // Lets the resize and the new layout take effect before the picture is taken.
    QCoreApplication::processEvents();
    QVERIFY(page.TelGrid->isVisible());
    QVERIFY(test::SaveShot(*w, QStringLiteral("vendor-general")));
    // The tab must be the current one for its contents to be visible, and so to appear in the
    // second picture.
    w->VendorPageControl->setCurrentWidget(page.AddVendorsTab);
    QCoreApplication::processEvents();
    QVERIFY(page.AddVendorsTab->isVisible());
    QVERIFY(test::SaveShot(*w, QStringLiteral("vendor-additional")));
}

QTEST_MAIN(TstHouseVendors)
#include "tst_housevendors.moc"
