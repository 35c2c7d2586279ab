// The money-laundering risk assessment: the scores of every answer, the
// verdict at its boundary, one row per party, and a vendor's referral in the
// activity log once.
#include "ApplicantFixture.h"
#include "Shots.h"

#include "applicants/aml/AMLRiskFrm.h"
#include "applicants/aml/AMLRiskRules.h"
#include "applicants/api/ApplicantWindows.h"
#include "applicants/api/ApplicantsModules.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/DataModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace hlm;
using namespace hlm::test;

namespace {

// The six questions an applicant is asked, in the order of the form.
const QList<int> kApplicantQuestions{0, 1, 2, 3, kAMLFundingQuestion, 6};

} // namespace

// Lists of answers follow the order of kApplicantQuestions, not the question numbers: the fifth
// value is for the funding question and the sixth for question 6. Answers and Scores are indexed
// by question number, so each position is translated first. The expected dates assume that the
// fixture's clock stands at 11:00 on 15 June 2026.
class TestAMLRiskFrm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init();
    void cleanup() { f.end(); }

    void everyAnswerCombinationScores();
    void verdictAtItsBoundary_data();
    void verdictAtItsBoundary();
    void oneRowPerApplicant();
    void vendorReferralLoggedOnce();
    void cancelWritesNothing();
    void registeredAndPictured();

private:
    std::unique_ptr<TAMLRiskForm> open(const QString& parent, bool vendor = false);
    void answer(TAMLRiskForm& w, const QList<int>& values);
    WindowFixture f;
    QString m_applicant;
    QString m_house;
};

void TestAMLRiskFrm::init()
{
    QVERIFY(f.begin({"AMLRisk", "PropStat2", "Houses", "Vendors", "Prospects", "Clients", "Telephones", "ToDo",
                     "PMActions"}));
    const QString client = AddApplicantClient(f.db(), QStringLiteral("Risky"));
    m_applicant = AddApplicant(f.db(), client);
    m_house = InsertRow(f.db(), QStringLiteral("Houses"),
                        {{"Address_HouseNo", "4"}, {"Address_Street", "Bank Street"}, {"AddressStringLower", "4 bank street"},
                         {"HouseRef", "HOL0000004"}});
    const QString seller = AddApplicantClient(f.db(), QStringLiteral("Seller"));
    // A vendor is assessed under the house's GUID, so the seller's name can be reached only
    // through this row. The vendor test's window title, "Seller 4 bank street", needs both this
    // link and the house's lower-case address.
    InsertRow(f.db(), QStringLiteral("Vendors"), {{"HouseGUID", m_house}, {"ClientGUID", seller}});
}

// The parent is the house's GUID when vendor is true, and the applicant's GUID otherwise.
std::unique_ptr<TAMLRiskForm> TestAMLRiskFrm::open(const QString& parent, bool vendor)
{
    auto w = std::make_unique<TAMLRiskForm>(
        TAMLRiskRequest{.parentGUID = parent, .userGUID = f.dm().Session.LoginGUID, .isVendor = vendor},
        f.mainWindow());
    // The verdict labels are tested with isVisible, which is false for children of a window that
    // hasn't been shown.
    w->show();
    QCoreApplication::processEvents();
    return w;
}

void TestAMLRiskFrm::answer(TAMLRiskForm& w, const QList<int>& values)
{
    // The values are the scores of the answers, not their positions in the box, and 0 picks the
    // blank. A list shorter than six leaves the later questions as they were.
    for (int i = 0; i < values.size(); ++i)
        Choose(w.Answers.at(kApplicantQuestions.at(i)), values.at(i));
}

void TestAMLRiskFrm::everyAnswerCombinationScores()
{
    auto w = open(m_applicant);
    // The hidden ownership question is not the applicant's.
    QVERIFY(w->Answers.at(kAMLOwnershipQuestion)->isHidden());
    QVERIFY(!w->Answers.at(kAMLFundingQuestion)->isHidden());
    QList<QList<int>> choices;
    for (int i : kApplicantQuestions) {
        QList<int> values;
        // The scores come from the rules themselves, so the totals expected below follow the
        // answers that the form really offers.
        for (const auto& a : AMLQuestions().at(i).answers)
            values << a.second;
        choices << values;
    }
    int combinations = 0;
    int high = 0;
    // One index per question, turned like the wheels of a counter with the first question moving
    // fastest. It starts with the first answer of each question.
    QList<int> at(choices.size(), 0);
    for (;;) {
        QList<int> values;
        int expected = 0;
        for (int q = 0; q < choices.size(); ++q) {
            values << choices[q][at[q]];
            expected += choices[q][at[q]];
        }
        // The same form is used for all the combinations, so each total must replace the one
        // before and not add to it.
        answer(*w, values);
        QCOMPARE(w->edTotalScore->text().toInt(), expected);
        for (int q = 0; q < values.size(); ++q)
            QCOMPARE(w->Scores.at(kApplicantQuestions.at(q))->text().toInt(), values.at(q));
        // Nine or more is high and eight or less is normal, so exactly one of the two labels shows
        // for a whole total.
        QCOMPARE(w->lblHighRisk->isVisible(), expected >= 9);
        QCOMPARE(w->lblNormalRisk->isVisible(), expected <= 8);
        high += expected >= 9 ? 1 : 0;
        ++combinations;
        int q = 0;
        // Moves to the next combination. With three answers to the first question, its index goes
        // 0, 1, 2, then reaches 3, falls back to 0 and carries one to the second question. When
        // the carry runs past the last question, every combination has been tried and the loop
        // ends.
        while (q < at.size() && ++at[q] == choices[q].size())
            at[q++] = 0;
        if (q == at.size())
            break;
    }
    // That makes 324 combinations; an answer added to or dropped from the rules changes the
    // product and fails here.
    QCOMPARE(combinations, 3 * 3 * 2 * 2 * 3 * 3);
    // Makes sure the loop has met both verdicts, as the comparisons above would also pass if one
    // of them never came up.
    QVERIFY(high > 0 && high < combinations);
}

void TestAMLRiskFrm::verdictAtItsBoundary_data()
{
    QTest::addColumn<QList<int>>("answers"); // 0 blank
    QTest::addColumn<int>("total");
    QTest::newRow("nothing answered") << QList<int>{0, 0, 0, 0, 0, 0} << 0;
    // 3 + 3 + 3 reaches the limit with three questions still blank, so the verdict doesn't wait
    // for a full form. The next row lowers one answer to 2, and 8 is still normal.
    QTest::newRow("not met, abroad, large: 9") << QList<int>{3, 3, 3, 0, 0, 0} << 9;
    QTest::newRow("one short: 8") << QList<int>{3, 2, 3, 0, 0, 0} << 8;
    QTest::newRow("all lowest: 6") << QList<int>{1, 1, 1, 1, 1, 1} << 6;
    QTest::newRow("all highest: 18") << QList<int>{3, 3, 3, 3, 3, 3} << 18;
}

void TestAMLRiskFrm::verdictAtItsBoundary()
{
    QFETCH(QList<int>, answers);
    QFETCH(int, total);
    auto w = open(m_applicant);
    // Every answer first at its highest, then as the row says: a blank scores 0 again.
    answer(*w, {3, 3, 3, 3, 3, 3});
    answer(*w, answers);
    QCOMPARE(w->edTotalScore->text().toInt(), total);
    QCOMPARE(ShowsText(*w, AMLVerdict(total)), true);
    QCOMPARE(w->lblHighRisk->isVisible(), total >= 9);
    // The comparison is exact, and the label's text ends with a space.
    QCOMPARE(w->lblHighRisk->text(), QStringLiteral("High Risk - Refer to AML Officer "));
    QCOMPARE(w->lblNormalRisk->text(), QStringLiteral("Normal Risk - Proceed with sale/rent"));
}

void TestAMLRiskFrm::oneRowPerApplicant()
{
    {
        // The block destroys this form before the assessment is opened again below, so the second
        // form can take its answers only from the database.
        auto w = open(m_applicant);
        QVERIFY(w->windowTitle().startsWith(QStringLiteral("AML Risk Assessment - ")));
        QVERIFY(w->windowTitle().contains(QStringLiteral("Risky")));
        QVERIFY(w->btnSave->isEnabled()); // a new assessment waits for its save
        // 3 + 3 + 3 + 1 + 2 + 1 makes the 13 that is expected in the row and in the reopened form.
        answer(*w, {3, 3, 3, 1, 2, 1});
        w->cbReferred->click();
        QCOMPARE(w->edDateReferred->text(), QStringLiteral("15/06/2026"));
        w->edFeedback->setPlainText(QStringLiteral("Passport seen"));
        w->btnSave->click();
        QCOMPARE(w->result(), int(QDialog::Accepted));
    }
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM AMLRisk WHERE ParentGUID = ?"), {m_applicant}), 1);
    const QSqlRecord r = sql::firstRow(f.db(), QStringLiteral("SELECT * FROM AMLRisk WHERE ParentGUID = ?"), {m_applicant});
    QCOMPARE(r.value(QStringLiteral("TotalScore")).toInt(), 13);
    // The funding answer, fifth in the list with a score of 2, is stored in this column.
    QCOMPARE(r.value(QStringLiteral("OwnershipOrPurchaseScore")).toInt(), 2);
    QCOMPARE(r.value(QStringLiteral("IsVendor")).toBool(), false);
    QCOMPARE(r.value(QStringLiteral("UserGUID")).toString(), f.dm().Session.LoginGUID);
    QCOMPARE(r.value(QStringLiteral("AmendDateTime")).toDateTime(), QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM PropStat2")), 0); // an applicant's referral is no activity
    // Opened again: the stored answers, their verdict, and still one row after another save.
    auto w = open(m_applicant);
    // A stored assessment opens with nothing to save. The click on the referral box below is the
    // change that enables Save, and a click on a disabled button would do nothing.
    QVERIFY(!w->btnSave->isEnabled());
    QCOMPARE(w->edTotalScore->text(), QStringLiteral("13"));
    QVERIFY(w->lblHighRisk->isVisible());
    QCOMPARE(w->Answers.at(kAMLFundingQuestion)->currentText(), QStringLiteral("Another source of funds (inheritance etc.)"));
    // Unticking clears the date.
    w->cbReferred->click();
    QCOMPARE(w->edDateReferred->text(), QString());
    w->btnSave->click();
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM AMLRisk WHERE ParentGUID = ?"), {m_applicant}), 1);
    // A cleared referral must be stored as NULL, not kept as the old date.
    QVERIFY(sql::scalar(f.db(), QStringLiteral("SELECT DateReferred FROM AMLRisk WHERE ParentGUID = ?"), {m_applicant}).isNull());
}

void TestAMLRiskFrm::vendorReferralLoggedOnce()
{
    const QString activity = QStringLiteral("SELECT COUNT(*) FROM PropStat2 WHERE HouseGUID = ? AND ActionType = 14");
    {
        auto w = open(m_house, true);
        // The reverse of the applicant's form: ownership is asked and funding is hidden.
        QVERIFY(!w->Answers.at(kAMLOwnershipQuestion)->isHidden());
        QVERIFY(w->Answers.at(kAMLFundingQuestion)->isHidden());
        QCOMPARE(w->windowTitle(), QStringLiteral("AML Risk Assessment - Seller 4 bank street"));
        // A single score of 3 is far below the limit of 9, so the activity logged here comes from
        // the referral tick and not from a high-risk verdict.
        Choose(w->Answers.at(kAMLOwnershipQuestion), 3);
        w->cbReferred->click();
        w->btnSave->click();
    }
    QCOMPARE(f.count(activity, {m_house}), 1);
    QCOMPARE(sql::scalar(f.db(), QStringLiteral("SELECT ActionDate FROM PropStat2 WHERE HouseGUID = ?"), {m_house}).toDate(),
             QDate(2026, 6, 15));
    {
        // Saved again with the referral as it was: nothing further.
        auto w = open(m_house, true);
        // The feedback is edited so that there is something to save; the referral stays ticked
        // from the first save. A second activity would mean that the log follows the save and not
        // the change of referral.
        w->edFeedback->setPlainText(QStringLiteral("Cleared"));
        w->btnSave->click();
    }
    QCOMPARE(f.count(activity, {m_house}), 1);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM AMLRisk WHERE ParentGUID = ? AND IsVendor = ?"), {m_house, true}), 1);
}

void TestAMLRiskFrm::cancelWritesNothing()
{
    auto w = open(m_applicant);
    answer(*w, {3, 3, 3, 3, 3, 3});
    w->btnCancel->click();
    QCOMPARE(w->result(), int(QDialog::Rejected));
    // Counts without a filter, so a row written under any parent would fail.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM AMLRisk")), 0);
}

void TestAMLRiskFrm::registeredAndPictured()
{
    // Removed first so that the check below proves what RegisterApplicantsModules adds and can't
    // pass on an earlier registration.
    ModuleRegistry::instance().remove<TAMLRiskRequest>();
    RegisterApplicantsModules();
    QVERIFY(ModuleRegistry::instance().has<TAMLRiskRequest>());
    std::unique_ptr<QWidget> made(ModuleRegistry::instance().open(
        TAMLRiskRequest{.owner = f.mainWindow(), .parentGUID = m_applicant, .userGUID = f.dm().Session.LoginGUID}));
    auto* w = qobject_cast<TAMLRiskForm*>(made.get());
    QVERIFY(w);
    w->show();
    QCoreApplication::processEvents();
    // 3 + 3 + 3 + 1 + 1 + 2 is 13, high enough for the picture to show the high-risk label.
    answer(*w, {3, 3, 3, 1, 1, 2});
    w->cbReferred->click();
    QVERIFY(w->lblHighRisk->isVisible());
    QVERIFY(w->width() <= 1024 && w->height() <= 768);
    Shoot(*w, QStringLiteral("applicants/aml-risk-high"));
    // cleanup in this class only ends the fixture, so the registrations are dropped here.
    ModuleRegistry::instance().clear();
}

QTEST_MAIN(TestAMLRiskFrm)
#include "tst_amlriskfrm.moc"
