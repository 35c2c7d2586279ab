/*
 * Drives the mail-out over a match list held in memory and the review list of matches stored in
 * the database. The mail-out tests fill a list, pass RunMailOut a scripted send hook and compare
 * the returned totals with the sent marks left on the rows. Those marks outlive a run, so a second
 * run over the same list picks up where the first left off. The review tests insert their rows
 * through the shared fixture and read them back with LoadMatchesForReview, giving fixed dates in
 * place of the clock.
 */
#include "applicants/matching/MatchListTable.h"
#include "applicants/matching/MatchMailOut.h"
#include "applicants/matching/MatchesReview.h"
#include "MatchFixture.h"

#include <QtTest>

using namespace hlm;
using namespace hlm::test;

// The runs over the match list and the review of recorded matches.
class tst_MatchMailOut : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this and cleanupTestCase() once for the class, but init() and cleanup() around
    // each test function and each data row. actionedAndDeleted() counts the whole Matches table,
    // so it relies on start() leaving that table empty.
    void initTestCase() { f.createDatabase(); }
    void cleanupTestCase() { f.dropDatabase(); }
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void runs_data();
    void runs();
    void allTwiceSendsNothingTheSecondTime();
    void failuresAreReportedByAddressAndResent();
    void stopResumesWithTheRowsNotSent();
    void summaryTexts();

    void reviewListedByAsOf_data();
    void reviewListedByAsOf();
    void putOffDates_data();
    void putOffDates();
    void actionedAndDeleted();

private:
    MatchFixture f;
};

namespace {

// Rows of clients "A".."Z" by letter; '-' unticked, lower case: no texts.
void fill(TMatchListTable& list, const QString& clients)
{
    QList<TMatchRow> rows;
    for (int i = 0; i < clients.size(); ++i) {
        TMatchRow r;
        const QChar c = clients.at(i);
        // The house follows the position and the client follows the letter: "AAAB" gives H0 to H3,
        // with CA on the first three rows and CB on the last. Repeated letters are therefore one
        // client matched to several properties.
        r.houseGUID = QStringLiteral("H%1").arg(i);
        r.prospGUID = QStringLiteral("P") + c.toUpper();
        r.clientGUID = QStringLiteral("C") + c.toUpper();
        r.appEmail = c.toLower() + QStringLiteral("@mail.test");
        r.appMobile = QStringLiteral("0770090000%1").arg(i);
        r.allowMatchingText = c.isUpper();
        rows << r;
    }
    list.append(rows);
}

} // namespace

void tst_MatchMailOut::runs_data()
{
    // The kind travels as an int and is cast back in runs(), so the enum needs no registration as
    // a Qt meta type.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("clients");
    QTest::addColumn<bool>("noDupes");
    QTest::addColumn<int>("tried");
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("sentTicks");
    // Only the first A and the B are sent. The other two A rows count as skipped yet are ticked as
    // sent as well, hence 4 ticks from 2 sendings.
    QTest::newRow("one client on three rows, no dupes") << int(TMailOutKind::Email) << "AAAB" << true << 2 << 2 << 2 << 4;
    QTest::newRow("one client on three rows, dupes") << int(TMailOutKind::Email) << "AAAB" << false << 4 << 4 << 0 << 4;
    // b and d refuse texts. They are left out before counting, so they show up neither as tried
    // nor as skipped.
    QTest::newRow("texts skip who refuses them") << int(TMailOutKind::Text) << "AbCd" << false << 2 << 2 << 0 << 2;
    // The second A is ticked without being printed, giving 3 ticks for 2 printed, but skipped
    // stays 0 for this kind.
    QTest::newRow("print marks dupes without counting") << int(TMailOutKind::Print) << "AAB" << true << 2 << 2 << 0 << 3;
}

void tst_MatchMailOut::runs()
{
    QFETCH(int, kind);
    QFETCH(QString, clients);
    QFETCH(bool, noDupes);
    QFETCH(int, tried);
    QFETCH(int, sent);
    QFETCH(int, skipped);
    QFETCH(int, sentTicks);
    TMatchListTable list;
    fill(list, clients);
    QList<int> percents;
    TMailOutHooks hooks;
    hooks.send = [](int) { return TRowOutcome::Sent; };
    hooks.progress = [&](int p) { percents << p; };
    const TMailOutResult r = RunMailOut(list, TMailOutKind(kind), noDupes, hooks);
    QCOMPARE(r.tried, tried);
    QCOMPARE(r.sent, sent);
    QCOMPARE(r.skipped, skipped);
    QCOMPARE(list.sent(), sentTicks);
    // Progress is reported once for each row of the list, including rows that are not sent: "AAAB"
    // gives four reports although only two rows are tried.
    QCOMPARE(percents.size(), clients.size());
    QCOMPARE(percents.last(), 100);
}

void tst_MatchMailOut::allTwiceSendsNothingTheSecondTime()
{
    TMatchListTable list;
    fill(list, QStringLiteral("ABCD"));
    // Row 1 is taken out of the run, so 3 of the 4 rows go out and row 1 must stay without a sent
    // mark.
    list.setIncluded({1}, false, false, stUnused);
    int calls = 0;
    TMailOutHooks hooks;
    hooks.send = [&](int) { ++calls; return TRowOutcome::Sent; };
    QCOMPARE(RunMailOut(list, TMailOutKind::Email, false, hooks).sent, 3);
    QCOMPARE(calls, 3);
    QVERIFY(!list.row(1).sent);
    const TMailOutResult again = RunMailOut(list, TMailOutKind::Email, false, hooks);
    QCOMPARE(again.tried, 0);
    // Still 3: the second run must not reach the send hook at all, as the included rows already
    // carry their mark.
    QCOMPARE(calls, 3);
}

void tst_MatchMailOut::failuresAreReportedByAddressAndResent()
{
    TMatchListTable list;
    fill(list, QStringLiteral("ABCDE"));
    TMailOutHooks hooks;
    // Row 2 is client C and row 3 is client D, so the two kinds of failure can be told apart by
    // address.
    hooks.send = [](int row) {
        return row == 2 ? TRowOutcome::Failed : row == 3 ? TRowOutcome::NoAddress : TRowOutcome::Sent;
    };
    const TMailOutResult r = RunMailOut(list, TMailOutKind::Email, false, hooks);
    // Both unsuccessful rows count as tried, but only the Failed one is listed by address;
    // NoAddress has nothing to report.
    QCOMPARE(r.tried, 5);
    QCOMPARE(r.sent, 3);
    QCOMPARE(r.failed, QStringList{QStringLiteral("c@mail.test")});
    QVERIFY(MailOutSummary(TMailOutKind::Email, r).endsWith(QStringLiteral("Not sent to: c@mail.test")));
    QList<int> second;
    hooks.send = [&](int row) { second << row; return TRowOutcome::Sent; };
    RunMailOut(list, TMailOutKind::Email, false, hooks);
    // Neither outcome marks the row as sent, so the next run takes up exactly these two, in list
    // order.
    QCOMPARE(second, (QList<int>{2, 3}));
}

void tst_MatchMailOut::stopResumesWithTheRowsNotSent()
{
    TMatchListTable list;
    fill(list, QStringLiteral("ABCDEF"));
    int sent = 0;
    TMailOutHooks hooks;
    hooks.send = [&](int) { ++sent; return TRowOutcome::Sent; };
    // The hook starts answering true once two rows are out, which must leave the remaining four
    // unmarked.
    hooks.stopRequested = [&] { return sent == 2; };
    const TMailOutResult first = RunMailOut(list, TMailOutKind::Email, false, hooks);
    QVERIFY(first.stopped);
    QCOMPARE(first.sent, 2);
    // sent still stands at 2 here, so a hook left in place would ask the second run to stop at
    // once.
    hooks.stopRequested = {};
    const TMailOutResult rest = RunMailOut(list, TMailOutKind::Email, false, hooks);
    QCOMPARE(rest.sent, 4);
    QCOMPARE(list.sent(), 6);
}

void tst_MatchMailOut::summaryTexts()
{
    TMailOutResult r;
    r.tried = 3;
    r.sent = 1;
    r.skipped = 2;
    // The text is compared character for character, including the two spaces after the skipped
    // count.
    QCOMPARE(MailOutSummary(TMailOutKind::Email, r),
             QStringLiteral("Sent 1 emails out of a total of 3. 2  were skipped as the letter would have been sent to "
                            "the same underlying client more than once!"));
    r.skipped = 0;
    // With nothing skipped the second sentence disappears, and texts are worded without "emails".
    // Print yields no summary at all.
    QCOMPARE(MailOutSummary(TMailOutKind::Text, r), QStringLiteral("Sent 1 out of a total of 3"));
    QVERIFY(MailOutSummary(TMailOutKind::Print, r).isEmpty());
}

void tst_MatchMailOut::reviewListedByAsOf_data()
{
    QTest::addColumn<QDate>("reviewDate");
    QTest::addColumn<QDate>("asOf");
    QTest::addColumn<bool>("listed");
    const QDate today(2026, 6, 15);
    // The as-of day itself is included: a match due on 15 June is listed as of 15 June, and one
    // due on the 16th is not.
    QTest::newRow("due today") << today << today << true;
    QTest::newRow("due tomorrow, as of today") << today.addDays(1) << today << false;
    QTest::newRow("due tomorrow, as of tomorrow") << today.addDays(1) << today.addDays(1) << true;
}

void tst_MatchMailOut::reviewListedByAsOf()
{
    QFETCH(QDate, reviewDate);
    QFETCH(QDate, asOf);
    QFETCH(bool, listed);
    const QString house = f.property(QStringLiteral("1 High Street"));
    const QString prosp = f.applicant(QStringLiteral("Buyer"), {{"ManagingMnem", "HOL"}});
    InsertRow(f.db(), QStringLiteral("Matches"), {{"HouseGUID", house}, {"ProspGUID", prosp},
                                                   {"MatchDate", QDate(2026, 6, 1)}, {"ReviewDate", reviewDate},
                                                   {"FromScreen", 6}});
    // Twice a buyer elsewhere: still listed once.
    f.property(QStringLiteral("2 Low Road"), {{"ProspGUID", prosp}});
    f.property(QStringLiteral("3 Low Road"), {{"ProspGUID", prosp}});
    // Each pass sets one filter and leaves the other two empty: branch, then property, then
    // applicant. An empty filter must not restrict the list, so each of them alone finds the
    // match.
    for (const auto& [h, p, b] : {std::tuple{QString(), QString(), QStringLiteral("HOL")},
                                  std::tuple{house, QString(), QString()}, std::tuple{QString(), prosp, QString()}}) {
        const QList<TMatchReviewRow> rows = LoadMatchesForReview(f.db(), asOf, h, p, b);
        QCOMPARE(rows.size(), listed ? 1 : 0);
        if (listed) {
            // The applicant counts as purchasing because other properties name it in their
            // ProspGUID; the matched house itself does not.
            QVERIFY(rows.first().purchasing);
            QCOMPARE(FromScreenText(rows.first().fromScreen), QStringLiteral("App"));
        }
    }
    // The applicant is managed by HOL, so asking for another branch finds nothing even when the
    // date is due.
    QVERIFY(LoadMatchesForReview(f.db(), asOf, {}, {}, QStringLiteral("OTH")).isEmpty());
}

void tst_MatchMailOut::putOffDates_data()
{
    QTest::addColumn<QDate>("asOf");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("tomorrow from next Monday") << QDate(2026, 6, 22) << int(TPutOff::Tomorrow) << QDate(2026, 6, 23);
    QTest::newRow("a week") << QDate(2026, 6, 15) << int(TPutOff::Week) << QDate(2026, 6, 22);
    // February 2027 has no 31st, so the date falls back to the last day of the month and does not
    // run over into March.
    QTest::newRow("a month from 31 January") << QDate(2027, 1, 31) << int(TPutOff::Month) << QDate(2027, 2, 28);
}

void tst_MatchMailOut::putOffDates()
{
    QFETCH(QDate, asOf);
    QFETCH(int, preset);
    QFETCH(QDate, expected);
    QCOMPARE(PutOffDate(asOf, TPutOff(preset)), expected);
}

void tst_MatchMailOut::actionedAndDeleted()
{
    const QString house = f.property(QStringLiteral("1 High Street"));
    const QString other = f.property(QStringLiteral("9 Other Street"));
    const QString prosp = f.applicant(QStringLiteral("Buyer"), {{"ManagingMnem", "HOL"}});
    const QDate day(2026, 6, 1);
    const QString a = InsertRow(f.db(), QStringLiteral("Matches"),
                                {{"HouseGUID", house}, {"ProspGUID", prosp}, {"MatchDate", day}, {"ReviewDate", day}});
    const QString b = InsertRow(f.db(), QStringLiteral("Matches"),
                                {{"HouseGUID", other}, {"ProspGUID", prosp}, {"MatchDate", day}, {"ReviewDate", day}});
    // Three events of the same type: the match's property on the match day, the same property
    // three days earlier, and the other property on the match day. They show which of property and
    // date the deletion goes by.
    for (const auto& [h, d] : {std::pair{house, day}, {house, day.addDays(-3)}, {other, day}})
        InsertRow(f.db(), QStringLiteral("Events"), {{"HouseGUID", h}, {"ProspGUID", prosp}, {"EventType", 8}, {"Date", d}});
    const QDate today(2026, 6, 15);
    MarkMatchReviewed(a, today);
    // Looking a year ahead rules out the due date as the reason for a missing row: only b is left
    // because a has been reviewed.
    QCOMPARE(LoadMatchesForReview(f.db(), today.addYears(1), {}, prosp, {}).size(), 1);
    DeleteReviewedMatch(b);
    QVERIFY(LoadMatchesForReview(f.db(), today.addYears(1), {}, prosp, {}).isEmpty());
    // Only that day's event of that property went.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE HouseGUID = ?"), {other}), 0);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE HouseGUID = ?"), {house}), 2);
    // The match marked as reviewed keeps its row and merely leaves the list; only b was removed
    // from the table.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Matches")), 1);
}

QTEST_MAIN(tst_MatchMailOut)
#include "tst_matchmailout.moc"
