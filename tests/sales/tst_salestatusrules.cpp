/*
 * Runs ValidateSaleDetails over a table of status changes and compares the rule that ended the
 * check, the message, the field to focus and the record as it stands afterwards. Records are
 * written as short words in a string: details() builds a TSaleDetails from them and setIn() reads
 * the record back into words, so both have to know the same words. Two more tests cover which
 * questions are put to the user and when a stored AML assessment counts as complete.
 */
#include "OfferFixture.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "sales/progression/SaleStatusRules.h"

#include <QtTest>

using namespace hlm;

// QTest keeps column values by meta type, so the enum needs this before it can be a data column.
// The macro has to stand outside any namespace, hence the full name.
Q_DECLARE_METATYPE(hlm::TSaleField)

namespace {

// Differs from Day on purpose: a date filled in by the check can then be told from one that
// details() put there.
const QDate Today(2026, 6, 15);
const QDate Day(2026, 3, 1);
const QString House = QStringLiteral("{house}");
const QString Buyer = QStringLiteral("{buyer}");

// The record from the names of the values that are set.
TSaleDetails details(const QStringList& set)
{
    TSaleDetails d;
    // Set whatever the words say, because the vendor's assessment is looked up by this GUID in
    // rules().
    d.houseGUID = House;
    // Compares whole words, so a misspelt word in a row sets nothing and raises no error.
    const auto has = [&](const char* v) { return set.contains(QLatin1String(v)); };
    if (has("prosp"))
        d.prospGUID = Buyer;
    if (has("tax"))
        d.taxBand = QStringLiteral("D");
    // Without the word this is a stored 0, not an empty optional. setIn() treats both as not set.
    d.lease = has("lease") ? std::optional<int>(1) : std::optional<int>(0);
    // An asking price that is not named becomes Money(), while the sale price below is left as the
    // record was created. The zero test in setIn() makes the two read alike.
    d.askPrice = has("ask") ? Money::fromPounds(250000) : Money();
    if (has("price"))
        d.salePrice = Money::fromPounds(245000);
    // Pointers to the fields let one loop fill them. A date added here also has to go into the
    // list in setIn(), or a row that uses it will not get its word back.
    const std::pair<const char*, QDate*> dates[] = {
        {"instr", &d.instructionDate}, {"agreed", &d.saleAgreedDate}, {"estx", &d.estExchangeDate},
        {"estc", &d.estCompletionDate}, {"exch", &d.exchangeDate},    {"compl", &d.completionDate},
        {"paid", &d.paidDate},         {"withdrawn", &d.withdrawnDate}, {"fall", &d.fallThroughDate}};
    for (const auto& [name, date] : dates)
        if (has(name))
            *date = Day;
    // One word stands for all three valuation fields.
    if (has("valuation")) {
        d.valuationDate = Day;
        d.valuationAmount = Money::fromPounds(240000);
        d.valuationStatus = QStringLiteral("Booked");
    }
    return d;
}

// The names of the values set in the record, in the order details() reads them.
QStringList setIn(const TSaleDetails& d)
{
    QStringList out;
    if (!d.prospGUID.isEmpty())
        out << QStringLiteral("prosp");
    if (!d.taxBand.isEmpty())
        out << QStringLiteral("tax");
    if (d.lease && *d.lease)
        out << QStringLiteral("lease");
    if (d.askPrice && !d.askPrice->isZero())
        out << QStringLiteral("ask");
    if (d.salePrice && !d.salePrice->isZero())
        out << QStringLiteral("price");
    const std::pair<const char*, QDate> dates[] = {
        {"instr", d.instructionDate}, {"agreed", d.saleAgreedDate}, {"estx", d.estExchangeDate},
        {"estc", d.estCompletionDate}, {"exch", d.exchangeDate},    {"compl", d.completionDate},
        {"paid", d.paidDate},         {"withdrawn", d.withdrawnDate}, {"fall", d.fallThroughDate}};
    for (const auto& [name, date] : dates)
        if (date.isValid())
            out << QLatin1String(name);
    // Any one of the three fields is enough for the word, so a check that clears only some of them
    // still shows up as a difference.
    if (d.valuationDate.isValid() || (d.valuationAmount && !d.valuationAmount->isZero()) || !d.valuationStatus.isEmpty())
        out << QStringLiteral("valuation");
    return out;
}

} // namespace

class TstSaleStatusRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    // QtTest calls init() and cleanup() around each data row as well as each test function, so
    // begin() and end() run once for every row of rules().
    void init() { f.begin(); }
    void cleanup() { f.end(); }

    void rules_data();
    void rules();
    void questionsAskedOnlyWhereTheyMatter();
    void assessmentRead();

private:
    test::OfferFixture f;
};

void TstSaleStatusRules::rules_data()
{
    QTest::addColumn<int>("oldStatus"); // 0: none stored
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("set");
    // One answer serves for whatever is asked in the row, be it the re-set or the valuation
    // question.
    QTest::addColumn<bool>("reset"); // the answer to a question
    QTest::addColumn<int>("rule");   // what ended the check; 0 when all passed
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<TSaleField>("focus");
    QTest::addColumn<QString>("after"); // what is set afterwards; "=" when unchanged

    using F = TSaleField;
    // These are the values an available property passes with. Rows leave out one word to reach one
    // rule: without "tax" a change to status 1 ends at rule 1, without "ask" at rule 8.
    const QString market = QStringLiteral("tax lease ask instr");
    const QString agreed = QStringLiteral("prosp price agreed tax lease");
    const QString done = QStringLiteral("prosp price agreed exch compl");
    // clang-format off
    QTest::newRow("available, unchanged") << 1 << 1 << "" << market << true << 0 << true << "" << F::None << "=";
    QTest::newRow("to market without tax band") << 5 << 1 << "admin" << "lease ask instr" << true << 1 << false
        << "Council tax band and tenure are mandatory!" << F::None << "=";
    // Tax band and lease are missing here too, yet rule 1 of the row above does not apply, as a
    // new record does not count as a change of status.
    QTest::newRow("new record is no change") << 0 << 1 << "insert" << "ask instr" << true << 0 << true << "" << F::None << "=";
    QTest::newRow("same status is no change") << 4 << 4 << "" << "prosp price agreed" << true << 0 << true << "" << F::None << "=";
    // The same change as in the two rows that follow; the admin flag alone decides whether rule 2
    // stops it.
    QTest::newRow("available back to valuation, not admin") << 1 << 5 << "" << market << true << 2 << false
        << "An available property can only be set back to Not Released or Valuation by an Admin user!" << F::Status << "=";
    // Rule 36 ends the check with ok true, so a rule number other than 0 does not mean failure.
    // Answering yes takes "valuation" out of the record and leaves the market values.
    QTest::newRow("available back to valuation, admin, cleared") << 1 << 5 << "admin" << market + " valuation" << true
        << 36 << true << "" << F::None << market;
    // Answering no keeps the valuation, and the change is still accepted.
    QTest::newRow("available back to valuation, admin, kept") << 1 << 5 << "admin" << market + " valuation" << false
        << 36 << true << "" << F::None << "=";
    QTest::newRow("not released to agreed, not admin") << 8 << 4 << "" << agreed << true << 3 << false
        << "A Not Released property can only be set to Available. If this is a valid change it must be done by an Admin user!"
        << F::Status << "=";
    // The fall through date is all that differs from the row above, and it lifts the ban of rule
    // 3.
    QTest::newRow("not released to agreed after a fall through") << 8 << 4 << "" << agreed + " fall" << true << 0 << true
        << "" << F::None << "=";
    QTest::newRow("agreed to available without fall through") << 4 << 1 << "admin" << agreed + " ask instr" << true << 4
        << false << "Fall through date must be set!" << F::FallThrough << "=";
    // The re-set removes purchaser, agreed price and agreed date. The fall through date stays, as
    // do the values the property needs to be on the market.
    QTest::newRow("agreed to available, re-set") << 4 << 1 << "" << agreed + " ask instr fall" << true << 0 << true
        << "" << F::None << "tax lease ask instr fall";
    // Refusing the re-set leaves the purchaser in place, and rule 7 then stops the change because
    // of it.
    QTest::newRow("agreed to available, don't re-set") << 4 << 1 << "" << agreed + " ask instr fall" << false << 7
        << false << "\"Purchaser\" should not be set!" << F::Purchaser << "=";
    // The answer is no, but the price goes all the same: from Valuation the re-set happens without
    // a question.
    QTest::newRow("valuation to available re-sets unasked") << 5 << 1 << "" << market + " price" << false << 0 << true
        << "" << F::None << market;
    // Purchaser and agreed date are dropped, while the price and the withdrawn date survive.
    QTest::newRow("withdrawn keeps price and date") << 1 << 6 << "" << market + " prosp price withdrawn agreed" << false
        << 0 << true << "" << F::None << "tax lease ask price instr withdrawn";
    QTest::newRow("let withdrawn keeps price") << 10 << 6 << "letting" << market + " prosp price withdrawn" << false
        << 0 << true << "" << F::None << "tax lease ask price instr withdrawn";
    QTest::newRow("no asking price") << 1 << 1 << "" << "tax lease instr" << true << 8 << false
        << "'Price - Asking' must be set!" << F::AskPrice << "=";
    QTest::newRow("no instruction") << 7 << 7 << "" << "tax lease ask" << true << 9 << false
        << "'Instruction Date' must be set!" << F::Instruction << "=";
    QTest::newRow("valuation with agreed price") << 5 << 5 << "" << "price" << true << 10 << false
        << "\"Price - Agreed\" cannot be set for available properties" << F::AgreedPrice << "=";
    QTest::newRow("available with exchange") << 1 << 1 << "" << market + " exch" << true << 13 << false
        << "\"Exchange/Completion/Paid dates\" cannot be set for available properties" << F::Exchange << "=";
    QTest::newRow("to let with provisional completion") << 1 << 1 << "letting" << market + " estc" << true << 17 << false
        << "\"Exchange/Completion/Paid dates\" cannot be set for \"To Let\" properties" << F::EstCompletion << "=";
    // A provisional exchange date passes for a letting, unlike the provisional completion date in
    // the row above.
    QTest::newRow("to let with provisional exchange") << 1 << 1 << "letting" << market + " estx" << true << 0 << true
        << "" << F::None << "=";
    QTest::newRow("agreed without purchaser") << 4 << 4 << "" << "price agreed" << true << 20 << false
        << "\"Purchaser\" must be set!" << F::Purchaser << "=";
    QTest::newRow("let agreed without lettee") << 4 << 4 << "letting" << "price agreed" << true << 20 << false
        << "\"Lettee\" must be set!" << F::Purchaser << "=";
    QTest::newRow("agreed without price") << 4 << 4 << "" << "prosp agreed" << true << 21 << false
        << "\"Price - Agreed\" must be set!" << F::AgreedPrice << "=";
    QTest::newRow("let agreed without date") << 4 << 4 << "letting" << "prosp price" << true << 22 << false
        << "\"Letting Agreed Date\" must be set!" << F::Agreed << "=";
    QTest::newRow("exchanged without date") << 3 << 3 << "" << "prosp price agreed" << true << 23 << false
        << "\"Contracts Exchanged Date\" must be set!" << F::Exchange << "=";
    // The values are those of the row above. Only a sale needs the exchange date at status 3.
    QTest::newRow("let without exchange date") << 3 << 3 << "letting" << "prosp price agreed" << true << 0 << true
        << "" << F::None << "=";
    QTest::newRow("under offer with agreed date") << 10 << 10 << "" << "agreed" << true << 24 << false
        << "\"Sale Agreed Date\" cannot be set unless the status is \"Sale Agreed, Exchanged or Completed\""
        << F::Agreed << "=";
    QTest::newRow("paid without date") << 9 << 9 << "" << done << true << 25 << false
        << "\"Paid Date\" must be set!" << F::Paid << "=";
    QTest::newRow("agreed with completion") << 4 << 4 << "" << "prosp price agreed compl" << true << 26 << false
        << "\"Completion Date\" cannot be set unless the status is \"Completed\"" << F::Completion << "=";
    QTest::newRow("agreed with exchange") << 4 << 4 << "" << "prosp price agreed exch" << true << 27 << false
        << "\"Exchanged Contracts Date\" cannot be set unless the status is \"Exchanged\"" << F::Exchange << "=";
    QTest::newRow("withdrawn without date") << 6 << 6 << "" << "" << true << 28 << false
        << "\"Withdrawn Date\" must be set!" << F::Withdrawn << "=";
    // With restricted access a user without admin rights gets the date filled in, so the row
    // passes and "withdrawn" appears in the record. An admin, in the next row, still has to enter
    // it.
    QTest::newRow("withdrawn without date, restricted") << 6 << 6 << "restrict" << "" << true << 0 << true
        << "" << F::None << "withdrawn";
    QTest::newRow("withdrawn without date, restricted admin") << 6 << 6 << "restrict admin" << "" << true << 28 << false
        << "\"Withdrawn Date\" must be set!" << F::Withdrawn << "=";
    QTest::newRow("withdrawn and paid") << 6 << 6 << "" << "withdrawn paid" << true << 29 << false
        << "\"Paid Date\" should not be set!" << F::Paid << "=";
    QTest::newRow("completed without exchange") << 2 << 2 << "" << "prosp price agreed compl" << true << 30 << false
        << "\"Exchanged Contracts Date\" must be set!" << F::Exchange << "=";
    QTest::newRow("completed without completion") << 2 << 2 << "" << "prosp price agreed exch" << true << 31 << false
        << "\"Completion Date\" must be set!" << F::Completion << "=";
    QTest::newRow("completed") << 2 << 2 << "" << done << true << 0 << true << "" << F::None << "=";
    QTest::newRow("agreed and paid") << 4 << 4 << "" << "prosp price agreed paid" << true << 34 << false
        << "\"Paid Date\" should not be set!" << F::Paid << "=";
    QTest::newRow("agreed, vendor status empty") << 4 << 4 << "vendorStatus" << agreed << true << 35 << false
        << "Vendor (if also an applicant) Status must be set!" << F::VendorStatus << "=";
    // The vendor is checked before the purchaser. The next row has the vendor assessed and so gets
    // the other message under the same rule number.
    QTest::newRow("agreed, no vendor assessment") << 10 << 4 << "aml amlP" << agreed << true << 37 << false
        << "The AML Risk Assessment must be completed for the vendor/landlord!" << F::None << "=";
    QTest::newRow("agreed, no purchaser assessment") << 10 << 4 << "aml amlV" << agreed << true << 37 << false
        << "The AML Risk Assessment must be completed for the purchaser/lettee!" << F::None << "=";
    QTest::newRow("agreed, both assessed") << 10 << 4 << "aml amlV amlP" << agreed << true << 0 << true << "" << F::None << "=";
    // Nobody is assessed here, but the status was already 4, so rule 37 is not applied.
    QTest::newRow("already agreed, not assessed") << 4 << 4 << "aml" << agreed << true << 0 << true << "" << F::None << "=";
    // The valuation question ends the check at rule 36 before the assessments are reached,
    // although they are mandatory and missing.
    QTest::newRow("back to valuation skips assessments") << 4 << 5 << "aml" << "fall tax lease" << true << 36 << true
        << "" << F::None << "=";
    // clang-format on
}

void TstSaleStatusRules::rules()
{
    QFETCH(int, oldStatus);
    QFETCH(int, status);
    QFETCH(QString, flags);
    QFETCH(QString, set);
    QFETCH(bool, reset);
    QFETCH(int, rule);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(TSaleField, focus);
    QFETCH(QString, after);

    // Empty parts are skipped so that "" gives no words; a plain split would give one empty word
    // and upset the comparison at the end.
    const QStringList flag = flags.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList values = set.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    TSaleDetails d = details(values);
    d.inserting = flag.contains(QLatin1String("insert"));
    // For 0 the field is left untouched, which stands for a record with no stored status.
    if (oldStatus)
        d.oldStatus = oldStatus;
    d.status = status;

    TSaleCheckContext c;
    c.isSale = !flag.contains(QLatin1String("letting"));
    c.adminRights = flag.contains(QLatin1String("admin")) ? 2 : 1;
    c.restrictWithdrawnDateAccess = flag.contains(QLatin1String("restrict"));
    c.amlMandatory = flag.contains(QLatin1String("aml"));
    // One word turns the vendor status check on and also makes the status empty, which is the case
    // rule 35 refuses.
    c.vendorStatusEnabled = c.vendorStatusEmpty = flag.contains(QLatin1String("vendorStatus"));
    c.today = Today;
    c.ask = [&](const QString&) { return reset; };
    // The GUID tells the two assessments apart: the vendor's is asked for by the house, the
    // purchaser's by the buyer.
    c.amlComplete = [&](const QString& guid) {
        return (guid == House && flag.contains(QLatin1String("amlV")))
               || (guid == Buyer && flag.contains(QLatin1String("amlP")));
    };

    // The check may change the record it is given, so d is compared with the expected words
    // afterwards.
    const TSaleCheckResult r = ValidateSaleDetails(d, c);
    QCOMPARE(r.rule, rule);
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.message, message);
    QCOMPARE(r.focus, focus);
    // A rule that fails shows itself, except the assessments, which only say so.
    QCOMPARE(r.alert, ok || rule != 37);

    // The second split keeps empty parts, so a row's "after" has to name at least one value or be
    // "=".
    const QStringList expected = after == QLatin1String("=") ? values : after.split(QLatin1Char(' '));
    QStringList got = setIn(d);
    QStringList want = expected;
    // Rows list their words in any order, such as "fall tax lease", whereas setIn() has a fixed
    // one. Sorting both sides leaves only the content to compare.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    QCOMPARE(got, want);
    // Words show only that a date is set. Where the check added the withdrawn date itself, it must
    // be Today and not some other day.
    if (after != QLatin1String("=") && d.withdrawnDate.isValid() && !values.contains(QLatin1String("withdrawn")))
        QCOMPARE(d.withdrawnDate, Today);
}

void TstSaleStatusRules::questionsAskedOnlyWhereTheyMatter()
{
    // The re-set question comes only where a sale is undone; a property
    // withdrawn, or put back from Valuation, changes without one.
    struct Case {
        int from, to;
        QString set;
        QStringList asked;
    };
    // Both texts are compared in full, so a change of wording in the rules has to be made here as
    // well.
    const QString reset = QStringLiteral(
        "The status change made will result in the relevant property dates and the purchaser/lettee being re-set. "
        "Do you wish to do this?");
    const QString valuation = QStringLiteral("Do you want to delete the previously entered valuation details?");
    // From 6 to 5 the valuation question comes even though the record holds no valuation. From 5
    // to 5 nothing changes and nothing is asked.
    const QList<Case> cases = {
        {10, 1, QStringLiteral("tax lease ask instr prosp"), {reset}},
        {2, 7, QStringLiteral("tax lease ask instr fall"), {reset}},
        {5, 1, QStringLiteral("tax lease ask instr"), {}},
        {1, 6, QStringLiteral("withdrawn"), {}},
        {6, 5, QStringLiteral(""), {valuation}},
        {5, 5, QStringLiteral(""), {}},
    };
    for (const Case& k : cases) {
        TSaleDetails d = details(k.set.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        d.oldStatus = k.from;
        d.status = k.to;
        TSaleCheckContext c;
        c.adminRights = 2;
        c.today = Today;
        QStringList asked;
        // Collects the questions in order, so one asked twice or in the wrong place fails too.
        // Each is answered with yes.
        c.ask = [&](const QString& q) {
            asked << q;
            return true;
        };
        // The result is ignored, since this test looks at the questions alone.
        ValidateSaleDetails(d, c);
        // The cases are not data rows, so the message has to name the pair of statuses that
        // failed.
        QVERIFY2(asked == k.asked, qPrintable(QStringLiteral("%1 to %2").arg(k.from).arg(k.to)));
    }
}

void TstSaleStatusRules::assessmentRead()
{
    // Writes an assessment with every answer filled in but the last, which the caller chooses.
    const auto add = [&](const QString& parent, int otherConcerns) {
        sql::exec(f.db(),
                  QStringLiteral("INSERT INTO AMLRisk (\"GUID\", ParentGUID, HaveMet, WhereResident, TransactionSize, "
                                 "ThirdParty, OwnershipOrPurchase, OtherConcerns) VALUES (?, ?, 1, 2, 1, 2, 1, ?)"),
                  {NewGuid(), parent, otherConcerns});
    };
    const QString whole = NewGuid(), part = NewGuid(), none = NewGuid();
    add(whole, 2);
    // A single answer of 0 is enough to make the assessment incomplete.
    add(part, 0);
    QVERIFY(AMLAssessmentComplete(f.db(), whole));
    QVERIFY(!AMLAssessmentComplete(f.db(), part));
    // No row exists for this parent, and an empty GUID in the next line is likewise not complete.
    QVERIFY(!AMLAssessmentComplete(f.db(), none));
    QVERIFY(!AMLAssessmentComplete(f.db(), QString()));
    sql::exec(f.db(), QStringLiteral("DELETE FROM AMLRisk WHERE ParentGUID IN (?, ?)"), {whole, part});
}

// Runs on a QCoreApplication, without a GUI. The .moc include below is needed because the Q_OBJECT
// class is declared in a source file.
QTEST_GUILESS_MAIN(TstSaleStatusRules)
#include "tst_salestatusrules.moc"
