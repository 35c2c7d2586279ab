/*
 * Runs the lease window of one property against a real test database. Each test starts from
 * emptied tables, adds rows through the insert helpers, opens the form on a house GUID and works
 * its widgets as a user would. The results are checked on the form, on the datasets it exposes,
 * and in the Houses row read back with SQL after SaveChanges. One database and one session serve
 * the whole run, while the clock and the data module are rebuilt for each test, so a form must be
 * gone before cleanup releases the module it was given.
 */
#include "Clock.h"
#include "DataModule.h"
#include "DialogRunner.h"
#include "Grid.h"
#include "HouseLease.h"
#include "HouseLeaseRules.h"
#include "Money.h"
#include "ShellFixture.h"
#include "Shots.h"
#include "SubWindowFixture.h"
#include "Sql.h"
#include "SqlDataset.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace hlm;

class TstHouseLease : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void displayText_data();
    void displayText();
    void agentsInCompanyOrder();
    void agentShowsItsContactsAndClearingEmptiesThem();
    void newAgentIsChosen();
    void newAgentButtonOnlyForAdministrators_data();
    void newAgentButtonOnlyForAdministrators();
    void savesEveryFieldAndLongNotes();
    void archivedIsReadOnly();
    void screenshot();

private:
    QSqlDatabase& db() { return m_session->db(); }
    QString addAgent(const QString& surname, const QString& company, const QString& town, const QString& phone = {});
    QString addProperty(const QVariantMap& extra = {});
    std::unique_ptr<THouseLeaseForm> open(const QString& house, bool archive = false);

    // Members are destroyed in reverse order, so even without the cleanup functions the data
    // module goes before the session, and the session before the database.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
};

void TstHouseLease::initTestCase()
{
    // This must come first: the next line dereferences m_tdb, and db() in the later tests
    // dereferences m_session.
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
}

void TstHouseLease::cleanupTestCase()
{
    // The session holds a connection to the test database, so it is released before the database
    // object.
    m_session.reset();
    m_tdb.reset();
}

void TstHouseLease::init()
{
    // The session outlives a single test, so rows left by the previous one are cleared here.
    // Counts and ordering checks, such as the exact agent list in agentsInCompanyOrder, depend on
    // it.
    test::ResetTables(db(), {"Houses", "Clients", "EstateAgents", "Telephones", "Users", "Branches"});
    test::AddBranch(db(), "Hollowmere Central", "HOL", true);
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
    m_dm = test::OpenDataModule(*m_tdb);
    // A failure here makes Qt Test skip the test function, so no test runs with a null data
    // module.
    QVERIFY(m_dm);
    // Administrator rights are the default because several tests use btnNewAgent without a null
    // check. The test of the rights themselves overwrites this value before it opens its form.
    m_dm->Session.AdminAccessRights = 1;
}

void TstHouseLease::cleanup()
{
    m_dm.reset();
    m_clock.reset();
}

// An agent is two linked rows: the name, company and town sit in Clients, and EstateAgents points
// to them by ClientGUID. The returned key is that of the EstateAgents row, which is what
// LeaseEstateAgentGUID stores; the client's key stays inside. First names are fixed as "Pat",
// hence "Lee Pat" in the expected texts.
QString TstHouseLease::addAgent(const QString& surname, const QString& company, const QString& town,
                                const QString& phone)
{
    const QString client = test::InsertRow(db(), "Clients", {{"Surname", surname}, {"FirstNames", "Pat"},
                                                              {"Company", company}, {"Address_Town", town}});
    // The telephone hangs on the client, not on the agent row. With no number given no row is
    // added, so the agent has an empty contact list.
    if (!phone.isEmpty())
        test::InsertRow(db(), "Telephones", {{"ClientGUID", client}, {"DeviceType", 1}, {"Address", phone},
                                              {"Detail", "Work"}});
    return test::InsertRow(db(), "EstateAgents", {{"ClientGUID", client}});
}

QString TstHouseLease::addProperty(const QVariantMap& extra)
{
    QVariantMap row{{"HouseAddress", "Flat 4, Quay House\r\nHollowmere"}, {"LeaseInt", 2}};
    // QMap::insert replaces the value of a key that already exists, so a caller can override the
    // default address or LeaseInt as well as add columns.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return test::InsertRow(db(), "Houses", row);
}

std::unique_ptr<THouseLeaseForm> TstHouseLease::open(const QString& house, bool archive)
{
    auto form = std::make_unique<THouseLeaseForm>(nullptr, nullptr, house, QString(), archive, *m_dm);
    // The unique_ptr owns the form. With the attribute set, the close() in archivedIsReadOnly
    // would also schedule a deletion of its own.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    return form;
}

void TstHouseLease::displayText_data()
{
    QTest::addColumn<QStringList>("parts"); // surname, first names, initials, company, town
    QTest::addColumn<QString>("text");
    QTest::newRow("full") << QStringList{"Lee", "Pat", "P", "Lee Lettings", "Hollowmere"}
                          << "Lee Pat, Lee Lettings, Hollowmere";
    // The first names are empty, so the initials "P J" take their place, whereas the row above has
    // both and shows only "Pat". The empty town leaves no trailing comma.
    QTest::newRow("initials") << QStringList{"Lee", "", "P J", "Lee Lettings", ""} << "Lee P J, Lee Lettings";
    QTest::newRow("company only") << QStringList{"", "", "", "Quay Estates", "Hollowmere"}
                                  << "Quay Estates, Hollowmere";
    QTest::newRow("nothing") << QStringList{"", "", "", "", ""} << "";
}

void TstHouseLease::displayText()
{
    QFETCH(QStringList, parts);
    QTEST(EstateAgentDisplayText(parts[0], parts[1], parts[2], parts[3], parts[4]), "text");
}

void TstHouseLease::agentsInCompanyOrder()
{
    // Added in the order Zed, Able, Baker, so insertion order cannot pass. Company decides first,
    // which puts both Acme agents before Quay; within Acme, Baker comes before Zed. Baker has no
    // town, so that text ends at the company.
    addAgent("Zed", "Acme Estates", "Hollowmere");
    addAgent("Able", "Quay Estates", "Hollowmere");
    addAgent("Baker", "Acme Estates", "");
    QStringList texts;
    for (const TEstateAgentItem& a : EstateAgentsLookup(db()))
        texts << a.Text;
    QCOMPARE(texts, (QStringList{"Baker Pat, Acme Estates", "Zed Pat, Acme Estates, Hollowmere",
                                 "Able Pat, Quay Estates, Hollowmere"}));
}

void TstHouseLease::agentShowsItsContactsAndClearingEmptiesThem()
{
    const QString agent = addAgent("Lee", "Lee Lettings", "Hollowmere", "01632 960123");
    const QString house = addProperty({{"LeaseEstateAgentGUID", agent}});
    auto form = open(house);
    QCOMPARE(form->cbLeaseEstateAgentGUID->currentText(), QString("Lee Pat, Lee Lettings, Hollowmere"));
    QVERIFY(form->qLeaseTelephones());
    QCOMPARE(form->qLeaseTelephones()->RecordCount(), 1);
    QCOMPARE(form->qLeaseTelephones()->FieldByName("Address").AsString(), QString("01632 960123"));
    form->cbLeaseEstateAgentGUID->setCurrentIndex(0); // the blank entry, as the user picks it
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent
    // by hand to run the form's reaction to a pick.
    emit form->cbLeaseEstateAgentGUID->activated(0);
    // With no agent chosen the accessor gives null rather than an empty dataset, so callers have
    // to test it before use.
    QVERIFY(!form->qLeaseTelephones());
    QVERIFY(form->aSave->isEnabled());
    QVERIFY(form->SaveChanges());
    // Clearing the agent must store a database NULL, not an empty string.
    QVERIFY(sql::scalar(db(), "SELECT LeaseEstateAgentGUID FROM Houses WHERE \"GUID\" = ?", {house}).isNull());
}

void TstHouseLease::newAgentIsChosen()
{
    const QString house = addProperty();
    auto form = open(house);
    QString banner;
    ScriptedDialogRunner runner;
    // The step is queued before the click, because the click itself brings up the dialog and the
    // step has to be there to answer it. The step also copies the dialog's banner text into the
    // variable passed by pointer.
    runner.expect(test::NewFirmStep("Lane", "Lane Property Management", &banner));
    form->btnNewAgent->click();
    // Zero pending steps proves that the dialog really appeared and used the script.
    QCOMPARE(runner.pending(), 0);
    QCOMPARE(banner, QString("Either choose an existing estate agent or enter the new details"));
    QCOMPARE(form->cbLeaseEstateAgentGUID->currentText(), QString("Lane K, Lane Property Management"));
    QVERIFY(form->SaveChanges());
    // Follows the saved key from the house to the agent to the client, so it passes only if the
    // new agent was stored with its client row and the house points to it.
    QCOMPARE(sql::scalar(db(), "SELECT C.Surname FROM Houses H JOIN EstateAgents E ON E.\"GUID\" = H.LeaseEstateAgentGUID "
                               "JOIN Clients C ON C.\"GUID\" = E.ClientGUID WHERE H.\"GUID\" = ?",
                         {house})
                 .toString(),
             QString("Lane"));
}

void TstHouseLease::newAgentButtonOnlyForAdministrators_data()
{
    // The shared helper supplies the "rights" and "shown" columns that the test reads.
    test::AdministratorRows();
}

void TstHouseLease::newAgentButtonOnlyForAdministrators()
{
    QFETCH(int, rights);
    m_dm->Session.AdminAccessRights = rights;
    auto form = open(addProperty());
    // Without the rights the button is not created at all, so the test is for a null pointer and
    // not for visibility.
    QTEST(form->btnNewAgent != nullptr, "shown");
}

void TstHouseLease::savesEveryFieldAndLongNotes()
{
    const QString agent = addAgent("Lee", "Lee Lettings", "Hollowmere");
    const QString house = addProperty();
    // Quotes, a dash, accents, a tick, Japanese characters and line breaks, repeated to a long
    // text, would show up any truncation or loss in encoding on the way to the column and back.
    const QString notes =
        test::RepeatedText(QStringLiteral("Lessor \"Quay Holdings\" – service charge reviewed yearly; résumé ✓ 東京\n"));
    {
        // The form lives in this inner block, so it is destroyed before the row is read back and
        // the later check opens a new one.
        auto form = open(house);
        // The combo box keeps the agent's GUID as item data, so the entry is found by key and not
        // by its display text.
        const int i = form->cbLeaseEstateAgentGUID->findData(agent);
        form->cbLeaseEstateAgentGUID->setCurrentIndex(i);
        emit form->cbLeaseEstateAgentGUID->activated(i);
        form->findChild<QCheckBox*>("cbLeaseCopyAvailable")->click();
        form->findChild<QCheckBox*>("cbLeaseAnySittingTenants")->click();
        auto text = [&](const char* name, const QString& value) {
            auto* e = form->findChild<QLineEdit*>(name);
            e->setText(value);
            // setText does not emit editingFinished, which Qt sends on Return or loss of focus, so
            // it is emitted here to make the form take the value.
            emit e->editingFinished();
        };
        text("edLeaseGroundRentPA", "250");
        text("edLeaseMaintCharge", "1200");
        text("edLeaseNoYears", "125");
        form->findChild<QPlainTextEdit*>("edLeaseNotes")->setPlainText(notes);
        QVERIFY(form->SaveChanges());
        QVERIFY(form->HousesChanged);
    }
    const QSqlRecord r = sql::firstRow(db(), "SELECT LeaseEstateAgentGUID, LeaseCopyAvailable, LeaseAnySittingTenants, "
                                             "LeaseRentFixed, LeaseGroundRentPA, LeaseMaintCharge, LeaseNoYears, LeaseNotes "
                                             "FROM Houses WHERE \"GUID\" = ?",
                                       {house});
    QCOMPARE(r.value(0).toString(), agent);
    QVERIFY(r.value(1).toBool());
    QVERIFY(r.value(2).toBool());
    // This box was never clicked. Its staying false shows that the two clicks above did not reach
    // the wrong column.
    QVERIFY(!r.value(3).toBool());
    QCOMPARE(Money::fromVariant(r.value(4)), Money::fromPounds(250));
    QCOMPARE(Money::fromVariant(r.value(5)), Money::fromPounds(1200));
    QCOMPARE(r.value(6).toInt(), 125);
    QCOMPARE(r.value(7).toString(), notes);
    auto form = open(house);
    // The SQL check covers the write; reopening the window covers the way from the column back
    // into the editor.
    QCOMPARE(form->findChild<QPlainTextEdit*>("edLeaseNotes")->toPlainText(), notes);
}

void TstHouseLease::archivedIsReadOnly()
{
    const QString house = addProperty({{"LeaseNotes", "old"}});
    auto form = open(house, true);
    QVERIFY(!form->aSave->isEnabled());
    QVERIFY(!form->aCancel->isEnabled());
    QVERIFY(form->findChild<QPlainTextEdit*>("edLeaseNotes")->isReadOnly());
    // The rights set in init still create the button; it is archive mode that disables it.
    QVERIFY(!form->btnNewAgent->isEnabled());
    // close() returns false if the form refuses, so this shows that an archived lease closes
    // without being held back.
    QVERIFY(form->close());
}

void TstHouseLease::screenshot()
{
    const QString agent = addAgent("Lee", "Lee Lettings", "Hollowmere", "01632 960123");
    const QString house = addProperty({{"LeaseEstateAgentGUID", agent},
                                       {"LeaseCommencementDate", QDate(1999, 3, 25)},
                                       {"LeaseCopyAvailable", true},
                                       {"LeaseGroundRentPA", "250"},
                                       {"LeaseMaintCharge", "1200"},
                                       {"LeaseNoYears", 125},
                                       {"LeaseNotes", "Service charge reviewed each March."}});
    auto form = open(house);
    form->setWindowTitle("Lease - Flat 4, Quay House");
    form->show();
    // Makes sure the notes are really displayed before the picture is saved.
    QVERIFY(test::ShowsText(*form, QStringLiteral("Service charge reviewed each March.")));
    QVERIFY(test::SaveShot(*form, QStringLiteral("surveys/lease_window")));
}

QTEST_MAIN(TstHouseLease)
#include "tst_houselease.moc"
