/*
 * Runs the client review-date functions against a test database and mostly reads the Clients row
 * back with plain SQL, so the stored columns are judged apart from the getters. The session is
 * opened once, Clients is emptied before each data row, and each test inserts the clients it
 * needs. The current day is passed in, not taken from the clock, which keeps the expected dates
 * fixed. One test points the global database configuration elsewhere and has to restore it before
 * it asserts anything.
 */
#include "platform/db/Guid.h"
#include "shell/data/ReviewDates.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "platform/text/UKFormat.h"

#include <QSqlQuery>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

namespace {

// A client that is not found and one whose columns are all null look the same here: two invalid
// dates and a frequency of 0.
struct ReviewRow {
    QDate last;
    QDate next;
    int freq = 0;
};

ReviewRow readReview(QSqlDatabase& db, const QString& client)
{
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT LastReviewDate, NextReviewDate, ReviewFreq FROM Clients "
                                               "WHERE \"GUID\" = ?"),
                            {client});
    if (!q.next())
        return {};
    return {VariantToDate(q.value(0)), VariantToDate(q.value(1)), q.value(2).toInt()};
}

const QDate Today(2026, 3, 29); // the day the clocks go forward
// Differs from Today and from the expected dates, so a column that still holds it has not been
// written.
const QDate LongAgo(2025, 1, 6);

} // namespace

class TstReviewDates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void updateClientReviewDates_data();
    void updateClientReviewDates();
    void aroundClockChanges_data();
    void aroundClockChanges();
    void nextReviewDate();
    void setNextReviewDateFailureIsNotRaised();
    void hostileKeyChangesNothing();

private:
    // Usable only once initTestCase has filled m_session, since it dereferences the pointer.
    QSqlDatabase& db() { return m_session->db(); }
    // Declared before the session because members are destroyed in reverse order: the session goes
    // first, the database it works on afterwards.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
};

void TstReviewDates::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

void TstReviewDates::init()
{
    // Qt calls init before every data row as well as every test, so a client from one row can't be
    // moved by the next.
    sql::exec(db(), QStringLiteral("DELETE FROM Clients"));
}

void TstReviewDates::updateClientReviewDates_data()
{
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("autoOn");
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("fromFrequency");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("storedNext"); // invalid: empty
    QTest::addColumn<bool>("changes");
    QTest::addColumn<QDate>("expectedNext"); // when it changes

    // Automatic reviews enabled for reasons 3 and 7; frequency 30 days from Today gives 28/04/2026.
    const QDate byFreq(2026, 4, 28);
    // The chosen date lies between the other two, so the same given date can be tried against an
    // earlier and a later stored one.
    const QDate early(2026, 4, 1), late(2026, 6, 1), chosen(2026, 5, 15);
    QTest::newRow("automatic off: unforced does nothing") << false << false << 7 << true << QDate() << early << false << QDate();
    // Force overrides two things at once here: the switch is off, and the stored 01/06/2026 is
    // later than the computed 28/04/2026 that replaces it.
    QTest::newRow("automatic off: forced writes both") << true << false << 7 << true << QDate() << late << true << byFreq;
    QTest::newRow("reason not enabled") << false << true << 8 << true << QDate() << early << false << QDate();
    QTest::newRow("enabled reason moves an earlier review") << false << true << 7 << true << QDate() << early << true << byFreq;
    QTest::newRow("a later review is kept") << false << true << 7 << true << QDate() << late << false << QDate();
    // Pins the comparison as strict: a stored date equal to the new one counts as no change, so
    // the last review date stays as well.
    QTest::newRow("the same date is kept") << false << true << 7 << true << QDate() << byFreq << false << QDate();
    QTest::newRow("empty next review: unforced does nothing") << false << true << 7 << true << QDate() << QDate() << false << QDate();
    QTest::newRow("empty next review: forced sets it") << true << true << 7 << true << QDate() << QDate() << true << byFreq;
    QTest::newRow("given date moves an earlier review") << false << true << 3 << false << chosen << early << true << chosen;
    QTest::newRow("given date never moves it earlier") << false << true << 3 << false << chosen << late << false << QDate();
    // Reason 1 is not among the enabled ones and the switch is off, so force alone carries this
    // change.
    QTest::newRow("forced given date moves it earlier") << true << false << 1 << false << chosen << late << true << chosen;
}

void TstReviewDates::updateClientReviewDates()
{
    QFETCH(bool, force);
    QFETCH(bool, autoOn);
    QFETCH(int, reason);
    QFETCH(bool, fromFrequency);
    QFETCH(QDate, date);
    QFETCH(QDate, storedNext);
    QFETCH(bool, changes);
    QFETCH(QDate, expectedNext);

    const QString client = InsertRow(db(), QStringLiteral("Clients"),
                                     {{"ReviewFreq", 30}, {"LastReviewDate", LongAgo}, {"NextReviewDate", storedNext}});
    // A second client whose next review is already past. An update that missed its key condition
    // would move this date too.
    const QString other = InsertRow(db(), QStringLiteral("Clients"),
                                    {{"ReviewFreq", 30}, {"LastReviewDate", LongAgo}, {"NextReviewDate", QDate(2026, 1, 1)}});
    const TAutoReviewSettings settings{autoOn, {3, 7}};
    UpdateClientReviewDates({.ClientGUID = client,
                             .Force = force,
                             .FromFrequency = fromFrequency,
                             .Date = date,
                             .Reason = TReviewTypes(reason)},
                            settings, Today);

    const ReviewRow row = readReview(db(), client);
    // Both dates move together or not at all: when the next date is kept, the last review date
    // must not be stamped with Today either.
    QCOMPARE(row.last, changes ? Today : LongAgo);
    QCOMPARE(row.next, changes ? expectedNext : storedNext);
    QCOMPARE(readReview(db(), other).next, QDate(2026, 1, 1));

    // An empty GUID never writes, even forced.
    UpdateClientReviewDates({.Force = true, .FromFrequency = true, .Date = date, .Reason = TReviewTypes(reason)},
                            settings, QDate(2030, 1, 1));
    // The call above passes 01/01/2030 as the current day, which differs from both Today and
    // LongAgo, so a write to this client would show in its last review date.
    QCOMPARE(readReview(db(), client).last, changes ? Today : LongAgo);
}

void TstReviewDates::aroundClockChanges_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("days");
    QTest::addColumn<QDate>("expectedNext");
    QTest::newRow("day before spring forward") << QDate(2026, 3, 28) << 1 << QDate(2026, 3, 29);
    QTest::newRow("spring forward day") << QDate(2026, 3, 29) << 1 << QDate(2026, 3, 30);
    // The count is in calendar days: 16 days lead from 15 March to the 31st, and the other 14 end
    // on 14 April. Adding hours instead could slip by a day.
    QTest::newRow("30 days across spring forward") << QDate(2026, 3, 15) << 30 << QDate(2026, 4, 14);
    QTest::newRow("day before fall back") << QDate(2026, 10, 24) << 1 << QDate(2026, 10, 25);
    QTest::newRow("fall back day") << QDate(2026, 10, 25) << 1 << QDate(2026, 10, 26);
    QTest::newRow("30 days across fall back") << QDate(2026, 10, 10) << 30 << QDate(2026, 11, 9);
    // No 29 February falls in between, so 365 days land on the same day of the next year.
    QTest::newRow("a year across both") << QDate(2026, 1, 1) << 365 << QDate(2027, 1, 1);
}

void TstReviewDates::aroundClockChanges()
{
    QFETCH(QDate, today);
    QFETCH(int, days);
    QFETCH(QDate, expectedNext);
    // The starting frequency of 7 occurs in no data row, so the value read back below has to come
    // from the setter.
    const QString client = InsertRow(db(), QStringLiteral("Clients"), {{"ReviewFreq", 7}, {"NextReviewDate", LongAgo}});

    // One call writes three columns: the frequency, today as the last review, and today plus the
    // frequency as the next.
    SetClientReviewFreq(client, days, today);
    QCOMPARE(GetClientReviewFreq(client), days);
    QCOMPARE(GetClientNextReviewDate(client), expectedNext);
    QCOMPARE(readReview(db(), client).last, today);

    // An automatic update moves a review due today to the same later date.
    SetClientNextReviewDate(client, today);
    // Not forced, so it works only because the reason is enabled and the stored date, today, is
    // earlier than today plus the frequency.
    UpdateClientReviewDates({.ClientGUID = client, .FromFrequency = true, .Reason = rvwAppViewing},
                            {true, {rvwAppViewing}}, today);
    QCOMPARE(GetClientNextReviewDate(client), expectedNext);
}

void TstReviewDates::nextReviewDate()
{
    // A null frequency reads as 0, and the next date that was not given reads as an invalid QDate.
    const QString client = InsertRow(db(), QStringLiteral("Clients"), {{"ReviewFreq", QVariant()}});
    QCOMPARE(GetClientNextReviewDate(client), QDate());
    QCOMPARE(GetClientReviewFreq(client), 0);

    QVERIFY(SetClientNextReviewDate(client, QDate(2026, 10, 25)));
    QCOMPARE(GetClientNextReviewDate(client), QDate(2026, 10, 25));
    // An invalid date is a valid argument: it clears the column and still reports success.
    QVERIFY(SetClientNextReviewDate(client, QDate()));
    QCOMPARE(GetClientNextReviewDate(client), QDate());

    // Without a frequency a forced update has no next date to give.
    UpdateClientReviewDates(
        {.ClientGUID = client, .Force = true, .FromFrequency = true, .Reason = rvwSetFromClientReview}, {}, Today);
    // The review itself is recorded although no next date can be computed from a frequency of 0.
    QCOMPARE(readReview(db(), client).last, Today);
    QCOMPARE(GetClientNextReviewDate(client), QDate());

    QCOMPARE(GetClientNextReviewDate(NullGuid), QDate());
    QCOMPARE(GetClientReviewFreq(NullGuid), 0);
}

void TstReviewDates::setNextReviewDateFailureIsNotRaised()
{
    // The setter takes no connection, so the failure has to come from the global configuration,
    // which now names a file in another folder.
    Database::configure(ConnectionSettings::sqlite(m_tdb->folder() + QStringLiteral("/missing/Hollowmere.db")));
    bool ok = true;
    try {
        ok = SetClientNextReviewDate(NewGuid(), Today);
    } catch (...) {
        // Must come before QFAIL, which returns from the function and would leave the wrong
        // configuration in place for the tests that follow.
        m_tdb->activate();
        QFAIL("the failure reached the caller");
    }
    // Restored before the check for the same reason: a failing QVERIFY returns at once.
    m_tdb->activate();
    QVERIFY(!ok);
}

void TstReviewDates::hostileKeyChangesNothing()
{
    const QString client = InsertRow(db(), QStringLiteral("Clients"), {{"ReviewFreq", 30}, {"NextReviewDate", LongAgo}});
    // Pasted into the SQL text, this key would make the condition true for every client. Passed as
    // a value, it is just a GUID that no row has.
    const QString key = QStringLiteral("x' OR '1'='1");
    UpdateClientReviewDates({.ClientGUID = key, .Force = true, .FromFrequency = true, .Reason = rvwSetFromClientReview},
                            {}, Today);
    SetClientReviewFreq(key, 5, Today);
    // True means that the statement ran, not that a row was found: no client has this key.
    QVERIFY(SetClientNextReviewDate(key, Today));
    const ReviewRow row = readReview(db(), client);
    QCOMPARE(row.next, LongAgo);
    QCOMPARE(row.freq, 30);
    QCOMPARE(row.last, QDate());
}

QTEST_GUILESS_MAIN(TstReviewDates)
#include "tst_reviewdates.moc"
