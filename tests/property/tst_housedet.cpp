/*
 * Drives the property window as a user would and checks what it shows against what it stores. A
 * test inserts its rows through the fixture helpers, opens the window on one of them, works its
 * editors and actions, and answers the dialogs through a ScriptedDialogRunner. It then compares
 * the editors, the in-memory list and the database columns. The database session lasts for the
 * whole run, while the tables, the data module, the fixed clock and the parent widget are made
 * anew by init(). Tests that go through the main window must register the property windows before
 * they trigger its commands.
 */
#include "property/api/PropertyWindows.h"
#include "shell/record/AddressFrm.h"
#include "shell/data/ClientNames.h"
#include "shell/clients/ClientRules.h"
#include "platform/system/Clock.h"
#include "shell/data/DataModule.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/FilterEditor.h"
#include "shell/record/FieldLinks.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridColumn.h"
#include "property/record/HouseDet.h"
#include "property/subwindows/HouseSurveys.h"
#include "property/subwindows/HouseValuation.h"
#include "shell/record/HouseFilterFrm.h"
#include "property/record/HouseMedia.h"
#include "property/record/HouseRules.h"
#include "platform/widgets/HWMisc.h"
#include "platform/imaging/ImageFile.h"
#include "property/media/ImageStore.h"
#include "shell/main/Main.h"
#include "platform/widgets/Ribbon.h"
#include "platform/db/MemTable.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/RefNumbers.h"
#include "shell/data/SavedFilters.h"
#include "shell/common/CheckListEdit.h"
#include "shell/common/EditorDefs.h"
#include "property/record/HouseCommands.h"
#include "property/subwindows/HouseParticulars.h"
#include "property/record/HouseReadiness.h"
#include "ClientWindowStandIn.h"
#include "property/media/CaptureFrm.h"
#include "shell/data/ChangeHub.h"
#include "platform/net/Geocode.h"
#include "property/HouseRowForm.h"
#include "PropertyWindowFixture.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/text/UKFormat.h"
#include "Shots.h"
#include "platform/widgets/WindowRules.h"
#include "platform/db/Unit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

namespace {

// twoUsersSameProperty looks for this whole wording inside the message, so a change of even one
// character in the window's text fails that test. The two literals join without a break: the first
// ends in a space for that reason.
const QString ChangedText = QStringLiteral(
    "Another user has updated the record you were editing. Therefore, unfortunately, your changes have been "
    "lost! To avoid this in future, please be as quick as possible when making any changes!");

// A new vendor made in the client record window (a stand-in here), as the
// property window's Add opens it.
test::TNewClient newVendor(const QString& surname, const QString& address)
{
    // Surname and address are what the tests look up or compare later, so the caller gives them.
    // The other details are the same for each vendor.
    return {.surname = surname, .firstNames = QStringLiteral("Ann"), .salutation = QStringLiteral("Mrs"),
            .address = address, .entries = {{1, QStringLiteral("01234 567890")}}};
}

// Compared for equality with the banner of the request that Add sends to the client window, so it
// has to match to the letter.
const QString AddBanner = QStringLiteral("Either choose an existing client as the vendor or enter the new details");

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot ending in _data is not a
// test of its own: it fills the table from which the slot of the same name runs once for each row.
class TstHouseDet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // init() and cleanup() run around each test, and around each row of a _data table too, so the
    // rows of one table do not see each other's properties.
    void init();
    void cleanup();

    void newUserAddsPropertyAndFindsItAgain();
    void priceChangeAsksAndLogs();
    void notReleasedPromotionWritesTwoEvents();
    void classificationStopsTheSave();
    void undoGivesTheReferenceBack();
    void twoUsersSameProperty();
    void leavingARowChecksFirst();
    void warningNoteShownOnce();
    void contactDetailsFollowHeight_data();
    void contactDetailsFollowHeight();
    void openingPositions_data();
    void openingPositions();
    void archiveModeListsArchivedOnly();
    void closeAsksToSave();
    void alarmCodeShownOnDoubleClick();
    void mainWindowOpensProperties();
    void deleteBlankProperty();
    void filterWindowAndDefaultFilter();
    void pictureStripAndPropertyActions();
    void subRecordWindows_data();
    void subRecordWindows();
    void keysSaveAndRefuseWhatIsNoNumber();
    void ctrlSSavesInTheMainWindow();
    void ribbonFitsEveryWidth_data();
    void ribbonFitsEveryWidth();
    void subWindowSaveKeepsTheRecord_data();
    void subWindowSaveKeepsTheRecord();
    void closingAsksTheImageManagerFirst_data();
    void closingAsksTheImageManagerFirst();
    void subWindowsAreTabbedDocuments();
    void savedParticularsLeaveThePropertyShown();
    void portalClassMakesItUploadable();
    void pageEditorsStoreTheirColumns();
    void screenshot();

private:
    // Valid between initTestCase() and cleanupTestCase(), as it dereferences the session without a
    // check.
    QSqlDatabase& db() { return m_session->db(); }
    QString addClient(const QString& surname, const QString& address);
    // Returns the GUID of the new property. The entries of extra are columns of its Houses row,
    // those of vendor are columns of its Vendors row. A vendor with a client is made even when
    // vendor is empty: screenshot() and subRecordWindows() rely on finding one.
    QString addProperty(const QString& address, const QVariantMap& extra = {}, const QVariantMap& vendor = {});
    // The caller owns the window. Held in a local variable it is destroyed when the test returns,
    // which is before cleanup() deletes m_main.
    std::unique_ptr<THouseDetailsForm> openWindow(const QString& guid = {}, bool archive = false);
    // The main window with the property windows registered, shown.
    void showMainWindow(THollowmere& main, QSize size = QSize(1280, 800));
    // Reads one integer, so it serves for a plain column such as NumBeds as well as for COUNT(*).
    // A null value comes back as 0, so an expected 0 does not tell an empty column from a stored
    // zero.
    int count(const QString& sql, const QVariantList& params = {})
    {
        return sql::scalar(db(), sql, params).toInt();
    }

    // Members are destroyed in reverse order of declaration, so the test database, declared first,
    // outlives the session, the data module and the widgets should a run end without its cleanup.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<QWidget> m_main;
    // Key of the user that init() creates and logs in. It is a new row for each test, so tests
    // compare with this member and not with a fixed text.
    QString m_user;
};

void TstHouseDet::initTestCase()
{
    // Has to come first: the next line dereferences m_tdb, and db() dereferences m_session in each
    // test.
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
    // The client window locates postcodes; here it finds none.
    PostcodeLocator() = [](const QString&, const QString&, QString& lat, QString& lng) { lat = lng = "0"; };
}

void TstHouseDet::cleanupTestCase()
{
    // Released in the reverse of the order in which they are declared, the session before its
    // database.
    m_session.reset();
    m_tdb.reset();
}

void TstHouseDet::init()
{
    // The tables are emptied before a test and not after it, so a test that stopped halfway leaves
    // nothing behind for the next one. NewImages is not in this list; the tests that count
    // pictures empty it themselves.
    for (const char* t : {"Events", "PropStat2", "Houses", "Vendors", "Clients", "Telephones", "MaxRefs", "Branches",
                          "Users", "NewClasses", "SubClasses", "UserDefaults"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    test::ResetSettingsTables(db());
    // The branch and its user must be stored before the login below. New references begin with
    // this branch's code, which newUserAddsPropertyAndFindsItAgain and undoGivesTheReferenceBack
    // depend on.
    test::AddBranch(db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true);
    m_user = test::AddUser(db(), QStringLiteral("JANE"), QStringLiteral("HOL"), {});
    // Dates that the program stamps come from this clock, so they can be compared exactly:
    // priceChangeAsksAndLogs expects 15 June 2026 as the date of the change.
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
    m_dm = test::LoggedInDataModule(*m_tdb, m_user, "JQP");
    // A failed check in init() makes Qt Test skip the test function, so no test goes on to use a
    // null data module.
    QVERIFY(m_dm);
    m_main = std::make_unique<QWidget>();
    // 900 is above the height of 750 from which the contact details are shown, so a test that does
    // not resize the parent starts on that side of the limit.
    m_main->resize(1280, 900);
}

void TstHouseDet::cleanup()
{
    // The widgets go first, then the data module, then the clock: the reverse of the order in
    // init().
    m_main.reset();
    m_dm.reset();
    m_clock.reset();
}

QString TstHouseDet::addClient(const QString& surname, const QString& address)
{
    return test::AddTestClient(db(), surname, address);
}

QString TstHouseDet::addProperty(const QString& address, const QVariantMap& extra, const QVariantMap& vendor)
{
    return test::AddTestProperty(db(), address, extra, vendor);
}

void TstHouseDet::showMainWindow(THollowmere& main, QSize size)
{
    // The registration goes into ModuleRegistry::instance(), which outlives the main window made
    // by the test. That is why tests such as mainWindowOpensProperties remove
    // TPropertyWindowRequest at their end.
    RegisterPropertyWindows();
    main.setSettings(m_dm->Settings);
    main.setPropertiesExist(true);
    main.enableRibbon(true);
    main.resize(size);
    main.show();
}

std::unique_ptr<THouseDetailsForm> TstHouseDet::openWindow(const QString& guid, bool archive)
{
    // With an empty guid the window opens on its first row. With archive set it lists the archived
    // properties instead of the current ones.
    return test::OpenPropertyWindow(m_main.get(), guid, archive);
}

void TstHouseDet::newUserAddsPropertyAndFindsItAgain()
{
    // The apostrophes would break a statement put together from text, and the address is stored
    // with CR LF but read from the edit with LF alone. Both have to survive the way to the
    // database and back.
    const QString address = QStringLiteral("O'Brien's Cottage\r\nMill Lane\r\nHollowmere");
    QString client, guid, typedAddress;
    {
        // This window lives in its own block, so it is gone before the second one opens below and
        // nothing checked there can come from its memory.
        auto w = openWindow();
        // A property starts with its vendor's client record: Add waits for that window.
        QVERIFY(!w->aTBAdd->isEnabled());
        QList<TClientRequest> opened;
        // Add is disabled until something can answer a request for a new client. This call
        // provides the answer and records the requests in opened, which must outlive the trigger
        // below.
        test::AnswerNewClient(newVendor(QStringLiteral("O'Brien"), address), &opened);
        QVERIFY(w->aTBAdd->isEnabled());
        QVERIFY(!w->MainPageControl->isVisible()); // nothing to show yet
        // The client window has answered by the time trigger() returns, so opened and the Clients
        // table can be read straight away.
        w->aTBAdd->trigger();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().banner, AddBanner);
        // The client is stored already, although the property has not been saved yet. The surname
        // is bound as a parameter, which lets the apostrophe through.
        client = sql::scalar(db(), QStringLiteral("SELECT \"GUID\" FROM Clients WHERE Surname = ?"),
                             {QStringLiteral("O'Brien")})
                     .toString();
        // While a runner lives it answers dialogs from the replies queued on it and records them
        // in seen(). Tests put a runner in a block of its own where the next phase needs a fresh
        // queue and a fresh record.
        ScriptedDialogRunner runner;
        QVERIFY(w->IsEditing());
        QVERIFY(w->aTBSave->isEnabled());
        QVERIFY(!client.isEmpty());
        // The vendor's address is taken over as the address of the new property before the user
        // types anything.
        QCOMPARE(w->edHouseAddress->toPlainText(), QStringLiteral("O'Brien's Cottage\nMill Lane\nHollowmere"));
        QCOMPARE(w->memTblHouses().FieldByName(QStringLiteral("ClientGUID")).AsString(), client);
        // Kept for the title check after the save: the reference is given when the row is added,
        // not when it is stored.
        const QString ref = w->memTblHouses().FieldByName(QStringLiteral("HouseRef")).AsString();
        QVERIFY(ref.startsWith(QStringLiteral("HOL")));
        // Three letters of branch code and seven digits, as in HOL0000901.
        QCOMPARE(ref.size(), 10);

        // The address as the user types it in the address dialog.
        runner.expect([](QDialog& d) {
            // The cast is to a reference, so another dialog opening here throws std::bad_cast
            // instead of being filled in by mistake.
            auto& form = dynamic_cast<TAddressForm&>(d);
            form.edHouseNameNo->setText(QStringLiteral("O'Brien's Cottage"));
            form.edStreet->setText(QStringLiteral("2 Mill Lane"));
            form.edPostCode->setText(QStringLiteral("HM2 2BB"));
            form.aSave->trigger();
        });
        // The click returns once the dialog has been saved by the script above, so the edit
        // already holds the new address in the lines that follow.
        QTest::mouseClick(w->btnHouseAddress, Qt::LeftButton);
        QCOMPARE(runner.faults(), 0);
        typedAddress = w->edHouseAddress->toPlainText();
        QVERIFY(typedAddress.contains(QStringLiteral("O'Brien's Cottage")));
        QVERIFY(typedAddress.contains(QStringLiteral("2 Mill Lane")));
        // A trailing K multiplies by a thousand: 325K is shown as £325,000 when the property is
        // opened again.
        test::TypeInto(w->edAskPrice, QStringLiteral("325K"));
        // The pound sign, the apostrophe and the double quotes check that the note comes back
        // unchanged in both encoding and quoting.
        w->findChild<QPlainTextEdit*>(QStringLiteral("edPropertyNotes"))
            ->setPlainText(QStringLiteral("Garden of £5,000 value; owner's \"notes\""));
        test::Choose(w->cbSaleStatus, 1);
        w->findChild<QSpinBox*>(QStringLiteral("edNumBeds"))->setValue(3);
        w->aTBSave->trigger();
        QVERIFY(!w->IsEditing());
        guid = w->memTblHouses().FieldByName(QStringLiteral("GUID")).AsString();
        QCOMPARE(w->memTblHouses().RecordCount(), 1);
        // The title is the address on one line followed by the reference in brackets. It follows
        // the address typed in the dialog, not the one taken from the vendor.
        QCOMPARE(w->windowTitle(), OneLineAddress(typedAddress) + QStringLiteral(" (") + ref + ")");
        // Nothing is left to save, so the window closes without a question.
        QVERIFY(w->close());
    }
    // The first price of a new property is recorded as an event. A later change is recorded in
    // PropStat2 and leaves Events alone, as priceChangeAsksAndLogs checks.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE HouseGUID = ? AND EventType = ?"),
                   {guid, int(etPriceChange)}),
             1);
    // From here on the values are read from the database by a new window.
    auto w = openWindow(guid);
    QCOMPARE(w->memTblHouses().FieldByName(QStringLiteral("GUID")).AsString(), guid);
    QCOMPARE(w->edAskPrice->text(), QStringLiteral("£325,000"));
    QCOMPARE(w->findChild<QPlainTextEdit*>(QStringLiteral("edPropertyNotes"))->toPlainText(),
             QStringLiteral("Garden of £5,000 value; owner's \"notes\""));
    QCOMPARE(w->edHouseAddress->toPlainText(), typedAddress);
    // The address dialog fills the postcode column separately, besides writing it into the address
    // block.
    QCOMPARE(w->tblHouses().FieldByName(QStringLiteral("Address_PostCode")).AsString(), QStringLiteral("HM2 2BB"));
    // The column holds the same one-line text as the address part of the window title.
    QCOMPARE(w->tblHouses().FieldByName(QStringLiteral("AddressStringLower")).AsString(), OneLineAddress(typedAddress));
    QCOMPARE(w->cbSaleStatus->currentData().toInt(), 1);
    QCOMPARE(w->findChild<QSpinBox*>(QStringLiteral("edNumBeds"))->value(), 3);
    QCOMPARE(w->tblVendors().FieldByName(QStringLiteral("ClientGUID")).AsString(), client);
    // The vendor memo is the client's address block: name, then address.
    QCOMPARE(w->edClient->toPlainText(),
             GetClientAddressBlock(client, true, false, true, false).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QVERIFY(w->edClient->toPlainText().contains(QStringLiteral("O'Brien")));
    // The caption takes the first line of the vendor memo, which is the client's name.
    QCOMPARE(w->MainPageControl->tabText(w->MainPageControl->indexOf(w->VendorTabSheet)),
             QStringLiteral("Vendor: ") + w->edClient->toPlainText().section('\n', 0, 0));
}

void TstHouseDet::priceChangeAsksAndLogs()
{
    // A stored price is needed for the question to come up: the window compares the typed price
    // with it.
    const QString guid = addProperty(QStringLiteral("1 High Street"),
                                     {{"AskPrice", Money::fromPounds(250000).toVariant()}, {"SaleStatusInt", 1}},
                                     {{"CommissionRate", 1.25}});
    auto w = openWindow(guid);
    // Not confirmed: nothing written, still editing.
    {
        ScriptedDialogRunner runner;
        // Turning the question down abandons the save but keeps what was typed, so the second save
        // below asks about the same £240,000 without the price being typed again.
        runner.click(QStringLiteral("Not Confirmed"));
        test::TypeInto(w->edAskPrice, QStringLiteral("240000"));
        w->aTBSave->trigger();
        QCOMPARE(runner.seen().size(), 1);
        QVERIFY(runner.seen()[0].text.contains(QStringLiteral(
            "The asking price has been changed from £250,000 To £240,000. Please confirm that this is correct?")));
        QVERIFY(w->IsEditing());
    }
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("Confirmed"));
    w->aTBSave->trigger();
    QCOMPARE(runner.faults(), 0);
    QVERIFY(!w->IsEditing());
    // The new price goes to AskPrice and the one it replaces to LastAskPrice: 240,000 and 250,000
    // here, with the date taken from the fixed clock.
    const QSqlRecord h = sql::firstRow(db(), QStringLiteral("SELECT AskPrice, LastAskPrice, PriceChangeDate FROM Houses "
                                                            "WHERE \"GUID\" = ?"),
                                       {guid});
    QCOMPARE(Money::fromVariant(h.value(0)), Money::fromPounds(240000));
    QCOMPARE(Money::fromVariant(h.value(1)), Money::fromPounds(250000));
    QCOMPARE(VariantToDate(h.value(2)), QDate(2026, 6, 15));
    // The change leaves one row in PropStat2 and none in Events.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PropStat2 WHERE HouseGUID = ? AND ActionType = 9"), {guid}), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE HouseGUID = ?"), {guid}), 0);
    // The list row is brought up to date by the save itself; the window is not opened again here.
    QCOMPARE(Money::fromVariant(w->memTblHouses().FieldByName(QStringLiteral("AskPrice")).AsVariant()),
             Money::fromPounds(240000));
}

void TstHouseDet::notReleasedPromotionWritesTwoEvents()
{
    // The signed agreement and its date are what let the save carry the status further than the
    // one chosen below.
    const QString guid = addProperty(QStringLiteral("2 Mill Lane"), {{"SaleStatusInt", 5}},
                                     {{"ReceivedSignedAgencyAgreement", true}, {"AgencyAgreementDate", QDate(2024, 3, 1)}});
    auto w = openWindow(guid);
    // The user picks 8, yet 1 is stored, as the property passes through "Not Released" to
    // "Available" in one save. InstructionDate becomes the date of the agreement, 1 March 2024,
    // and not the clock's 15 June 2026.
    test::Choose(w->cbSaleStatus, 8);
    w->aTBSave->trigger();
    QVERIFY(!w->IsEditing());
    const QSqlRecord h = sql::firstRow(db(), QStringLiteral("SELECT SaleStatusInt, InstructionDate FROM Houses "
                                                            "WHERE \"GUID\" = ?"),
                                       {guid});
    QCOMPARE(h.value(0).toInt(), 1);
    QCOMPARE(VariantToDate(h.value(1)), QDate(2024, 3, 1));
    // Both events come from the same save under a fixed clock, so time cannot order them. Sorted
    // by text in descending order, "Not Released" comes before "Available".
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT Comments FROM Events WHERE HouseGUID = ? AND EventType = ? "
                                                 "ORDER BY Comments DESC"),
                            {guid, int(etStatusChange)});
    QStringList comments;
    while (q.next())
        comments << q.value(0).toString();
    QCOMPARE(comments, QStringList({QStringLiteral("Property status changed to \"Not Released\""),
                                    QStringLiteral("Property status changed to \"Available\"")}));
    // The combo box has to follow the stored status, not stay on the one the user picked.
    QCOMPARE(w->cbSaleStatus->currentData().toInt(), 1);
}

void TstHouseDet::classificationStopsTheSave()
{
    // The data module keeps the settings and the classifications in memory. Both have to be loaded
    // again after these writes and before the window opens, or the window would work with the old
    // ones.
    sql::exec(db(), QStringLiteral("UPDATE Admin SET ValidateClassifications = ?"), {true});
    InsertRow(db(), QStringLiteral("NewClasses"), {{"ClassID", 2}, {"ClassName", "Style"}});
    InsertRow(db(), QStringLiteral("SubClasses"), {{"ClassID", 2}, {"SubID", 1}, {"SubName", "Detached"}});
    m_dm->LoadAdminSettings();
    m_dm->LoadClassifications();
    QVERIFY(m_dm->AdminSettings.ValidateClassifications);
    // The check depends on the status: with no classification set, the property with status 6 can
    // be saved and the one with status 1 cannot.
    const QString withdrawn = addProperty(QStringLiteral("3 Withdrawn Way"), {{"SaleStatusInt", 6}});
    const QString available = addProperty(QStringLiteral("4 Available Avenue"), {{"SaleStatusInt", 1}});
    auto w = openWindow(withdrawn);
    // Classes count from 1 and the arrays from 0: ClassID 2 is layHousesItemClassVal[1] and
    // cbClassVal[1], and its column is ClassVal02. Class 1 has no name here, so its editor and
    // caption are hidden and the grid has no column for it.
    QCOMPARE(w->layHousesItemClassVal[1]->text(), QStringLiteral("Style"));
    QVERIFY(w->layHousesItemClassVal[0]->isHidden());
    QVERIFY(w->cbClassVal[0]->isHidden());
    QVERIFY(!w->ListGrid()->Column(QStringLiteral("gHousesDBTableView1ClassVal01")));
    QCOMPARE(w->ListGrid()->Column(QStringLiteral("gHousesDBTableView1ClassVal02"))->Caption,
             QStringLiteral("Classification - Style"));
    // Vendor class 3 has no name: its editor and caption are hidden.
    QVERIFY(w->cbVendVal[2]->isHidden() && w->layHousesItemVendVal[2]->isHidden());
    w->findChild<QSpinBox*>(QStringLiteral("edNumBeds"))->setValue(2);
    {
        ScriptedDialogRunner runner;
        w->aTBSave->trigger();
        QVERIFY(runner.seen().isEmpty());
        QVERIFY(!w->IsEditing());
    }
    // Moving the list to another row loads that property into the editors, so the change below
    // applies to the available one.
    QVERIFY(w->memTblHouses().Locate(QStringLiteral("GUID"), available));
    w->findChild<QSpinBox*>(QStringLiteral("edNumBeds"))->setValue(2);
    ScriptedDialogRunner runner;
    // answer() replies with a dialog result, while click() presses the button with the given
    // caption.
    runner.answer(mrOk);
    w->aTBSave->trigger();
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen()[0].text.contains(QStringLiteral("Property Classification \"Style\" must be set")));
    QVERIFY(w->IsEditing());
    // The refused save wrote nothing: the 2 typed above is still in the editor, not in the table.
    QCOMPARE(count(QStringLiteral("SELECT NumBeds FROM Houses WHERE \"GUID\" = ?"), {available}), 0);
    // Setting the missing classification is enough; the edit is still open, so the same save now
    // goes through.
    test::Choose(w->cbClassVal[1], 1);
    w->aTBSave->trigger();
    QVERIFY(!w->IsEditing());
    QCOMPARE(count(QStringLiteral("SELECT ClassVal02 FROM Houses WHERE \"GUID\" = ?"), {available}), 1);
}

void TstHouseDet::undoGivesTheReferenceBack()
{
    auto w = openWindow();
    // Each call of addOne takes one name off this list, so it covers exactly the two additions
    // below.
    QStringList surnames{QStringLiteral("abbot"), QStringLiteral("baker")};
    // Adds a property and returns the reference it was given, leaving the row unsaved for undo().
    auto addOne = [&] {
        QList<TClientRequest> opened;
        test::AnswerNewClient(newVendor(surnames.takeFirst(), QStringLiteral("5 Undo Road")), &opened);
        w->aTBAdd->trigger();
        return w->memTblHouses().FieldByName(QStringLiteral("HouseRef")).AsString();
    };
    // QVERIFY and QCOMPARE return from the function they stand in, so a failure in here leaves the
    // lambda and not the test, which is still reported as failed.
    auto undo = [&] {
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("Discard"));
        w->aTBCancel->trigger();
        QCOMPARE(runner.faults(), 0);
        QVERIFY(!w->IsEditing());
    };
    const QString first = addOne();
    undo();
    // Discarding a property that was never stored takes its row out of the list as well.
    QCOMPARE(w->memTblHouses().RecordCount(), 0);
    // Given back: the next property takes the same number.
    QCOMPARE(addOne(), first);
    // Another reference taken meanwhile: this one is not given back.
    const QString other = GetNextRefNo(QStringLiteral("HOL"), QStringLiteral("H"));
    undo();
    const QString next = GetNextRefNo(QStringLiteral("HOL"), QStringLiteral("H"));
    // Comparing the references as text gives the order of their numbers, since they share the
    // branch code and have the same length.
    QVERIFY(next > other);
    // Neither addition was saved, so no property and no vendor row may be left over.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Houses")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Vendors")), 0);
}

void TstHouseDet::twoUsersSameProperty()
{
    // Both windows start from 2 bedrooms. The values 4 and 5 differ from it and from each other,
    // so the checks show whose change was kept.
    const QString guid = addProperty(QStringLiteral("6 Shared Street"), {{"SaleStatusInt", 1}, {"NumBeds", 2}});
    // Two windows in one process play the two users; each reads the row before the other one
    // saves.
    auto first = openWindow(guid);
    auto second = openWindow(guid);
    first->findChild<QSpinBox*>(QStringLiteral("edNumBeds"))->setValue(4);
    second->findChild<QSpinBox*>(QStringLiteral("edNumBeds"))->setValue(5);
    first->aTBSave->trigger();
    QVERIFY(!first->IsEditing());
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    // The row has changed since this window read it, so the save is refused with a message instead
    // of overwriting the 4 with a 5.
    second->aTBSave->trigger();
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen()[0].text.contains(ChangedText));
    // The refused edit is dropped, not kept open for another try.
    QVERIFY(!second->IsEditing());
    // The first change is stored and now shown in the second window too.
    QCOMPARE(count(QStringLiteral("SELECT NumBeds FROM Houses WHERE \"GUID\" = ?"), {guid}), 4);
    // Both the editor and the dataset behind it must hold the stored 4, or the next save from this
    // window would start from an old row.
    QCOMPARE(second->findChild<QSpinBox*>(QStringLiteral("edNumBeds"))->value(), 4);
    QCOMPARE(second->tblHouses().FieldByName(QStringLiteral("NumBeds")).AsInteger(), 4);
}

void TstHouseDet::leavingARowChecksFirst()
{
    const QString a = addProperty(QStringLiteral("A Road"), {{"SaleStatusInt", 1}, {"AskPrice", Money::fromPounds(100000).toVariant()}});
    addProperty(QStringLiteral("B Road"), {{"SaleStatusInt", 1}});
    auto w = openWindow(a);
    test::TypeInto(w->edAskPrice, QStringLiteral("90000"));
    {
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("Not Confirmed"));
        // CanLeaveRecord() saves a pending edit as the save button does, with the same question
        // about the price. It answers false when that save is turned down, and the edit stays
        // open.
        QVERIFY(!w->CanLeaveRecord());
    }
    QVERIFY(w->IsEditing());
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("Confirmed"));
    // The answer is true once the edit has been stored, so the caller may move on without losing
    // the typed price.
    QVERIFY(w->CanLeaveRecord());
    QVERIFY(!w->IsEditing());
    QCOMPARE(Money::fromVariant(sql::scalar(db(), QStringLiteral("SELECT AskPrice FROM Houses WHERE \"GUID\" = ?"), {a})),
             Money::fromPounds(90000));
}

void TstHouseDet::warningNoteShownOnce()
{
    const QString noted = addProperty(QStringLiteral("A Warning Way"), {{"WarningNote", "Dog bites"}});
    const QString plain = addProperty(QStringLiteral("B Plain Place"));
    // Made before the window, because the warning comes up as part of opening it on the noted
    // property.
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    auto w = openWindow(noted);
    // QTRY_COMPARE keeps the event loop running until the count is reached, so a warning that
    // comes up after openWindow() has returned is waited for.
    QTRY_COMPARE(runner.seen().size(), 1);
    // Either the captured text or the class name of the form is enough to tell that it was the
    // warning.
    QCOMPARE(runner.seen()[0].text.contains(QStringLiteral("Dog bites")) ||
                 runner.seen()[0].className.contains(QStringLiteral("TWarningForm")),
             true);
    // Loading the same property again shows nothing more.
    w->tblHousesAfterScroll();
    // Gives a warning still waiting in the event queue the chance to appear before the count is
    // checked.
    QCoreApplication::processEvents();
    QCOMPARE(runner.seen().size(), 1);
    // Away and back: shown again.
    QVERIFY(w->memTblHouses().Locate(QStringLiteral("GUID"), plain));
    // The first reply has been used up, so the second warning needs one of its own.
    runner.answer(mrOk);
    QVERIFY(w->memTblHouses().Locate(QStringLiteral("GUID"), noted));
    QTRY_COMPARE(runner.seen().size(), 2);
}

void TstHouseDet::contactDetailsFollowHeight_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("shown");
    // The two rows sit on either side of the limit, so moving it by a single pixel fails one of
    // them.
    QTest::newRow("749 hides") << 749 << false;
    QTest::newRow("750 shows") << 750 << true;
}

void TstHouseDet::contactDetailsFollowHeight()
{
    QFETCH(int, height);
    QFETCH(bool, shown);
    addProperty(QStringLiteral("7 Tall Terrace"));
    auto w = openWindow();
    m_main->resize(1280, height);
    QCoreApplication::sendPostedEvents();
    // A widget that is not on the screen gets its resize event from Qt when it is next shown. The
    // event is therefore sent by hand, to the parent, whose height the window follows.
    QResizeEvent e(QSize(1280, height), QSize(1280, 900));
    QCoreApplication::sendEvent(m_main.get(), &e);
    // isHidden() tells whether the group itself was hidden. isVisible() would also be false
    // whenever a widget above it is not shown.
    QCOMPARE(!w->layHousesGroupTelOnMainTab->isHidden(), shown);
}

void TstHouseDet::openingPositions_data()
{
    QTest::addColumn<QString>("ask");
    QTest::addColumn<QString>("expect");
    QTest::newRow("empty: first row") << "" << "A";
    QTest::newRow("second row") << "B" << "B";
    // X stands for the archived property of the test below, which exists in the table but not in
    // the list of current ones.
    QTest::newRow("not listed: first row") << "X" << "A";
}

void TstHouseDet::openingPositions()
{
    QFETCH(QString, ask);
    QFETCH(QString, expect);
    QMap<QString, QString> guids;
    guids["A"] = addProperty(QStringLiteral("a first road"));
    guids["B"] = addProperty(QStringLiteral("b second road"));
    guids["X"] = addProperty(QStringLiteral("c archived road"), {{"Archived", true}});
    // For an empty ask, value() finds no entry and returns an empty string without adding one to
    // the map, so the window is asked for no particular property.
    auto w = openWindow(guids.value(ask));
    QCOMPARE(w->memTblHouses().RecordCount(), 2);
    QCOMPARE(w->LastGUID, guids[expect]);
    // The opening row is loaded once. Even when the window starts on the second row, it must not
    // load the first one on the way.
    QCOMPARE(w->ScrollCount, 1);
    // The requested position is cleared once it has been used, so it cannot pull the list back
    // later.
    QVERIFY(w->StartHouseGUID.isEmpty());
}

void TstHouseDet::archiveModeListsArchivedOnly()
{
    addProperty(QStringLiteral("Current Road"));
    const QString archived = addProperty(QStringLiteral("Archived Road"), {{"Archived", true}});
    // The archive is for looking only: adding and deleting are disabled and the price cannot be
    // typed over.
    auto w = openWindow({}, true);
    QCOMPARE(w->memTblHouses().RecordCount(), 1);
    QCOMPARE(w->LastGUID, archived);
    QVERIFY(!w->aTBAdd->isEnabled());
    QVERIFY(!w->aTBDelete->isEnabled());
    QVERIFY(w->edAskPrice->isReadOnly());
}

void TstHouseDet::pictureStripAndPropertyActions()
{
    // init() does not empty this table, so pictures stored by an earlier test could otherwise be
    // counted here.
    sql::exec(db(), QStringLiteral("DELETE FROM NewImages"));
    {
        // With no property the strip is empty and neither action may open.
        auto w = openWindow();
        QCOMPARE(w->memTblHouses().RecordCount(), 0);
        QCOMPARE(w->ImageStrip->lblImageCount->text(), QString());
        QVERIFY(!w->aImages->isEnabled());
        QVERIFY(!w->aEPC->isEnabled());
    }
    const QString guid = addProperty(QStringLiteral("3 Picture Lane"));
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(qRgb(120, 60, 90));
    InsertRow(db(), "NewImages", {{"HouseGUID", guid}, {"ImageType", 0}, {"Order", 1},
                                  {"LargeImage", imaging::EncodeJpeg(img)}, {"SmallImage", ThumbnailJpeg(img)}});
    auto w = openWindow(guid);
    QCOMPARE(w->LastGUID, guid);
    QCOMPARE(w->ImageStrip->Count(), 1);
    QCOMPARE(w->ImageStrip->lblImageCount->text(), QStringLiteral("1 of 1"));
    QVERIFY(w->aImages->isEnabled());
    QVERIFY(w->aEPC->isEnabled());
    // While the property is being edited both stay offered: they save it first.
    w->findChild<QSpinBox*>(QStringLiteral("edNumBeds"))->setValue(4);
    QVERIFY(w->IsEditing());
    QVERIFY(w->aImages->isEnabled());
    QVERIFY(w->aEPC->isEnabled());
    // Drops the edit without a question; no runner is in place here to answer one.
    w->DiscardRecord();
    // A picture stored by another window shows once its save is announced.
    db::InOwnUnit([&](db::Unit& unit) {
        InsertRow(unit.db(), "NewImages", {{"HouseGUID", guid}, {"ImageType", 0}, {"Order", 2},
                                           {"LargeImage", imaging::EncodeJpeg(img)}, {"SmallImage", ThumbnailJpeg(img)}});
    });
    // The notice of the save is queued, not acted on at once: the strip still counts 1, and goes
    // to 2 when deliverPending() hands the notice on.
    QCOMPARE(w->ImageStrip->Count(), 1);
    TChangeHub::deliverPending();
    QCOMPARE(w->ImageStrip->Count(), 2);
}

void TstHouseDet::subRecordWindows_data()
{
    QTest::addColumn<int>("tenure");
    QTest::addColumn<bool>("lease");
    QTest::newRow("freehold") << 1 << false;
    QTest::newRow("leasehold") << 2 << true;
    // Share of freehold counts as leasehold here, so the lease command is offered for 2 and 5 but
    // not for 1.
    QTest::newRow("share of freehold") << 5 << true;
}

void TstHouseDet::subRecordWindows()
{
    QFETCH(int, tenure);
    const QString guid = addProperty(QStringLiteral("4 Survey Row"), {{"LeaseInt", tenure}});
    auto w = openWindow(guid);
    QVERIFY(w->aValuation->isEnabled());
    QVERIFY(w->aSurveys->isEnabled());
    // QTEST compares with the "lease" column of the current row directly, which is why that column
    // is not fetched above.
    QTEST(w->aLease->isEnabled(), "lease");
    // Both windows are opened before either is looked at, so they have to be able to stay open
    // side by side.
    w->aValuation->trigger();
    w->aSurveys->trigger();
    // Without a main window around it, the property window is the parent of what it opens, so
    // findChild() reaches both.
    auto* valuation = w->findChild<THouseValuationForm*>();
    auto* surveys = w->findChild<THouseSurveysForm*>();
    QVERIFY(valuation && surveys);
    QCOMPARE(valuation->windowTitle(), QStringLiteral("Valuation - ") + w->windowTitle());
    QCOMPARE(valuation->ThisHouseGUID, guid);
    QVERIFY(!valuation->VendorClientGUID.isEmpty());
    QCOMPARE(surveys->HouseAddress, QStringLiteral("4 Survey Row"));
    valuation->close();
    surveys->close();
}

void TstHouseDet::subWindowSaveKeepsTheRecord_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("editor"); // an editor of the sub-window to change
    QTest::newRow("advertising") << "aAdvertising" << "edSaleBoardComments";
    // The two editors are of different kinds, a line edit and a spin box, and the test changes
    // each in its own way.
    QTest::newRow("particulars") << "aParticulars" << "edRevisionNo";
}

// "Save && Exit" in a sub-window leaves the property window on the same
// property, read again and editable: what is typed there next is saved.
void TstHouseDet::subWindowSaveKeepsTheRecord()
{
    QFETCH(QString, command);
    QFETCH(QString, editor);
    RegisterPropertyWindows();
    // A second property in the list makes a lost position visible: a window that went back to
    // another row after the save would show this one.
    addProperty(QStringLiteral("1 Other Road"));
    const QString guid = addProperty(QStringLiteral("5 Kept Close"), {{"NumBeds", 2}});
    auto w = openWindow(guid);
    QCOMPARE(w->LastGUID, guid);
    QAction* open = w->findChild<QAction*>(command);
    QVERIFY(open && open->isEnabled());
    open->trigger();
    auto* sub = w->findChild<THouseRowForm*>();
    QVERIFY(sub);
    // The sub-window is deleted after its save, and the QPointer then becomes null. The plain
    // pointer sub must not be used after that point.
    QPointer<THouseRowForm> alive(sub);
    QWidget* changed = sub->findChild<QWidget*>(editor);
    if (auto* spin = qobject_cast<QSpinBox*>(changed))
        spin->setValue(spin->value() + 1);
    else
        QTest::keyClicks(qobject_cast<QLineEdit*>(changed), QStringLiteral("Board up"));
    sub->findChild<QAction*>(QStringLiteral("aSave"))->trigger();
    QTRY_VERIFY(!alive);
    QCOMPARE(w->LastGUID, guid);
    QCOMPARE(w->windowTitle().contains(QStringLiteral("5 Kept Close")), true);
    auto* beds = w->findChild<QSpinBox*>(QStringLiteral("edNumBeds"));
    // Still 2, so the property was read again without the sub-window's save touching its bedrooms.
    QCOMPARE(beds->value(), 2);
    beds->setValue(6);
    QVERIFY(w->IsEditing());
    // Calls the handler of the save directly. Had the window been left on an old copy of the row,
    // this save would be refused and the 6 would not arrive.
    w->aTBSaveExecute();
    QCOMPARE(count(QStringLiteral("SELECT NumBeds FROM Houses WHERE \"GUID\" = ?"), {guid}), 6);
}

void TstHouseDet::closingAsksTheImageManagerFirst_data()
{
    QTest::addColumn<bool>("program");   // the program closes, else the property window
    QTest::addColumn<QString>("answer"); // to the image manager's question
    QTest::addColumn<bool>("closes");
    // Gives four rows: both ways of closing, each with a Cancel that stops it and a "Don't Save"
    // that lets it go on.
    for (bool program : {false, true}) {
        const char* what = program ? "program: " : "window: ";
        QTest::newRow(qPrintable(what + QStringLiteral("cancel keeps it open"))) << program << "Cancel" << false;
        QTest::newRow(qPrintable(what + QStringLiteral("don't save closes"))) << program << "Don't Save" << true;
    }
}

// Closing the property window while its image manager holds unsaved changes
// asks there first; a Cancel keeps the property window open too.
void TstHouseDet::closingAsksTheImageManagerFirst()
{
    QFETCH(bool, program);
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    sql::exec(db(), QStringLiteral("DELETE FROM NewImages"));
    const QString guid = addProperty(QStringLiteral("6 Photo Street"));
    // In the program the image manager is a tabbed document beside the property
    // window; a property window on its own opens it as a window of its own.
    THollowmere main;
    // Owns the window in the case without a program. In the other case it stays empty and the main
    // window owns the document, so w is a QPointer that watches either.
    std::unique_ptr<THouseDetailsForm> alone;
    QPointer<THouseDetailsForm> w;
    if (program) {
        showMainWindow(main);
        main.action(QStringLiteral("aProperties"))->trigger();
        QCoreApplication::processEvents();
        w = qobject_cast<THouseDetailsForm*>(main.activeDocument());
    } else {
        alone = openWindow(guid);
        w = alone.get();
    }
    QVERIFY(w);
    // The property may be loaded after the window has opened, so the test waits for it before
    // using the images command.
    QTRY_COMPARE(w->LastGUID, guid);
    w->aImages->trigger();
    QCoreApplication::processEvents();
    // As a tabbed document the image manager is not a child of the property window, so the search
    // has to start at the main window.
    auto* images = program ? main.findChild<TCaptureForm*>() : w->findChild<TCaptureForm*>();
    QVERIFY(images);
    QCOMPARE(images->isWindow(), !program);
    QPointer<TCaptureForm> alive(images);
    // Marks a change without dragging a card; the question on closing depends on this mark alone.
    images->Cards().SetChanged(ikMainImage); // as a card dragged to the main picture
    QVERIFY(images->Cards().AnyChanged());
    ScriptedDialogRunner runner;
    // Replies are used in the order they are queued. The program asks its own question first, so
    // the image manager's is the second dialog there and the first one otherwise, which the index
    // into seen() follows.
    if (program)
        runner.click(QStringLiteral("Close")); // "Are you sure you want to close HLM?"
    runner.click(answer);
    // close() returns false when the window refuses, so its result says whether the Cancel was
    // passed on.
    QCOMPARE(program ? main.close() : w->close(), closes);
    QCOMPARE(runner.faults(), 0);
    QVERIFY(runner.seen().value(program ? 1 : 0).text.contains(QStringLiteral("Changes have been made to assigned images")));
    // The pointer is tested before it is used, since the window may already have been deleted when
    // it closed.
    QCOMPARE(bool(alive) && alive->isVisible(), !closes);
    QCOMPARE(bool(w) && w->isVisible(), !closes);
    // After a Cancel the image manager is still open with its mark set. Clearing it keeps the
    // question from coming up again while the windows are taken down, with no runner left to
    // answer.
    if (!closes)
        alive->Cards().ClearChanged();
}

void TstHouseDet::closeAsksToSave()
{
    const QString guid = addProperty(QStringLiteral("8 Close Crescent"), {{"SaleStatusInt", 1}});
    auto w = openWindow(guid);
    w->findChild<QSpinBox*>(QStringLiteral("edNumBeds"))->setValue(6);
    {
        ScriptedDialogRunner runner;
        // Cancel keeps the window open with the edit in it, so the second close below asks again
        // about the same 6 bedrooms.
        runner.answer(mrCancel);
        QVERIFY(!w->close());
        QVERIFY(runner.seen()[0].text.contains(QStringLiteral("Save changes?")));
    }
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("Save"));
    QVERIFY(w->close());
    QCOMPARE(count(QStringLiteral("SELECT NumBeds FROM Houses WHERE \"GUID\" = ?"), {guid}), 6);
}

void TstHouseDet::alarmCodeShownOnDoubleClick()
{
    // The double quote inside the code shows that it is stored and displayed as it is: 12"34
    // appears between the message's own quotes as "12"34".
    const QString guid = addProperty(QStringLiteral("10 Alarm Avenue"), {{"AlarmCode", "12\"34"}});
    auto w = openWindow(guid);
    // In the window itself the code is masked; a double click is what shows it in plain text.
    QCOMPARE(w->edAlarmCode->echoMode(), QLineEdit::Password);
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("OK"));
    QTest::mouseDClick(w->edAlarmCode, Qt::LeftButton);
    QCOMPARE(runner.faults(), 0);
    QVERIFY(runner.seen().at(0).text.contains(QStringLiteral("Alarm code is \"12\"34\"")));
}

void TstHouseDet::mainWindowOpensProperties()
{
    const QString current = addProperty(QStringLiteral("1 Main Street"));
    const QString archived = addProperty(QStringLiteral("Old Road"), {{"Archived", true}});
    THollowmere main;
    showMainWindow(main);
    QAction* open = main.action(QStringLiteral("aProperties"));
    QVERIFY(open && open->isEnabled());
    open->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(main.documentCount(), 1);
    auto* first = qobject_cast<THouseDetailsForm*>(main.activeDocument());
    QVERIFY(first);
    // The document is there at once, but its property may be loaded a little later, hence the
    // wait.
    QTRY_COMPARE(first->LastGUID, current);
    QVERIFY(main.IsHousesFormOpen(current));
    QVERIFY(main.MainRibbon()->isMerged());
    QVERIFY(main.MainRibbon()->tab(QStringLiteral("Properties")));

    main.action(QStringLiteral("aArchivedProperties"))->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(main.documentCount(), 2);
    auto* archive = qobject_cast<THouseDetailsForm*>(main.activeDocument());
    // The archive opens as a document of its own and does not turn the first window into an
    // archive window. Its ribbon tab has another caption, so the two can be told apart.
    QVERIFY(archive && archive != first && archive->UseArchive);
    QTRY_COMPARE(archive->LastGUID, archived);
    QVERIFY(main.MainRibbon()->tab(QStringLiteral("Archived Properties")));

    // A second window of the current properties beside the first.
    open->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(main.documentCount(), 3);
    main.TabManager()->closeAllSubWindows();
    // Closed documents may be deleted through the event loop, so it has to run before they are
    // counted.
    QCoreApplication::processEvents();
    QCOMPARE(main.documentCount(), 0);
    // An archived property was shown as well, but the one remembered is the current property.
    QCOMPARE(main.LastPropGUID, current);
    // The registry is shared by the whole run, so the registration made for this test is taken out
    // again.
    ModuleRegistry::instance().remove<TPropertyWindowRequest>();
}

void TstHouseDet::deleteBlankProperty()
{
    // An empty address is what makes a property blank here, and so one that may be deleted.
    const QString blank = addProperty(QString());
    const QString kept = addProperty(QStringLiteral("9 Kept Close"));
    auto w = openWindow(blank);
    QCOMPARE(w->LastGUID, blank);
    {
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("Don't Delete"));
        // Turning the question down leaves both rows in place; the count of 2 below includes the
        // kept one.
        w->aTBDelete->trigger();
        QVERIFY(runner.seen()[0].text.contains(QStringLiteral("Do you wish to delete this blank property?")));
    }
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Houses")), 2);
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("Delete"));
    w->aTBDelete->trigger();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Houses WHERE \"GUID\" = ?"), {blank}), 0);
    // The vendor row goes together with its property, so no row is left pointing at a missing
    // house.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Vendors WHERE HouseGUID = ?"), {blank}), 0);
    QCOMPARE(w->memTblHouses().RecordCount(), 1);
    // The list moves on to the remaining property, which the next delete is then aimed at.
    QCOMPARE(w->LastGUID, kept);
    // A property with an address is not deleted here.
    w->aTBDelete->trigger();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Houses WHERE \"GUID\" = ?"), {kept}), 1);
}

void TstHouseDet::filterWindowAndDefaultFilter()
{
    addProperty(QStringLiteral("1 Sale Road"));
    addProperty(QStringLiteral("2 Sale Road"));
    // Four properties: two without a sale type of their own, one current with type 2 and one
    // archived with type 2. Each filter below therefore gives a count of its own.
    addProperty(QStringLiteral("3 Rent Road"), {{"SaleTypeInt", 2}});
    addProperty(QStringLiteral("4 Old Rent Road"), {{"SaleTypeInt", 2}, {"Archived", true}});
    FilterCriteria lettings;
    lettings.root().children.push_back(FilterNode::condition("SaleTypeInt", FilterOp::GreaterEqual, {2}));
    // SaveUserFilter() returns an error text, so an empty result means the filter was stored. The
    // name DefaultFilterName is what makes a window of that list load it on opening.
    QVERIFY(SaveUserFilter(db(), m_user, 1, DefaultFilterName, lettings.toText()).isEmpty());
    // Another list kind's default is not this list's.
    QVERIFY(SaveUserFilter(db(), m_user, 2, DefaultFilterName, FilterCriteria().toText()).isEmpty());

    {
        auto archive = openWindow({}, true);
        // The default filter applies to the list of current properties. The archive opens
        // unfiltered, and its single row is the archived one.
        QVERIFY(!archive->ListGrid()->FilterActive());
        QCOMPARE(archive->memTblHouses().RecordCount(), 1);
    }
    auto w = openWindow();
    QVERIFY(w->ListGrid()->FilterActive());
    // The condition asks for a sale type of 2 or more, which leaves 3 Rent Road alone.
    QCOMPARE(w->memTblHouses().RecordCount(), 1);

    w->aTBFilter->trigger();
    QPointer<THouseFilterForm> f = w->HouseFilter;
    QVERIFY(f && f->isVisible());
    QVERIFY(f->AdvancedActive()); // a default filter was loaded
    QCOMPARE(f->cxFilterControl1->criteria().root().children.size(), size_t(1));
    f->PageControl->setCurrentWidget(f->tabStandard);
    // Applying the standard page replaces the default filter instead of adding to it: both sale
    // properties are listed. Had the two been combined, the list would be empty.
    f->cbFilterSaleRent->setChecked(true);
    f->btnApply->click();
    QCOMPARE(w->memTblHouses().RecordCount(), 2);
    // Escape closes it, as it closes a dialog.
    TWindowRules::install();
    f->activateWindow();
    QTest::keyClick(f->btnApply, Qt::Key_Escape);
    // Escape hides the window without deleting it, so f is still valid and its settings are kept
    // for the next time.
    QVERIFY(!f->isVisible());
    w->aTBFilter->trigger();
    QCOMPARE(w->HouseFilter, f); // the same window again
    QVERIFY(f->cbFilterSaleRent->isChecked());
    // Placed over its owner once its size is known, all of it on the screen.
    QTRY_VERIFY(f->property("hlmPlaced").toBool());
    QCoreApplication::processEvents();
    // frameGeometry() includes the title bar and the borders, so the whole window has to fit and
    // not just its contents.
    QVERIFY(f->screen()->availableGeometry().contains(f->frameGeometry()));
}

// A price typed with a lower-case k is in thousands
// and text that is no amount is refused, the user kept in the edit; Tab in the
// address moves on; a command that waits for something says what.
void TstHouseDet::keysSaveAndRefuseWhatIsNoNumber()
{
    // A latitude and longitude of 0 count as no position.
    const QString guid =
        addProperty(QStringLiteral("12 Key Street"), {{"SaleStatusInt", 1}, {"Latitude", 0}, {"Longtitude", 0}});
    auto w = openWindow(guid);
    w->activateWindow();
    // Keyboard focus needs an active window; without this wait the focus check further down could
    // fail for reasons outside the program.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // A plain text edit normally takes Tab as a character, so this has to be switched on for Tab
    // to leave the address.
    QVERIFY(w->edHouseAddress->tabChangesFocus());
    // Without a position there is nothing to map, and the command says why.
    QVERIFY(!w->aGoogleMaps->isEnabled());
    QVERIFY2(w->aGoogleMaps->toolTip().contains(QStringLiteral("no position yet")), qPrintable(w->aGoogleMaps->toolTip()));

    ScriptedDialogRunner runner;
    // The k alone would be accepted, but the text after it makes the whole entry invalid.
    test::TypeInto(w->edAskPrice, QStringLiteral("325k abc"));
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY2(runner.seen().at(0).text.contains(QStringLiteral("abc' is not a valid amount.")),
             qPrintable(runner.seen().at(0).text));
    QCOMPARE(w->focusWidget(), w->edAskPrice); // the user stays in the edit
    QVERIFY(w->IsEditing());

    test::TypeInto(w->edAskPrice, QStringLiteral("325k"));
    // Still the one message from before: the valid amount was taken without another.
    QCOMPARE(runner.seen().size(), 1);
    QCOMPARE(w->edAskPrice->text(), QStringLiteral("£325,000"));
    runner.click(QStringLiteral("Confirmed")); // should the price change be confirmed
    w->aTBSave->trigger();
    QVERIFY(!w->IsEditing());
    QCOMPARE(Money::fromVariant(sql::scalar(db(), QStringLiteral("SELECT AskPrice FROM Houses WHERE \"GUID\" = ?"), {guid})),
             Money::fromPounds(325000));
}

// In the program the property window's ribbon is merged into the main window's,
// whose keys then work: Ctrl+S saves the property.
void TstHouseDet::ctrlSSavesInTheMainWindow()
{
    const QString guid = addProperty(QStringLiteral("14 Key Street"), {{"SaleStatusInt", 1}});
    THollowmere main;
    showMainWindow(main);
    main.LastPropGUID = guid;
    main.action(QStringLiteral("aProperties"))->trigger();
    QCoreApplication::processEvents();
    auto* w = qobject_cast<THouseDetailsForm*>(main.activeDocument());
    QVERIFY(w);
    QTRY_COMPARE(w->LastGUID, guid);
    main.activateWindow();
    // Shortcuts are handled for the active window, so the key press below would have no effect
    // before this.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    w->findChild<QSpinBox*>(QStringLiteral("edNumBeds"))->setValue(5);
    QVERIFY(w->IsEditing());
    QVERIFY(w->aTBSave->toolTip().contains(QStringLiteral("Save")));
    // The key goes to the main window and not to the property window, so the save can be reached
    // only through the main window's keys.
    QTest::keyClick(&main, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!w->IsEditing());
    QCOMPARE(count(QStringLiteral("SELECT NumBeds FROM Houses WHERE \"GUID\" = ?"), {guid}), 5);
    main.TabManager()->closeAllSubWindows();
    QCoreApplication::processEvents();
    ModuleRegistry::instance().remove<TPropertyWindowRequest>();
}

void TstHouseDet::ribbonFitsEveryWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("1024") << 1024;
    QTest::newRow("1280") << 1280;
    QTest::newRow("1600") << 1600;
}

// The main window with a property window's tabs merged in: on every tab no two
// buttons overlap, every button shows its whole caption and an icon, and all
// of them lie inside the ribbon.
void TstHouseDet::ribbonFitsEveryWidth()
{
    QFETCH(int, width);
    addProperty(QStringLiteral("1 Ribbon Row"));
    THollowmere main;
    // The heights go with the widths: 1600 by 1000, 1280 by 800 and 1024 by 768.
    showMainWindow(main, QSize(width, width >= 1600 ? 1000 : width >= 1280 ? 800 : 768));
    QCoreApplication::processEvents();
    // Pictures are written when this variable names a directory, and then for the widths 1024 and
    // 1600. The checks run either way.
    const QString shots = qEnvironmentVariable("HLM_SHOT_DIR");
    if (!shots.isEmpty() && width != 1280)
        QVERIFY(main.grab().save(QStringLiteral("%1/main-%2.png").arg(shots).arg(width)));
    main.action(QStringLiteral("aProperties"))->trigger();
    QCoreApplication::processEvents();
    Ribbon* ribbon = main.MainRibbon();
    QVERIFY(ribbon->isMerged());
    for (int t = 0; t < ribbon->count(); ++t) {
        ribbon->setCurrentIndex(t);
        QCoreApplication::processEvents();
        RibbonTab* page = ribbon->tab(t);
        // The page and its buttons are all mapped to the ribbon's coordinates, as rectangles with
        // different parents could not be compared.
        const QRect pageRect(page->mapTo(ribbon, QPoint()), page->size());
        QList<QPair<QRect, QToolButton*>> shown;
        for (RibbonGroup* g : page->groups()) {
            QList<QToolButton*> buttons = g->buttons();
            // A group that has no room for its buttons is shown as a single one. Both kinds are
            // gathered, and the hidden ones are skipped below.
            buttons << g->collapsedButton();
            for (QToolButton* b : buttons) {
                if (!b->isVisible())
                    continue;
                const QString where = page->caption().trimmed() + QStringLiteral(" / ") + b->text();
                QVERIFY2(!b->icon().isNull(), qPrintable(where + QStringLiteral(": no icon")));
                // The size hint is the width needed for the icon and the whole caption; a narrower
                // button would cut the text.
                QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(where + QStringLiteral(": caption cut")));
                const QRect r(b->mapTo(ribbon, QPoint()), b->size());
                QVERIFY2(pageRect.contains(r), qPrintable(where + QStringLiteral(": outside the ribbon")));
                // A button is compared with those accepted before it on the same tab, so each pair
                // is looked at once. Buttons that merely touch do not intersect.
                for (const auto& [other, ob] : std::as_const(shown))
                    QVERIFY2(!r.intersects(other), qPrintable(where + QStringLiteral(" overlaps ") + ob->text()));
                shown.append({r, b});
            }
        }
        // Without this, a tab with nothing visible would pass, as the checks above would have had
        // no button to look at.
        QVERIFY(!shown.isEmpty());
        if (!shots.isEmpty() && width != 1280)
            QVERIFY(main.grab().save(QStringLiteral("%1/property-%2-tab%3.png").arg(shots).arg(width).arg(t)));
    }
    main.TabManager()->closeAllSubWindows();
    QCoreApplication::processEvents();
    ModuleRegistry::instance().remove<TPropertyWindowRequest>();
}

void TstHouseDet::subWindowsAreTabbedDocuments()
{
    const QString guid = addProperty(QStringLiteral("6 Tab Terrace\r\nHollowmere"), {{"SaleStatusInt", 1}});
    RegisterPropertyWindows();
    THollowmere main;
    main.setSettings(m_dm->Settings);
    main.setPropertiesExist(true);
    main.enableRibbon(true);
    main.resize(1280, 800);
    main.show();
    main.action(QStringLiteral("aProperties"))->trigger();
    QCoreApplication::processEvents();
    auto* w = qobject_cast<THouseDetailsForm*>(main.activeDocument());
    QVERIFY(w);
    QTRY_COMPARE(w->LastGUID, guid);
    int documents = main.documentCount();
    // Each pair names a command by pointer to member and the word that opens its window's title.
    // The word also tells in a failure message which command was at fault.
    for (const auto& [action, word] : {std::pair{&THouseDetailsForm::aImages, "Images"},
                                       std::pair{&THouseDetailsForm::aEPC, "EPC"},
                                       std::pair{&THouseDetailsForm::aSurveys, "Surveys"},
                                       std::pair{&THouseDetailsForm::aValuation, "Valuation"}}) {
        // Being edited, the property is saved first rather than the command refused.
        auto* beds = w->findChild<QSpinBox*>(QStringLiteral("edNumBeds"));
        // One more than the last value, so each pass really starts an edit: setting the same
        // number again would change nothing.
        beds->setValue(beds->value() + 1);
        QVERIFY(w->IsEditing());
        QAction* a = w->*action;
        QVERIFY2(a->isEnabled(), word);
        a->trigger();
        QCoreApplication::processEvents();
        QVERIFY2(!w->IsEditing(), word);
        QCOMPARE(count(QStringLiteral("SELECT NumBeds FROM Houses WHERE \"GUID\" = ?"), {guid}), beds->value());
        // The earlier documents stay open, so the number grows by one with each command.
        QCOMPARE(main.documentCount(), ++documents);
        QWidget* opened = main.activeDocument();
        QVERIFY2(opened && opened != w, word);
        // For the first command the title is "Images - " followed by the title of the property
        // window.
        QCOMPARE(opened->windowTitle(), QString::fromLatin1(word) + QStringLiteral(" - ") + w->windowTitle());
        // A tabbed document lies inside the main window and is not a window of its own.
        QVERIFY(!opened->isWindow());
    }
    main.TabManager()->closeAllSubWindows();
    QCoreApplication::processEvents();
    ModuleRegistry::instance().remove<TPropertyWindowRequest>();
}

void TstHouseDet::savedParticularsLeaveThePropertyShown()
{
    const QString guid = addProperty(QStringLiteral("7 Summary Street\r\nHollowmere"));
    // Registers the windows for three kinds of request, which are removed one by one at the end of
    // the test.
    RegisterAdvertWindows();
    auto w = openWindow(guid);
    QAction* particulars = w->Commands->action(THouseCmd::Particulars);
    QVERIFY(particulars->isEnabled());
    particulars->trigger();
    auto* form = w->findChild<THouseParticularsForm*>();
    QVERIFY(form);
    // Writes to the form's dataset directly, past its editors; what matters here is what the save
    // does to the property window.
    form->qHouses().Edit();
    form->qHouses().FieldByName(QStringLiteral("Overview")).SetValue(QByteArray("Near the park"));
    QVERIFY(form->SaveChanges());
    // The property window learns of the save through this notice and reads its row again.
    TChangeHub::deliverPending();
    QCOMPARE(w->memTblHouses().FieldByName(QStringLiteral("GUID")).AsString(), guid);
    // After being read again, the dataset must stand on its row and not before or after it, or the
    // editors would show nothing.
    QCOMPARE(w->tblHouses().RecNo(), 1);
    QCOMPARE(w->edHouseAddress->toPlainText(), QStringLiteral("7 Summary Street\nHollowmere"));
    // The column holds bytes, so they are decoded as UTF-8 before the comparison.
    QCOMPARE(QString::fromUtf8(w->tblHouses().FieldByName(QStringLiteral("Overview")).AsBytes()),
             QStringLiteral("Near the park"));
    form->close();
    ModuleRegistry::instance().remove<THouseParticularsRequest>();
    ModuleRegistry::instance().remove<THouseAdvertisingRequest>();
    ModuleRegistry::instance().remove<TAdvertLogRequest>();
}

void TstHouseDet::portalClassMakesItUploadable()
{
    // Everything the portal feed asks for but the portal class.
    const QString guid = addProperty(QStringLiteral("12 Portal Road\r\nHollowmere"),
                                     {{"SaleStatusInt", 1}, {"UploadToWeb", true}, {"Address_PostCode", "B1 1RY"},
                                      {"AskPrice", Money::fromPounds(250000).toVariant()},
                                      {"Overview", QByteArray("A bright terraced house.")},
                                      {"Advertisement", "Bright terrace near the park"}});
    auto w = openWindow(guid);
    QCOMPARE(w->DiagnosticsState, int(usBlocked));
    QVERIFY(w->cbRMLU->count() > 1); // the delivered portal types
    const int house = w->cbRMLU->findText(QStringLiteral("Type - House"));
    // findText() returns -1 when there is no such entry. The check also rules out 0, the first
    // entry.
    QVERIFY(house > 0);
    test::Choose(w->cbRMLU, w->cbRMLU->itemData(house));
    QVERIFY(w->IsEditing());
    // The state is worked out again from the edited values, so it turns ready before anything has
    // been saved.
    QCOMPARE(w->DiagnosticsState, int(usReady));
    w->aTBSave->trigger();
    QVERIFY(!w->IsEditing());
    // The value stored is the data of the entry, not its position in the list.
    QCOMPARE(count(QStringLiteral("SELECT RMClass FROM Houses WHERE \"GUID\" = ?"), {guid}),
             w->cbRMLU->itemData(house).toInt());
    QCOMPARE(w->DiagnosticsState, int(usReady));
}

void TstHouseDet::pageEditorsStoreTheirColumns()
{
    // The sale type decides which editors are shown, and setDate below insists that both date
    // editors are visible.
    const QString guid = addProperty(QStringLiteral("14 Letting Lane"), {{"SaleTypeInt", 3}, {"SaleStatusInt", 1}});
    auto w = openWindow(guid);
    auto setDate = [&w](const char* name, const QDate& date) {
        auto* edit = w->findChild<TDateTodayEdit*>(QString::fromLatin1(name));
        QVERIFY2(edit && edit->isVisibleTo(w.get()), name);
        edit->setDate(date);
        // Sends the signal by hand, so the window hears of the date as it would from a user's
        // choice.
        emit edit->dateChanged(date);
    };
    setDate("edLetAvailableFrom", QDate(2026, 7, 1));
    setDate("edHouseNextReviewDate", QDate(2026, 9, 15));
    test::Choose(w->cbSalesNegotiatorGUID, m_user);
    test::Choose(w->cbPropMgrGUID, m_user);
    QVERIFY(w->cbLettingClasses->isDropDown());
    QCOMPARE(w->cbLettingClasses->dropButton()->text(), QStringLiteral("Not Specified"));
    // The ticked boxes are stored together in one number, with box n as bit n: box 0 gives 1 and
    // box 3 gives 8, so 9 is expected below.
    w->cbLettingClasses->box(0)->click(); // DHSS
    w->cbLettingClasses->box(3)->click(); // Pets
    QCOMPARE(w->cbLettingClasses->dropButton()->text(), QStringLiteral("DHSS, Pets"));
    w->aTBSave->trigger();
    QVERIFY(!w->IsEditing());
    const QSqlRecord row = sql::firstRow(db(),
                                         QStringLiteral("SELECT LetAvailableFrom, NextReviewDate, SalesNegotiatorGUID, "
                                                        "PropMgrGUID, LettingClasses FROM Houses WHERE \"GUID\" = ?"),
                                         {guid});
    QCOMPARE(row.value(0).toDate(), QDate(2026, 7, 1));
    QCOMPARE(row.value(1).toDate(), QDate(2026, 9, 15));
    QCOMPARE(row.value(2).toString(), m_user);
    QCOMPARE(row.value(3).toString(), m_user);
    QCOMPARE(row.value(4).toInt(), 1 | 8);
    // Shown again as stored when the window opens on it anew.
    w.reset();
    w = openWindow(guid);
    QCOMPARE(w->cbLettingClasses->dropButton()->text(), QStringLiteral("DHSS, Pets"));
    QCOMPARE(w->cbSalesNegotiatorGUID->currentData().toString(), m_user);
}

void TstHouseDet::screenshot()
{
    InsertRow(db(), QStringLiteral("NewClasses"), {{"ClassID", 1}, {"ClassName", "Type"}});
    InsertRow(db(), QStringLiteral("SubClasses"), {{"ClassID", 1}, {"SubID", 1}, {"SubName", "Detached"}});
    // The captions of the classifications come from memory, so they are loaded again before the
    // window opens.
    m_dm->LoadClassifications();
    const QString guid = addProperty(QStringLiteral("The Old Rectory\r\nChurch Lane\r\nHollowmere"),
                                     {{"SaleStatusInt", 1}, {"AskPrice", Money::fromPounds(475000).toVariant()},
                                      {"NumBeds", 4}, {"NumBaths", 2}, {"NumRecept", 3}, {"ClassVal01", 1},
                                      {"PropertyNotes", "Walled garden; £2,000 of carpets included"},
                                      {"NegotiatorGUID", m_user}, {"Address_Town", "Hollowmere"},
                                      {"UserPriceDetails", "Guide price"}},
                                     {{"CommissionRate", 1.5}, {"Notes", "Prefers calls after 6pm"}});
    // The vendor's client was made along with the property, so its key has to be looked up before
    // telephone numbers can be attached to it.
    const QString vendorClient =
        sql::scalar(db(), QStringLiteral("SELECT ClientGUID FROM Vendors WHERE HouseGUID = ?"), {guid}).toString();
    InsertRow(db(), QStringLiteral("Telephones"),
              {{"ClientGUID", vendorClient}, {"DeviceType", 1}, {"Address", "01632 960123"}, {"Detail", "Home"}});
    InsertRow(db(), QStringLiteral("Telephones"),
              {{"ClientGUID", vendorClient}, {"DeviceType", 4}, {"Address", "owner@example.test"}});
    // Two more rows with other statuses and references of their own fill the list beside the
    // property shown.
    addProperty(QStringLiteral("1 High Street\r\nHollowmere"), {{"SaleStatusInt", 4}, {"HouseRef", "HOL0000901"}});
    addProperty(QStringLiteral("Rose Cottage\r\nMill Lane"), {{"SaleStatusInt", 8}, {"HouseRef", "HOL0000902"}});
    auto w = openWindow(guid);
    w->resize(1280, 900);
    QCoreApplication::processEvents();
    // Makes sure the window really shows the property before its picture is taken, so an empty
    // window does not pass for a good shot.
    QVERIFY(test::ShowsText(*w, QStringLiteral("Walled garden; £2,000 of carpets included")));
    QVERIFY(test::SaveShot(*w, QStringLiteral("housedet")));
}

// Supplies main() with a QApplication, which the widgets need. The include after it brings in the
// code that moc generates, needed because the Q_OBJECT class is declared in a source file and not
// in a header.
QTEST_MAIN(TstHouseDet)
#include "tst_housedet.moc"
