/*
 * Drives the matching window and its two options dialogs over a test database, with handlers in
 * the module registry that record what the window asks of letters, maps, labels and look-ups. A
 * test adds properties and applicants, puts their GUIDs in a TMatchArgs and constructs the window,
 * which has its matched rows as soon as it is built. The test then acts through the grid, the
 * actions or SetInclude, and reads the outcome from the list, the grid model and the Matches and
 * Events tables. The registry outlives a test, so handlers are removed at the end of the test that
 * added them, and some tests remove one first to see its action waiting.
 */
#include "applicants/api/MatchingModules.h"
#include "applicants/matching/ApplicantMatch.h"
#include "applicants/matching/ApplicantMatchFrm.h"
#include "applicants/matching/HouseTypeFrm.h"
#include "applicants/matching/MatchingModule.h"
#include "applicants/matching/ProspTypeFrm.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridModel.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/CheckListEdit.h"
#include "shell/common/ModuleRegistry.h"
#include "letters/api/LetterWindows.h"
#include "letters/api/MergeFields.h"
#include "property/api/PropertyWindows.h"
#include "MatchFixture.h"
#include "Shots.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

using namespace hlm;
using namespace hlm::test;

// Windows and dialogs are local to a test, so they are gone before cleanup stops the fixture whose
// settings and database they use.
class tst_ApplicantMatchFrm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { f.createDatabase(); }
    void cleanupTestCase() { f.dropDatabase(); }
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void groupedByPropertyWithFooters();
    void tickingRecordsAndHeaderTogglesAll();
    void letterBoxClearsSent();
    void oneApplicantGroupedByApplicant();
    void houseTypeForm_data();
    void houseTypeForm();
    void prospTypeFormRefusesNeither();
    void prospTypeFormChoices();
    void registeredForThePropertyWindow();
    void matchFromTheApplicantWindow();
    void propertiesAddedByHand();
    void doubleClickOpensTheOtherRecord();
    void mapOfTheTickedProperties();
    void letterMergedForTheFocusedRow();
    void labelsForTheTickedRowsShown();
    void letterSubjectAndPhrases();

private:
    QString letter(const QString& desc, const QString& kind, const QString& html)
    {
        // The letter's HTML is stored as UTF-8 bytes. Of the kinds used here, "B" can appear in
        // the window's letter box and "V" is left out. Letters must be added before the window is
        // built for the box to hold them.
        return InsertRow(f.db(), QStringLiteral("StandardLetters"),
                         {{"Desc", desc}, {"CustomerType", kind}, {"Letter", html.toUtf8()}, {"LetterMode", 16}});
    }
    // Two properties for two applicants each, matched for their properties.
    TMatchArgs twoByTwo()
    {
        // Both applicants can pay more than either asking price: 300000 and 280000 against 250000
        // and 260000. All four pairs therefore match, rows 0 and 1 for the first property and rows
        // 2 and 3 for the second, and the tests below count on that.
        TMatchArgs args;
        args.houseList << f.property(QStringLiteral("1 High Street, Oxford"), {{"AskPrice", 250000}})
                       << f.property(QStringLiteral("2 Mill Lane, Witney"), {{"AskPrice", 260000}});
        // Able's client is made separately so that it can be given two contacts before the
        // applicant is added; the contact list needs them.
        const QString able = f.client(QStringLiteral("Able"));
        f.contact(able, 1, QStringLiteral("01865 123456"), true);
        f.contact(able, 4, QStringLiteral("able@example.com"));
        f.applicant(QStringLiteral("Able"), {{"MaxPrice", 300000}}, {}, able);
        f.applicant(QStringLiteral("Baker"), {{"MaxPrice", 280000}});
        // With this set, building the window writes a Matches row for each pair, marked with the
        // screen below, which is stored as 4.
        args.storeMatches = true;
        args.fromScreen = stHousesMatch;
        return args;
    }
    MatchFixture f;
};

void tst_ApplicantMatchFrm::groupedByPropertyWithFooters()
{
    letter(QStringLiteral("New Property"), QStringLiteral("B"), QStringLiteral("<p>Dear <b>Sir</b></p>"));
    TApplicantMatchForm w(nullptr, twoByTwo(), f.settings());
    w.resize(1024, 700);
    w.show();
    QCOMPARE(w.List().count(), 4);
    QCOMPARE(w.Found().grouping, TMatchGrouping::ByProperty);
    TGridModel* model = w.gSearch->Model();
    QCOMPARE(model->groupCount(), 2);
    QCOMPARE(model->groupText(0).contains(QStringLiteral("high street")), true);
    // The group heading already tells the property, so its column is hidden. The columns that vary
    // within a group, such as the applicant's maximum price, stay visible.
    QVERIFY(!w.gSearch->ColumnVisible(QStringLiteral("HouseGUID")));
    QVERIFY(w.gSearch->ColumnVisible(QStringLiteral("AppMaxPrice")));
    QVERIFY(!w.gSearch->ColumnVisible(QStringLiteral("PropAskPrice")));
    QCOMPARE(model->footerText(model->columnIndex(QStringLiteral("Include"))), QStringLiteral("4"));
    // This footer counts rows, not different people: two applicants under two properties give 4.
    QCOMPARE(model->footerText(model->columnIndex(QStringLiteral("ProspGUID"))), QStringLiteral("4 Applicants"));
    QCOMPARE(w.cbFindLetter->currentText(), QStringLiteral("New Property"));
    QVERIFY(w.StandardLetter->toPlainText().contains(QStringLiteral("Dear Sir")));
    // The note shows because no handler merges letters here; letterMergedForTheFocusedRow
    // registers one and expects it to be gone.
    QVERIFY(w.lblMergeNote->isVisible());
    // The focused row's applicant and vendor in the contact list.
    QVERIFY(w.gTels->DataSet() && w.gTels->DataSet()->RecordCount() >= 2);
    // The actions of windows not in the program yet say what they wait for.
    QVERIFY(!w.aEmailAllApplicants->isEnabled());
    QVERIFY(w.aEmailAllApplicants->toolTip().startsWith(QStringLiteral("Waits for")));
    // Rows were recorded as the list was made.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Matches WHERE FromScreen = 4")), 4);
    QVERIFY(SaveShot(w, QStringLiteral("applicants/match-results-grouped")));
}

void tst_ApplicantMatchFrm::tickingRecordsAndHeaderTogglesAll()
{
    TApplicantMatchForm w(nullptr, twoByTwo(), f.settings());
    // Taken as a copy, so that the pair's GUIDs are still at hand for the counts after the row has
    // changed.
    const TMatchRow first = w.List().row(0);
    // An earlier day's match of the pair is forgotten with today's.
    InsertRow(f.db(), QStringLiteral("Events"), {{"HouseGUID", first.houseGUID}, {"ProspGUID", first.prospGUID},
                                                 {"EventType", 8}, {"Date", QDate(2026, 1, 5)}});
    w.SetInclude(0, false);
    QVERIFY(!w.List().row(0).include);
    QCOMPARE(w.NumIncludes(), 3);
    // Counts the pair's events of whatever type and date, so both the one just recorded and the
    // one from January must be gone.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE HouseGUID = ? AND ProspGUID = ?"),
                     {first.houseGUID, first.prospGUID}),
             0);
    // A click on a row's tick takes the same road.
    const TMatchRow second = w.List().row(1);
    // The model also holds the group headings, so a list row has to be translated into a model
    // index. The check-state role is the one that a click on a tick box sets.
    TGridModel* m = w.gSearch->Model();
    QVERIFY(m->setData(m->indexOfSourceRow(1, m->columnIndex(QStringLiteral("Include"))), Qt::Unchecked,
                       Qt::CheckStateRole));
    QVERIFY(!w.List().row(1).include);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE HouseGUID = ? AND ProspGUID = ?"),
                     {second.houseGUID, second.prospGUID}),
             0);
    QCOMPARE(w.NumIncludes(), 2);
    // The first row is unticked: the header ticks every row, recording the first again.
    w.IncHeaderClick();
    QCOMPARE(w.NumIncludes(), 4);
    // Two events were left after the two unticks. Ticking all brings back the two missing ones and
    // must not record rows 2 and 3 a second time, which would make 6. The Matches rows are held to
    // the same rule.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE EventType = 8")), 4);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Matches")), 4);
    // ...and the next click on the header unticks them all, forgetting every match.
    emit w.gSearch->View()->header()->sectionClicked(m->columnIndex(QStringLiteral("Include")));
    QCOMPARE(w.NumIncludes(), 0);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE EventType = 8")), 0);
    // The footer has to follow the header's change, not just the list's own count.
    QCOMPARE(w.gSearch->Model()->footerText(w.gSearch->Model()->columnIndex(QStringLiteral("Include"))),
             QStringLiteral("0"));
}

void tst_ApplicantMatchFrm::letterBoxClearsSent()
{
    letter(QStringLiteral("Alpha"), QStringLiteral("B"), QStringLiteral("<p>First letter</p>"));
    letter(QStringLiteral("Beta"), QStringLiteral("B"), QStringLiteral("<p>Second letter</p>"));
    // Two letters that must stay out of the box: this one has the right kind but is left out all
    // the same, and the next has the vendor's kind.
    letter(QStringLiteral("Offer accepted"), QStringLiteral("B"), QStringLiteral("<p>No</p>"));
    letter(QStringLiteral("Vendor"), QStringLiteral("V"), QStringLiteral("<p>No</p>"));
    TApplicantMatchForm w(nullptr, twoByTwo(), f.settings());
    QCOMPARE(w.cbFindLetter->count(), 2);
    TMemTable& t = w.List().table();
    // The mark is set straight in the list's table, as nothing is sent in this test. The field can
    // be changed only between Edit and Post.
    t.SetRecNo(2);
    t.Edit();
    t.FieldByName(QStringLiteral("Sent")).SetAsBoolean(true);
    t.Post();
    QCOMPARE(w.List().sent(), 1);
    // Alpha, at index 0, was loaded when the window opened. Sent marks belong to the loaded
    // letter, so choosing Beta has to take them off, or the marked row would count as already
    // served.
    w.cbFindLetter->setCurrentIndex(1);
    QVERIFY(w.StandardLetter->toPlainText().contains(QStringLiteral("Second letter")));
    QCOMPARE(w.List().sent(), 0);
}

void tst_ApplicantMatchFrm::oneApplicantGroupedByApplicant()
{
    f.property(QStringLiteral("1 High Street, Oxford"), {{"AskPrice", 250000}});
    f.property(QStringLiteral("2 Mill Lane, Witney"), {{"AskPrice", 260000}});
    TMatchArgs args;
    // With this false, houseList carries applicants' GUIDs in spite of its name, and the window
    // looks for properties to suit them.
    args.houseListIsProps = false;
    args.houseList = {f.applicant(QStringLiteral("Able"), {{"MaxPrice", 300000}})};
    args.passed = TPropertyCriteria{.maxPrice = Money::fromPounds(300000)};
    TApplicantMatchForm w(nullptr, args, f.settings());
    w.resize(1024, 700);
    w.show();
    QCOMPARE(w.List().count(), 2);
    QCOMPARE(w.gSearch->Model()->groupCount(), 1);
    // The mirror of the grouping by property: the applicant is in the heading, and the asking
    // price is what varies from row to row.
    QVERIFY(!w.gSearch->ColumnVisible(QStringLiteral("ProspGUID")));
    QVERIFY(w.gSearch->ColumnVisible(QStringLiteral("PropAskPrice")));
    // These actions deal with several applicants and make no sense for one. An action's isVisible
    // is its own flag, so it can be checked whatever the window shows.
    for (QAction* a : {w.aAddApplicant, w.aEmailAllApplicants, w.aTextAllApplicants, w.aPrintAll})
        QVERIFY(!a->isVisible());
    QVERIFY(w.aAddProperty->isVisible());
    QVERIFY(SaveShot(w, QStringLiteral("applicants/match-results-one-applicant")));
}

void tst_ApplicantMatchFrm::houseTypeForm_data()
{
    QTest::addColumn<bool>("includeSA");
    QTest::addColumn<bool>("store");
    QTest::newRow("defaults on") << true << true;
    QTest::newRow("no stored matches") << false << false;
}

void tst_ApplicantMatchFrm::houseTypeForm()
{
    QFETCH(bool, includeSA);
    QFETCH(bool, store);
    THouseTypeForm d(nullptr, includeSA, store);
    QCOMPARE(d.windowTitle(), QStringLiteral("Matching"));
    // One argument sets both boxes, sale agreed and under offer.
    QCOMPARE(d.cbSaleAgreed->isChecked(), includeSA);
    QCOMPARE(d.cbUnderOffer->isChecked(), includeSA);
    // Without stored matches nothing can be left out as matched before.
    QCOMPARE(d.cbPreviouslyMatched->isChecked(), store);
    QCOMPARE(d.cbPreviouslyMatched->isEnabled(), store);
    ScriptedDialogRunner runner;
    // The script is queued before RunModal, which doesn't return until the dialog has closed; the
    // runner calls it while the dialog is open.
    runner.expect([](QDialog& dlg) { static_cast<THouseTypeForm&>(dlg).aMatch->trigger(); });
    QCOMPARE(RunModal(d), int(QDialog::Accepted));
}

void tst_ApplicantMatchFrm::prospTypeFormRefusesNeither()
{
    TProspTypeForm d(nullptr, QStringLiteral("JQP"), true, {{"Central", "HOL"}}, {{"First Time Buyer", 1}});
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& dlg) {
        auto& form = static_cast<TProspTypeForm&>(dlg);
        // Previously Matched starts unticked, so unticking New leaves neither and the match has to
        // be refused.
        form.cbNew->setChecked(false);
        form.aMatch->trigger();
        // Still open after the refusal; cancelling is always allowed.
        QVERIFY(form.isVisible());
        form.reject();
    });
    // Queued second because the message opens from inside the first script, while the form is
    // still running.
    runner.answer(mrOk); // the refusal's message
    QCOMPARE(RunModal(d), int(QDialog::Rejected));
    // The form and its message, and nothing more.
    QCOMPARE(runner.seen().size(), 2);
    QCOMPARE(runner.faults(), 0);
    bool told = false;
    // Looks through both dialogs, so the test doesn't depend on which of the two was noted first.
    for (const auto& seen : runner.seen())
        told = told || seen.text.contains(QStringLiteral("Either New or Previously Matched must be ticked"));
    QVERIFY(told);
    // One branch: no branch line.
    QVERIFY(!d.layBranches->isVisibleTo(&d));
}

void tst_ApplicantMatchFrm::prospTypeFormChoices()
{
    // Empty initials leave nobody to limit the search to, and without stored matches there is no
    // record of earlier ones, so both boxes are disabled. Two branches are enough to make the
    // branch line appear.
    TProspTypeForm d(nullptr, QString(), false, {{"Central", "HOL"}, {"Witney", "WIT"}},
                     {{"First Time Buyer", 1}, {"Nothing to Sell", 2}, {"Cash Buyer", 4}});
    QVERIFY(!d.cbOwnNegOnly->isEnabled());
    QVERIFY(!d.cbPreviouslyMatched->isEnabled());
    QVERIFY(d.layBranches->isVisibleTo(&d));
    // With no branch ticked the list is empty.
    QVERIFY(d.Choices().branches.isEmpty());
    d.cbBranchesCheck->box(1)->setChecked(true);
    // Statuses work the other way round from branches: they start ticked, and Choices returns the
    // ones that are not. Box 1 is the second entry, "Nothing to Sell", so its value 2 is what
    // comes back.
    d.StatusCheckList->box(1)->setChecked(false);
    MatchChoices c = d.Choices();
    QCOMPARE(c.branches, QStringList{"WIT"});
    QCOMPARE(c.excludedOwnStatuses, QList<int>{2});
    QVERIFY(c.newMatches && !c.previouslyMatched);
    // With everything unticked, all the statuses are excluded, in the order they were given: 1, 2,
    // 4.
    d.btnUntickAll->click();
    QCOMPARE(d.Choices().excludedOwnStatuses, (QList<int>{1, 2, 4}));
    d.btnTickAll->click();
    QVERIFY(d.Choices().excludedOwnStatuses.isEmpty());
}

// The property window's Match opens the options dialog and the matching window by name.
void tst_ApplicantMatchFrm::registeredForThePropertyWindow()
{
    RegisterMatchingWindows();
    ModuleRegistry& registry = ModuleRegistry::instance();
    QVERIFY(registry.has<TApplicantMatchRequest>());
    QVERIFY(registry.has<TMatchOptionsRequest>());
    std::unique_ptr<QWidget> options(registry.open(TMatchOptionsRequest{.userInits = QStringLiteral("JQP")}));
    auto* prosp = qobject_cast<TProspTypeForm*>(options.get());
    QVERIFY(prosp);
    QVERIFY(prosp->cbOwnNegOnly->text().endsWith(QStringLiteral("belonging to: JQP")));

    const QString house = f.property(QStringLiteral("1 Any Road"), {{"AskPrice", 100000}});
    f.applicant(QStringLiteral("Keen"), {{"MaxPrice", 200000}, {"OwnStatusInt", 1}});
    TApplicantMatchRequest r;
    r.houseList = {house};
    r.fromScreen = stHousesMatch;
    // The dialog is passed on without having been run, so its opening choices apply. It is
    // declared before the window and therefore destroyed after it, which keeps this pointer good
    // for the window's whole life.
    r.optionsDialog = prosp;
    r.hideAddProperty = true;
    std::unique_ptr<QWidget> window(registry.open(r));
    auto* match = qobject_cast<TApplicantMatchForm*>(window.get());
    QVERIFY(match);
    QCOMPARE(match->List().count(), 1);
    QVERIFY(!match->aAddProperty->isVisible());
    registry.remove<TApplicantMatchRequest>();
    registry.remove<TMatchOptionsRequest>();
}

// The applicant window's Match: the options asked, then the requirements on screen matched.
void tst_ApplicantMatchFrm::matchFromTheApplicantWindow()
{
    const QString prosp = f.applicant(QStringLiteral("Able"), {{"MaxPrice", 100}, {"ProspRef", "OXF0000007"}});
    // Each of the four properties fits the price and differs in one respect, so the list shows
    // which option removed which: this one has an earlier match event, the second is plain, the
    // third is agreed and the fourth is under offer.
    const QString earlier = f.property(QStringLiteral("1 Seen Before"), {{"AskPrice", 250000}});
    f.property(QStringLiteral("2 New One"), {{"AskPrice", 250000}});
    f.property(QStringLiteral("3 Agreed"), {{"AskPrice", 250000}, {"SaleStatusInt", 4}});
    f.property(QStringLiteral("4 Under Offer"), {{"AskPrice", 250000}, {"SaleStatusInt", 10}});
    InsertRow(f.db(), QStringLiteral("Events"), {{"HouseGUID", earlier}, {"ProspGUID", prosp}, {"EventType", 8},
                                                 {"Date", QDate(2026, 1, 5)}});
    TPropertyCriteria onScreen;
    onScreen.maxPrice = Money::fromPounds(300000); // unsaved: the row still says 100
    ScriptedDialogRunner runner;
    // Both boxes start ticked. Unticking Sale Agreed removes the third property and unticking
    // Previously Matched removes the first. Under Offer is left ticked, so the fourth stays.
    runner.expect([](QDialog& dlg) {
        auto& d = static_cast<THouseTypeForm&>(dlg);
        QVERIFY(d.cbSaleAgreed->isChecked() && d.cbPreviouslyMatched->isChecked());
        d.cbSaleAgreed->setChecked(false);
        d.cbPreviouslyMatched->setChecked(false);
        d.aMatch->trigger();
    });
    // The returned window belongs to the caller, so it goes straight into a unique_ptr. After a
    // cancelled dialog the result is null.
    std::unique_ptr<TApplicantMatchForm> w(RunApplicantMatch(nullptr, prosp, QStringLiteral("OXF0000007"), onScreen));
    QVERIFY(w);
    QStringList found;
    for (int i = 0; i < w->List().count(); ++i)
        found << w->List().row(i).propertyText;
    QCOMPARE(found, (QStringList{"2 new one", "4 under offer"}));
    QVERIFY(!w->aAddApplicant->isVisible());
    // Only the two properties that were listed are recorded, under screen 6; those the options
    // removed leave no row.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Matches WHERE FromScreen = 6")), 2);

    // Cancelled: no window.
    runner.answer(QDialog::Rejected);
    QVERIFY(!RunApplicantMatch(nullptr, prosp, QStringLiteral("OXF0000007"), onScreen));
}

// "Property" waits for the property look-up, then adds what it gives for the applicant.
void tst_ApplicantMatchFrm::propertiesAddedByHand()
{
    f.property(QStringLiteral("1 Matched Road"), {{"AskPrice", 250000}});
    // At 900000 this is three times what the applicant can pay, so it can enter the list only by
    // hand. The archived one below would fit the price, but must be refused even when the look-up
    // returns it.
    const QString agreed = f.property(QStringLiteral("2 Agreed Road"), {{"AskPrice", 900000}, {"SaleStatusInt", 4}});
    const QString archived = f.property(QStringLiteral("3 Archived Road"), {{"AskPrice", 1}, {"Archived", true}});
    TMatchArgs args;
    args.houseListIsProps = false;
    args.houseList = {f.applicant(QStringLiteral("Able"), {{"MaxPrice", 300000}})};
    args.storeMatches = true;
    args.fromScreen = stReportsMatchingPropsToApps;
    ModuleRegistry& registry = ModuleRegistry::instance();
    registry.remove<TPropertyPickRequest>();
    TApplicantMatchForm w(nullptr, args, f.settings());
    QVERIFY(!w.aAddProperty->isEnabled());
    QVERIFY(w.aAddProperty->toolTip().startsWith(QStringLiteral("Waits for")));
    QList<int> asked;
    registry.add<TPropertyPickRequest>([&](const TPropertyPickRequest& r) {
        asked = r.statuses;
        return QStringList{agreed, archived};
    });
    // Checked right after the handler is added, with the window already built and no events
    // processed, so the action has to follow the registry by itself.
    QVERIFY(w.aAddProperty->isEnabled());
    w.aAddProperty->trigger();
    QCOMPARE(asked, (QList<int>{1, 4, 7, 10}));
    QCOMPARE(w.List().count(), 2);
    // The added property comes after the matched one, and its vendor's name and tick have to be
    // filled in as for a matched row.
    QCOMPARE(w.List().row(1).propertyText, QStringLiteral("2 agreed road"));
    QCOMPARE(w.List().row(1).vendFullName, QStringLiteral("Mr O Owner"));
    QVERIFY(w.List().row(1).include);
    // The new row joins the applicant's existing group and doesn't start another.
    QCOMPARE(w.gSearch->Model()->groupCount(), 1);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Matches WHERE FromScreen = 13")), 1);
    registry.remove<TPropertyPickRequest>();
}

// Properties listed: the applicant's window; applicants listed: the property's.
void tst_ApplicantMatchFrm::doubleClickOpensTheOtherRecord()
{
    ModuleRegistry& registry = ModuleRegistry::instance();
    QStringList opened;
    // The handlers only note what was asked and open nothing. The prefix, P for the applicant's
    // window and H for the property's, shows which of the two was called.
    registry.add<TApplicantsRequest>([&](const TApplicantsRequest& r) -> QWidget* {
        opened << QStringLiteral("P") + r.applicantGUID;
        return nullptr;
    });
    registry.add<TPropertyWindowRequest>([&](const TPropertyWindowRequest& r) -> QWidget* {
        opened << QStringLiteral("H") + r.houseGUID;
        return nullptr;
    });
    TMatchArgs args = twoByTwo();
    TApplicantMatchForm byProperty(nullptr, args, f.settings());
    const TMatchRow row = byProperty.List().row(1);
    TGridModel* m = byProperty.gSearch->Model();
    // Sends the view's own signal, so the window's connection is tested as well as the opening.
    emit byProperty.gSearch->View()->doubleClicked(m->indexOfSourceRow(1, m->columnIndex(QStringLiteral("ProspGUID"))));
    QCOMPARE(opened, QStringList{QStringLiteral("P") + row.prospGUID});
    // A group heading opens nothing.
    emit byProperty.gSearch->View()->doubleClicked(m->index(0, 0));
    // The heading has no record behind it, so the count must not move.
    QCOMPARE(opened.size(), 1);

    TMatchArgs forApplicant;
    forApplicant.houseListIsProps = false;
    // An applicant who matched above is now the one being matched for, so properties are listed
    // and the same action must open the other window.
    forApplicant.houseList = {row.prospGUID};
    TApplicantMatchForm byApplicant(nullptr, forApplicant, f.settings());
    byApplicant.OpenRecord(0);
    QCOMPARE(opened.last(), QStringLiteral("H") + byApplicant.List().row(0).houseGUID);
    registry.remove<TApplicantsRequest>();
    registry.remove<TPropertyWindowRequest>();
}

void tst_ApplicantMatchFrm::mapOfTheTickedProperties()
{
    // All three properties get a position, so a property missing from the map is missing because
    // of its tick. The field name is spelled as the table has it.
    const QVariantMap placed{{"AskPrice", 250000}, {"Latitude", 51.75}, {"Longtitude", -1.25}};
    const QString a = f.property(QStringLiteral("1 A Road"), placed);
    const QString b = f.property(QStringLiteral("2 B Road"), placed);
    f.property(QStringLiteral("3 C Road"), placed);
    TMatchArgs args;
    args.houseListIsProps = false;
    args.houseList = {f.applicant(QStringLiteral("Able"), {{"MaxPrice", 300000}})};
    ModuleRegistry& registry = ModuleRegistry::instance();
    registry.remove<TPropertyMapRequest>();
    TApplicantMatchForm w(nullptr, args, f.settings());
    QVERIFY(!w.aGoogleMap->isEnabled());
    TPropertyMapRequest asked;
    registry.add<TPropertyMapRequest>([&](const TPropertyMapRequest& r) -> QWidget* {
        asked = r;
        return nullptr;
    });
    w.SetInclude(2, false);
    // The focused row leads the map request. With rows A, B and C, C unticked and B focused, the
    // GUIDs come as B, then A.
    w.gSearch->FocusRow(1);
    QVERIFY(w.aGoogleMap->isEnabled());
    w.aGoogleMap->trigger();
    QCOMPARE(asked.houseGUIDs, (QStringList{b, a}));
    QCOMPARE(asked.applicantGUID, args.houseList.first());
    registry.remove<TPropertyMapRequest>();
}

void tst_ApplicantMatchFrm::letterMergedForTheFocusedRow()
{
    letter(QStringLiteral("Intro"), QStringLiteral("B"), QStringLiteral("<p>Dear applicant</p>"));
    ModuleRegistry& registry = ModuleRegistry::instance();
    QList<letters::TMergeContext> merged;
    int ticked = 0;
    registry.add<letters::TMergeLetterRequest>([&](const letters::TMergeLetterRequest& r) {
        merged << r.context;
        // Reset at each merge, so the number left is that of the latest one. The caller's rows are
        // counted during the call, and they are all the rows of the list, not just the focused
        // one.
        ticked = 0;
        for (const auto& row : r.context.CallerRows->matchRows())
            ticked += row.Include ? 1 : 0;
        r.letter->setPlainText(QStringLiteral("Merged for ") + r.context.ProspGUID);
        return 1;
    });
    TApplicantMatchForm w(nullptr, twoByTwo(), f.settings());
    w.resize(1024, 700);
    w.show();
    QVERIFY(!w.lblMergeNote->isVisible());
    // A first merge happens without anybody choosing a row, as the window opens with a letter
    // already loaded.
    QVERIFY(!merged.isEmpty());
    // The tick is taken off before the focus moves, so the merge that the focus sets off must
    // already see three ticked rows out of four.
    w.SetInclude(3, false);
    w.gSearch->FocusRow(2);
    const TMatchRow row = w.List().row(2);
    QCOMPARE(merged.last().ProspGUID, row.prospGUID);
    QCOMPARE(merged.last().HouseGUID, row.houseGUID);
    QCOMPARE(merged.last().BranchMnem, QStringLiteral("HOL"));
    QCOMPARE(merged.last().ApplicantClientGUID, row.clientGUID);
    // The vendor isn't part of the row comparison, so this only checks that one was found for the
    // property.
    QVERIFY(!merged.last().VendorClientGUID.isEmpty());
    QCOMPARE(ticked, 3);
    // The handler wrote into the editor it was given, so this proves that the request carries the
    // window's own letter box.
    QCOMPARE(w.StandardLetter->toPlainText(), QStringLiteral("Merged for ") + row.prospGUID);
    registry.remove<letters::TMergeLetterRequest>();
}

void tst_ApplicantMatchFrm::labelsForTheTickedRowsShown()
{
    ModuleRegistry& registry = ModuleRegistry::instance();
    registry.remove<TAddressLabelsRequest>();
    TApplicantMatchForm w(nullptr, twoByTwo(), f.settings());
    w.show();
    QVERIFY(!w.aAddressLabels->isEnabled());
    TAddressLabelsRequest asked;
    registry.add<TAddressLabelsRequest>([&](const TAddressLabelsRequest& r) {
        asked = r;
        return int(r.guids.size());
    });
    QVERIFY(w.aAddressLabels->isEnabled());
    w.SetInclude(1, false);
    // The second property's group closed: its rows are not shown.
    w.gSearch->View()->collapse(w.gSearch->Model()->index(1, 0));
    w.aAddressLabels->trigger();
    QCOMPARE(asked.kind, QStringLiteral("P"));
    // Of the four rows, row 1 is unticked and rows 2 and 3 are in the closed group, which leaves
    // row 0.
    QCOMPARE(asked.guids, QStringList{w.List().row(0).prospGUID});
    w.gSearch->ExpandAll();
    w.aAddressLabels->trigger();
    // Opening the group brings rows 2 and 3 back, while row 1 stays out. Each applicant has a row
    // under both properties, so one GUID comes twice: the request has an entry per row, not per
    // person.
    QCOMPARE(asked.guids, (QStringList{w.List().row(0).prospGUID, w.List().row(2).prospGUID, w.List().row(3).prospGUID}));
    registry.remove<TAddressLabelsRequest>();
}

void tst_ApplicantMatchFrm::letterSubjectAndPhrases()
{
    // Emptied first, because the exact list of menu entries is compared below.
    sql::exec(f.db(), QStringLiteral("DELETE FROM Phrases"));
    InsertRow(f.db(), QStringLiteral("Phrases"), {{"PhraseName", "Viewing"}, {"Phrase", "Call us to view."}});
    letter(QStringLiteral("Alpha"), QStringLiteral("B"),
           QStringLiteral("<p>{EmailSubject:New homes near you}</p><p>Dear applicant</p>"));
    letter(QStringLiteral("Beta"), QStringLiteral("B"), QStringLiteral("<p>Plain</p>"));
    TApplicantMatchForm w(nullptr, twoByTwo(), f.settings());
    // The subject is taken out of the tag in the letter's first paragraph, and the tag must not
    // stay in the text.
    QCOMPARE(w.EmailSubject, QStringLiteral("New homes near you"));
    QVERIFY(!w.StandardLetter->toPlainText().contains(QStringLiteral("EmailSubject")));
    // Another row keeps the loaded letter's subject.
    w.gSearch->FocusRow(2);
    QCOMPARE(w.EmailSubject, QStringLiteral("New homes near you"));
    // Beta has no subject tag, so the window goes back to its own wording and doesn't keep Alpha's
    // subject.
    w.cbFindLetter->setCurrentIndex(1);
    QVERIFY(w.EmailSubject.startsWith(QStringLiteral("Letter from")));

    QStringList items;
    for (QAction* a : w.PhraseMenu->actions())
        items << a->text();
    // The fixed signs come first, and then the phrases from the table.
    QCOMPARE(items, (QStringList{"¼", "½", "¾", "Bullet", "Viewing"}));
    // A phrase goes in at the cursor with nothing added before it, so from the end of "Plain" the
    // text runs on as "PlainCall us to view."
    w.StandardLetter->moveCursor(QTextCursor::End);
    w.PhraseMenu->actions().last()->trigger();
    QVERIFY(w.StandardLetter->toPlainText().contains(QStringLiteral("PlainCall us to view.")));
}

QTEST_MAIN(tst_ApplicantMatchFrm)
#include "tst_applicantmatchfrm.moc"
