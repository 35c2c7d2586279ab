// The applicant's rules without the window: the pre-save check, a new
// applicant's defaults, the rewrite of its wanted classifications and areas,
// and the list with its classification columns.
#include "ApplicantFixture.h"

#include "applicants/record/ApplicantList.h"
#include "applicants/record/ApplicantRules.h"
#include "platform/db/MemTable.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "shell/data/DataModule.h"

#include <QtTest>

using namespace hlm;
using namespace hlm::test;

// Exercises the applicant rules by calling them directly and comparing the results. The check
// cases copy one passing TApplicantCheck, spoil it and travel as table rows from check_data() to
// check(), which is why the struct is declared as a meta type here. The remaining cases share one
// WindowFixture, started once for the class and begun and ended around each test, so each case
// inserts the rows it needs. Criteria are written inside a db::Unit and committed before they are
// read back.
Q_DECLARE_METATYPE(hlm::TApplicantCheck)

namespace {

// An applicant that passes every check; the rows below spoil one thing each.
TApplicantCheck valid()
{
    TApplicantCheck c;
    c.clientGUID = QStringLiteral("{11111111-1111-1111-1111-111111111111}");
    c.ownStatus = 1;
    c.maxPrice = Money::fromPounds(250000);
    c.minPrice = Money::fromPounds(100000);
    c.criteria = {{QStringLiteral("Type"), 3, 1}, {QStringLiteral("Style"), 2, 2}};
    // The second item has its flag false and no value, so the passing case already holds an unset
    // item that the check must ignore.
    c.appClasses = {{AppClassCaption(QStringLiteral("Budget")), true, 2}, {AppClassCaption(QString()), false, {}}};
    // Makes the mortgage answers below count; with it cleared, a null mortgageReqd passes.
    c.fsAsked = true;
    c.fs.mortgageReqd = true;
    c.fs.mtgRefMade = true;
    c.fs.referrerGUID = QStringLiteral("{22222222-2222-2222-2222-222222222222}");
    // Both this and the kind of the first entry must be non-zero; either one at zero gives the
    // same message.
    c.contactRows = 1;
    c.firstContactType = 1;
    return c;
}

} // namespace

// QtTest calls init() and cleanup() around each test function, and for check() around each data
// row, while initTestCase() and cleanupTestCase() run once for the whole class.
class TestApplicantRules : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init()
    {
        QVERIFY(f.begin({"Prospects", "ProspectsSC", "ProspectsSearch", "Clients", "Telephones", "Events"}));
    }
    void cleanup() { f.end(); }

    void check_data();
    void check();
    void captions();
    void newApplicantDefaults();
    void criteriaRewrite();
    void listLoad();

private:
    WindowFixture f;
};

// Streaming c into a row copies it, so later changes leave earlier rows alone. A line "c =
// valid()" starts a fresh case; rows without that reset build on the case before them, so the
// order matters there.
void TestApplicantRules::check_data()
{
    QTest::addColumn<TApplicantCheck>("input");
    QTest::addColumn<QString>("message"); // empty: passes
    // The passing rows put 0 here, but check() returns before it compares the editor for them.
    QTest::addColumn<int>("editor");

    using E = TApplicantEditor;
    QTest::newRow("valid") << valid() << QString() << 0;
    TApplicantCheck c = valid();
    c.clientGUID.clear();
    QTest::newRow("no client") << c << "A client must be assigned" << int(E::Client);
    c = valid();
    c.ownStatus = QVariant();
    QTest::newRow("status null") << c << "Status cannot be unknown" << int(E::Status);
    c.ownStatus = 0;
    QTest::newRow("status 0") << c << "Status cannot be unknown" << int(E::Status);
    c = valid();
    c.maxPrice = Money();
    // The minimum is zeroed too, so the maximum is not below it (0 < 0 is false) and only the rule
    // against zero can give the message.
    c.minPrice = Money();
    c.validationDisabled = true;
    QTest::newRow("maximum 0, even with validation disabled")
        << c << "Maximum Price to Pay cannot be zero" << int(E::MaxPrice);
    c = valid();
    // £90,000 is under the £100,000 minimum that valid() sets.
    c.maxPrice = Money::fromPounds(90000);
    c.validationDisabled = true;
    QTest::newRow("maximum below minimum, even disabled")
        << c << "Maximum Price to Pay cannot be less than Minimum Price to Pay" << int(E::MaxPrice);
    c = valid();
    c.minPrice = Money();
    QTest::newRow("minimum 0 passes") << c << QString() << 0;
    c = valid();
    c.criteria = {};
    QTest::newRow("no classification defined") << c << QString() << 0;
    c = valid();
    c.criteria[0].ticked = 0;
    QTest::newRow("class all unticked") << c << "Type - a category must be checked" << int(E::Criteria);
    // The first class is still unticked from the row above; only the switch differs, so the pass
    // comes from the switch.
    c.validationDisabled = true;
    QTest::newRow("disabled skips the criteria") << c << QString() << 0;
    c = valid();
    c.appClasses[0].value = QVariant();
    // The message quotes the caption with the five trailing blanks that AppClassCaption() puts
    // after "Budget".
    QTest::newRow("empty Budget") << c << "Applicant Classification \"Budget     \" must be set" << int(E::AppClass);
    c = valid();
    c.appClasses[1].value = QVariant();
    QTest::newRow("hidden item not checked") << c << QString() << 0;
    c = valid();
    c.fs.mortgageReqd = QVariant();
    QTest::newRow("mortgage unanswered") << c << "Mortgage Required must be set" << int(E::MortgageReqd);
    // The mortgage answer is still null here, as in the row above.
    c.fsAsked = false;
    QTest::newRow("tenant without rentals not asked") << c << QString() << 0;
    c = valid();
    c.contactRows = 0;
    QTest::newRow("no contact entries") << c << "At least one contact number must be given" << int(E::Contacts);
    c = valid();
    c.firstContactType = 0;
    QTest::newRow("first entry without kind") << c << "At least one contact number must be given" << int(E::Contacts);
    // A default check has no client, status or price, so it would fail several rules if the
    // archive flag did not come first.
    c = TApplicantCheck();
    c.archive = true;
    QTest::newRow("archive always valid") << c << QString() << 0;
}

void TestApplicantRules::check()
{
    QFETCH(TApplicantCheck, input);
    QFETCH(QString, message);
    QFETCH(int, editor);
    const auto problem = CheckApplicant(input);
    if (message.isEmpty()) {
        // The message is looked up only when there is a problem, because the description may be
        // evaluated even when the check passes.
        QVERIFY2(!problem, qPrintable(problem ? problem->message : QString()));
        return;
    }
    // Stops the test here when no problem came back, before the lines below dereference it.
    QVERIFY(problem);
    QCOMPARE(problem->message, message);
    QCOMPARE(int(problem->editor), editor);
}

void TestApplicantRules::captions()
{
    QCOMPARE(AppClassCaption(QStringLiteral("Budget")), QStringLiteral("Budget     "));
    // The first argument picks the verb (1 buying, 3 renting) and the second the ending: 0 adds
    // nothing, 1 adds the address, 2 says there are several.
    QCOMPARE(BuyingCaption(1, 0, {}), QStringLiteral("Buying"));
    QCOMPARE(BuyingCaption(1, 1, QStringLiteral("1 High Street")), QStringLiteral("Buying 1 High Street"));
    QCOMPARE(BuyingCaption(3, 2, {}), QStringLiteral("Renting Multiple Properties"));
    // The text is cut straight after the town, found regardless of case, so ", HM1 1AA" is
    // dropped. When the town does not occur, the text comes back whole.
    QCOMPARE(ApplicantWindowCaption(QStringLiteral("Smith, 1 High Street, HOLLOWMERE, HM1 1AA"), QStringLiteral("Hollowmere")),
             QStringLiteral("Smith, 1 High Street, HOLLOWMERE"));
    QCOMPARE(ApplicantWindowCaption(QStringLiteral("Smith, 1 High Street"), QStringLiteral("Elsewhere")),
             QStringLiteral("Smith, 1 High Street"));
    // A null answer means the question is still open and must not read as false.
    QCOMPARE(FinancialServicesCaption(QVariant()), QStringLiteral("Financial Services"));
    QCOMPARE(FinancialServicesCaption(false), QStringLiteral("Mortgage Not Required"));
    // "1 Year" of the review list is 360 days.
    QCOMPARE(f.dm().PickList(QStringLiteral("ReviewFreq")).DescriptionOf(360), QStringLiteral("1 Year"));
    // Counts back in days, not calendar years: 360 days before 10 June 2027 is 15 June 2026, five
    // days short of a full year.
    QCOMPARE(LastReviewDate(QDate(2027, 6, 10), 360), QDate(2026, 6, 15));
    // The second argument is used only when the first is empty.
    QCOMPARE(ApplicantRefPrefix(QStringLiteral("KEN"), QStringLiteral("HOL")), QStringLiteral("KEN"));
    QCOMPARE(ApplicantRefPrefix(QString(), QStringLiteral("HOL")), QStringLiteral("HOL"));
    QCOMPARE(NegotiatorChangeComment(QStringLiteral("Jane"), QStringLiteral("{X}")),
             QStringLiteral("Negotiator set as \"Jane\" From \"{X}\""));
}

void TestApplicantRules::newApplicantDefaults()
{
    TTable p(f.db(), QStringLiteral("Prospects"));
    // The condition matches no row, so the table opens with its fields but no records, and
    // Append() starts the only one.
    p.SetWhere(QStringLiteral("1 = 0"));
    p.Open();
    p.Append();
    TNewApplicantContext c;
    c.guid = QStringLiteral("{33333333-3333-3333-3333-333333333333}");
    c.prospRef = QStringLiteral("KEN0000007");
    c.clientGUID = AddApplicantClient(f.db(), QStringLiteral("Stone"));
    c.loginGUID = f.dm().Session.LoginGUID;
    // The date is passed in, so the expected RegistrationDate does not depend on the day the test
    // runs.
    c.today = QDate(2026, 6, 15);
    c.defSaleType = 3;
    c.fillSearchTown = true;
    c.branchName = QStringLiteral("Hollowmere Central");
    c.defInclMatching = false;
    ApplyNewApplicantDefaults(p, c);
    // The defaults leave this question unanswered instead of storing false.
    QVERIFY(p.FieldByName(QStringLiteral("MtgRefMade")).IsNull());
    p.Post();
    // Reads the row back with plain SQL, so the checks below see what Post() stored and not the
    // edit buffer.
    const QSqlRecord r = sql::firstRow(f.db(), QStringLiteral("SELECT * FROM Prospects WHERE \"GUID\" = ?"), {c.guid});
    QCOMPARE(r.value("ManagingMnem").toString(), QStringLiteral("KEN"));
    QCOMPARE(r.value("ProspRef").toString(), QStringLiteral("KEN0000007"));
    QCOMPARE(r.value("DependentSale").toBool(), false);
    QCOMPARE(r.value("SaleTypeInt").toInt(), 3);
    QCOMPARE(r.value("SearchString").toString(), QStringLiteral("Hollowmere Central"));
    QCOMPARE(r.value("IncInSearch").toBool(), false);
    QCOMPARE(r.value("AllowMatchingText").toBool(), true);
    QCOMPARE(r.value("NegotiatorGUID").toString(), c.loginGUID);
    QCOMPARE(r.value("RegistrationDate").toDate(), QDate(2026, 6, 15));
}

void TestApplicantRules::criteriaRewrite()
{
    const QString client = AddApplicantClient(f.db(), QStringLiteral("Stone"));
    const QString app = AddApplicant(f.db(), client);
    // Rows of a value that no longer exists, and an area.
    InsertRow(f.db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", app}, {"ClassID", 1}, {"SubID", 99}});
    // Area 7 is the witness for the first write, which must not touch areas.
    InsertRow(f.db(), QStringLiteral("ProspectsSearch"), {{"ProspGUID", app}, {"ID", 7}});
    TApplicantCriteria c;
    c.classesChanged = true;
    c.classTicks = {{1, 1}, {2, 2}};
    {
        db::Unit unit(f.db());
        WriteApplicantCriteria(unit, app, c);
        unit.commit();
    }
    // Equality, not mere presence, shows that the old pair 1/99 was removed before the new ticks
    // went in.
    QCOMPARE(LoadApplicantClassTicks(f.db(), app), (QList<QPair<int, int>>{{1, 1}, {2, 2}}));
    // The areas were not changed: left as stored.
    QCOMPARE(LoadApplicantAreaTicks(f.db(), app), QList<int>{7});
    // classTicks stays filled, but with the flag off it must not be written; the flags alone
    // choose which half is rewritten.
    c.classesChanged = false;
    c.areasChanged = true;
    // Changed and empty means that every stored area is removed.
    c.areaTicks = {};
    {
        db::Unit unit(f.db());
        WriteApplicantCriteria(unit, app, c);
        unit.commit();
    }
    QVERIFY(LoadApplicantAreaTicks(f.db(), app).isEmpty());
    QCOMPARE(LoadApplicantClassTicks(f.db(), app).size(), 2);
}

void TestApplicantRules::listLoad()
{
    AddApplicantClasses(f.db(), f.dm());
    const QString a = AddApplicantClient(f.db(), QStringLiteral("Abbot"));
    sql::exec(f.db(), QStringLiteral("UPDATE Clients SET NextReviewDate = ?, ReviewFreq = 30 WHERE \"GUID\" = ?"),
              {QDate(2026, 7, 1), a});
    const QString appA = AddApplicant(f.db(), a);
    InsertRow(f.db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", appA}, {"ClassID", 1}, {"SubID", 2}});
    const QString appB = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Baker")), {{"Archived", true}});
    // Has no client at all; the list must still show it, so the client lookup may not drop
    // applicants.
    const QString blank = AddApplicant(f.db(), QString(), {{"ProspRef", "HOL0000999"}});

    for (const bool archive : {false, true}) {
        TMemTable list;
        LoadApplicantList(list, f.db(), archive, f.dm().Classifications);
        // The archive flag adds archived applicants to the live ones: Abbot and the blank one
        // without it, Baker as well with it.
        QCOMPARE(list.RecordCount(), archive ? 3 : 2);
        QVERIFY(list.Locate(QStringLiteral("GUID"), appA));
        // Column names are the class and the value in two digits each, so the stored pair 1/2 sets
        // ClassVal0102. The unticked columns exist as well and read false.
        QCOMPARE(list.FieldByName(QStringLiteral("ClassVal0102")).AsBoolean(), true);
        QCOMPARE(list.FieldByName(QStringLiteral("ClassVal0101")).AsBoolean(), false);
        QCOMPARE(list.FieldByName(QStringLiteral("ClassVal0201")).AsBoolean(), false);
        QCOMPARE(list.FieldByName(QStringLiteral("Surname")).AsString(), QStringLiteral("Abbot"));
        // The next review on 1 July 2026 less a frequency of 30 days.
        QCOMPARE(list.FieldByName(QStringLiteral("LastReviewDate")).AsDate(), QDate(2026, 6, 1));
        QVERIFY(list.Locate(QStringLiteral("GUID"), blank));
        QCOMPARE(list.Locate(QStringLiteral("GUID"), appB), archive);
    }
}

QTEST_MAIN(TestApplicantRules)
#include "tst_applicantrules.moc"
