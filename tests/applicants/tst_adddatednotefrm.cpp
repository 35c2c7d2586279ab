// The copy-a-dated-note dialog: which records it offers for each kind of copy
// and criteria, and how a record is chosen, by the list or the look-up.
#include "ApplicantFixture.h"

#include "applicants/api/ApplicantLookup.h"
#include "applicants/api/ApplicantsModules.h"
#include "applicants/notes/AddDatedNoteFrm.h"
#include "applicants/notes/NoteCopyCandidates.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/DataModule.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace hlm;
using namespace hlm::test;

// QtTest calls candidates_data before init has filled m, so the data rows can't hold GUIDs. They
// hold short keys such as "chainA", and candidates turns these into GUIDs once init has built that
// row's records.
class TestAddDatedNoteFrm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init();
    void cleanup()
    {
        // The registry is shared by the whole process, so a handler left by one test would still
        // answer in the next. lookUpTakesOnlyListedRecords depends on this, as it first expects
        // the look-up button to be disabled.
        ModuleRegistry::instance().clear();
        f.end();
    }

    void candidates_data();
    void candidates();
    void chooseAndGo();
    void lookUpTakesOnlyListedRecords();

private:
    QString house(const QString& street, bool archived = false);
    QString applicant(const QString& surname, const QString& street, bool archived = false);
    WindowFixture f;
    QHash<QString, QString> m; // name -> GUID
};

QString TestAddDatedNoteFrm::house(const QString& street, bool archived)
{
    // The house number is fixed at 1, so the lower-case address sorts by street: "1 alder road",
    // "1 beech road", "1 cedar road", "1 start road". The expected property lists follow that
    // order.
    const QString h = InsertRow(f.db(), QStringLiteral("Houses"),
                                {{"Address_HouseNo", "1"}, {"Address_Street", street}, {"Address_Town", "Hollowmere"},
                                 {"AddressStringLower", QStringLiteral("1 ") + street.toLower()}, {"Archived", archived}});
    InsertRow(f.db(), QStringLiteral("Vendors"), {{"HouseGUID", h}, {"ClientGUID", AddApplicantClient(f.db(), street + "Owner")}});
    return h;
}

QString TestAddDatedNoteFrm::applicant(const QString& surname, const QString& street, bool archived)
{
    const QString c = AddApplicantClient(f.db(), surname);
    // The streets give the applicants their expected order: Ash, Birch, Cherry, Damson. By surname
    // the list would start with Matched instead of Viewer.
    sql::exec(f.db(), QStringLiteral("UPDATE Clients SET Address_Street = ? WHERE \"GUID\" = ?"), {street, c});
    return AddApplicant(f.db(), c, {{"Archived", archived}});
}

void TestAddDatedNoteFrm::init()
{
    QVERIFY(f.begin({"Prospects", "Clients", "Telephones", "Houses", "Vendors", "Chain", "Viewings", "Offers",
                     "Matches"}));
    m.clear();
    m["from"] = house("Start Road");
    // Beech is added before Alder on purpose: the expected chain is chainA, chainB, so a list in
    // order of insertion would fail.
    m["chainB"] = house("Beech Road");
    m["chainA"] = house("Alder Road");
    m["chainGone"] = house("Gone Road", true);
    m["plain"] = house("Cedar Road");
    // The start is linked to itself and to an archived house as well, so the chain list must drop
    // both. "plain" is left out of the chain, which shows that unlinked houses aren't offered.
    for (const char* k : {"from", "chainA", "chainB", "chainGone"})
        InsertRow(f.db(), QStringLiteral("Chain"), {{"HouseGUID", m["from"]}, {"OrigHouseGUID", m[k]}});
    m["viewer"] = applicant("Viewer", "Ash Lane");
    m["offerer"] = applicant("Offerer", "Birch Lane");
    m["matched"] = applicant("Matched", "Cherry Lane");
    m["other"] = applicant("Other", "Damson Lane");
    m["archived"] = applicant("Archived", "Elm Lane", true);
    InsertRow(f.db(), QStringLiteral("Viewings"), {{"HouseGUID", m["from"]}, {"ProspGUID", m["viewer"]}});
    // A second viewing by the same applicant; a plain join would then list Viewer twice.
    InsertRow(f.db(), QStringLiteral("Viewings"), {{"HouseGUID", m["from"]}, {"ProspGUID", m["viewer"]}});
    InsertRow(f.db(), QStringLiteral("Offers"), {{"HouseGUID", m["from"]}, {"ProspGUID", m["offerer"]}});
    InsertRow(f.db(), QStringLiteral("Matches"), {{"HouseGUID", m["from"]}, {"ProspGUID", m["matched"]}});
    // An archived applicant with a real match: being linked to the property must not be enough to
    // be offered.
    InsertRow(f.db(), QStringLiteral("Matches"), {{"HouseGUID", m["from"]}, {"ProspGUID", m["archived"]}});
    // This is the one link of "other", and it goes to "plain". It keeps that applicant out of the
    // list for "from" and gives the last data row its single property.
    InsertRow(f.db(), QStringLiteral("Viewings"), {{"HouseGUID", m["plain"]}, {"ProspGUID", m["other"]}});
}

void TestAddDatedNoteFrm::candidates_data()
{
    QTest::addColumn<bool>("applicants");
    QTest::addColumn<bool>("chain");
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("matched");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("the chain, without the start and the archived")
        << false << true << "from" << false << QStringList{"chainA", "chainB"};
    QTest::newRow("every current applicant") << true << false << "from" << false
                                             << QStringList{"viewer", "offerer", "matched", "other"};
    QTest::newRow("applicants seen with the property, once each")
        << true << false << "from" << true << QStringList{"viewer", "offerer", "matched"};
    // Here the starting record is an applicant, so "from" is an ordinary property and is listed
    // with the rest. In the chain row it is the start and is left out.
    QTest::newRow("every current property") << false << false << "viewer" << false
                                            << QStringList{"chainA", "chainB", "plain", "from"};
    QTest::newRow("properties the applicant viewed") << false << false << "other" << true << QStringList{"plain"};
}

void TestAddDatedNoteFrm::candidates()
{
    QFETCH(bool, applicants);
    QFETCH(bool, chain);
    QFETCH(QString, from);
    QFETCH(bool, matched);
    QFETCH(QStringList, expected);
    QStringList got;
    // The reverse look-up gives an empty string for a GUID that m doesn't hold, so a record nobody
    // expected shows as a mismatch. The lists are compared in order, so sorting is tested too.
    for (const TNoteCopyCandidate& c : NoteCopyCandidates(f.db(), applicants, chain, m[from], matched))
        got << m.key(c.guid);
    QCOMPARE(got, expected);
}

void TestAddDatedNoteFrm::chooseAndGo()
{
    RegisterApplicantsModules();
    std::unique_ptr<QWidget> made(ModuleRegistry::instance().open(
        TDatedNoteCopyRequest{.owner = f.mainWindow(), .forApplicants = true, .fromGUID = m["from"],
                              .note = QStringLiteral("Called about the survey"), .preselectGUID = m["offerer"]}));
    auto* d = qobject_cast<TAddDatedNoteForm*>(made.get());
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), QStringLiteral("Copy Dated Note"));
    QCOMPARE(d->ChosenGUID(), m["offerer"]); // offered first
    QVERIFY(d->btnGo->isEnabled());
    // Narrowing to the matched applicants drops "other", which takes the list from four to three.
    // The preselected offerer is among those left.
    d->rbMatched->setChecked(true);
    QCOMPARE(d->cbLU->count(), 3);
    QCOMPARE(d->ChosenGUID(), m["offerer"]); // kept while it is still listed
    // Index -1 means no record is chosen, and Go must not be possible then.
    d->cbLU->setCurrentIndex(-1);
    QVERIFY(!d->btnGo->isEnabled());
    d->cbLU->setCurrentIndex(d->cbLU->findData(m["viewer"]));
    d->edNote->setPlainText(QStringLiteral("Called about the survey, twice"));
    d->btnGo->click();
    QCOMPARE(d->result(), int(QDialog::Accepted));
    // The results are read through the interface, after the dialog has closed, so they must
    // survive acceptance.
    auto* copy = dynamic_cast<IDatedNoteCopyDialog*>(d);
    QCOMPARE(copy->ChosenGUID(), m["viewer"]);
    QVERIFY(copy->ChosenText().startsWith(QStringLiteral("Viewer")));
    QCOMPARE(copy->NoteText(), QStringLiteral("Called about the survey, twice"));
    // A chain copy has no criteria and no look-up.
    TAddDatedNoteForm chain(TDatedNoteCopyRequest{.forChain = true, .fromGUID = m["from"]});
    QVERIFY(!chain.rbAll->parentWidget()->isEnabled());
    // This dialog is never shown, so isVisible would be false for everything in it. isHidden tells
    // whether the button itself was hidden.
    QVERIFY(chain.btnLookUp->isHidden());
    QCOMPARE(chain.cbLU->count(), 2);
}

void TestAddDatedNoteFrm::lookUpTakesOnlyListedRecords()
{
    TAddDatedNoteForm d(TDatedNoteCopyRequest{.forApplicants = true, .fromGUID = m["from"]});
    QVERIFY(!d.btnLookUp->isEnabled()); // waits for the look-up
    QString answer = m["archived"];
    // The handler holds a reference to answer, so changing the variable changes what the next
    // look-up returns without registering again.
    ModuleRegistry::instance().add<TApplicantLookupRequest>(
        [&answer](const TApplicantLookupRequest&) { return std::optional<QStringList>(QStringList{answer}); });
    // The archived applicant has a Matches row for this property but isn't listed, so the
    // look-up's answer has to be checked against the list and not against the links.
    d.rbMatched->setChecked(true);
    {
        ScriptedDialogRunner runner;
        runner.answer(mrOk);
        d.LookUp();
        QCOMPARE(runner.seen().size(), 1);
        QVERIFY(runner.seen()[0].text.contains(QStringLiteral("No records match the selection criteria!")));
    }
    // A refused record leaves nothing chosen; no other listed record takes its place.
    QCOMPARE(d.ChosenGUID(), QString());
    answer = m["matched"];
    d.LookUp();
    QCOMPARE(d.ChosenGUID(), m["matched"]);
}

QTEST_MAIN(TestAddDatedNoteFrm)
#include "tst_adddatednotefrm.moc"
