#include "shell/record/AddressFrm.h"
#include "contacts/ClientFrm.h"
#include "contacts/ClientLookupFrm.h"
#include "platform/system/Clock.h"
#include "contacts/api/ContactsModules.h"
#include "shell/data/ColumnWidths.h"
#include "shell/data/DataModule.h"
#include "platform/system/Desktop.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ModuleRegistry.h"
#include "platform/widgets/GridModel.h"
#include "platform/widgets/FileChooser.h"
#include "platform/net/Geocode.h"
#include "OffscreenScreen.h"
#include "contacts/ProfessionalsFrm.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "Shots.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolBar>
#include <QToolButton>
#include <QClipboard>
#include <QListWidget>
#include <QTemporaryDir>
#include <QBuffer>
#include <QGroupBox>
#include <QImage>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

namespace {

// The window that opened a client record, as far as the record asks.
class OwnerWindow : public QWidget, public TClientFormOwner {
public:
    explicit OwnerWindow(TClientOwnerKind kind) : m_kind(kind) {}
    TClientOwnerKind ClientOwnerKind() const override { return m_kind; }

private:
    TClientOwnerKind m_kind;
};

// Picks the look-up's first row and presses its button.
ScriptedDialogRunner::Step pickFirstRow(const QString& button)
{
    return [button](QDialog& d) {
        auto& lookup = dynamic_cast<TClientLookupForm&>(d);
        lookup.grid()->FocusRow(0);
        for (QPushButton* b : lookup.findChildren<QPushButton*>())
            if (b->text() == button && b->isVisible())
                b->click();
    };
}

int count(QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    return sql::scalar(db, sql, params).toInt();
}

// Offscreen pictures of the windows, when the run names a folder for them.
} // namespace

class TstClientForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void newClientTypedAndSaved();
    void editorsHoldTheColumnsWidth();
    void validationMarksTheEditor();
    void addressThroughTheAddressEntry();
    void chainOwnerSkipsTheLongChecks();
    void duplicateSurnameGoesToTheExisting();
    void propertyOwnerQuestion_data();
    void propertyOwnerQuestion();
    void incompleteClientAsksToSave();
    void cloneThenCancelLeavesNothing();
    void cancelAndExitKeepsEntriesUntilAnswered_data();
    void cancelAndExitKeepsEntriesUntilAnswered();
    void newSolicitorFromThePicker();
    void contactClicksReachOnlySafeAddresses();
    void documentsAddAndDelete();
    void evidencePictureShownAndEnlarged();
    void contactEntryTypedInTheGrid();
    void lookupListAndShowAll();
    void professionalsAddDeleteAndRegister();
    void contactNumberTypedAndTabbedPastStays();
    void untouchedClientHasNothingToSave();

private:
    QSqlDatabase& db() { return m_session->db(); }
    QString addClient(const QString& surname, int category, QVariantMap extra = {});
    // Fills what a save needs besides the name.
    void complete(TClientForm& form);
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
};

void TstClientForm::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
    test::AddBranch(db(), "Hollowmere Central", "HOL", true);
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
}

void TstClientForm::init()
{
    for (const char* t : {"Clients", "Telephones", "Vendors", "Houses", "Prospects", "Solicitors", "EstateAgents"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    m_dm = std::make_unique<THWDataModule>();
    m_dm->DataModuleCreate({"HLM", "--data", m_tdb->folder()});
    QVERIFY(!m_dm->ProblemOpeningDatabase);
    m_dm->Branch.ThisBranchRef = "HOL";
    m_dm->Session.AdminAccessRights = 1;
    PostcodeLocator() = [](const QString&, const QString&, QString& lat, QString& lng) { lat = lng = "0"; };
}

void TstClientForm::cleanup()
{
    m_dm.reset();
}

void TstClientForm::cleanupTestCase()
{
    ModuleRegistry::instance().remove<TProfessionalsRequest>();
    m_clock.reset();
}

void TstClientForm::editorsHoldTheColumnsWidth()
{
    TClientForm client(TClientRequest{});
    for (const auto& [line, column] :
         QList<std::pair<QLineEdit*, const char*>>{{client.edSurname, "Surname"},
                                                   {client.edInitials, "Initials"},
                                                   {client.edFirstNames, "FirstNames"},
                                                   {client.edGreeting, "Greeting"},
                                                   {client.edCompany, "Company"},
                                                   {client.cbTitle->lineEdit(), "Salutation"}})
        QCOMPARE(line->maxLength(), CatalogueTextWidth(QStringLiteral("Clients"), QLatin1String(column)));
}

// A contact number typed into the grid's new row, then Tab: the row stays (not
// posted half typed, not lost), the focus stays in the grid, and the client's
// save stores it.
void TstClientForm::contactNumberTypedAndTabbedPastStays()
{
    ScriptedDialogRunner dialogs;
    TClientForm form(TClientRequest{});
    form.show();
    form.qClient().FieldByName("Surname").SetValue("Jones");
    form.qClient().FieldByName("Salutation").SetValue("Mr");
    form.qClient().FieldByName("FirstNames").SetValue("Tom");
    form.qClient().FieldByName("Address").SetValue("1 High Street\r\nHollowmere");
    form.qClient().FieldByName("UserCategory").SetValue(1);
    form.AddContactEntry();
    TDataSet& t = form.record().qTelephones();
    QCOMPARE(t.State(), dsInsert);
    QAbstractItemView* view = form.gTelephones->View();
    const int column = form.gTelephones->Model()->columnIndex(QStringLiteral("Address"));
    const QModelIndex cell = form.gTelephones->Model()->indexOfSourceRow(t.CurrentIndex(), column);
    view->setCurrentIndex(cell);
    view->edit(cell);
    QWidget* editor = form.focusWidget();
    QVERIFY(editor && view->viewport()->isAncestorOf(editor));
    QTest::keyClicks(editor, QStringLiteral("01632 960321"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(t.State(), dsInsert);
    QCOMPARE(t.FieldByName("Address").AsString(), QStringLiteral("01632 960321"));
    // Tab went along the row: the next cell is being edited, not the notes.
    QVERIFY(view->viewport()->isAncestorOf(form.focusWidget()));
    QCOMPARE(view->currentIndex().row(), cell.row());
    QVERIFY(view->currentIndex().column() > column);
    form.SaveAndExit();
    QCOMPARE(dialogs.faults(), 0);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(sql::scalar(db(), "SELECT \"Address\" FROM Telephones WHERE ClientGUID = ?", {form.ClientGUID}).toString(),
             QStringLiteral("01632 960321"));
}

// A client window opened and closed untouched asks nothing, new or not.
void TstClientForm::untouchedClientHasNothingToSave()
{
    const QString guid = addClient("Untouched", 1, {{"Salutation", "Mr"}, {"FirstNames", "Ted"}, {"Address", "2 Low Road"},
                                                    {"UserCategory", 1}});
    InsertRow(db(), "Telephones", {{"ClientGUID", guid}, {"DeviceType", 1}, {"Address", "01632 960444"}});
    for (const QString& opened : {QString(), guid}) {
        ScriptedDialogRunner dialogs;
        TClientForm form({.clientGUID = opened});
        form.show();
        QCoreApplication::processEvents();
        form.reject();
        QVERIFY2(dialogs.seen().isEmpty(), qPrintable(dialogs.seen().isEmpty() ? QString() : dialogs.seen().first().text));
        QVERIFY(!form.isVisible());
    }
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Clients"), 1);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Telephones"), 1);
}

QString TstClientForm::addClient(const QString& surname, int category, QVariantMap extra)
{
    extra.insert("Surname", surname);
    extra.insert("Category", category);
    if (!extra.contains("NameAndAddressString"))
        extra.insert("NameAndAddressString", surname + ",1 High Street");
    return InsertRow(db(), "Clients", extra);
}

void TstClientForm::complete(TClientForm& form)
{
    TDataSet& c = form.qClient();
    form.record().EnsureEditing();
    c.FieldByName("Address").SetValue("1 High Street\r\nHollowmere");
    c.FieldByName("UserCategory").SetValue(1);
    form.AddContactEntry();
    TDataSet& t = form.record().qTelephones();
    t.FieldByName("DeviceType").SetValue(1);
    t.FieldByName("Address").SetValue(" 01234 567890 ");
    QVERIFY(form.PostContactEntry());
    form.RefreshEditors();
}

// A new client typed into the window and saved: names capitalised as typed, the
// derived texts stored, its contact entry trimmed.
void TstClientForm::newClientTypedAndSaved()
{
    ScriptedDialogRunner dialogs;
    TClientForm form(TClientRequest{});
    form.show();
    QVERIFY(form.Inserting);
    QCOMPARE(form.windowTitle(), QString("Client"));
    QCOMPARE(form.NewClientRef.left(3), QString("HOL"));
    QVERIFY(!form.aNewLetter->isEnabled());
    QVERIFY(!form.aPrintIDs->isEnabled());
    QTest::keyClicks(form.edSurname, "john smith");
    QCOMPARE(form.edSurname->text(), QString("John Smith"));
    QTest::keyClicks(form.edFirstNames, "ann");
    form.cbTitle->setFocus();
    QTest::keyClicks(form.cbTitle->lineEdit(), "mrs");
    QTest::keyClicks(form.edInitials, "ab");
    QCOMPARE(form.edInitials->text(), QString("AB"));
    complete(form);
    form.lblBanner->setText("Either choose an existing client or enter the new details");
    test::Shoot(form, "client-new");
    form.SaveAndExit();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(dialogs.faults(), 0);

    const QSqlRecord row = sql::firstRow(db(), "SELECT * FROM Clients WHERE \"GUID\" = ?", {form.ClientGUID});
    QCOMPARE(row.value("Surname").toString(), QString("John Smith"));
    QCOMPARE(row.value("Salutation").toString(), QString("Mrs"));
    QCOMPARE(row.value("Initials").toString(), QString("AB"));
    QCOMPARE(row.value("ClientRef").toString(), form.NewClientRef);
    QCOMPARE(row.value("NameAndAddressString").toString(), QString("John Smith Ann,1 High Street, Hollowmere"));
    QCOMPARE(row.value("Greeting").toString(), QString("Dear Mrs John Smith"));
    QCOMPARE(sql::scalar(db(), "SELECT \"Address\" FROM Telephones WHERE ClientGUID = ?", {form.ClientGUID}).toString(),
             QString("01234 567890"));

    // Opened again: captioned with its text, nothing asked.
    TClientForm again({.clientGUID = form.ClientGUID});
    again.show();
    QCOMPARE(again.windowTitle(), QString("John Smith Ann,1 High Street, Hollowmere"));
    QCOMPARE(again.qClient().State(), dsBrowse);
    QVERIFY(!again.aSaveExit->isEnabled());
    test::Shoot(again, "client-edit");
}

void TstClientForm::validationMarksTheEditor()
{
    ScriptedDialogRunner dialogs;
    TClientForm form(TClientRequest{});
    form.show();
    complete(form);
    dialogs.answer(mrOk);
    form.SaveAndExit();
    QCOMPARE(form.result(), 0);
    QVERIFY(dialogs.seen().last().text.contains("Surname, Title or Initials/First Name cannot be blank"));
    QVERIFY(form.edSurname->styleSheet().contains("yellow"));

    // Two preferred e-mail entries are refused; a preferred phone beside them is not the fault.
    form.qClient().FieldByName("Surname").SetValue("Jones");
    form.qClient().FieldByName("Salutation").SetValue("Mr");
    form.qClient().FieldByName("FirstNames").SetValue("Tom");
    TDataSet& t = form.record().qTelephones();
    t.First();
    t.Edit();
    t.FieldByName("Default").SetValue(true);
    QVERIFY(form.PostContactEntry());
    for (const char* mail : {"a@example.com", "b@example.com"}) {
        form.AddContactEntry();
        t.FieldByName("DeviceType").SetValue(4);
        t.FieldByName("Address").SetValue(mail);
        t.FieldByName("Default").SetValue(true);
        QVERIFY(form.PostContactEntry());
    }
    dialogs.answer(mrOk);
    form.SaveAndExit();
    QCOMPARE(form.result(), 0);
    QVERIFY(dialogs.seen().last().text.contains("Only one default number or email can be specified per device type"));
    // A bad address is refused before it is posted.
    form.AddContactEntry();
    t.FieldByName("DeviceType").SetValue(4);
    t.FieldByName("Address").SetValue("not an address");
    dialogs.answer(mrOk);
    QVERIFY(!form.PostContactEntry());
    QVERIFY(dialogs.seen().last().text.contains("Error - email address 'not an address' is not a valid email address"));
    QCOMPARE(t.State(), dsInsert);
    t.Cancel();
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Clients"), 0);
    dialogs.click("Don't Save");
    form.CancelAndExit();
    QVERIFY(!form.isVisible());
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Telephones"), 0);
    QCOMPARE(dialogs.pending(), 0);
}

// Saving without an address says so and opens the address entry at once; the
// address it gives is stored with its text.
void TstClientForm::addressThroughTheAddressEntry()
{
    ScriptedDialogRunner dialogs;
    dialogs.answer(mrOk);
    dialogs.expect([](QDialog& d) {
        auto& entry = dynamic_cast<TAddressForm&>(d);
        entry.edHouseNameNo->setText("12");
        entry.edStreet->setText("Mill Lane");
        entry.cbTown->setEditText("Hollowmere");
        entry.edPostCode->setText("HM1 2AB");
        entry.cbCountry->setEditText("UK");
        entry.Changed = true;
        entry.Save();
    });
    TClientForm form(TClientRequest{});
    form.show();
    complete(form);
    form.qClient().FieldByName("Address").Clear();
    for (const char* f : {"Address_HouseNo", "Address_Street", "Address_Town", "Address_PostCode"})
        form.qClient().FieldByName(f).Clear();
    form.qClient().FieldByName("Surname").SetValue("Mill");
    form.qClient().FieldByName("Salutation").SetValue("Ms");
    form.qClient().FieldByName("Initials").SetValue("K");
    form.SaveAndExit();
    QVERIFY(dialogs.seen().first().text.contains("Address cannot be blank"));
    QCOMPARE(dialogs.faults(), 0);
    QVERIFY(form.mmAddress->toPlainText().contains("Mill Lane"));
    form.SaveAndExit();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const QSqlRecord row = sql::firstRow(db(), "SELECT * FROM Clients WHERE \"GUID\" = ?", {form.ClientGUID});
    QCOMPARE(row.value("Address_Street").toString(), QString("Mill Lane"));
    QCOMPARE(row.value("Address_PostCode").toString(), QString("HM1 2AB"));
    QVERIFY(row.value("NameAndAddressString").toString().startsWith("Mill K,12"));
}

// Opened from a sales chain: no duplicate check, and saved with the name and address
// alone.
void TstClientForm::chainOwnerSkipsTheLongChecks()
{
    addClient("Chainer", 0);
    OwnerWindow chain(TClientOwnerKind::Chain);
    ScriptedDialogRunner dialogs;
    TClientForm form({.owningForm = &chain});
    form.show();
    QVERIFY(!form.aUseExisting->isEnabled());
    form.edSurname->setText("Chainer");
    form.CheckDuplicateSurname();
    TDataSet& c = form.qClient();
    c.FieldByName("Surname").SetValue("Chainer");
    c.FieldByName("Salutation").SetValue("Mr");
    c.FieldByName("Initials").SetValue("C");
    c.FieldByName("Address").SetValue("3 Chain Road");
    form.SaveAndExit();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(dialogs.seen().isEmpty());
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Clients"), 2);
}

// A new client typed with the surname of an existing one: the look-up offers it, and
// taking it closes with GoToInstead and its GUID, saving nothing.
void TstClientForm::duplicateSurnameGoesToTheExisting()
{
    const QString landlord = addClient("SMITH", 4);
    addClient("Smith", 2); // a solicitor is no duplicate of an ordinary client
    ScriptedDialogRunner dialogs;
    dialogs.expect([&](QDialog& d) {
        auto& lookup = dynamic_cast<TClientLookupForm&>(d);
        QCOMPARE(lookup.windowTitle(), QString("Client already in Database?"));
        QVERIFY(lookup.barDupe->isVisible());
        QVERIFY(!lookup.btnSelect->isVisible());
        QCOMPARE(lookup.qLUClients().RecordCount(), 2); // a surname lists every category
        lookup.qLUClients().Locate("GUID", landlord);
        lookup.grid()->FocusRow(lookup.qLUClients().RecNo() - 1);
        test::Shoot(lookup, "client-lookup");
        for (QPushButton* b : lookup.findChildren<QPushButton*>())
            if (b->text() == "Use Selected")
                b->click();
    });
    TClientForm form(TClientRequest{});
    form.show();
    form.edSurname->setText("smith");
    form.CheckDuplicateSurname();
    QCOMPARE(dialogs.faults(), 0);
    QVERIFY(form.GoToInstead);
    QVERIFY(form.LookedUp);
    QCOMPARE(form.ClientGUID, landlord);
    QVERIFY(!form.isVisible());
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Clients"), 2);

    // "Skip & Continue Adding" leaves the new client as it was.
    dialogs.click("Skip && Continue Adding");
    TClientForm second(TClientRequest{});
    second.show();
    second.edSurname->setText("Smith");
    second.CheckDuplicateSurname();
    QVERIFY(!second.GoToInstead);
    QCOMPARE(second.qClient().State(), dsInsert);
}

void TstClientForm::propertyOwnerQuestion_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("goToInstead");
    QTest::newRow("locate the property") << "Locate Property" << true;
    QTest::newRow("add a property") << "Add Property" << false;
}

// Opened from a property window: choosing a client who already sells a property asks
// whether to go to that property or add a new one for the client.
void TstClientForm::propertyOwnerQuestion()
{
    QFETCH(QString, answer);
    QFETCH(bool, goToInstead);
    const QString vendor = addClient("Evans", 0, {{"Notes", "kept"}});
    const QString house = InsertRow(db(), "Houses", {{"Archived", true}});
    InsertRow(db(), "Vendors", {{"HouseGUID", house}, {"ClientGUID", vendor}});
    OwnerWindow owner(TClientOwnerKind::Property);
    ScriptedDialogRunner dialogs;
    dialogs.expect(pickFirstRow("Use Selected"));
    dialogs.click(answer);
    TClientForm form({.owningForm = &owner});
    form.show();
    form.edSurname->setText("EVANS");
    form.CheckDuplicateSurname();
    QCOMPARE(dialogs.faults(), 0);
    QVERIFY(dialogs.seen().last().text.contains("The client selected already has a property in the database."));
    QCOMPARE(form.GoToInstead, goToInstead);
    QCOMPARE(form.ClientGUID, vendor);
    QVERIFY(form.IsArchived);
    if (!goToInstead) {
        // The chosen client is loaded for editing in place of the new one.
        QCOMPARE(form.qClient().State(), dsEdit);
        QCOMPARE(form.edSurname->text(), QString("Evans"));
        QCOMPARE(form.record().ClientGUID(), vendor);
        form.qClient().Cancel();
    }
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Clients"), 1);
}

// A client without contact entries opens in edit and asks to be saved on closing.
void TstClientForm::incompleteClientAsksToSave()
{
    const QString guid = addClient("Bare", 0, {{"Salutation", "Mr"}, {"FirstNames", "Ben"}, {"UserCategory", 1}});
    ScriptedDialogRunner dialogs;
    TClientForm form({.clientGUID = guid});
    form.show();
    QCOMPARE(form.qClient().State(), dsEdit);
    dialogs.click("Cancel");
    form.close();
    QVERIFY(form.isVisible());
    QVERIFY(dialogs.seen().last().text.contains("Changes have been made to this clients data."));
    dialogs.click("Don't Save");
    form.close();
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(dialogs.faults(), 0);
}

// A new client cloned from another takes its firm's data and numbers; given up, it
// leaves no contact entries behind.
void TstClientForm::cloneThenCancelLeavesNothing()
{
    const QString source = addClient("Source", 0, {{"Company", "Acme Ltd"}, {"Address", "9 Road"}, {"UserCategory", 2}});
    InsertRow(db(), "Telephones", {{"ClientGUID", source}, {"DeviceType", 1}, {"Address", "0123"}, {"Default", true}});
    ScriptedDialogRunner dialogs;
    dialogs.expect(pickFirstRow("Select"));
    TClientForm form(TClientRequest{});
    form.show();
    form.CloneClient();
    QCOMPARE(form.record().Text("Company"), QString("Acme Ltd"));
    QCOMPARE(form.cbUserCategory->currentData().toInt(), 2);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Telephones WHERE ClientGUID = ?", {form.ClientGUID}), 1);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Telephones WHERE ClientGUID = ? AND \"Default\" = ?",
                   {form.ClientGUID, true}),
             0);
    dialogs.click("Don't Save");
    form.CancelAndExit();
    QCOMPARE(dialogs.faults(), 0);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Telephones WHERE ClientGUID = ?", {form.ClientGUID}), 0);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Clients"), 1);
}

void TstClientForm::cancelAndExitKeepsEntriesUntilAnswered_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("clients");
    QTest::addColumn<int>("entries");
    QTest::newRow("save at the question") << "Save" << 1 << 1;
    QTest::newRow("don't save at the question") << "Don't Save" << 0 << 0;
}

// "Cancel & Exit" on a new client with a contact entry asks first; what the
// answer keeps is what the list showed, and after a cancel the list shows
// what is stored.
void TstClientForm::cancelAndExitKeepsEntriesUntilAnswered()
{
    QFETCH(QString, answer);
    QFETCH(int, clients);
    QFETCH(int, entries);
    ScriptedDialogRunner dialogs;
    TClientForm form(TClientRequest{});
    form.show();
    QTest::keyClicks(form.edSurname, "jones");
    QTest::keyClicks(form.edFirstNames, "tom");
    QTest::keyClicks(form.edInitials, "t");
    form.cbTitle->setFocus();
    QTest::keyClicks(form.cbTitle->lineEdit(), "mr");
    complete(form);
    QCOMPARE(form.record().qTelephones().RecordCount(), 1);
    dialogs.click(answer);
    form.CancelAndExit();
    QCOMPARE(dialogs.faults(), 0);
    QVERIFY(dialogs.seen().first().text.contains("Do you wish to save changes?"));
    QVERIFY(!form.isVisible());
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Clients"), clients);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Telephones WHERE ClientGUID = ?", {form.ClientGUID}), entries);
    QCOMPARE(form.record().qTelephones().RecordCount(), entries);
}

// An administrator makes a new solicitor from the client's picker; the client then
// names the new link row.
void TstClientForm::newSolicitorFromThePicker()
{
    ScriptedDialogRunner dialogs;
    dialogs.expect([this](QDialog& d) {
        auto& nested = dynamic_cast<TClientForm&>(d);
        QCOMPARE(nested.Category, 2);
        QVERIFY(nested.CreateRecord);
        nested.qClient().FieldByName("Company").SetValue("Brief & Co");
        complete(nested);
        nested.SaveAndExit();
    });
    TClientForm form(TClientRequest{});
    form.show();
    auto* add = form.findChild<QToolButton*>("btnNewSolicitor");
    QVERIFY(add);
    add->click();
    QCOMPARE(dialogs.faults(), 0);
    const QString link = sql::scalar(db(), "SELECT \"GUID\" FROM Solicitors").toString();
    QVERIFY(!link.isEmpty());
    QCOMPARE(form.record().Text("SolicitorGUID"), link);
    QCOMPARE(form.cbSolicitor->currentData().toString(), link);
    QVERIFY(form.chkReferred->isEnabled());
    form.qClient().Cancel();
}

// A click on a contact entry's kind: web addresses reach the browser only as http or
// https, mail addresses only as mailto.
void TstClientForm::contactClicksReachOnlySafeAddresses()
{
    const QString guid = addClient("Web", 0);
    InsertRow(db(), "Telephones", {{"ClientGUID", guid}, {"DeviceType", 7}, {"Address", "www.example.com"}});
    InsertRow(db(), "Telephones", {{"ClientGUID", guid}, {"DeviceType", 7}, {"Address", "javascript:alert(1)"}});
    InsertRow(db(), "Telephones", {{"ClientGUID", guid}, {"DeviceType", 4}, {"Address", "web@example.com"}});
    RecordingDesktopLauncher desktop;
    ScriptedDialogRunner dialogs;
    dialogs.answer(mrNo); // the close question
    TClientForm form({.clientGUID = guid});
    form.show();
    QAbstractItemView* view = form.gTelephones->View();
    for (int row = 0; row < 3; ++row) {
        const QModelIndex cell = view->model()->index(row, 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    }
    QCOMPARE(desktop.opened.size(), 2);
    QCOMPARE(desktop.opened.at(0).toString(), QString("mailto:web@example.com"));
    QCOMPARE(desktop.opened.at(1).scheme(), QString("http"));
    QCOMPARE(desktop.opened.at(1).host(), QString("www.example.com"));
    // A right click copies the entry.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    QCOMPARE(QApplication::clipboard()->text(), QString("web@example.com"));
}

void TstClientForm::documentsAddAndDelete()
{
    const QString guid = addClient("Docs", 0);
    QTemporaryDir dir;
    QFile file(dir.filePath("terms.pdf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 terms");
    file.close();
    ScriptedFileChooser files;
    files.answers = {file.fileName(), dir.filePath("missing.pdf")};
    ScriptedDialogRunner dialogs;
    TClientForm form({.clientGUID = guid});
    form.AddDocument();
    QCOMPARE(form.gDocs->count(), 1);
    QCOMPARE(form.gDocs->item(0)->text(), QString("terms.pdf"));
    QCOMPARE(sql::scalar(db(), "SELECT Attachment FROM CustomerLettersAtt WHERE LetterGUID = ?", {guid}).toByteArray(),
             QByteArray("%PDF-1.4 terms"));
    // A file that cannot be read is told.
    dialogs.expect([](QDialog& d) { d.accept(); });
    form.AddDocument();
    QVERIFY(dialogs.seen().last().text.contains("Cannot open this file because it is in use!"));
    form.gDocs->setCurrentRow(0);
    dialogs.click("Delete");
    form.DeleteDocument();
    QCOMPARE(form.gDocs->count(), 0);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM CustomerLettersAtt"), 0);
    form.qClient().Cancel();
}

void TstClientForm::contactEntryTypedInTheGrid()
{
    // As a user types a new entry into the grid: the type first, then the number.
    ScriptedDialogRunner dialogs;
    TClientForm form(TClientRequest{});
    form.show();
    form.AddContactEntry();
    TGridModel* model = form.gTelephones->Model();
    const QModelIndex type = model->index(0, model->columnIndex("DeviceType"));
    QVERIFY(model->setData(type, 2, Qt::EditRole));
    TDataSet& t = form.record().qTelephones();
    QCOMPARE(t.State(), dsInsert); // kept until the number comes
    QCOMPARE(t.RecordCount(), 1);
    QVERIFY(model->setData(model->index(0, model->columnIndex("Address")), "07700 900123", Qt::EditRole));
    QCOMPARE(t.State(), dsInsert); // a new row is posted when the user leaves it or saves
    QVERIFY(form.gTelephones->PostRow());
    QCOMPARE(t.State(), dsBrowse);
    QCOMPARE(t.RecordCount(), 1);
    QCOMPARE(t.FieldByName("DeviceType").AsInteger(), 2);
    QCOMPARE(dialogs.faults(), 0);
    form.qClient().Cancel();
}

void TstClientForm::evidencePictureShownAndEnlarged()
{
    const QString guid = addClient("Evidence", 0);
    QImage passport(300, 200, QImage::Format_RGB32);
    passport.fill(qRgb(30, 60, 150));
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    QVERIFY(passport.save(&bytes, "JPG"));
    InsertRow(db(), "ClientsIDs", {{"ClientGUID", guid}, {"IDPrimaryType", 1}, {"IDType", 6}});
    InsertRow(db(), "ClientsIDs", {{"ClientGUID", guid}, {"IDPrimaryType", 2}, {"IDType", 1},
                                   {"IDImage", bytes.data()}});
    ScriptedDialogRunner dialogs;
    TClientForm form({.clientGUID = guid});
    form.resize(1100, 760);
    form.show();
    QVERIFY(form.grpIDImage && form.imgIDImage);
    // The picture follows the focused evidence row.
    TDataSet& ids = form.record().qIDs();
    auto focus = [&](int idType) {
        for (int row = 0; row < ids.RecordCount(); ++row) {
            ids.SetRecNo(row + 1);
            if (ids.FieldByName("IDType").AsInteger() == idType)
                break;
        }
        form.gIDs->FocusRow(ids.RecNo() - 1);
    };
    focus(1);
    QVERIFY(!form.imgIDImage->pixmap().isNull());
    const QSize small = form.imgIDImage->pixmap().size();
    focus(6);
    QVERIFY(form.imgIDImage->pixmap().isNull());
    QCOMPARE(form.imgIDImage->text(), QStringLiteral("<No image>"));
    focus(1);
    // The group's corner button shows it enlarged, larger than on the page.
    auto* enlarge = form.grpIDImage->findChild<QToolButton*>("btnEnlargegrpIDImage");
    QVERIFY(enlarge);
    QSize large;
    dialogs.expect([&](QDialog& d) {
        QVERIFY(d.inherits("hlm::THLMGenericForm"));
        d.resize(1000, 700);
        QCoreApplication::processEvents();
        auto* shown = d.findChild<QLabel*>("imgIDImage");
        QVERIFY(shown);
        large = shown->pixmap().size();
        d.reject();
    });
    enlarge->click();
    QCOMPARE(dialogs.faults(), 0);
    QVERIFY2(large.width() > small.width(), qPrintable(QStringLiteral("%1 / %2").arg(large.width()).arg(small.width())));
    // Back on the page afterwards.
    QCOMPARE(form.imgIDImage->parentWidget(), form.grpIDImage);

    // A picture loaded for the other row is stored with it when the client is saved.
    QTemporaryDir dir;
    const QString file = dir.filePath("bill.png");
    QVERIFY(passport.save(file, "PNG"));
    {
        ScriptedFileChooser files;
        files.answers = {file};
        focus(6);
        form.btnLoadIDImage->click();
    }
    QVERIFY(!form.imgIDImage->pixmap().isNull());
    QVERIFY(form.aSaveExit->isEnabled()); // the client is now being edited
    QTest::keyClicks(form.edFirstNames, "ann");
    form.cbTitle->setFocus();
    QTest::keyClicks(form.cbTitle->lineEdit(), "mrs");
    complete(form);
    form.SaveAndExit();
    QCOMPARE(dialogs.faults(), 0);
    QVERIFY(!sql::scalar(db(), "SELECT IDImage FROM ClientsIDs WHERE ClientGUID = ? AND IDType = 6", {guid})
                 .toByteArray()
                 .isEmpty());
}

void TstClientForm::lookupListAndShowAll()
{
    const QString both = addClient("Both", 0, {{"NameAndAddressString", "A Both"}});
    addClient("Law", 2, {{"NameAndAddressString", "B Law"}});
    addClient("Lord", 4, {{"NameAndAddressString", "C Lord"}});
    const QString house = InsertRow(db(), "Houses", {{"Archived", false}});
    InsertRow(db(), "Vendors", {{"HouseGUID", house}, {"ClientGUID", both}});
    InsertRow(db(), "Prospects", {{"ClientGUID", both}});
    TClientLookupForm lookup(nullptr, {}, {}, 0, QString());
    QCOMPARE(lookup.windowTitle(), QString("Client Look-up"));
    QCOMPARE(lookup.qLUClients().RecordCount(), 2);
    QCOMPARE(lookup.grid()->FooterText("NameAndAddressString"), QString("2 Clients"));
    QCOMPARE(ClientTypeLabel(lookup.FocusedClientType()), QString("Both"));
    lookup.ShowAllClick();
    QCOMPARE(lookup.qLUClients().RecordCount(), 3);
    lookup.ShowAllClick();
    QCOMPARE(lookup.qLUClients().RecordCount(), 2);
    lookup.grid()->FocusRow(0);
    lookup.SelectClick();
    QCOMPARE(lookup.result(), int(QDialog::Accepted));
    QCOMPARE(*lookup.ClientList, QStringList{both});

    TClientLookupForm solicitors(nullptr, {}, {}, 2, QString());
    QCOMPARE(solicitors.windowTitle(), QString("Solicitors"));
    QCOMPARE(solicitors.qLUClients().RecordCount(), 1);
}

// The Solicitors list: registered for the main window's action, adds a solicitor
// through the client record (client and link together), refuses to delete one in use.
void TstClientForm::professionalsAddDeleteAndRegister()
{
    QVERIFY(!ModuleRegistry::instance().has<TProfessionalsRequest>());
    RegisterContactsModules();
    QVERIFY(ModuleRegistry::instance().has<TProfessionalsRequest>());
    std::unique_ptr<QWidget> made(ModuleRegistry::instance().open(TProfessionalsRequest{.category = 2}));
    auto* list = qobject_cast<TProfessionalsForm*>(made.get());
    QVERIFY(list);
    QCOMPARE(list->windowTitle(), QString("Solicitors"));
    QVERIFY(list->barNav->isHidden());

    ScriptedDialogRunner dialogs;
    dialogs.expect([this](QDialog& d) {
        auto& form = dynamic_cast<TClientForm&>(d);
        QCOMPARE(form.windowTitle(), QString("Solicitor"));
        QCOMPARE(form.lblBanner->text(), QString("Either choose an existing solicitor or enter the new details"));
        form.qClient().FieldByName("Surname").SetValue("Lawson");
        form.qClient().FieldByName("Initials").SetValue("P");
        form.qClient().FieldByName("Company").SetValue("Lawson Legal");
        complete(form);
        form.SaveAndExit();
    });
    list->AddClick();
    QCOMPARE(dialogs.faults(), 0);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Solicitors"), 1);
    QCOMPARE(list->tblProfessionals().RecordCount(), 1);
    QCOMPARE(list->tblProfessionals().FieldByName("ClientName").AsString(), QString("Lawson, P "));
    QVERIFY(list->edClient->toPlainText().contains("Lawson Legal"));
    QCOMPARE(list->grid()->FooterText("ClientName"), QString("1 Solicitors"));

    const QString link = sql::scalar(db(), "SELECT \"GUID\" FROM Solicitors").toString();
    addClient("Buyer", 0, {{"SolicitorGUID", link}});
    dialogs.answer(mrOk);
    list->DeleteClick();
    QVERIFY(dialogs.seen().last().text.contains("This solicitor cannot be deleted as he/she is assigned to a client"));
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Solicitors"), 1);
    sql::exec(db(), "UPDATE Clients SET SolicitorGUID = NULL");
    dialogs.click("Delete");
    list->DeleteClick();
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Solicitors"), 0);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Clients WHERE Category = 2"), 1);
    QCOMPARE(dialogs.faults(), 0);
}

HLM_TEST_MAIN_LARGE_SCREEN(TstClientForm)
#include "tst_clientform.moc"
