// The applicant window's "Additional Applicants" page on real paths: adding an
// existing client, saving, cancelling and removing, a copy of the primary
// applicant's client, and the archive view.
#include "ApplicantFixture.h"
#include "Shots.h"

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

class TestAddApplicants : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init();
    void cleanup()
    {
        ModuleRegistry::instance().clear();
        f.end();
    }

    void noneShownEmpty();
    void addSaveCancelAndRemove();
    void addUsingThePrimaryApplicantsDetails_data();
    void addUsingThePrimaryApplicantsDetails();
    void archiveViewChangesNothing();

private:
    std::unique_ptr<TProspPurchaserForm> open(const QString& guid, bool archive = false);
    int rows(const QString& prosp)
    {
        return f.count(QStringLiteral("SELECT COUNT(*) FROM AddProspects WHERE ProspGUID = ?"), {prosp});
    }
    WindowFixture f;
    QString m_client;
    QString m_prosp;
    QList<TClientRequest> m_asked;
    TClientOutcome m_answer;
};

void TestAddApplicants::init()
{
    QVERIFY(f.begin({"Prospects", "AddProspects", "Clients", "Telephones", "MaxRefs", "Houses", "Vendors",
                     "CustomerLettersAtt", "Solicitors", "ProspectsSC", "ProspectsSearch", "Events"}));
    AddApplicantClasses(f.db(), f.dm());
    m_client = AddApplicantClient(f.db(), QStringLiteral("Primary"));
    m_prosp = AddApplicant(f.db(), m_client);
    m_asked.clear();
    m_answer = {};
    ModuleRegistry::instance().add<TClientRequest>([this](const TClientRequest& r) {
        m_asked << r;
        return m_answer;
    });
}

std::unique_ptr<TProspPurchaserForm> TestAddApplicants::open(const QString& guid, bool archive)
{
    auto w = OpenApplicantWindow(f.mainWindow(), guid, archive);
    w->MainPageControl->setCurrentWidget(w->AddApplicants);
    return w;
}

void TestAddApplicants::noneShownEmpty()
{
    auto w = open(m_prosp);
    TAdditionalPartiesPanel& p = *w->AddApplicants;
    QCOMPARE(p.Rows().RecordCount(), 0);
    QCOMPARE(p.edClient->toPlainText(), QString());
    QVERIFY(p.gContacts->DataSet() == nullptr || p.gContacts->DataSet()->IsEmpty());
    QVERIFY(!p.aDelete->isEnabled());
    QVERIFY(p.aAdd->isEnabled() && p.aAddSame->isEnabled());
    QCOMPARE(p.aAddSame->text(), QStringLiteral("Add using primary applicant's details"));
}

void TestAddApplicants::addSaveCancelAndRemove()
{
    const QString partner = AddApplicantClient(f.db(), QStringLiteral("Partner"));
    auto w = open(m_prosp);
    TAdditionalPartiesPanel& p = *w->AddApplicants;
    // The client window cancelled: nothing changes.
    p.aAdd->trigger();
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked[0].banner,
             QStringLiteral("Either choose an existing client as the additional applicant or enter new details"));
    QVERIFY(m_asked[0].additional);
    QCOMPARE(p.Rows().RecordCount(), 0);
    // An existing client chosen: a new row waits for "Save", with a note typed.
    m_answer = TClientOutcome{.accepted = true, .clientGUID = partner};
    p.aAdd->trigger();
    QVERIFY(p.IsEditing() && p.aSave->isEnabled() && !p.aAdd->isEnabled());
    QVERIFY(p.edClient->toPlainText().contains(QStringLiteral("Partner")));
    p.edNotes->setPlainText(QStringLiteral("Buying with her brother"));
    p.aSave->trigger();
    QVERIFY(!p.IsEditing());
    QCOMPARE(rows(m_prosp), 1);
    QCOMPARE(sql::scalar(f.db(), QStringLiteral("SELECT Notes FROM AddProspects WHERE ClientGUID = ?"), {partner}).toString(),
             QStringLiteral("Buying with her brother"));
    QCOMPARE(p.gParties->FooterText(QStringLiteral("gAddProspectsNameAndAddress")), QStringLiteral("1 Additional Applicants"));
    QVERIFY(p.gContacts->DataSet() && p.gContacts->DataSet()->RecordCount() == 1);
    // Added again and cancelled: the unsaved row goes.
    p.aAdd->trigger();
    {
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
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Clients WHERE \"GUID\" = ?"), {partner}), 1);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Telephones WHERE ClientGUID = ?"), {partner}), 1);
    QVERIFY(!p.aDelete->isEnabled());
}

void TestAddApplicants::addUsingThePrimaryApplicantsDetails_data()
{
    QTest::addColumn<int>("entries");
    QTest::newRow("with two contact entries") << 2;
    QTest::newRow("without contact entries") << 0;
}

void TestAddApplicants::addUsingThePrimaryApplicantsDetails()
{
    QFETCH(int, entries);
    sql::exec(f.db(), QStringLiteral("DELETE FROM Telephones WHERE ClientGUID = ?"), {m_client});
    for (int i = 0; i < entries; ++i)
        InsertRow(f.db(), QStringLiteral("Telephones"),
                  {{"ClientGUID", m_client}, {"DeviceType", i + 1}, {"Address", QStringLiteral("0770090000%1").arg(i)},
                   {"Default", true}});
    sql::exec(f.db(), QStringLiteral("UPDATE Clients SET Company = ?, FirstNames = ? WHERE \"GUID\" = ?"),
              {QStringLiteral("Acme"), QStringLiteral("Pat"), m_client});
    auto w = open(m_prosp);
    TAdditionalPartiesPanel& p = *w->AddApplicants;
    const int clients = f.count(QStringLiteral("SELECT COUNT(*) FROM Clients"));
    p.aAddSame->trigger();
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Clients")), clients + 1);
    QCOMPARE(rows(m_prosp), 1);
    const QString copy = sql::scalar(f.db(), QStringLiteral("SELECT ClientGUID FROM AddProspects WHERE ProspGUID = ?"),
                                     {m_prosp}).toString();
    const QSqlRecord c = sql::firstRow(f.db(), QStringLiteral("SELECT * FROM Clients WHERE \"GUID\" = ?"), {copy});
    QCOMPARE(c.value(QStringLiteral("Address_Town")).toString(), QStringLiteral("Hollowmere"));
    QCOMPARE(c.value(QStringLiteral("Company")).toString(), QStringLiteral("Acme"));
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
    InsertRow(f.db(), QStringLiteral("AddProspects"), {{"ProspGUID", m_prosp}, {"ClientGUID", partner}, {"Notes", "Old note"}});
    const QString other = AddApplicantClient(f.db(), QStringLiteral("Sibling"), QStringLiteral("Northby"));
    InsertRow(f.db(), QStringLiteral("AddProspects"), {{"ProspGUID", m_prosp}, {"ClientGUID", other}});
    {
        auto w = open(m_prosp);
        QCOMPARE(w->AddApplicants->Rows().RecordCount(), 2);
        TGrid* g = w->AddApplicants->gParties;
        QStringList names;
        for (int r = 0; r < g->Model()->rowCount(); ++r)
            names << g->Model()->index(r, g->Model()->columnIndex(QStringLiteral("gAddProspectsNameAndAddress"))).data().toString();
        QVERIFY2(names.contains(QStringLiteral("Partner, 1 High Street, Hollowmere, HM1 1AA")), qPrintable(names.join('|')));
        QVERIFY(ShowsText(*w, QStringLiteral("01632 960000")) || !w->AddApplicants->edClient->toPlainText().isEmpty());
        QVERIFY(w->width() <= 1024 && w->height() <= 768);
        Shoot(*w, QStringLiteral("applicants/additional-applicants"));
    }
    auto w = open(m_prosp, true);
    TAdditionalPartiesPanel& p = *w->AddApplicants;
    QCOMPARE(p.Rows().RecordCount(), 2);
    for (QAction* a : {p.aAdd, p.aAddSame, p.aSave, p.aCancel, p.aDelete})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(p.edNotes->isReadOnly());
}

QTEST_MAIN(TestAddApplicants)
#include "tst_addapplicants.moc"
