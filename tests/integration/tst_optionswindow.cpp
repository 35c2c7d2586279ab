// The options window on its real paths: navigation and rights, the host page,
// saving and the closing question, the exchange account and its test against
// a loopback FTP server, and the upkeep buttons of its pages.
#include "shell/record/AdminListBar.h"
#include "admin/api/AdminModules.h"
#include "../admin/AdminTestText.h"
#include "admin/ClassesFrm.h"
#include "platform/system/Clock.h"
#include "platform/security/CredentialStore.h"
#include "shell/data/DataModule.h"
#include "platform/system/Desktop.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridModel.h"
#include "FtpStub.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/InstalledSoftware.h"
#include "shell/common/ModuleRegistry.h"
#include "sales/api/DiaryWindow.h"
#include "OffscreenScreen.h"
#include "options/api/OptionsModule.h"
#include "letters/WPEditorFrm.h"
#include "letters/api/LetterWindows.h"
#include "contacts/api/ContactsModules.h"
#include "reports/api/ReportWindows.h"
#include "options/OptionsRules.h"
#include "shell/common/PickLists.h"
#include "options/PictureEdit.h"
#include "options/PreferencesFrm.h"
#include "options/SettingsPages.h"
#include "admin/RefreshFrm.h"
#include "admin/SearchDefFrm.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "admin/UserAdminFrm.h"
#include "Shots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;
using hlm::test::count;
using hlm::test::InsertRow;
using hlm::test::shown;

namespace {

// Every message the program logs while a test runs.
QStringList& logged()
{
    // The list is made on first use and shared by the message handler and the tests. It is emptied
    // before each test.
    static QStringList lines;
    return lines;
}

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    // The message is only kept and not passed on, so nothing logged during a test is printed.
    logged() << message;
}

// The items a restricted administrator may still use.
const QSet<QString> RestrictedItems{
    "Applicant/Print Blank Cards", "Property/Vendor/Force Refresh", "Contacts/Advertising Publications",
    "Contacts/Estate Agents",      "Contacts/Solicitors",           "Contacts/Surveyors",
    "General/Addresses",           "General/Reports",               "General/Standard Phrases"};

// A small file for a test to choose.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    // Returns the path, or an empty string if the file cannot be opened or is written only in
    // part; callers check for that. The file is closed when the function returns, so another
    // program can read it.
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// LibreOffice does the work: without it the test is skipped, or fails when the run asks for everything.
#define REQUIRE_OFFICE()                                                                                  \
    if (LibreOfficeProgram().isEmpty()) {                                                                 \
        if (qEnvironmentVariableIntValue("HLM_TEST_OFFICE_REQUIRED"))                                     \
            QFAIL("LibreOffice (libreoffice-writer-nogui) is needed and this run asks for it");           \
        QSKIP("LibreOffice is not installed here");                                                       \
    }

void setEditor(QWidget* page, const QString& column, const QString& text)
{
    // The cast gives null for an unknown column and for an editor of another kind. The check then
    // leaves only this helper, so the caller goes on with the field unchanged.
    auto* edit = qobject_cast<QLineEdit*>(SettingEditor(page, column));
    QVERIFY(edit);
    edit->setText(text);
}

} // namespace

// The database and its session are made once and shared by all the tests, while the data module is
// built anew for each. Tests that register requests or fill tables that init does not empty have
// to put them back themselves, or a later test sees them.
class TstOptionsWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void restrictedUserSeesRestrictedItemsDisabled();
    void applicantRefreshNeedsSeparateBranches_data();
    void applicantRefreshNeedsSeparateBranches();
    void closingAsksAndReloadsSettings_data();
    void closingAsksAndReloadsSettings();
    void embeddedWindowsReplaceEachOther();
    void refreshListAskedAboutWhenLeft();
    void advancedMatchingSavedWithTheSettings();
    void registeredForTheMainWindow();
    void compositeBannerStampsItsTime();
    void pagesFollowTheirSwitches();
    void missingImageFolderIsResetOnOpening();
    void acceptListSavedOnItsOwn();
    void testFtpListsTheExchangeServer();
    void testFtpReportsRefusalInTheMemo();
    void nodeNameOnlyWhenTheUserChanges_data();
    void nodeNameOnlyWhenTheUserChanges();
    void homePortalFollowsTheId();
    void resyncQueuesBranchRecords();
    void gdprClearingIsAskedFirst();
    void historicDiaryDeletionIsAskedFirst();
    void addressListsKeepOneDefault();
    void addressRowsAlikeAreEditedOneAtATime();
    void headerImportAndExportThroughOffice();
    void templateListAndImport();
    void standardLettersOpenFromTheOptions();
    void templateEditedInTheOfficeSuiteComesBack();
    void templateEditedInTheBuiltInEditor();
    void screenshot();

private:
    QSqlDatabase& db() { return m_session->db(); }
    // The caller owns the window. With local set, it opens as for a restricted administrator.
    std::unique_ptr<TPreferencesForm> openWindow(bool local = false);
    // Members are destroyed from the last to the first, so the data module and the session go
    // before the database they use.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    QtMessageHandler m_previousHandler = nullptr;
};

void TstOptionsWindow::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    // The connection settings have to be on disk before init makes a data module, which is given
    // this folder as its data folder.
    test::WriteConnectionSettings(*m_tdb);
    RegisterAdminModules();
    RegisterOptionsModule();
    // Windows of other subsystems the navigation embeds.
    ModuleRegistry::instance().add<TProfessionalsRequest>(
        [](const TProfessionalsRequest&) -> QWidget* { return new QWidget; });
    ModuleRegistry::instance().add<TCustomReportsRequest>(
        [](const TCustomReportsRequest&) -> QWidget* { return new QWidget; });
}

void TstOptionsWindow::cleanupTestCase()
{
    UnregisterOptionsModule();
    UnregisterAdminModules();
}

void TstOptionsWindow::init()
{
    // The tables are put back before the data module is made, so whatever it reads on starting is
    // the same for each test.
    test::ResetSettingsTables(db());
    // A table name cannot be bound as a parameter, so it is put into the text; the names come only
    // from this list.
    for (const char* t : {"Clients", "Prospects", "SyncLocal", "Diary", "StandardLetters", "WordTemp", "Houses"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    test::AddBranch(db(), "Hollowmere Central", "HOL", true);
    m_dm = std::make_unique<THWDataModule>();
    m_dm->DataModuleCreate({"HLM", "--data", m_tdb->folder()});
    QVERIFY(!m_dm->ProblemOpeningDatabase);
    // The branch and the rights are set after DataModuleCreate, so that starting up cannot
    // overwrite them.
    m_dm->Branch.ThisBranchRef = "HOL";
    m_dm->Branch.ThisBranch = "Hollowmere Central";
    m_dm->Session.AdminAccessRights = 2;
    // The handler is put in last, so the log of a test does not include the messages of setting it
    // up.
    logged().clear();
    m_previousHandler = qInstallMessageHandler(keepMessage);
}

void TstOptionsWindow::cleanup()
{
    // The earlier handler comes back first, so messages logged while the data module goes away are
    // handled as usual.
    qInstallMessageHandler(m_previousHandler);
    m_dm.reset();
}

std::unique_ptr<TPreferencesForm> TstOptionsWindow::openWindow(bool local)
{
    // There is no parent, so the pointer alone owns the window. It is really shown, because some
    // tests check isVisible(), which is false for anything inside a window that is not shown.
    auto w = std::make_unique<TPreferencesForm>(nullptr, local);
    w->resize(1200, 800);
    w->show();
    return w;
}

void TstOptionsWindow::restrictedUserSeesRestrictedItemsDisabled()
{
    // Each item of the navigation is checked under both kinds of rights, so an item added later
    // must also fit one of the two rules. "Company/Users" is not in the restricted list, so
    // choosing it must fail for the restricted user and work for the full one.
    for (bool local : {true, false}) {
        auto w = openWindow(local);
        for (int g = 0; g < w->navBar->topLevelItemCount(); ++g) {
            QTreeWidgetItem* group = w->navBar->topLevelItem(g);
            for (int c = 0; c < group->childCount(); ++c) {
                const QString item = group->text(0) + QLatin1Char('/') + group->child(c)->text(0);
                // A single branch: the applicants' refresh is never offered; viewing e-mails never are.
                const bool expected = local ? RestrictedItems.contains(item)
                                            : item != QLatin1String("Applicant/Force Refresh")
                                                  && item != QLatin1String("Modules/Automated Viewing Emails");
                // The test passes when an item is enabled exactly as expected. The message names
                // the item and the rights, since the loop checks many.
                QVERIFY2(group->child(c)->isDisabled() != expected,
                         qPrintable(item + (local ? " (restricted)" : " (full)")));
            }
        }
        // A disabled item does nothing when chosen.
        QCOMPARE(w->ChooseItem("Company", "Users"), !local);
    }
}

// The refresh needs more than one branch and separate databases: two branches enable it, but two
// branches sharing one database do not.
void TstOptionsWindow::applicantRefreshNeedsSeparateBranches_data()
{
    QTest::addColumn<int>("branches");
    QTest::addColumn<bool>("allInOne");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("one branch") << 1 << false << false;
    QTest::newRow("two branches") << 2 << false << true;
    QTest::newRow("two branches sharing the database") << 2 << true << false;
}

void TstOptionsWindow::applicantRefreshNeedsSeparateBranches()
{
    QFETCH(int, branches);
    QFETCH(bool, allInOne);
    QFETCH(bool, enabled);
    // The rule is tested without a window, on a context built by hand. Both items must exist,
    // since the result of FindNavItem is dereferenced at once. The property refresh stays enabled
    // in all three rows.
    const TNavContext context{false, branches, allInOne, {}};
    QCOMPARE(NavItemEnabled(*FindNavItem("Applicant", "Force Refresh"), context), enabled);
    QVERIFY(NavItemEnabled(*FindNavItem("Property/Vendor", "Force Refresh"), context));
}

// "Don't Save" and "Cancel" both leave the stored name empty; they differ in whether the window
// closes.
void TstOptionsWindow::closingAsksAndReloadsSettings_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("stored");
    QTest::newRow("save") << "Save" << true << "Acme Lettings";
    QTest::newRow("don't save") << "Don't Save" << true << "";
    QTest::newRow("cancel") << "Cancel" << false << "";
}

void TstOptionsWindow::closingAsksAndReloadsSettings()
{
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    QFETCH(QString, stored);
    // The runner is declared before the window and so is destroyed after it, which keeps it in
    // place for a question asked while the window goes away.
    ScriptedDialogRunner runner;
    auto w = openWindow();
    // Nothing edited: no question.
    QVERIFY(!w->aSave->isEnabled());
    QVERIFY(w->ChooseItem("Company", "General"));
    setEditor(w->Page("Company General"), "CompanyName", "Acme Lettings");
    QVERIFY(w->aSave->isEnabled());
    // The answer is queued before close(), which does not return until the question has been
    // answered.
    runner.click(answer);
    QCOMPARE(w->close(), closes);
    // value(0) gives an empty entry when no dialog was seen, so the comparison fails instead of
    // stopping the program.
    QCOMPARE(shown(runner.seen().value(0)), QStringLiteral("Do you wish to save changes made?"));
    QCOMPARE(runner.faults(), 0);
    // The name is read from the table itself, so an edit held only in the window does not count as
    // saved.
    QCOMPARE(sql::scalar(db(), "SELECT CompanyName FROM Admin").toString(), stored);
    if (closes) // the rest of the program reads the settings again
        QCOMPARE(m_dm->AdminSettings.CompanyName, stored);
    else
        QCOMPARE(w->tblAdmin().State(), dsEdit);
}

void TstOptionsWindow::embeddedWindowsReplaceEachOther()
{
    ScriptedDialogRunner runner;
    auto w = openWindow();
    QVERIFY(w->ChooseItem("Company", "Users"));
    // A QPointer turns null when its widget is deleted, which lets the test see later that the
    // window was freed.
    QPointer<QWidget> users = w->CurrentForm;
    QVERIFY(qobject_cast<TUserAdminForm*>(users));
    // Embedded windows are all shown on the one page named "General", so the page name does not
    // tell which of them is open.
    QCOMPARE(w->CurrentPage(), QStringLiteral("General"));
    QVERIFY(users->isVisible());

    // The warning before property classifications: No leaves everything as it was.
    runner.answer(mrNo);
    // Choosing the item counts as handled even when the warning is answered with No, so the result
    // is true both times. Only the embedded window shows the difference.
    QVERIFY(w->ChooseItem("Property/Vendor", "Classifications"));
    QCOMPARE(w->CurrentForm.data(), users.data());
    runner.answer(mrYes);
    QVERIFY(w->ChooseItem("Property/Vendor", "Classifications"));
    QVERIFY(!users); // freed when replaced
    auto* classes = qobject_cast<TNewClassesForm*>(w->CurrentForm.data());
    QVERIFY(classes);
    // The classifications window is one form used for ranges of classes; opened from the property
    // group it covers 1 to 10.
    QCOMPARE(classes->RangeStart, 1);
    QCOMPARE(classes->RangeEnd, 10);

    // A page replaces nothing: the embedded window stays until another one comes.
    QVERIFY(w->ChooseItem("General", "Options"));
    QCOMPARE(w->CurrentPage(), QStringLiteral("General Options"));
    QVERIFY(w->CurrentForm);
    // The help number follows the chosen item: 2134 here, against 2128 for a window just opened.
    QCOMPARE(w->property("HelpContext").toInt(), 2134);
    QCOMPARE(runner.faults(), 0);
}

// The refresh list has its own save question, asked when another item is chosen. Refusing to save
// does not drop the list, so the question comes back at the next move until the list is saved.
void TstOptionsWindow::refreshListAskedAboutWhenLeft()
{
    InsertRow(db(), "Houses", {{"HouseRef", "HOL0000001"}, {"AddressString", "1 High St"}});
    ScriptedDialogRunner runner;
    auto w = openWindow();
    QVERIFY(w->ChooseItem("Property/Vendor", "Force Refresh"));
    auto* refresh = qobject_cast<TRefreshForm*>(w->CurrentForm.data());
    QVERIFY(refresh);
    QVERIFY(!w->aSave->isEnabled());
    // Include works on the focused row of the source grid, so the only property is focused first.
    refresh->gSource->FocusRow(0);
    refresh->aIncludeExecute();
    // An included row counts as something to save, though no field of the settings was edited.
    QVERIFY(w->aSaveUpdate());
    // Moving to a page: asked, not saved, and the rows wait in the hidden list.
    runner.click("Don't Save");
    QVERIFY(w->ChooseItem("General", "Options"));
    QCOMPARE(shown(runner.seen().value(0)),
             QStringLiteral("You have set properties or applicants to be refreshed. Do you wish to save these changes?"));
    QCOMPARE(w->CurrentPage(), QStringLiteral("General Options"));
    QCOMPARE(refresh->memRefresh().RecordCount(), 1);
    // Nothing may be queued yet: the row is only in the window's own list.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM SyncLocal"), 0);
    // Asked again by the next item; saved this time.
    runner.click("Save");
    runner.answer(mrOk);
    QVERIFY(w->ChooseItem("Company", "Users"));
    // Position 2 is the report: the two questions of the two moves are at 0 and 1.
    QCOMPARE(shown(runner.seen().value(2)), QStringLiteral("1 Properties Refreshed"));
    // The message counts properties and the table holds queued records, so the test asks only for
    // more than none.
    QVERIFY(count(db(), "SELECT COUNT(*) FROM SyncLocal WHERE ActionType = 'F'") > 0);
    QCOMPARE(runner.faults(), 0);
}

void TstOptionsWindow::advancedMatchingSavedWithTheSettings()
{
    ScriptedDialogRunner runner;
    auto w = openWindow();
    QVERIFY(w->ChooseItem("General", "Advanced Matching"));
    auto* matching = qobject_cast<TSearchDefForm*>(w->CurrentForm.data());
    QVERIFY(matching);
    matching->cbUseAdvancedMatching->click();
    // The embedded window edits the same settings record as the pages. Its tick puts that record
    // into editing, while the stored value stays false until the save.
    QCOMPARE(w->tblAdmin().State(), dsEdit);
    QVERIFY(!sql::scalar(db(), "SELECT UseAdvancedMatching FROM Admin").toBool());
    // A page edited beside it goes in the same save, without a conflict.
    setEditor(w->Page("Board Erector"), "BoardErector", "Signs Ltd");
    w->aSaveExecute();
    // Both changes are in one record, so one save writes them and no question or conflict message
    // appears.
    QCOMPARE(runner.seen().size(), 0);
    QVERIFY(sql::scalar(db(), "SELECT UseAdvancedMatching FROM Admin").toBool());
    QCOMPARE(sql::scalar(db(), "SELECT BoardErector FROM Admin").toString(), QStringLiteral("Signs Ltd"));
}

void TstOptionsWindow::registeredForTheMainWindow()
{
    // The window is opened through the registry, as another module would open it, and the test
    // takes ownership of the result. The request's localSettingsOnly must arrive as the window's
    // Local.
    std::unique_ptr<QWidget> made(ModuleRegistry::instance().open(TOptionsRequest{.localSettingsOnly = true}));
    auto* options = qobject_cast<TPreferencesForm*>(made.get());
    QVERIFY(options);
    QVERIFY(options->Local);
    QCOMPARE(options->windowTitle(), QStringLiteral("Options"));
    QCOMPARE(options->property("HelpContext").toInt(), 2128);
}

void TstOptionsWindow::compositeBannerStampsItsTime()
{
    const QDateTime at(QDate(2026, 7, 1), QTime(10, 30));
    // The clock stands still at 10:30 on 1 July 2026 while this object lives, so the stamp can be
    // compared exactly.
    FixedClock clock(at);
    ScriptedDialogRunner runner;
    auto w = openWindow();
    QVERIFY(w->ChooseItem("Company", "Images/Documents"));
    auto* banner = qobject_cast<TDocumentEdit*>(SettingEditor(w->Page("Options Images"), "BannerRTF"));
    QVERIFY(banner);
    // The text is handed over directly, without opening an editor dialog. The editor must still
    // count as changed, or the save would write neither the text nor its time.
    banner->setEditedHtml("<p>Summer open day</p>");
    w->aSaveExecute();
    QCOMPARE(w->tblAdmin().FieldByName("BannerAmendDT").AsDateTime(), at);
    // The stored bytes are only searched for the sentence, because the editor may wrap the text in
    // markup of its own.
    QVERIFY(sql::scalar(db(), "SELECT BannerRTF FROM Admin").toByteArray().contains("Summer open day"));
}

void TstOptionsWindow::pagesFollowTheirSwitches()
{
    // A property class with a name and its values, as the loaders leave them.
    m_dm->Classifications.memTblClasses = {{3, "Bedrooms"}};
    // The list's name has the class number in two digits, so class 3 reads "ClassVal03Combo". It
    // is filled before the window opens.
    TPickList& values = m_dm->PickList("ClassVal03Combo");
    values.Clear();
    values.Add("One", 1);
    values.Add("Two", 2);
    ScriptedDialogRunner runner;
    auto w = openWindow();
    QWidget* letters = w->Page("Options Letters");
    auto* cls = qobject_cast<QComboBox*>(SettingEditor(letters, "WebPropClass"));
    auto* value = qobject_cast<QComboBox*>(SettingEditor(letters, "WebPropVal2"));
    QVERIFY(!value->isEnabled());
    // The signal is sent by hand because activated stands for a choice by the user, and
    // setCurrentIndex() would not send it.
    emit cls->activated(cls->findData(3));
    QVERIFY(value->isEnabled());
    // The two values and the "*** Any ***" entry in front of them make 3.
    QCOMPARE(value->count(), 3);
    QCOMPARE(value->itemText(0), QStringLiteral("*** Any ***"));
    QCOMPARE(value->itemText(2), QStringLiteral("Two"));
    // Entry 0 stands for no class; choosing it must empty the value list as well as disable it, so
    // no value of the old class can stay behind.
    emit cls->activated(cls->findData(0));
    QVERIFY(!value->isEnabled());
    QCOMPARE(value->count(), 0);

    // The HIP link shows while HIPs are shown, at once.
    QWidget* hip = SettingEditor(w->Page("Property Templates Edit"), "HIPLink");
    // isHidden() asks about the editor alone. isVisible() would be false here in either case,
    // because the page holding the editor is not the one being shown.
    QVERIFY(hip->isHidden());
    auto* showHips = qobject_cast<QComboBox*>(SettingEditor(w->Page("Property Options"), "ShowHips"));
    emit showHips->activated(showHips->findData(true));
    QVERIFY(!hip->isHidden());
    QCOMPARE(runner.seen().size(), 0);
}

void TstOptionsWindow::missingImageFolderIsResetOnOpening()
{
    // The test needs this folder not to exist; nothing here creates it.
    const QString gone = QDir::tempPath() + "/hollowmere-no-such-folder";
    sql::exec(db(), "UPDATE Admin SET SanDiskDir = ?", {gone});
    ScriptedDialogRunner runner;
    // The answer is queued before the window is made, since the message comes while it opens.
    runner.answer(mrOk);
    auto w = openWindow();
    QCOMPARE(shown(runner.seen().value(0)),
             QStringLiteral("The default image folder: \"%1\" cannot be found and has been reset!").arg(gone));
    // The reset is written to the table at once, without Save being used.
    QVERIFY(sql::scalar(db(), "SELECT SanDiskDir FROM Admin").toString().isEmpty());
    // A folder that is there is left alone, and nothing is asked.
    const QString there = QDir::tempPath();
    sql::exec(db(), "UPDATE Admin SET SanDiskDir = ?", {there});
    // No further answer is queued and the count of dialogs must stay at 1, so a second message
    // would be noticed.
    auto again = openWindow();
    QCOMPARE(runner.seen().size(), 1);
    QCOMPARE(sql::scalar(db(), "SELECT SanDiskDir FROM Admin").toString(), there);
}

// The accept list is saved by its own bar, apart from the settings. Leaving the page closes its
// query and loses what was not saved, and neither leaving nor closing the window asks about it.
void TstOptionsWindow::acceptListSavedOnItsOwn()
{
    test::AddBranch(db(), "Bath", "BAT", false, {{"ReceiveProps", false}});
    ScriptedDialogRunner runner;
    auto w = openWindow();
    QVERIFY(w->ChooseItem("Modules", "Synchronisation"));
    // The reference stays good through the whole test: the window closes and opens the same query
    // object as the page is left and entered.
    TQuery& q = w->qSync();
    QVERIFY(q.Active());
    // The table holds two branches, HOL from init and Bath; the window's own branch is left out.
    QCOMPARE(q.RecordCount(), 1); // only the other branches
    q.Edit();
    q.FieldByName("ReceiveProps").SetAsBoolean(true);
    // Leaving the page drops the edit.
    QVERIFY(w->ChooseItem("General", "Options"));
    QVERIFY(!q.Active());
    QVERIFY(!sql::scalar(db(), "SELECT ReceiveProps FROM Branches WHERE Mnem = 'BAT'").toBool());
    QVERIFY(w->ChooseItem("Modules", "Synchronisation"));
    q.Edit();
    q.FieldByName("ReceiveProps").SetAsBoolean(true);
    // Save on the list's own bar writes the flag; the window's Save is not used.
    QVERIFY(w->barSync->SaveExecute());
    QVERIFY(sql::scalar(db(), "SELECT ReceiveProps FROM Branches WHERE Mnem = 'BAT'").toBool());
    // An edited accept flag alone asks nothing at closing.
    q.Edit();
    q.FieldByName("ReceiveProps").SetAsBoolean(false);
    QVERIFY(w->close());
    // The flag was changed again just before closing, yet no dialog was seen in the whole test.
    QCOMPARE(runner.seen().size(), 0);
}

void TstOptionsWindow::testFtpListsTheExchangeServer()
{
    // The password is text that will not turn up by chance, because the memo and each logged line
    // are searched for it below.
    const QString password = QStringLiteral("Secr3t-exchange");
    test::FtpStub ftp;
    QVERIFY2(ftp.start({.user = "hollowmere", .password = password}), qPrintable(ftp.errorString()));
    // All three files count, also the one that is no exchange file, which gives the "3 files
    // found." expected below.
    for (const char* name : {"actionsHOL1", "v3HOL20260101.0900.Zip", "readme.txt"}) {
        QFile f(ftp.root() + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
    }
    // The server's port is known only once it has started, so the address is stored as host and
    // port before the window opens and reads it.
    sql::exec(db(), "UPDATE SyncOptions SET TCPIPAddress = ?", {QStringLiteral("127.0.0.1:%1").arg(ftp.port())});
    ScriptedDialogRunner runner;
    auto w = openWindow();
    QStringList nodeNames;
    // The hook takes the node name in place of the real writing, so the test can see it without
    // changing the machine. Returning true reports success.
    w->WriteNodeNameHook = [&nodeNames](const QString& name) {
        nodeNames << name;
        return true;
    };
    QVERIFY(w->ChooseItem("Modules", "Synchronisation"));
    QWidget* page = w->Page("System Synchronisation");
    page->findChild<QLineEdit*>("DomainName")->setText("hollowmere");
    page->findChild<QLineEdit*>("Password")->setText(password);
    // The click saves the account first and then connects with it, so the test of the server uses
    // what was just typed.
    w->buttons.value("Test FTP")->click();

    QVERIFY2(w->memoTest->toPlainText().contains(QLatin1String("3 files found.")), qPrintable(w->memoTest->toPlainText()));
    QCOMPARE(runner.seen().size(), 0); // the test speaks only through its memo
    // The account was saved before the test, the password sealed; it is shown nowhere.
    QCOMPARE(w->tblSyncOptions().State(), dsBrowse);
    const QString storedPassword = sql::scalar(db(), "SELECT Password FROM SyncOptions").toString();
    QVERIFY(IsProtectedCredential(storedPassword));
    // The password is sealed with the key file of the installation's data folder, so the same
    // folder is needed to open it again.
    QCOMPARE(UnprotectCredential(storedPassword, InstallationKeyFile(m_tdb->folder())), password);
    // After the save the editor is emptied, so the password cannot be read back from the page.
    QVERIFY(page->findChild<QLineEdit*>("Password")->text().isEmpty());
    QVERIFY(!w->memoTest->toPlainText().contains(password));
    for (const QString& line : logged())
        QVERIFY2(!line.contains(password), qPrintable(line));
    // The name joins the user and the branch: "hollowmere" and "HOL" give "hollowmere-HOL". It is
    // written once, at the save.
    QCOMPARE(nodeNames, QStringList{"hollowmere-HOL"});
}

void TstOptionsWindow::testFtpReportsRefusalInTheMemo()
{
    test::FtpStub ftp;
    QVERIFY2(ftp.start({.user = "hollowmere", .password = "right"}), qPrintable(ftp.errorString()));
    // The wrong password is stored already sealed, as the program itself would keep it, so the
    // window has nothing to edit and can test at once.
    sql::exec(db(), "UPDATE SyncOptions SET TCPIPAddress = ?, DomainName = ?, Password = ?",
              {QStringLiteral("127.0.0.1:%1").arg(ftp.port()), "hollowmere",
               ProtectCredential("wrong-one", InstallationKeyFile(m_tdb->folder()))});
    ScriptedDialogRunner runner;
    auto w = openWindow();
    QVERIFY(w->ChooseItem("Modules", "Synchronisation"));
    w->buttons.value("Test FTP")->click();
    // A refusal must say something in the memo, must not look like a listing, must not show the
    // password and must open no dialog.
    const QString memo = w->memoTest->toPlainText();
    QVERIFY(!memo.isEmpty());
    QVERIFY(!memo.contains(QLatin1String("files found")));
    QVERIFY(!memo.contains(QLatin1String("wrong-one")));
    QCOMPARE(runner.seen().size(), 0);
}

void TstOptionsWindow::nodeNameOnlyWhenTheUserChanges_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("node");
    // An empty result means that no name is to be written. The space after "north " is dropped,
    // giving "north-HOL"; an unchanged or cleared user gives nothing.
    QTest::newRow("first name") << "" << "north " << "north-HOL";
    QTest::newRow("changed") << "north" << "south" << "south-HOL";
    QTest::newRow("same again") << "north" << "north" << "";
    QTest::newRow("cleared") << "north" << "" << "";
}

void TstOptionsWindow::nodeNameOnlyWhenTheUserChanges()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, node);
    QCOMPARE(NodeNameToWrite(before, after, "HOL"), node);
}

void TstOptionsWindow::homePortalFollowsTheId()
{
    // The test's own IDs are removed at the start and at the end, so the counts do not depend on
    // rows left by other tests.
    sql::exec(db(), "DELETE FROM Portals WHERE CUID IN (0, 77, 78, 91, 92)");
    // The row with ID 0 is the one the first save takes over: it gets ID 77 and the name "Acme
    // Homes".
    sql::exec(db(), "INSERT INTO Portals (CUID, CUName) VALUES (0, 'Our Website')");
    ScriptedDialogRunner runner;
    auto w = openWindow();
    QVERIFY(w->ChooseItem("Modules", "Synchronisation"));
    QWidget* page = w->Page("System Synchronisation");
    page->findChild<QLineEdit*>("HomeCUID")->setText("77");
    page->findChild<QLineEdit*>("HomeCUName")->setText("Acme Homes");
    w->aSaveExecute();
    QCOMPARE(sql::scalar(db(), "SELECT CUName FROM Portals WHERE CUID = 77").toString(), QStringLiteral("Acme Homes"));
    // A second change in the same opening moves the row that still has the first ID, or ID 0: none is left.
    page->findChild<QLineEdit*>("HomeCUID")->setText("78");
    w->aSaveExecute();
    // The row looked for is the one with the ID from when the window opened, and that row now has
    // 77. So it stays there and no row gets 78, although the settings do store 78.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Portals WHERE CUID = 77"), 1);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Portals WHERE CUID = 78"), 0);
    QCOMPARE(sql::scalar(db(), "SELECT HomeCUID FROM Admin").toString(), QStringLiteral("78"));
    // Another portal's ID is refused: the two rows would become one, and the
    // next change would rename the other portal too.
    sql::exec(db(), "INSERT INTO Portals (CUID, CUName) VALUES (91, 'Rightmove')");
    page->findChild<QLineEdit*>("HomeCUID")->setText("91");
    runner.answer(mrOk);
    // A refused save shows its message and then throws EAbort, so nothing after it in the save is
    // done. The portal rows must be as before.
    QVERIFY_THROWS_EXCEPTION(EAbort, w->aSaveExecute());
    QCOMPARE(shown(runner.seen().value(0)), MsgPortalIdTaken("91", "Rightmove"));
    QCOMPARE(sql::firstColumn(db(), "SELECT CUName FROM Portals WHERE CUID = 91"), QStringList{"Rightmove"});
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Portals WHERE CUID = 77"), 1);
    // Asked about 91 from 77, the function names the portal that has 91. Asked about 77 from 77 it
    // returns nothing, since an ID does not clash with itself.
    QCOMPARE(PortalWithId(db(), "77", "91"), QStringLiteral("Rightmove"));
    QCOMPARE(PortalWithId(db(), "77", "77"), QString());
    // Still being edited: another ID is saved.
    page->findChild<QLineEdit*>("HomeCUID")->setText("92");
    w->aSaveExecute();
    QCOMPARE(sql::scalar(db(), "SELECT HomeCUID FROM Admin").toString(), QStringLiteral("92"));
    QCOMPARE(sql::firstColumn(db(), "SELECT CUName FROM Portals WHERE CUID = 91"), QStringList{"Rightmove"});
    // The ID takes digits only.
    auto* id = page->findChild<QLineEdit*>("HomeCUID");
    id->setText(QString());
    // The text is typed key by key because setText() is not held back by a validator. Of "4a2" the
    // letter is refused, which leaves "42".
    QTest::keyClicks(id, "4a2");
    QCOMPARE(id->text(), QStringLiteral("42"));
    sql::exec(db(), "DELETE FROM Portals WHERE CUID IN (0, 77, 78, 91, 92)");
    QCOMPARE(runner.faults(), 0);
}

void TstOptionsWindow::resyncQueuesBranchRecords()
{
    const QString mine = InsertRow(db(), "Clients", {{"ClientRef", "HOL0000001"}});
    InsertRow(db(), "Clients", {{"ClientRef", "OTH0000001"}});
    const QString user = test::AddUser(db(), "ajones", "HOL", {});
    test::AddUser(db(), "bsmith", "OTH", {});
    // A diary entry names its people by GUID inside the Resources text, so it belongs to the
    // branch through the user named there. The other entry names a user who is not in the branch.
    const QString diary = InsertRow(db(), "Diary", {{"Resources", QByteArray("<Resource>" + user.toUtf8() + "</Resource>")}});
    InsertRow(db(), "Diary", {{"Resources", QByteArray("<Resource>{00000000-0000-0000-0000-000000000001}</Resource>")}});
    QCOMPARE(ResyncRecords(db(), "Clients", "HOL"), 1);
    // Users of the branch take their diary entries with them: the user ajones and the one diary
    // entry make 2. The client with a reference starting "OTH" and the user of branch OTH are left
    // out.
    QCOMPARE(ResyncRecords(db(), "Users", "HOL"), 2);
    QCOMPARE(ResyncRecords(db(), "Clients", "ZZZ"), 0);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM SyncLocal WHERE ActionType = 'F' AND TableName = 'Clients' AND \"GUID\" = ?",
                   {mine}),
             1);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM SyncLocal WHERE TableName = 'Diary' AND \"GUID\" = ?", {diary}), 1);
    // One client, one user and one diary entry make 3; the call for ZZZ adds none.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM SyncLocal WHERE ActionType = 'F'"), 3);

    ScriptedDialogRunner runner;
    auto w = openWindow();
    runner.answer(mrOk);
    // The first entry of the list is the clients, as the message below confirms. Choosing it
    // enables the button.
    w->cbResync->setCurrentIndex(0);
    QVERIFY(w->btnResync->isEnabled());
    w->btnResync->click();
    QCOMPARE(shown(runner.seen().value(0)), QStringLiteral("Clients 1 records posted for synchronisation"));
    // The choice is cleared after the run, which disables the button again, so a second click
    // cannot queue the same table by accident.
    QCOMPARE(w->cbResync->currentIndex(), -1);
    QVERIFY(!w->btnResync->isEnabled());
}

void TstOptionsWindow::gdprClearingIsAskedFirst()
{
    // The two clients are alike except that only the first has an applicant record. The clearing
    // must reach that one and leave the other as it was.
    const QString applicant = InsertRow(db(), "Clients", {{"DPA", true}, {"DPADate", QDate(2025, 1, 2)}});
    const QString other = InsertRow(db(), "Clients", {{"DPA", true}, {"DPADate", QDate(2025, 1, 2)}});
    InsertRow(db(), "Prospects", {{"ClientGUID", applicant}});
    ScriptedDialogRunner runner;
    auto w = openWindow();
    QVERIFY(w->ChooseItem("Applicant", "Options"));
    runner.click("Don't Clear");
    w->buttons.value("Clear all applicants GDPR Settings")->click();
    QCOMPARE(shown(runner.seen().value(0)), MsgClearGDPR);
    // After "Don't Clear" both clients must still have the setting.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Clients WHERE DPA = ?", {true}), 2);
    runner.click("Clear");
    // This answers the message that follows the clearing.
    runner.answer(mrOk);
    w->buttons.value("Clear all applicants GDPR Settings")->click();
    // The flag and its date must be cleared together in the same row.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Clients WHERE DPA = ? AND DPADate IS NULL AND \"GUID\" = ?",
                   {false, applicant}),
             1);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Clients WHERE DPA = ? AND \"GUID\" = ?", {true, other}), 1);
    QCOMPARE(runner.faults(), 0);
}

void TstOptionsWindow::historicDiaryDeletionIsAskedFirst()
{
    // The registry outlives a single test, so a handler left in it would enable the button from
    // the start.
    ModuleRegistry::instance().remove<THistoricDiaryDeletionRequest>();
    ScriptedDialogRunner runner;
    auto w = openWindow();
    QVERIFY(w->ChooseItem("General", "Diary"));
    auto* button = w->findChild<QPushButton*>("btnDeleteDiary");
    QVERIFY(button);
    QVERIFY(!button->isEnabled());

    QList<QDate> asked;
    // Stands in for the diary: it notes the date asked for and reports 3 deleted entries, the
    // number the message must show. It refers to a local list and is therefore removed before the
    // test ends.
    ModuleRegistry::instance().add<THistoricDiaryDeletionRequest>([&](const THistoricDiaryDeletionRequest& r) {
        asked << r.before;
        return 3;
    });
    // The button follows the registry while the window is open; the window need not be opened
    // again.
    QVERIFY(button->isEnabled());
    w->findChild<QDateEdit*>("edBeforeDate")->setDate(QDate(2026, 1, 31));
    runner.click("Don't Delete");
    button->click();
    QCOMPARE(shown(runner.seen().value(0)), "This will delete all non-recurring diary entries before 31/01/2026");
    // Refusing must stop the request itself, so the diary has not been asked at all.
    QVERIFY(asked.isEmpty());
    runner.click("Delete");
    runner.answer(mrOk);
    button->click();
    QCOMPARE(asked, QList<QDate>{QDate(2026, 1, 31)});
    // Position 2 is the report, after the refused question at 0 and the accepted one at 1.
    QCOMPARE(shown(runner.seen().value(2)), "3 Diary entries deleted");
    QCOMPARE(runner.faults(), 0);
    ModuleRegistry::instance().remove<THistoricDiaryDeletionRequest>();

    // "Edit Bank Holidays" waits for the diary's holiday editor and opens it.
    ModuleRegistry::instance().remove<THolidayEditorRequest>();
    auto* holidays = w->findChild<QPushButton*>("btnHolidays");
    QVERIFY(holidays && !holidays->isEnabled());
    int opened = 0;
    // The dialog belongs to the window named in the request, so it is freed with that window at
    // the latest.
    ModuleRegistry::instance().add<THolidayEditorRequest>([&](const THolidayEditorRequest& r) -> QWidget* {
        ++opened;
        return new QDialog(r.owner);
    });
    QVERIFY(holidays->isEnabled());
    // The dialog holds up the click until it is closed, so its answer is queued first.
    runner.answer(QDialog::Rejected);
    holidays->click();
    QCOMPARE(opened, 1);
    QCOMPARE(runner.faults(), 0);
    ModuleRegistry::instance().remove<THolidayEditorRequest>();
}

void TstOptionsWindow::addressListsKeepOneDefault()
{
    ScriptedDialogRunner runner;
    auto w = openWindow();
    QVERIFY(w->ChooseItem("General", "Addresses"));
    TQuery& q = w->qDefAddresses();
    QVERIFY(q.Active());
    // Adds one row through the list's bar. The address type is not set here, because it has to
    // come from the tab that is open.
    auto add = [&](const QString& name, bool isDefault) {
        w->barAddresses->AddExecute();
        q.FieldByName("DefAddress").SetAsString(name);
        q.FieldByName("IsDefault").SetAsBoolean(isDefault);
        QVERIFY(w->barAddresses->SaveExecute());
    };
    add("Bath", true);
    add("Bristol", true);
    // Bath was the default first. Saving Bristol as default must take it from Bath, so one name is
    // left.
    QCOMPARE(sql::firstColumn(db(), "SELECT DefAddress FROM DefAddresses WHERE AddressType = 1 AND IsDefault = ?", {true}),
             QStringList{"Bristol"});
    // Ticking Default in the grid counts at once and clears the other default.
    QVERIFY(q.Locate("DefAddress", "Bath"));
    TGridModel* model = w->gAddresses->Model();
    // RecNo counts from 1 and the model's source rows from 0, so one is taken off.
    const QModelIndex tick = model->indexOfSourceRow(q.RecNo() - 1, model->columnIndex("IsDefault"));
    // The tick may be taken as a check state or as a plain value, so the second way is tried only
    // when the first is refused.
    QVERIFY(model->setData(tick, Qt::Checked, Qt::CheckStateRole) || model->setData(tick, true, Qt::EditRole));
    // The tick stored itself: the query is back in browsing although Save was not used.
    QCOMPARE(q.State(), dsBrowse);
    QCOMPARE(sql::firstColumn(db(), "SELECT DefAddress FROM DefAddresses WHERE AddressType = 1 AND IsDefault = ?", {true}),
             QStringList{"Bath"});
    // A county added on its own tab is a county.
    w->tabAddresses->setCurrentIndex(1);
    // The second tab, index 1, stands for address type 2; the first one stands for type 1.
    add("Somerset", false);
    QCOMPARE(sql::scalar(db(), "SELECT AddressType FROM DefAddresses WHERE DefAddress = 'Somerset'").toInt(), 2);
    // Leaving the page closes the list.
    QVERIFY(w->ChooseItem("General", "Options"));
    QVERIFY(!q.Active());
    QCOMPARE(runner.faults(), 0);
}

// Two rows of one name are two rows: renaming or deleting one leaves the other.
void TstOptionsWindow::addressRowsAlikeAreEditedOneAtATime()
{
    // The two rows made below agree in type, default and name, so an update or delete that looks
    // for its row by these values would hit both.
    sql::exec(db(), "DELETE FROM DefAddresses");
    for (int i = 0; i < 2; ++i)
        sql::exec(db(), "INSERT INTO DefAddresses (AddressType, IsDefault, DefAddress) VALUES (1, ?, 'Bath')", {false});
    ScriptedDialogRunner runner;
    auto w = openWindow();
    QVERIFY(w->ChooseItem("General", "Addresses"));
    TQuery& q = w->qDefAddresses();
    q.First();
    q.Edit();
    q.FieldByName("DefAddress").SetAsString("Wells");
    QVERIFY(w->barAddresses->SaveExecute());
    // One row was renamed and the other kept its name.
    QCOMPARE(sql::firstColumn(db(), "SELECT DefAddress FROM DefAddresses ORDER BY DefAddress"),
             QStringList({"Bath", "Wells"}));
    sql::exec(db(), "INSERT INTO DefAddresses (AddressType, IsDefault, DefAddress) VALUES (1, ?, 'Wells')", {false});
    // The new row was inserted behind the query's back, so the query has to be read again before
    // it can be found. The table now holds Bath once and Wells twice.
    q.Refresh();
    QVERIFY(q.Locate("DefAddress", "Wells"));
    runner.click("Delete");
    w->barAddresses->DeleteExecute();
    // One Wells was deleted and the other is left, so the names are the same as before the extra
    // row came in.
    QCOMPARE(sql::firstColumn(db(), "SELECT DefAddress FROM DefAddresses ORDER BY DefAddress"),
             QStringList({"Bath", "Wells"}));
    sql::exec(db(), "DELETE FROM DefAddresses");
    QCOMPARE(runner.faults(), 0);
}

void TstOptionsWindow::headerImportAndExportThroughOffice()
{
    // The macro returns from the function it stands in, so it has to come first and directly in
    // the test, before anything is set up.
    REQUIRE_OFFICE();
    QTemporaryDir files;
    const QString rtf =
        writeFile(files, "header.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Hollowmere Lettings header\\par}");
    QVERIFY(!rtf.isEmpty());
    ScriptedDialogRunner runner;
    ScriptedFileChooser chooser;
    // The chooser gives its answers in order: the first path is read by the import and the second
    // written by the export.
    chooser.answers << rtf << files.filePath("out.rtf");
    auto w = openWindow();
    // There is no header yet, so there is nothing to export. After the import the button must come
    // on by itself.
    QVERIFY(!w->buttons.value("Header Export")->isEnabled());
    w->buttons.value("Header Import")->click();
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM StandardLetters WHERE CustomerType = 'H'"), 1);
    QTextDocument stored;
    // The letter is stored as HTML. It goes through a text document so that only its words are
    // compared and not its markup.
    stored.setHtml(QString::fromUtf8(StandardLetterDocument(db(), 'H')));
    QVERIFY(stored.toPlainText().simplified().contains(QLatin1String("Hollowmere Lettings header")));
    QVERIFY(w->buttons.value("Header Export")->isEnabled());
    // The header and the footer are separate letters, so an imported header must not enable the
    // footer's button.
    QVERIFY(!w->buttons.value("Footer Export")->isEnabled());
    w->buttons.value("Header Export")->click();
    QFile out(files.filePath("out.rtf"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QByteArray exported = out.readAll();
    QVERIFY(exported.startsWith("{\\rtf"));
    QVERIFY(exported.contains("Hollowmere Lettings header"));
    // Deleting asks nothing.
    w->buttons.value("Header Delete")->click();
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM StandardLetters WHERE CustomerType = 'H'"), 0);
    // With the header gone its buttons go back to how they were at the start.
    QVERIFY(!w->buttons.value("Header Delete")->isEnabled());
    QCOMPARE(runner.seen().size(), 0);
}

void TstOptionsWindow::standardLettersOpenFromTheOptions()
{
    // The first window is opened with no handler for standard letters, and its buttons must be off
    // and say why in their tool tips. The second is opened after the handler has been added.
    ModuleRegistry::instance().remove<TStandardLettersRequest>();
    {
        auto w = openWindow();
        QVERIFY(!w->buttons.value("Vendor")->isEnabled());
        QVERIFY(!w->buttons.value("Footer Edit")->isEnabled());
        QCOMPARE(w->buttons.value("Vendor")->toolTip(), WaitsForItsWindow());
    }
    // Only the editor: the letters' other windows would change how later tests edit templates.
    ModuleRegistry::instance().add<TStandardLettersRequest>(
        [](const TStandardLettersRequest& r) -> QWidget* { return new letters::TWPEditorForm(r.owner, r.kind); });
    auto w = openWindow();
    ScriptedDialogRunner runner;
    QStringList captions;
    // Notes the title of the editor and closes it without accepting. It serves for both letters,
    // so the titles are gathered in the order in which they were opened.
    const auto close = [&](QDialog& dlg) {
        captions << dlg.windowTitle();
        QVERIFY(dynamic_cast<letters::TWPEditorForm*>(&dlg));
        dlg.reject();
    };
    runner.expect(close);
    // The queue now holds the vendor's editor and the footer's editor. The vendor's editor closes
    // without a question, so the one answer queued next is for the footer.
    runner.expect(close);
    runner.click(QStringLiteral("Don't Save")); // the footer appended on opening is not kept
    QVERIFY(w->buttons.value("Vendor")->isEnabled());
    w->buttons.value("Vendor")->click();
    QVERIFY(w->buttons.value("Footer Edit")->isEnabled());
    w->buttons.value("Footer Edit")->click();
    QCOMPARE(captions, (QStringList{"Standard Letter Editor - Vendor", "Standard Letter Editor - Footer"}));
    // Opening and leaving the two editors must store no letter at all.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM StandardLetters"), 0);
    QCOMPARE(runner.faults(), 0);
    ModuleRegistry::instance().remove<TStandardLettersRequest>();
}

void TstOptionsWindow::templateListAndImport()
{
    // This row has the floor plan's reserved name and must not be listed, which is why the count
    // below is 2 and not 3.
    InsertRow(db(), "WordTemp", {{"Name", "HLM Floorplan"}, {"Doc", QByteArray("x")}});
    const QString kept = InsertRow(db(), "WordTemp", {{"Name", "Brochure"}, {"Doc", QByteArray("x")}});
    QTemporaryDir files;
    const QString rtf = writeFile(files, "Valuation letter.rtf", "{\\rtf1 x}");
    QVERIFY(!rtf.isEmpty());
    ScriptedDialogRunner runner;
    ScriptedFileChooser chooser;
    chooser.answers << rtf;
    auto w = openWindow();
    QCOMPARE(w->cbTemplates->count(), 2); // the empty item and "Brochure"
    // Each item carries the template's GUID, and the other tests find their template in the list
    // by it.
    QCOMPARE(w->cbTemplates->itemData(1).toString(), kept);
    w->buttons.value("Import")->click();
    // The template takes the file's name without its ending and becomes the chosen one. Delete
    // works on the chosen template, so it removes this one and not "Brochure".
    QCOMPARE(w->cbTemplates->currentText(), QStringLiteral("Valuation letter"));
    QCOMPARE(sql::scalar(db(), "SELECT \"Type\" FROM WordTemp WHERE Name = 'Valuation letter'").toInt(), 0);
    runner.click("Delete");
    w->buttons.value("Delete Template")->click();
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM WordTemp WHERE Name = 'Valuation letter'"), 0);
    QCOMPARE(shown(runner.seen().value(0)), QStringLiteral("Delete template?"));
    // A template imported under the floor plan's name is never listed.
    QCOMPARE(WordTemplateList(db()).size(), 1);
}

void TstOptionsWindow::templateEditedInTheBuiltInEditor()
{
    const QString guid = InsertRow(db(), "WordTemp", {{"Name", "Brochure"}, {"Type", 2}, {"Doc", QByteArray("PK")}});
    // This setting decides which editor the buttons use, so it is set before the window opens.
    m_dm->AdminSettings.UseWordForTemplates = false;
    QList<TNewWordRequest> asked;
    // Stands in for the built-in editor: it keeps a copy of each request and returns an empty
    // dialog, which the runner then accepts.
    ModuleRegistry::instance().add<TNewWordRequest>([&](const TNewWordRequest& r) -> QWidget* {
        asked.append(r);
        return new QDialog(r.owner);
    });
    // The guard removes the handler however the function ends, also after a failed check. The
    // handler refers to a local list, so it must not stay in the registry.
    const auto unregister = qScopeGuard([] { ModuleRegistry::instance().remove<TNewWordRequest>(); });
    ScriptedDialogRunner runner;
    runner.answer(QDialog::Accepted);
    runner.answer(QDialog::Accepted);
    auto w = openWindow();
    w->cbTemplates->setCurrentIndex(w->cbTemplates->findData(guid));
    QVERIFY(w->buttons.value("Edit Template")->isEnabled());
    w->buttons.value("Edit Template")->click();
    // A new template is named when the editor first saves it.
    QVERIFY(w->buttons.value("New")->isEnabled());
    w->buttons.value("New")->click();
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(asked.size(), 2);
    QVERIFY(asked.at(0).isDesign);
    // Editing passes the template's GUID and a new template passes none, which is how the two
    // requests differ; both ask for the design view.
    QCOMPARE(asked.at(0).templateGUID, guid);
    QVERIFY(asked.at(1).isDesign);
    QVERIFY(asked.at(1).templateGUID.isEmpty());
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM WordTemp"), 1);
}

void TstOptionsWindow::templateEditedInTheOfficeSuiteComesBack()
{
    REQUIRE_OFFICE();
    const QString guid = InsertRow(db(), "WordTemp", {{"Name", "Brochure"}, {"Type", 2}, {"Doc", QByteArray("old")}});
    QTemporaryDir temp;
    // The working copies go to the test's own folder, which is deleted with all that is in it when
    // the test ends.
    m_dm->Session.MyTempFolder = temp.path() + "/";
    ScriptedDialogRunner runner;
    // While this object lives, files to be opened are noted and no program is started. The test
    // then plays the part of the office suite by writing to the file.
    RecordingDesktopLauncher desktop;
    auto w = openWindow();
    w->cbTemplates->setCurrentIndex(w->cbTemplates->findData(guid));
    QVERIFY(w->buttons.value("Edit Template")->isEnabled());
    w->buttons.value("Edit Template")->click();
    QCOMPARE(desktop.opened.size(), 1);
    const QString path = desktop.opened.first().toLocalFile();
    // The file's name is the program's own, whatever the template is called.
    QVERIFY(path.startsWith(temp.path()) && path.endsWith(".docx"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old"));
    file.close();
    // What the suite saves is stored back.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("new contents");
    file.close();
    // The file is stored back only after its change has been noticed, so the comparison is
    // repeated while events are handled, until it holds or the time is up.
    QTRY_COMPARE(sql::scalar(db(), "SELECT Doc FROM WordTemp WHERE \"GUID\" = ?", {guid}).toByteArray(),
                 QByteArray("new contents"));
    QCOMPARE(runner.seen().size(), 0);

    // A new template is an empty document of the suite under the name given.
    runner.expect([](QDialog& d) {
        auto* name = d.findChild<QPlainTextEdit*>();
        QVERIFY(name);
        name->setPlainText("Lettings particulars");
        d.done(mrOk);
    });
    // The name dialog is answered by the handler queued above, while this click is still running.
    w->buttons.value("New")->click();
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(w->cbTemplates->currentText(), QStringLiteral("Lettings particulars"));
    const QByteArray made =
        sql::scalar(db(), "SELECT Doc FROM WordTemp WHERE Name = 'Lettings particulars'").toByteArray();
    QVERIFY(made.startsWith("PK")); // a .docx is a ZIP
    // The new template is opened in the suite as well, after the first one.
    QCOMPARE(desktop.opened.size(), 2);

    // The suite may save long after this window closed: what it saves is still stored.
    w->close();
    // The window is really destroyed here and not just hidden, so the watching of the file must
    // not depend on it. The file object still stands for the first template.
    w.reset();
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("saved after the window closed");
    file.close();
    QTRY_COMPARE(sql::scalar(db(), "SELECT Doc FROM WordTemp WHERE \"GUID\" = ?", {guid}).toByteArray(),
                 QByteArray("saved after the window closed"));
}

void TstOptionsWindow::screenshot()
{
    ScriptedDialogRunner runner;
    auto w = openWindow();
    // Each page as it shows: its heading in the page, then the picture.
    const QList<std::tuple<const char*, const char*, const char*, const char*>> pages{
        {"Property/Vendor", "Options", "Property Options", "options-property"},
        {"Modules", "Synchronisation", "System Synchronisation", "options-sync"},
        {"Company", "General", "Company General", "options-company"},
        {"General", "Standard Letters", nullptr, "options-letters"},
        {"Property/Vendor", "Templates & Documents", nullptr, "options-templates"},
    };
    // Items with no page name are only chosen and pictured. Where a name is given, the page must
    // also be the visible one, so a picture cannot show the wrong page unnoticed.
    for (const auto& [group, item, page, picture] : pages) {
        QVERIFY(w->ChooseItem(group, item));
        // Waiting layout and paint events are handled first, so the picture shows the finished
        // page.
        QCoreApplication::processEvents();
        if (page)
            QVERIFY(w->Page(page) && w->Page(page)->isVisible());
        test::Shoot(*w, picture);
    }
    QVERIFY(w->ChooseItem("Company", "Users"));
    QCoreApplication::processEvents();
    // Users is an embedded window and not a page, so it is checked through CurrentForm.
    QVERIFY(w->CurrentForm && w->CurrentForm->isVisible());
    test::Shoot(*w, "options-users");
}

// The tests open the window at 1200 by 800, so the screen they run on must be large enough for it.
HLM_TEST_MAIN_LARGE_SCREEN(TstOptionsWindow)
#include "tst_optionswindow.moc"
