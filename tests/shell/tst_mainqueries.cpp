/*
 * Checks the main window's database lookups and the actions built on them against a test database.
 * One fixture of houses and applicants is inserted once and shared by the tests, while tables
 * whose row counts or matches matter are emptied by the test that uses them. The helpers open
 * their own session, so they see what is stored in the database and not what one session holds.
 * Tests that go through the window register handlers in the process-wide module registry, trigger
 * an action or a click, and then compare what the handlers recorded with what the tables contain.
 * Those handlers hold references to local variables, so the registry is emptied after each test.
 */
#include "applicants/api/ApplicantWindows.h"
#include "letters/api/LetterWindows.h"
#include "property/api/PropertyWindows.h"
#include "shell/data/ClientNames.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/db/Guid.h"
#include "platform/widgets/HWMisc.h"
#include "shell/main/MRULists.h"
#include "shell/main/Main.h"
#include "shell/main/MainQueries.h"
#include "shell/common/ModuleRegistry.h"
#include "platform/widgets/Ribbon.h"
#include "ShellFixture.h"
#include "shell/common/Skins.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"
#include "TestDb.h"

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <memory>

using namespace hlm;

namespace {

// Reads through a session of its own, so a check sees what the code under test has stored.
// Parameters are bound to the question marks of the statement in order.
QString scalarText(const QString& sqlText, const QVariantList& params = {})
{
    TDBWithSession s;
    return sql::scalar(s.db(), sqlText, params).toString();
}

// A table name cannot be bound as a parameter, so it is joined into the statement; the callers
// pass literals. Every row goes, including those left by earlier tests.
void clear(const QString& table)
{
    TDBWithSession s;
    sql::exec(s.db(), QStringLiteral("DELETE FROM ") + table);
}

// A GUID in braces has 38 characters, so taking 37 drops the closing brace and leaves text that
// matches no record.
QString bad(const QString& guid)
{
    return guid.left(37); // a damaged entry
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. initTestCase runs once before
// them, cleanup after each one, and a function with a _data partner runs once for each row.
class TestMainQueries : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void recentItems();
    void recentPaneOfTheApplicationMenu();
    void findEmailOwner();
    void boardChangeTexts_data();
    void boardChangeTexts();
    void boardErectorMail();
    void skinIsStoredForTheUser();
    void mailSentAlertOpensLetterHistory();

private:
    // Members are destroyed in reverse order, so the session declared after the database goes
    // before it.
    std::unique_ptr<test::TestDb> m_db;
    std::unique_ptr<TDBWithSession> m_session;
    QTemporaryDir m_settings;
    // Properties and applicants of the fixture.
    QString m_h1, m_h2, m_hArchived, m_p1, m_pArchived;
};

void TestMainQueries::initTestCase()
{
    // Both calls come before any settings object exists, because setPath has no effect on objects
    // already made. The recent lists then land in the temporary folder and not in the user's own
    // settings.
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    // Fills m_db and m_session; the next line already dereferences the session.
    HLM_REQUIRE_FULL_TESTDB(m_db, m_session);
    QSqlDatabase& db = m_session->db();
    const auto house = [&db](const char* address, bool archived) {
        return test::InsertRow(db, QStringLiteral("Houses"), {{"AddressStringLower", address}, {"Archived", archived}});
    };
    m_h1 = house("1 high street, oxford", false);
    m_h2 = house("2 mill lane, didcot", false);
    m_hArchived = house("3 old road, witney", true);
    // Both applicants share this client, so they differ only in the Archived flag and in their own
    // GUID.
    const QString client = test::InsertRow(db, QStringLiteral("Clients"),
                                           {{"NameAndAddressString", "Mrs Ann Buyer, 4 Elm Way"}, {"Category", 0}});
    m_p1 = test::InsertRow(db, QStringLiteral("Prospects"), {{"ClientGUID", client}, {"Archived", false}});
    m_pArchived = test::InsertRow(db, QStringLiteral("Prospects"), {{"ClientGUID", client}, {"Archived", true}});
}

// Runs after a failed test too. The registry outlives the test function, and a handler left in it
// would refer to lists that no longer exist.
void TestMainQueries::cleanup()
{
    ModuleRegistry::instance().clear();
}

void TestMainQueries::recentItems()
{
    TDBWithSession s;
    // Oldest first in the lists; the pane shows properties, then applicants, newest first.
    const QList<TRecentItem> items = LoadRecentItems(
        s.db(), {m_h1, m_hArchived, bad(m_h2), m_h2, NewGuid()}, {m_pArchived, m_p1});
    // Seven GUIDs go in and three items come out. Read from the newest, the properties give an
    // unknown GUID (dropped), m_h2, the damaged entry (dropped), the archived house (dropped) and
    // m_h1; the applicants then give m_p1 and drop the archived one.
    QCOMPARE(items.size(), 3);
    // The text is a kind letter, H or P, followed by the GUID, so one string tells both which
    // window to open and on which record.
    QCOMPARE(items.at(0).text, QStringLiteral("H") + m_h2);
    QCOMPARE(items.at(0).display, QStringLiteral("2 mill lane, didcot"));
    QCOMPARE(items.at(0).imageIndex, 0);
    QCOMPARE(items.at(1).text, QStringLiteral("H") + m_h1);
    QCOMPARE(items.at(2).text, QStringLiteral("P") + m_p1);
    QCOMPARE(items.at(2).display, QStringLiteral("Mrs Ann Buyer, 4 Elm Way"));
    QCOMPARE(items.at(2).imageIndex, 2);
    QVERIFY(LoadRecentItems(s.db(), {}, {}).isEmpty());
    QCOMPARE(LoadRecentItems(s.db(), {}, {m_p1}).size(), 1);
}

void TestMainQueries::recentPaneOfTheApplicationMenu()
{
    // Declared outside the window's block because both handlers append to it and it is read while
    // the window lives.
    QStringList opened; // the records the windows were opened on
    ModuleRegistry::instance().add<TPropertyWindowRequest>([&opened](const TPropertyWindowRequest& r) -> QWidget* {
        opened.append(r.houseGUID);
        return new QTextEdit;
    });
    ModuleRegistry::instance().add<TApplicantsRequest>([&opened](const TApplicantsRequest& r) -> QWidget* {
        opened.append(r.applicantGUID);
        return new QTextEdit;
    });
    {
        // The block ends the window's life before the stored lists are read, since the lists are
        // written when it is destroyed.
        THollowmere w;
        w.enableRibbon(true);
        w.show();
        w.MRUHGUIDList = {m_h1, m_h2};
        w.MRUPGUIDList = {m_p1};
        RibbonApplicationMenu* menu = w.MainRibbon()->applicationMenu();
        QTest::mouseClick(w.MainRibbon()->applicationButton(), Qt::LeftButton);
        // Pane positions are newest first by kind: 0 is m_h2, 1 is m_h1 and 2 is m_p1. The calls
        // below use these positions.
        QCOMPARE(menu->extraPaneCount(), 3);
        QCOMPARE(menu->extraPaneDisplay(0), QStringLiteral("2 mill lane, didcot"));
        // Unpinned items leave the lists when the menu closes.
        menu->setPinned(0, false);
        menu->setPinned(2, false);
        // Clicking opens m_h1 and closes the menu, which drops the unpinned positions 0 and 2.
        // That leaves one property and no applicant.
        menu->clickExtraPaneItem(1);
        QCOMPARE(w.MRUHGUIDList, QStringList{m_h1});
        QVERIFY(w.MRUPGUIDList.isEmpty());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened, QStringList{m_h1});
        QCOMPARE(w.documentCount(), 1);
    }
    // Stored when the window goes; an emptied list as a single blank.
    QCOMPARE(ReadMRUList(MRUPropertiesValue), QStringList{m_h1});
    // The stored blank reads back as an empty list, not as a list with one blank entry.
    QVERIFY(ReadMRUList(MRUApplicantsValue).isEmpty());
}

void TestMainQueries::findEmailOwner()
{
    // Only the three rows below may match, so addresses from earlier tests are removed first.
    clear(QStringLiteral("Telephones"));
    QSqlDatabase& db = m_session->db();
    const auto client = [&db](int category) {
        return test::InsertRow(db, QStringLiteral("Clients"), {{"Category", category}});
    };
    const QString solicitor = client(2), applicant = client(0), other = client(0);
    const auto phone = [&db](const QString& owner, int device, const QString& address, const QString& detail) {
        test::InsertRow(db, QStringLiteral("Telephones"),
                        {{"ClientGUID", owner}, {"DeviceType", device}, {"Address", address}, {"Detail", detail}});
    };
    // The solicitor is inserted first, so a lookup that simply took the first row would return the
    // wrong client.
    phone(solicitor, 4, QStringLiteral("Office@Law.test"), QStringLiteral("Work"));
    phone(applicant, 4, QStringLiteral("office@law.test"), QStringLiteral("Home"));
    // The same address under device type 1 must not count as e-mail; only type 4 rows are
    // candidates.
    phone(other, 1, QStringLiteral("office@law.test"), QStringLiteral("Phone"));

    // This spelling differs in case from both stored ones, so a match proves that case is ignored.
    const std::optional<TEmailOwner> found = FindClientByEmail(db, QStringLiteral("OFFICE@law.TEST"));
    QVERIFY(found);
    QCOMPARE(found->ClientGUID, applicant); // lowest category first
    QCOMPARE(found->Detail, QStringLiteral("Home"));
    QCOMPARE(found->Category, 0);
    QVERIFY(!FindClientByEmail(db, QStringLiteral("nobody@law.test")));
}

void TestMainQueries::boardChangeTexts_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("instruction");
    QTest::addColumn<QString>("comment");
    // The two texts differ in one letter: the instruction writes "To" and the event comment "to".
    // "None" as the new type gives "Remove", and as the old type "Erect".
    QTest::newRow("change") << "For Sale" << "Sold" << "Change For Sale To Sold board" << "Change For Sale to Sold board";
    QTest::newRow("remove") << "To Let" << "None" << "Remove To Let board" << "Remove To Let board";
    QTest::newRow("erect") << "None" << "For Sale" << "Erect For Sale board" << "Erect For Sale board";
}

void TestMainQueries::boardChangeTexts()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, instruction);
    QFETCH(QString, comment);
    QCOMPARE(BoardChangeInstruction(from, to), instruction);
    QCOMPARE(BoardChangeEventComment(from, to), comment);
}

void TestMainQueries::boardErectorMail()
{
    clear(QStringLiteral("BoardChanges"));
    QSqlDatabase& db = m_session->db();
    const auto change = [&db](const QString& house, const QString& address, const QString& from, const QString& to,
                              const QString& comments) {
        test::InsertRow(db, QStringLiteral("BoardChanges"),
                        {{"HouseGUID", house}, {"Address", address}, {"FromType", from}, {"ToType", to}, {"Comments", comments}});
    };
    // The three rows cover a house whose address has changed, a house that does not exist, and a
    // change whose two types are equal.
    change(m_h1, QStringLiteral("stale address"), QStringLiteral("For Sale"), QStringLiteral("Sold"), QStringLiteral("Use the SSTC slip"));
    change(NewGuid(), QStringLiteral("9 gone road"), QStringLiteral("None"), QStringLiteral("To Let"), QString());
    change(m_h2, QString(), QStringLiteral("Sold"), QStringLiteral("Sold"), QString());

    RefreshBoardChangeAddresses(db);
    const QList<TBoardChange> changes = LoadBoardChanges(db);
    // The changes come back in address order, not in the order of insertion: 1 high street, 2 mill
    // lane, 9 gone road.
    QCOMPARE(changes.size(), 3);
    QCOMPARE(changes.at(0).Address, QStringLiteral("1 high street, oxford"));
    QCOMPARE(changes.at(1).Address, QStringLiteral("2 mill lane, didcot"));
    QCOMPARE(changes.at(2).Address, QStringLiteral("9 gone road")); // the property is gone: kept
    // Two of the three changes are written. Sold to Sold gives no instruction and is left out, and
    // an empty comment adds no line.
    QCOMPARE(BoardChangesMailText(changes),
             QStringLiteral("Please make the following changes:\n\n"
                            "1 high street, oxford:\n  Change For Sale To Sold board\nUse the SSTC slip\n\n"
                            "9 gone road:\n  Erect To Let board\n\n"));

    // Through the main window: the composer sends, events are stored, the sent rows go.
    QList<TMailRequest> composed;
    ModuleRegistry::instance().add<TMailRequest>([&composed](const TMailRequest& r) -> QWidget* {
        composed.append(r);
        return new QDialog(r.owner);
    });
    // Declared before the window so that it is destroyed after it.
    THLMSettings settings;
    settings.AdminSettings.BoardErector = QStringLiteral("Boards Ltd");
    settings.AdminSettings.BoardErectorEmail = QStringLiteral("boards@example.test");
    settings.AdminSettings.CompanyName = QStringLiteral("Hollowmere Homes");
    settings.Branch.ThisBranch = QStringLiteral("OXF");
    THollowmere w;
    w.setSettings(settings);
    w.setPropertiesExist(true);
    w.enableRibbon(true);
    QList<QStringList> events;
    int stores = 0; // the events of one mail go in together
    // Takes the events into a local list in place of the database, so their number and grouping
    // can be checked.
    w.setEventStore([&events, &stores](const QList<TEventParams>& stored) {
        ++stores;
        for (const TEventParams& e : stored)
            events.append({e.HouseGUID, QString::number(e.EventType), e.Comments});
    });
    QVERIFY(w.action(QStringLiteral("aBoardErector"))->isEnabled());

    // A change recorded while the mail is being written stays.
    ScriptedDialogRunner runner;
    // The script runs in order: the composer comes first, and while it is open a second session
    // adds a fourth row. The click on Delete then answers the question that follows.
    runner.expect([this](QDialog& dlg) {
        TDBWithSession other;
        test::InsertRow(other.db(), QStringLiteral("BoardChanges"), {{"HouseGUID", m_h2}, {"FromType", "None"}, {"ToType", "Sold"}});
        dlg.done(mrOk);
    });
    runner.click(QStringLiteral("Delete"));
    w.action(QStringLiteral("aBoardErector"))->trigger();
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(composed.size(), 1);
    QCOMPARE(composed.first().mailTo, QStringLiteral("boards@example.test"));
    QCOMPARE(composed.first().subject, QStringLiteral("Board Changes for Hollowmere Homes (OXF)"));
    // The change with equal types is left out of the mail but still gets an event.
    QCOMPARE(events.size(), 3); // every change with a property, whether or not its types differ
    QCOMPARE(stores, 1);
    QCOMPARE(events.first(), (QStringList{m_h1, "4", "Change For Sale to Sold board"}));
    QVERIFY(runner.seen().last().text.contains(QStringLiteral("Delete board changes sent in this email?")));
    // Four rows were present and the three that were sent are deleted. Emptying the whole table
    // would also have lost the late one.
    QCOMPARE(scalarText(QStringLiteral("SELECT COUNT(*) FROM BoardChanges")), QStringLiteral("1"));

    // Nothing to send: an error, no composer.
    clear(QStringLiteral("BoardChanges"));
    runner.answer(mrOk);
    w.action(QStringLiteral("aBoardErector"))->trigger();
    QVERIFY(runner.seen().last().text.contains(QStringLiteral("No changes to have been made since the last email was sent!")));
    // The count stays at one, which shows that the error came up before a second composer could
    // open.
    QCOMPARE(composed.size(), 1);
}

void TestMainQueries::skinIsStoredForTheUser()
{
    const QString user = NewGuid();
    test::InsertRow(m_session->db(), QStringLiteral("Users"), {{"GUID", user}, {"UserName", "ANN"}});
    // The row was inserted without a skin, yet it reads as the default one.
    QCOMPARE(scalarText(QStringLiteral("SELECT SkinName FROM Users WHERE \"GUID\" = ?"), {user}), DefaultSkinName);
    THLMSettings settings;
    settings.Session.LoginGUID = user;
    settings.Session.UserGUID = user;
    THollowmere w;
    w.setSettings(settings);
    // The name is matched without regard to case, and the skin's own spelling, "Caramel", is what
    // gets stored.
    QVERIFY(w.SkinChanged(QStringLiteral("caramel")));
    QCOMPARE(w.ActiveSkinName, QStringLiteral("Caramel"));
    QCOMPARE(scalarText(QStringLiteral("SELECT SkinName FROM Users WHERE \"GUID\" = ?"), {user}), QStringLiteral("Caramel"));
    // An unknown skin is refused before anything is written, so the row keeps its former value.
    QVERIFY(!w.SkinChanged(QStringLiteral("Paisley")));
    QCOMPARE(scalarText(QStringLiteral("SELECT SkinName FROM Users WHERE \"GUID\" = ?"), {user}), QStringLiteral("Caramel"));
    // The skin belongs to the whole application, so it is put back for the tests that follow.
    w.ApplyUserSkin(DefaultSkinName);
}

// The alert's first button opens the letter history of the letter's client,
// once the letters subsystem has registered it; without a letter it is hidden.
void TestMainQueries::mailSentAlertOpensLetterHistory()
{
    QSqlDatabase& db = m_session->db();
    const QString client = test::InsertRow(db, QStringLiteral("Clients"),
                                           {{"Category", 0}, {"Salutation", "Mrs"}, {"FirstNames", "Ann"}, {"Surname", "Reader"}});
    const QString letter = test::InsertRow(db, QStringLiteral("CustomerLetters"), {{"ClientGUID", client}});
    QCOMPARE(LetterClientGUID(db, letter), client);
    QCOMPARE(LetterClientGUID(db, NewGuid()), QString());

    // Starts without a handler so that the button can be seen disabled first.
    ModuleRegistry::instance().remove<TLetterHistoryRequest>();
    THollowmere w;
    // The alert has to fit inside the window's rectangle, so the window gets a fixed size before
    // the alert is placed.
    w.resize(1280, 800);
    w.show();
    TMailSentAlertWindow* alert = w.ShowMailSentAlert({QStringLiteral("ann@example.test"), letter, true});
    QVERIFY(alert->isVisible());
    QVERIFY(!alert->btnOpen()->isHidden());
    QVERIFY(!alert->btnOpen()->isEnabled()); // nothing to open yet
    QVERIFY(w.rect().contains(alert->geometry()));

    QList<TLetterHistoryRequest> opened;
    // Registering while the alert is open must enable its button at once, without showing the
    // alert again.
    ModuleRegistry::instance().add<TLetterHistoryRequest>([&opened](const TLetterHistoryRequest& r) -> QWidget* {
        opened.append(r);
        return new QWidget;
    });
    QVERIFY(alert->btnOpen()->isEnabled());
    alert->btnOpen()->click();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().clientGUID, client);
    QCOMPARE(opened.first().focusGUID, letter);
    // The caption is the client's address block, looked up from the letter's client and not taken
    // from the mail address.
    QCOMPARE(opened.first().caption, GetClientAddressBlock(client, false, false, false, false));
    QVERIFY(opened.first().caption.contains(QStringLiteral("Reader")));
    QCOMPARE(w.documentCount(), 1);
    // The alert leaves the list through the event loop, so the check waits for it.
    QTRY_VERIFY(w.mailSentAlerts().isEmpty());

    // A mail stored nowhere: no button to open anything.
    TMailSentAlertWindow* plain = w.ShowMailSentAlert({QStringLiteral("ann@example.test"), QString(), false});
    QVERIFY(plain->btnOpen()->isHidden());
    // Removed here because the handler refers to opened, which is destroyed before the window
    // declared above it.
    ModuleRegistry::instance().remove<TLetterHistoryRequest>();
}

// The moc include below is needed because the Q_OBJECT class is declared in a source file and not
// in a header.
QTEST_MAIN(TestMainQueries)
#include "tst_mainqueries.moc"
