// The applicant window's "Additional Applicants" page on real paths: adding an
// existing client, saving, cancelling and removing, a copy of the primary
// applicant's client, the archive view, and the window's close question over
// an additional applicant or a dated note not yet saved.
#include "ApplicantFixture.h"
#include "Shots.h"

#include "applicants/notes/ProspectNotes.h"
#include "applicants/record/ProspectDet.h"
#include "contacts/api/ClientWindow.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/DataModule.h"
#include "shell/record/AdditionalParties.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QtTest>

using namespace hlm;
using namespace hlm::test;

// Each test starts from one applicant, m_prosp, belonging to the client m_client. No real client
// window opens: a handler registered for TClientRequest notes the request in m_asked and returns
// m_answer. A test therefore sets m_answer, triggers an action and then looks at m_asked, the
// panel and the database; comparing the last two tells a pending row from a saved one.
class TestAddApplicants : public QObject {
    Q_OBJECT
private slots:
    // One fixture serves the whole run; begin() and end() bracket the single tests. If start()
    // fails here, Qt Test runs none of them.
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init();
    void cleanup()
    {
        // init() registers a handler each time, and it captures this object, so the old one is
        // removed after every test.
        ModuleRegistry::instance().clear();
        f.end();
    }

    void noneShownEmpty();
    void addSaveCancelAndRemove();
    void addUsingThePrimaryApplicantsDetails_data();
    void addUsingThePrimaryApplicantsDetails();
    void archiveViewChangesNothing();
    void closeAsksAboutAPendingPersonOrNote_data();
    void closeAsksAboutAPendingPersonOrNote();

private:
    std::unique_ptr<TProspPurchaserForm> open(const QString& guid, bool archive = false);
    // Counts what is stored. A row still being edited in the panel is not included.
    int rows(const QString& prosp)
    {
        return f.count(QStringLiteral("SELECT COUNT(*) FROM AddProspects WHERE ProspGUID = ?"), {prosp});
    }
    WindowFixture f;
    QString m_client;
    QString m_prosp;
    // Requests received since init(), oldest first.
    QList<TClientRequest> m_asked;
    // Default-constructed it stands for a client window that was cancelled.
    TClientOutcome m_answer;
};

void TestAddApplicants::init()
{
    // A failure leaves init() at once, and Qt Test then skips the test function, so no test runs
    // on half-prepared tables.
    QVERIFY(f.begin({"Prospects", "AddProspects", "Clients", "Telephones", "MaxRefs", "Houses", "Vendors",
                     "CustomerLettersAtt", "Solicitors", "ProspectsSC", "ProspectsSearch", "Events", "CSPNotes"}));
    // The area numbers returned are not needed here; what counts is that the data module has its
    // classifications before a window opens.
    AddApplicantClasses(f.db(), f.dm());
    m_client = AddApplicantClient(f.db(), QStringLiteral("Primary"));
    m_prosp = AddApplicant(f.db(), m_client);
    // The test object outlives the single tests, so leftovers of an earlier one have to be reset
    // by hand.
    m_asked.clear();
    m_answer = {};
    // m_answer is read when the request arrives, not when the handler is registered, so a test can
    // change it between two triggers.
    ModuleRegistry::instance().add<TClientRequest>([this](const TClientRequest& r) {
        m_asked << r;
        return m_answer;
    });
}

std::unique_ptr<TProspPurchaserForm> TestAddApplicants::open(const QString& guid, bool archive)
{
    auto w = OpenApplicantWindow(f.mainWindow(), guid, archive);
    // AddApplicants is both the tab page and the panel that the tests go on to use.
    w->MainPageControl->setCurrentWidget(w->AddApplicants);
    return w;
}

void TestAddApplicants::noneShownEmpty()
{
    auto w = open(m_prosp);
    TAdditionalPartiesPanel& p = *w->AddApplicants;
    QCOMPARE(p.Rows().RecordCount(), 0);
    QCOMPARE(p.edClient->toPlainText(), QString());
    // The contact grid may have no data set or an empty one; both count as showing nothing.
    QVERIFY(p.gContacts->DataSet() == nullptr || p.gContacts->DataSet()->IsEmpty());
    QVERIFY(!p.aDelete->isEnabled());
    QVERIFY(p.aAdd->isEnabled() && p.aAddSame->isEnabled());
    QCOMPARE(p.aAddSame->text(), QStringLiteral("Add using primary applicant's details"));
}

// Runs through one window from step to step, each starting from the state the last one left. The
// stored rows go from 0 to 1 on saving, stay at 1 through a discarded addition and a declined
// deletion, and return to 0 on the confirmed deletion.
void TestAddApplicants::addSaveCancelAndRemove()
{
    const QString partner = AddApplicantClient(f.db(), QStringLiteral("Partner"));
    auto w = open(m_prosp);
    TAdditionalPartiesPanel& p = *w->AddApplicants;
    // The client window cancelled: nothing changes.
    p.aAdd->trigger();
    // m_answer is still the default from init(), so the request was made but not accepted.
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked[0].banner,
             QStringLiteral("Either choose an existing client as the additional applicant or enter new details"));
    QVERIFY(m_asked[0].additional);
    QCOMPARE(p.Rows().RecordCount(), 0);
    // An existing client chosen: a new row waits for "Save", with a note typed.
    m_answer = TClientOutcome{.accepted = true, .clientGUID = partner};
    p.aAdd->trigger();
    // While a new row is pending, Add is off, so a second person cannot be started before the
    // first is saved or dropped.
    QVERIFY(p.IsEditing() && p.aSave->isEnabled() && !p.aAdd->isEnabled());
    QVERIFY(p.edClient->toPlainText().contains(QStringLiteral("Partner")));
    p.edNotes->setPlainText(QStringLiteral("Buying with her brother"));
    p.aSave->trigger();
    QVERIFY(!p.IsEditing());
    QCOMPARE(rows(m_prosp), 1);
    // Looked up by client, which shows that the note went into the partner's row and not just into
    // some row.
    QCOMPARE(sql::scalar(f.db(), QStringLiteral("SELECT Notes FROM AddProspects WHERE ClientGUID = ?"), {partner}).toString(),
             QStringLiteral("Buying with her brother"));
    QCOMPARE(p.gParties->FooterText(QStringLiteral("gAddProspectsNameAndAddress")), QStringLiteral("1 Additional Applicants"));
    // The single entry is the telephone that AddApplicantClient gives every client.
    QVERIFY(p.gContacts->DataSet() && p.gContacts->DataSet()->RecordCount() == 1);
    // Added again and cancelled: the unsaved row goes.
    p.aAdd->trigger();
    {
        // The answer must be queued before the trigger, because the question is asked and answered
        // inside it. The block ends the script, so each dialog step has a runner of its own.
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("Discard"));
        p.aCancel->trigger();
        QCOMPARE(runner.seen()[0].text.contains(QStringLiteral("Are you sure you want to discard changes?")), true);
    }
    QCOMPARE(p.Rows().RecordCount(), 1);
    QCOMPARE(rows(m_prosp), 1);
    // Removed: the client and its contact entries stay.
    {
        ScriptedDialogRunner runner;
        // Declining comes first, since it needs the row that the confirmed deletion then removes.
        runner.click(QStringLiteral("Don't Delete"));
        p.aDelete->trigger();
        QVERIFY(runner.seen()[0].text.contains(QStringLiteral("Do you wish to delete this applicant?")));
    }
    QCOMPARE(rows(m_prosp), 1);
    {
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("Delete"));
        p.aDelete->trigger();
    }
    QCOMPARE(rows(m_prosp), 0);
    // Deletion removes the link in AddProspects; the person is still a client in their own right.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Clients WHERE \"GUID\" = ?"), {partner}), 1);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Telephones WHERE ClientGUID = ?"), {partner}), 1);
    QVERIFY(!p.aDelete->isEnabled());
}

void TestAddApplicants::addUsingThePrimaryApplicantsDetails_data()
{
    QTest::addColumn<int>("entries");
    QTest::newRow("with two contact entries") << 2;
    // The copy must also work when there is nothing to copy from the contact list.
    QTest::newRow("without contact entries") << 0;
}

void TestAddApplicants::addUsingThePrimaryApplicantsDetails()
{
    QFETCH(int, entries);
    // AddApplicantClient has already added one telephone, which would spoil the exact count
    // compared below.
    sql::exec(f.db(), QStringLiteral("DELETE FROM Telephones WHERE ClientGUID = ?"), {m_client});
    // With two entries the device types are 1 and 2. Both are marked as default, so that the later
    // count of 0 proves the mark is dropped in the copy.
    for (int i = 0; i < entries; ++i)
        InsertRow(f.db(), QStringLiteral("Telephones"),
                  {{"ClientGUID", m_client}, {"DeviceType", i + 1}, {"Address", QStringLiteral("0770090000%1").arg(i)},
                   {"Default", true}});
    // Company is a detail the copy should keep and FirstNames one it should lose. Both are written
    // before the window opens, so it reads them with the client.
    sql::exec(f.db(), QStringLiteral("UPDATE Clients SET Company = ?, FirstNames = ? WHERE \"GUID\" = ?"),
              {QStringLiteral("Acme"), QStringLiteral("Pat"), m_client});
    auto w = open(m_prosp);
    TAdditionalPartiesPanel& p = *w->AddApplicants;
    // Taken as a baseline, so the check rests on one client being added and not on how many there
    // were.
    const int clients = f.count(QStringLiteral("SELECT COUNT(*) FROM Clients"));
    p.aAddSame->trigger();
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Clients")), clients + 1);
    // Unlike aAdd, this action stores the row at once, without aSave. It also stays although
    // m_answer is the default, meaning the client window was not accepted.
    QCOMPARE(rows(m_prosp), 1);
    // Exactly one row was just counted, so this can only be the copy's GUID.
    const QString copy = sql::scalar(f.db(), QStringLiteral("SELECT ClientGUID FROM AddProspects WHERE ProspGUID = ?"),
                                     {m_prosp}).toString();
    const QSqlRecord c = sql::firstRow(f.db(), QStringLiteral("SELECT * FROM Clients WHERE \"GUID\" = ?"), {copy});
    QCOMPARE(c.value(QStringLiteral("Address_Town")).toString(), QStringLiteral("Hollowmere"));
    QCOMPARE(c.value(QStringLiteral("Company")).toString(), QStringLiteral("Acme"));
    // The names are blank because the copy stands for another person, who shares the address and
    // company but not the name.
    QVERIFY(c.value(QStringLiteral("Surname")).toString().isEmpty());
    QVERIFY(c.value(QStringLiteral("FirstNames")).toString().isEmpty());
    QVERIFY(c.value(QStringLiteral("ClientRef")).toString().startsWith(QStringLiteral("HOL")));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Telephones WHERE ClientGUID = ?"), {copy}), entries);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Telephones WHERE ClientGUID = ? AND \"Default\" = ?"), {copy, true}), 0);
    // The client window opened on the copy, to type the names.
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked[0].clientGUID, copy);
    QCOMPARE(m_asked[0].banner, QStringLiteral("Editing existing additional applicant"));
    QVERIFY(m_asked[0].startEditing);
    QCOMPARE(p.Rows().RecordCount(), 1);
    QVERIFY(!p.IsEditing());
}

void TestAddApplicants::archiveViewChangesNothing()
{
    const QString partner = AddApplicantClient(f.db(), QStringLiteral("Partner"));
    // Inserted directly and before the window opens, so the panel shows stored rows and none of
    // its own actions is involved.
    InsertRow(f.db(), QStringLiteral("AddProspects"), {{"ProspGUID", m_prosp}, {"ClientGUID", partner}, {"Notes", "Old note"}});
    const QString other = AddApplicantClient(f.db(), QStringLiteral("Sibling"), QStringLiteral("Northby"));
    InsertRow(f.db(), QStringLiteral("AddProspects"), {{"ProspGUID", m_prosp}, {"ClientGUID", other}});
    {
        // The block closes and destroys the ordinary window before the archive one opens on the
        // same applicant.
        auto w = open(m_prosp);
        QCOMPARE(w->AddApplicants->Rows().RecordCount(), 2);
        TGrid* g = w->AddApplicants->gParties;
        QStringList names;
        // Gathers the names from all rows, so the check does not depend on the order in which the
        // grid sorts them.
        for (int r = 0; r < g->Model()->rowCount(); ++r)
            names << g->Model()->index(r, g->Model()->columnIndex(QStringLiteral("gAddProspectsNameAndAddress"))).data().toString();
        QVERIFY2(names.contains(QStringLiteral("Partner, 1 High Street, Hollowmere, HM1 1AA")), qPrintable(names.join('|')));
        // Either sign is enough: the telephone number somewhere in the window, or a filled client
        // box.
        QVERIFY(ShowsText(*w, QStringLiteral("01632 960000")) || !w->AddApplicants->edClient->toPlainText().isEmpty());
        // The window was asked to be 1024 by 740, but a layout's minimum size can force it larger;
        // this catches a page that has outgrown the screen size.
        QVERIFY(w->width() <= 1024 && w->height() <= 768);
        Shoot(*w, QStringLiteral("applicants/additional-applicants"));
    }
    auto w = open(m_prosp, true);
    TAdditionalPartiesPanel& p = *w->AddApplicants;
    // The rows are still listed in the archive view; what it takes away is every means of changing
    // them.
    QCOMPARE(p.Rows().RecordCount(), 2);
    for (QAction* a : {p.aAdd, p.aAddSame, p.aSave, p.aCancel, p.aDelete})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(p.edNotes->isReadOnly());
}

void TestAddApplicants::closeAsksAboutAPendingPersonOrNote_data()
{
    QTest::addColumn<bool>("note");
    QTest::addColumn<bool>("mandatory"); // contact reason and method required, and not given
    QTest::addColumn<QString>("answer");
    // closes is the result expected from close(), and saved the number of matching rows stored
    // afterwards.
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("saved");
    QTest::newRow("person, saved") << false << false << "Save" << true << 1;
    QTest::newRow("person, dropped") << false << false << "Don't Save" << true << 0;
    QTest::newRow("person, window kept") << false << false << "Cancel" << false << 0;
    QTest::newRow("note, saved") << true << false << "Save" << true << 1;
    QTest::newRow("note, dropped") << true << false << "Don't Save" << true << 0;
    QTest::newRow("note, window kept") << true << false << "Cancel" << false << 0;
    // Save is chosen but refused, so the outcome is that of Cancel: the window stays and nothing
    // is written.
    QTest::newRow("note refused, window kept") << true << true << "Save" << false << 0;
}

void TestAddApplicants::closeAsksAboutAPendingPersonOrNote()
{
    QFETCH(bool, note);
    QFETCH(bool, mandatory);
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    QFETCH(int, saved);
    // Set in each data row, to false as well, so that no row relies on a value left by another.
    f.dm().AdminSettings.MandatoryContactReasons = mandatory;
    const QString partner = AddApplicantClient(f.db(), QStringLiteral("Partner"));
    auto w = open(m_prosp);
    // Evaluated anew at each call: it must be true before closing, and afterwards the opposite of
    // closes.
    const auto pending = [&] { return note ? w->DatedNotes->IsEditing() : w->AddApplicants->IsEditing(); };
    // Matches the typed text as well as the applicant, so a row saved without the text does not
    // count.
    const auto written = [&] {
        return note ? f.count(QStringLiteral("SELECT COUNT(*) FROM CSPNotes WHERE ProspGUID = ? AND Comments = ?"),
                              {m_prosp, QStringLiteral("Wants a garden")})
                    : f.count(QStringLiteral("SELECT COUNT(*) FROM AddProspects WHERE ProspGUID = ? AND ClientGUID = ? "
                                             "AND Notes = ?"),
                              {m_prosp, partner, QStringLiteral("Buying with her brother")});
    };
    if (note) {
        w->DatedNotes->aDNAdd->trigger();
        // Only the comment is filled in. Contact reason and method stay empty, which is what gets
        // the note refused when they are mandatory.
        w->DatedNotes->qCSPNotes().FieldByName(QStringLiteral("Comments")).SetValue(QStringLiteral("Wants a garden"));
    } else {
        m_answer = TClientOutcome{.accepted = true, .clientGUID = partner};
        w->AddApplicants->aAdd->trigger();
        w->AddApplicants->edNotes->setPlainText(QStringLiteral("Buying with her brother"));
    }
    // Both the page and the whole window must report the change; without one pending, the answers
    // below would prove nothing.
    QVERIFY(pending() && w->IsEditing());
    {
        ScriptedDialogRunner runner;
        // Cancel is given as a dialog result, the other answers by the caption of their button.
        if (answer == QLatin1String("Cancel"))
            runner.answer(mrCancel);
        else
            runner.click(answer);
        // The refusal brings up a second message after the question, so its answer is queued
        // second.
        if (mandatory)
            runner.answer(mrOk);
        // QWidget::close() returns false when the window declines to close, and the dialogs run
        // within this call.
        QCOMPARE(w->close(), closes);
        QCOMPARE(runner.faults(), 0);
        QVERIFY(runner.seen()[0].text.contains(QStringLiteral("Save changes?")));
        if (mandatory)
            QVERIFY(runner.seen()[1].text.contains(QStringLiteral("Contact Reason and Method are mandatory!")));
    }
    // Read from the database after the dialogs are done, so it shows what was really stored
    // whatever the window reports.
    QCOMPARE(written(), saved);
    // A window kept open keeps what was typed, still to be saved.
    QCOMPARE(pending(), !closes);
    QCOMPARE(w->isVisible(), !closes);
}

// Supplies main() with the application object that widgets need. The include below brings in the
// generated meta-object code, needed because a class with Q_OBJECT is defined in this .cpp.
QTEST_MAIN(TestAddApplicants)
#include "tst_addapplicants.moc"
