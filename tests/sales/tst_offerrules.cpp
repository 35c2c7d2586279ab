/*
 * Exercises the offer rules through Qt Test, from pure functions on texts and dates to saves and
 * deletes that are checked by reading the tables back. Slots ending in _data supply rows to the
 * slot of the same name. Database tests build applicants, properties and offers through the shared
 * fixture, change an entry, pass it through the save helper, then compare the property, its
 * history and its events with the expected state. The init and cleanup slots bracket each test
 * function and each data row, so fixture set-up is repeated for each row. Offer entry statuses and
 * property sale statuses are separate number ranges, both written as plain integers in the tables.
 */
#include "OfferFixture.h"
#include "platform/db/Sql.h"
#include "platform/db/Unit.h"
#include "sales/offers/OfferRules.h"
#include "shell/data/HLMTypes.h"
#include "shell/record/DatedNoteRules.h"

#include <QtTest>
#include <algorithm>

using namespace hlm;

// Lets addColumn and QFETCH carry the enum inside a QVariant. The macro has to stand outside any
// namespace, hence the qualified name.
Q_DECLARE_METATYPE(hlm::TFallThroughAnswer)

namespace {

// A fixed day keeps expected dates the same on each run, whatever the machine's clock says.
const QDate Today(2026, 6, 15);

// Takes the list by value, so the caller's list keeps its order. Duplicates survive the sort, so
// an event written twice still makes a comparison fail.
QStringList sorted(QStringList l)
{
    std::sort(l.begin(), l.end());
    return l;
}

} // namespace

// Qt Test finds tests by walking the private slots, so a new test must be declared there, while
// helpers with parameters belong in the plain private section.
class TstOfferRules : public QObject {
    Q_OBJECT

private slots:
    // A failed QVERIFY here makes Qt Test skip the test functions, so none runs without a started
    // fixture.
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    // Runs before each data row as well as before each plain test, paired with cleanup, so a row
    // must not count on records from the row before.
    void init() { f.begin(); }
    void cleanup() { f.end(); }

    void texts();
    void normalise_data();
    void normalise();
    void newNoteDefaultsAndMandatoryReason();
    void question_data();
    void question();
    void saveMovesProperty_data();
    void saveMovesProperty();
    void fallThroughRestartsSalesChasing();
    void twoUsers_data();
    void twoUsers();
    void faultLeavesEverythingAsItWas();
    void estimatedDatesFollowOnlyForThePurchaser();
    void deleteEntryTakesThatDaysEvent();
    void deleteOfferTakesEntriesNotesAndEvents();

private:
    // The entry is passed by non-const reference because tests go on using the same object after
    // the save, for example its GUID to find the stored row. Leaving out the connection selects
    // the default-constructed Unit.
    TOfferSaveOutcome save(TOfferEntry& e, const std::optional<TOfferEntry>& old,
                           TFallThroughAnswer answer = TFallThroughAnswer::NotAsked, QSqlDatabase* on = nullptr);
    QStringList comments(const QString& house, int type = 0);
    QList<int> activities(const QString& house);
    // One fixture serves the whole run; its connection, data module and insert helpers are used by
    // the database tests.
    test::OfferFixture f;
};

// Wraps one SaveOfferEntry call in one unit of work. The commit is reached only when the call
// returns, so an exception would leave the Unit to be destroyed uncommitted.
TOfferSaveOutcome TstOfferRules::save(TOfferEntry& e, const std::optional<TOfferEntry>& old, TFallThroughAnswer answer,
                                      QSqlDatabase* on)
{
    // The constructor is chosen at run time but the Unit must outlive the if, so an optional holds
    // it and emplace builds it in place, without a copy or move.
    std::optional<db::Unit> unit;
    if (on)
        unit.emplace(*on);
    else
        unit.emplace();
    const TOfferSaveOutcome out = SaveOfferEntry(*unit, f.dm(), e, old, answer);
    unit->commit();
    return out;
}

QStringList TstOfferRules::comments(const QString& house, int type)
{
    // The type is bound twice: when it is 0 the second test is true for all rows and the filter
    // falls away; otherwise only that event type is returned. The result is sorted, so expected
    // lists must be sorted too.
    return sorted(sql::firstColumn(
        f.db(), QStringLiteral("SELECT Comments FROM Events WHERE HouseGUID = ? AND (EventType = ? OR ? = 0)"),
        {house, type, type}));
}

// Returns the property's activity codes in ascending order with repeats kept, so an expected list
// must be ascending and an activity recorded twice shows up as an extra item.
QList<int> TstOfferRules::activities(const QString& house)
{
    QList<int> types;
    for (const QString& t : sql::firstColumn(
             f.db(), QStringLiteral("SELECT ActionType FROM PropStat2 WHERE HouseGUID = ? ORDER BY ActionType"), {house}))
        types << t.toInt();
    return types;
}

void TstOfferRules::texts()
{
    const QStringList captions{"Made", "Accepted", "Rejected", "Fallen Thru", "Note of Interest", "Withdrawn", ""};
    const QStringList report{"Offer made", "Offer accepted", "Offer rejected", "Offer fallen through",
                             "Note of Interest", "Offer Withdrawn", ""};
    // The bound is inclusive on purpose: the last pass asks for a status one past the valid range
    // and expects an empty text. Both lists have seven items, indexes 0 to 6, so they must grow
    // along with OfferStatusCount or at() would run past their end.
    for (int s = 0; s <= OfferStatusCount; ++s) {
        QCOMPARE(OfferStatusCaption(s), captions.at(s));
        QCOMPARE(OfferStatusReportText(s), report.at(s));
    }
    QCOMPARE(OfferPriceText(Money::fromPounds(250000)), QStringLiteral("£250,000"));
    // Half pounds round to the even pound. £250,000.50 gives 250,000, where rounding up would give
    // 250,001; £250,001.50 gives 250,002, where cutting off the pence would give 250,001.
    QCOMPARE(OfferPriceText(Money::fromPence(25000050)), QStringLiteral("£250,000"));
    QCOMPARE(OfferPriceText(Money::fromPence(25000150)), QStringLiteral("£250,002"));
}

// The reject date is set on entering status 2, kept while the entry stays there and cleared on
// leaving it. The letter date is filled only when the letter is marked sent and no date is
// present.
void TstOfferRules::normalise_data()
{
    QTest::addColumn<int>("oldStatus"); // -1: a new entry
    QTest::addColumn<int>("status");
    QTest::addColumn<QDate>("rejectBefore");
    QTest::addColumn<QDate>("rejectAfter");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QDate>("letterBefore");
    QTest::addColumn<QDate>("letterAfter");
    // Differs from Today, so a date that was kept can be told from one that was stamped afresh.
    const QDate earlier(2026, 5, 1);
    QTest::newRow("new rejected entry") << -1 << 2 << QDate() << Today << false << QDate() << QDate();
    QTest::newRow("made becomes rejected") << 0 << 2 << QDate() << Today << false << QDate() << QDate();
    QTest::newRow("stays rejected keeps its date") << 2 << 2 << earlier << earlier << false << QDate() << QDate();
    QTest::newRow("rejected to made clears the date") << 2 << 0 << earlier << QDate() << false << QDate() << QDate();
    QTest::newRow("rejected to accepted clears the date") << 2 << 1 << earlier << QDate() << false << QDate() << QDate();
    QTest::newRow("letter sent gets today") << 0 << 0 << QDate() << QDate() << true << QDate() << Today;
    QTest::newRow("letter sent keeps its date") << 0 << 0 << QDate() << QDate() << true << earlier << earlier;
}

void TstOfferRules::normalise()
{
    QFETCH(int, oldStatus);
    QFETCH(int, status);
    QFETCH(QDate, rejectBefore);
    QFETCH(QDate, rejectAfter);
    QFETCH(bool, sent);
    QFETCH(QDate, letterBefore);
    QFETCH(QDate, letterAfter);
    // The initials are given in lower case and six characters long, so the later check on Init
    // covers both the upper-casing and the cut to four.
    TOfferEntry e = NewOfferEntry(QStringLiteral("h"), QStringLiteral("p"), QDateTime(Today, QTime(9, 5)),
                                  QStringLiteral("abcdef"));
    // The defaults are checked here because the lines below overwrite the status with the row's
    // value.
    QCOMPARE(e.OffDate, Today);
    QCOMPARE(e.OffTime, QTime(9, 5));
    QCOMPARE(e.Status, int(osMade));
    e.Status = status;
    e.RejectDate = rejectBefore;
    e.LetterSent = sent;
    e.LetterDate = letterBefore;
    // An old status of -1 becomes nullopt, which is how the rule is told that the entry is new.
    // The other branch names std::optional<int> in full so that the two sides of the conditional
    // have a common type. The name passed is longer than 30 characters, so the size check below
    // proves a cut.
    NormaliseOfferEntry(e, oldStatus < 0 ? std::nullopt : std::optional<int>(oldStatus), Today,
                        QStringLiteral("Mrs Jane Longsurname-Doubleberrel (Hollowmere Central)"));
    QCOMPARE(e.RejectDate, rejectAfter);
    QCOMPARE(e.LetterDate, letterAfter);
    // Initials may be six long; the column holds four. The name column holds 30.
    QCOMPARE(e.Init, QStringLiteral("ABCD"));
    QCOMPARE(e.ProspName.size(), 30);
}

// A new note cuts the initials to four characters and the branch reference to three, and starts
// with reason and method both 0, values that the mandatory check does not accept as a choice.
void TstOfferRules::newNoteDefaultsAndMandatoryReason()
{
    const TDatedNoteDefaults n = NewDatedNote(QDateTime(Today, QTime(8, 0)), QStringLiteral("ABCDEF"),
                                              QStringLiteral("HOLX"));
    QCOMPARE(n.dateTime, QDateTime(Today, QTime(8, 0)));
    QCOMPARE(n.initials, QStringLiteral("ABCD"));
    QCOMPARE(n.branchRef, QStringLiteral("HOL"));
    QCOMPARE(n.contactReason, 0);
    QCOMPARE(n.contactMethod, 0);
    // An empty result means no problem. With the flag true, a zero in either position is refused;
    // with it false, even two zeros pass.
    QCOMPARE(DatedNoteProblem(true, 0, 3), QStringLiteral("Contact Reason and Method are mandatory!"));
    QCOMPARE(DatedNoteProblem(true, 2, 0), QStringLiteral("Contact Reason and Method are mandatory!"));
    QVERIFY(DatedNoteProblem(true, 2, 3).isEmpty());
    QVERIFY(DatedNoteProblem(false, 0, 0).isEmpty());
}

// The question is due only if the entry's applicant is the property's purchaser, the entry changes
// to status 2 or 3, and the property is not already at sale status 1 or 7. The rows that expect
// false each break one of these conditions.
void TstOfferRules::question_data()
{
    QTest::addColumn<int>("saleStatus");
    QTest::addColumn<bool>("ownPurchaser");
    QTest::addColumn<int>("oldStatus");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("asked");
    QTest::newRow("purchaser falls through") << 4 << true << 1 << 3 << true;
    QTest::newRow("purchaser rejected") << 10 << true << 0 << 2 << true;
    QTest::newRow("another's purchaser") << 4 << false << 0 << 2 << false;
    QTest::newRow("already available") << 1 << true << 1 << 3 << false;
    QTest::newRow("available again") << 7 << true << 1 << 3 << false;
    QTest::newRow("status unchanged") << 4 << true << 3 << 3 << false;
    QTest::newRow("accepting asks nothing") << 4 << true << 0 << 1 << false;
}

// Nothing is saved here: the function compares the unsaved entry with the property row in the
// database, and receives the old status separately because the entry already carries the new one.
void TstOfferRules::question()
{
    QFETCH(int, saleStatus);
    QFETCH(bool, ownPurchaser);
    QFETCH(int, oldStatus);
    QFETCH(int, status);
    QFETCH(bool, asked);
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString b = f.addApplicant(QStringLiteral("Baker"));
    const QString house = f.addProperty(QStringLiteral("1 Ask Road"),
                                        {{"SaleStatusInt", saleStatus}, {"ProspGUID", ownPurchaser ? a : b}});
    TOfferEntry e = NewOfferEntry(house, a, QDateTime(Today, QTime(9, 0)), QStringLiteral("JQP"));
    e.Status = status;
    QCOMPARE(FallThroughQuestionNeeded(f.db(), e, oldStatus), asked);
}

// Each row gives the property's state before the save, the entry's old and new status and the
// user's answer, then the property's state, activities and events afterwards. The same number
// means different things by column: 4 as an entry status is a note of interest, 4 as a sale status
// is Sale Agreed.
void TstOfferRules::saveMovesProperty_data()
{
    QTest::addColumn<bool>("autoUnderOffer");
    QTest::addColumn<int>("startStatus");
    QTest::addColumn<QString>("startPurchaser"); // "A", "B" or ""
    QTest::addColumn<int>("oldStatus");          // -1: a new entry
    QTest::addColumn<int>("status");
    QTest::addColumn<TFallThroughAnswer>("answer");
    QTest::addColumn<int>("endStatus");
    QTest::addColumn<QString>("endPurchaser");
    QTest::addColumn<QList<int>>("activities");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("overtaken");
    const auto notAsked = TFallThroughAnswer::NotAsked;
    const QString made = QStringLiteral("Offer made of £250,000");
    const QString statusTo = QStringLiteral("Property status changed to \"%1\"");
    QTest::newRow("made, AutoUnderOffer off") << false << 1 << "" << -1 << 0 << notAsked << 1 << "" << QList<int>{}
                                              << QStringList{made} << false;
    QTest::newRow("made, AutoUnderOffer on") << true << 1 << "" << -1 << 0 << notAsked << 10 << ""
                                             << QList<int>{ps2UnderOffer}
                                             << QStringList{made, statusTo.arg("Under Offer")} << false;
    // The property is already at 10, so the save writes the offer event but no second activity or
    // status event.
    QTest::newRow("second made on a property under offer") << true << 10 << "" << -1 << 0 << notAsked << 10 << ""
                                                           << QList<int>{} << QStringList{made} << false;
    // A note of interest leaves the property at 1 even with AutoUnderOffer on, yet its event has
    // the same wording as an offer made.
    QTest::newRow("note of interest") << true << 1 << "" << -1 << 4 << notAsked << 1 << "" << QList<int>{}
                                      << QStringList{made} << false;
    QTest::newRow("accepted") << true << 10 << "" << 0 << 1 << notAsked << 4 << "A" << QList<int>{ps2SaleAgreed}
                              << QStringList{"Offer accepted of £250,000", statusTo.arg("Sale Agreed")} << false;
    // An acceptance does not take over a sale already agreed: B stays the purchaser and no
    // activity is recorded, though the entry and its event are still saved.
    QTest::newRow("accepted when agreed to another") << true << 4 << "B" << 0 << 1 << notAsked << 4 << "B"
                                                     << QList<int>{} << QStringList{"Offer accepted of £250,000"}
                                                     << false;
    QTest::newRow("rejecting a non-purchaser") << true << 4 << "B" << 0 << 2 << notAsked << 4 << "B"
                                               << QList<int>{ps2OfferRejected}
                                               << QStringList{"Offer rejected (£250,000)"} << false;
    QTest::newRow("fallen through, Yes") << true << 4 << "A" << 1 << 3 << TFallThroughAnswer::Yes << 1 << ""
                                         << QList<int>{ps2Fallen}
                                         << QStringList{"Offer fallen through (£250,000)",
                                                        statusTo.arg("Available Again")}
                                         << false;
    // Answering No still saves the entry's new status and its event, but the property keeps its
    // status and purchaser and no ps2Fallen activity is written.
    QTest::newRow("fallen through, No") << true << 4 << "A" << 1 << 3 << TFallThroughAnswer::No << 4 << "A"
                                        << QList<int>{} << QStringList{"Offer fallen through (£250,000)"} << false;
    // The Yes was given for a sale that A no longer holds. The save must leave B's sale alone,
    // record a plain rejection and report through the flag that the answer was overtaken.
    QTest::newRow("rejected, Yes, but another took the sale meanwhile")
        << true << 4 << "B" << 0 << 2 << TFallThroughAnswer::Yes << 4 << "B" << QList<int>{ps2OfferRejected}
        << QStringList{"Offer rejected (£250,000)"} << true;
    // A withdrawal is the reverse of a note of interest in its traces: it records an activity but
    // no event.
    QTest::newRow("withdrawn") << true << 10 << "" << 0 << 5 << notAsked << 10 << ""
                               << QList<int>{ps2OfferWithdrawn} << QStringList{} << false;
}

// Builds the row's starting state, saves one entry on it and checks the property, its history, the
// returned outcome and the stored entry.
void TstOfferRules::saveMovesProperty()
{
    QFETCH(bool, autoUnderOffer);
    QFETCH(int, startStatus);
    QFETCH(QString, startPurchaser);
    QFETCH(int, oldStatus);
    QFETCH(int, status);
    QFETCH(TFallThroughAnswer, answer);
    QFETCH(int, endStatus);
    QFETCH(QString, endPurchaser);
    QFETCH(QList<int>, activities);
    QFETCH(QStringList, events);
    QFETCH(bool, overtaken);
    // Set for each row, since the setting lives in the fixture's data module and decides whether
    // an offer made moves the property to 10.
    f.dm().AdminSettings.AutoUnderOffer = autoUnderOffer;
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString b = f.addApplicant(QStringLiteral("Baker"));
    // Real GUIDs exist only after the applicants are inserted, so the data rows use letters that
    // are translated here. An empty key gives an empty string, which is also what a NULL purchaser
    // reads back as.
    const auto who = [&](const QString& key) { return key == "A" ? a : key == "B" ? b : QString(); };
    QVariantMap start{{"SaleStatusInt", startStatus}};
    if (!startPurchaser.isEmpty())
        start.insert("ProspGUID", who(startPurchaser));
    const QString house = f.addProperty(QStringLiteral("5 Rule Street"), start);
    f.addOffer(house, a);

    std::optional<TOfferEntry> old;
    TOfferEntry e;
    if (oldStatus < 0) {
        e = NewOfferEntry(house, a, QDateTime(Today, QTime(11, 0)), QStringLiteral("jqp"));
        e.Price = Money::fromPounds(250000);
    } else {
        // The old entry is read back from the database, so the copy saved below differs from the
        // stored one only in its status.
        old = ReadOfferEntry(f.db(), f.addEntry(house, a, 250000, oldStatus, Today.addDays(-3)));
        QVERIFY(old);
        e = *old;
    }
    e.Status = status;
    const TOfferSaveOutcome out = save(e, old, answer);

    QCOMPARE(f.value("SELECT SaleStatusInt FROM Houses WHERE \"GUID\" = ?", {house}).toInt(), endStatus);
    QCOMPARE(f.value("SELECT ProspGUID FROM Houses WHERE \"GUID\" = ?", {house}).toString(), who(endPurchaser));
    // The fetched column named activities hides the method of the same name, so the call needs
    // this->.
    QCOMPARE(this->activities(house), activities);
    QCOMPARE(comments(house), sorted(events));
    QCOMPARE(out.fallThroughOvertaken, overtaken);
    // Comparing sale statuses is enough here because no row changes the purchaser while leaving
    // the status as it was.
    QCOMPARE(out.propertyMoved, endStatus != startStatus);
    // The entry itself, normalised, and the review dates of both clients pushed.
    QCOMPARE(f.value("SELECT Status FROM OffersDet WHERE \"GUID\" = ?", {e.GUID}).toInt(), status);
    QCOMPARE(f.value("SELECT Init FROM OffersDet WHERE \"GUID\" = ?", {e.GUID}).toString(),
             oldStatus < 0 ? QStringLiteral("JQP") : QStringLiteral("AB"));
    // The full text has 34 characters, so the stored name is expected to lose its last four.
    QCOMPARE(f.value("SELECT ProspName FROM OffersDet WHERE \"GUID\" = ?", {e.GUID}).toString(),
             QStringLiteral("Mrs Jane Able (Hollowmere Central)").left(30));
    // The agreed price is checked only where A won the sale. In the row where B already holds it,
    // A's accepted price has no claim on the property.
    if (status == osAccepted && endPurchaser == "A")
        QCOMPARE(Money::fromVariant(f.value("SELECT SalePrice FROM Houses WHERE \"GUID\" = ?", {house})),
                 Money::fromPounds(250000));
}

// Fills the sale fields of a property first, so that each one the fall-through has to empty starts
// with a visible value.
void TstOfferRules::fallThroughRestartsSalesChasing()
{
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = f.addProperty(QStringLiteral("7 Chase Lane"),
                                        {{"SaleStatusInt", 4}, {"ProspGUID", a}, {"SalePrice", "250000"},
                                         {"SaleAgreedDate", QDate(2026, 5, 1)}, {"EstExchangeDate", QDate(2026, 7, 1)},
                                         {"SpecialConditions", "Keeps the shed"}, {"FullStructSurveyReqd", true}});
    const QString offer = f.addOffer(house, a, {{"AnticipatedExchDate", QDate(2026, 7, 1)}});
    const QString chase = test::InsertRow(f.db(), "SalesChasing", {{"HouseGUID", house}});
    test::InsertRow(f.db(), "SalesChasingDates", {{"SalesChasingGUID", chase}, {"ID", 1}});
    // The second property has a milestone with the same ID, 1, so a delete that matched on ID
    // instead of on the chasing row's GUID would be noticed.
    const QString other = f.addProperty(QStringLiteral("9 Other Lane"));
    const QString otherChase = test::InsertRow(f.db(), "SalesChasing", {{"HouseGUID", other}});
    test::InsertRow(f.db(), "SalesChasingDates", {{"SalesChasingGUID", otherChase}, {"ID", 1}});

    std::optional<TOfferEntry> old = ReadOfferEntry(f.db(), f.addEntry(house, a, 250000, osAccepted, Today));
    TOfferEntry e = *old;
    e.Status = osFallenThru;
    // Confirms that the set-up is one where the user would be asked, so the Yes passed to save is
    // a valid answer.
    QVERIFY(FallThroughQuestionNeeded(f.db(), e, old->Status));
    save(e, old, TFallThroughAnswer::Yes);

    const QSqlRecord h = sql::firstRow(f.db(),
                                       "SELECT SaleStatusInt, SaleAgreedDate, SalePrice, EstExchangeDate, "
                                       "SpecialConditions, FullStructSurveyReqd, FallThroughDate FROM Houses "
                                       "WHERE \"GUID\" = ?",
                                       {house});
    QCOMPARE(h.value(0).toInt(), 1);
    QVERIFY(h.value(1).isNull());
    QCOMPARE(Money::fromVariant(h.value(2)), Money());
    QVERIFY(h.value(3).isNull());
    // A NULL reads as an empty string here and as false on the next line, so these two checks
    // accept either a NULL or an emptied value, unlike the isNull checks above.
    QCOMPARE(h.value(4).toString(), QString());
    QCOMPARE(h.value(5).toBool(), false);
    QCOMPARE(h.value(6).toDate(), Today);
    QVERIFY(f.value("SELECT AnticipatedExchDate FROM Offers WHERE \"GUID\" = ?", {offer}).isNull());
    // One fresh chasing row; the old one's milestones gone, the other property's kept.
    QCOMPARE(f.count("SELECT COUNT(*) FROM SalesChasing WHERE HouseGUID = ?", {house}), 1);
    // Together with the count of 1, a different GUID shows that the old chasing row was replaced
    // and not reused.
    QVERIFY(f.value("SELECT \"GUID\" FROM SalesChasing WHERE HouseGUID = ?", {house}).toString() != chase);
    QCOMPARE(f.count("SELECT COUNT(*) FROM SalesChasingDates WHERE SalesChasingGUID = ?", {chase}), 0);
    QCOMPARE(f.count("SELECT COUNT(*) FROM SalesChasingDates WHERE SalesChasingGUID = ?", {otherChase}), 1);
}

// If the fall-through is saved first, the property is free again and B's acceptance takes it to 4.
// If the acceptance is saved first, the property is still agreed to A, so B does not get it, and
// the fall-through then leaves it at 1 with no purchaser.
void TstOfferRules::twoUsers_data()
{
    QTest::addColumn<bool>("fallThroughFirst");
    QTest::addColumn<int>("endStatus");
    QTest::addColumn<bool>("bPurchaser");
    QTest::newRow("the fall-through saved first") << true << 4 << true;
    QTest::newRow("the acceptance saved first") << false << 1 << false;
}

// One user falls through A's sale (and answered Yes), the other accepts B's
// offer, each on a connection of its own; whichever saves first, the property
// ends in one state that the history explains, and no save is half written.
void TstOfferRules::twoUsers()
{
    QFETCH(bool, fallThroughFirst);
    QFETCH(int, endStatus);
    QFETCH(bool, bPurchaser);
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString b = f.addApplicant(QStringLiteral("Baker"));
    const QString house = f.addProperty(QStringLiteral("3 Race Row"), {{"SaleStatusInt", 4}, {"ProspGUID", a}});
    f.addOffer(house, a);
    f.addOffer(house, b);
    // Both entries are read before either save, so whoever saves second works from a view of the
    // data that is out of date.
    const std::optional<TOfferEntry> oldA = ReadOfferEntry(f.db(), f.addEntry(house, a, 250000, osAccepted, Today));
    const std::optional<TOfferEntry> oldB = ReadOfferEntry(f.db(), f.addEntry(house, b, 255000, osMade, Today));
    TOfferEntry fall = *oldA;
    fall.Status = osFallenThru;
    TOfferEntry accept = *oldB;
    accept.Status = osAccepted;
    // The first user's question was answered while A was still the purchaser.
    QVERIFY(FallThroughQuestionNeeded(f.db(), fall, oldA->Status));

    // Two sessions give two connections. The saves do not overlap: the first is committed before
    // the second begins, and only their order varies.
    TDBWithSession first, second;
    if (fallThroughFirst) {
        QVERIFY(!save(fall, oldA, TFallThroughAnswer::Yes, &first.db()).fallThroughOvertaken);
        save(accept, oldB, TFallThroughAnswer::NotAsked, &second.db());
    } else {
        save(accept, oldB, TFallThroughAnswer::NotAsked, &second.db());
        // The answer is not overtaken in this order either, because the earlier acceptance left A
        // as the purchaser.
        QVERIFY(!save(fall, oldA, TFallThroughAnswer::Yes, &first.db()).fallThroughOvertaken);
    }
    QCOMPARE(f.value("SELECT SaleStatusInt FROM Houses WHERE \"GUID\" = ?", {house}).toInt(), endStatus);
    QCOMPARE(f.value("SELECT ProspGUID FROM Houses WHERE \"GUID\" = ?", {house}).toString(),
             bPurchaser ? b : QString());
    // In either order both entries keep the status their user chose; only the property's outcome
    // differs. These counts filter by applicant or by type, not by property, so they rely on no
    // matching rows being left from elsewhere.
    QCOMPARE(f.count("SELECT COUNT(*) FROM OffersDet WHERE Status = 3 AND ProspGUID = ?", {a}), 1);
    QCOMPARE(f.count("SELECT COUNT(*) FROM OffersDet WHERE Status = 1 AND ProspGUID = ?", {b}), 1);
    QCOMPARE(f.count("SELECT COUNT(*) FROM PropStat2 WHERE ActionType = ?", {int(ps2Fallen)}), 1);
    QCOMPARE(f.count("SELECT COUNT(*) FROM PropStat2 WHERE ActionType = ?", {int(ps2SaleAgreed)}), bPurchaser ? 1 : 0);
    // With B as the purchaser there are two status changes, 4 to 1 and then 1 to 4; otherwise only
    // the change from 4 to 1.
    QCOMPARE(f.count("SELECT COUNT(*) FROM Events WHERE EventType = ?", {int(etStatusChange)}), bPurchaser ? 2 : 1);
}

// A database refusal after the property's update: none of the save stays.
void TstOfferRules::faultLeavesEverythingAsItWas()
{
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = f.addProperty(QStringLiteral("2 Fault Close"), {{"SaleStatusInt", 10}});
    // The name is one the applicant does not have, so a save that refreshed the offer's name and
    // was not undone would show in the snapshot.
    f.addOffer(house, a, {{"ProspName", "before"}});
    const std::optional<TOfferEntry> old = ReadOfferEntry(f.db(), f.addEntry(house, a, 250000, osMade, Today));
    TOfferEntry e = *old;
    e.Status = osAccepted;
    e.Price = Money::fromPounds(251000);
    // Queries the database again on each call, so the same lambda gives the state before and
    // after. It covers the entry, the property, the name on the offer and the row counts of the
    // history tables.
    const auto snapshot = [&] {
        return QStringList{
            f.value("SELECT Status FROM OffersDet WHERE \"GUID\" = ?", {e.GUID}).toString(),
            Money::fromVariant(f.value("SELECT Price FROM OffersDet WHERE \"GUID\" = ?", {e.GUID})).toSqlText(),
            f.value("SELECT SaleStatusInt FROM Houses WHERE \"GUID\" = ?", {house}).toString(),
            f.value("SELECT ProspGUID FROM Houses WHERE \"GUID\" = ?", {house}).toString(),
            f.value("SELECT COUNT(*) FROM Events").toString(),
            f.value("SELECT COUNT(*) FROM PropStat2").toString(),
            f.value("SELECT COUNT(*) FROM OffersDet").toString(),
            f.value("SELECT ProspName FROM Offers").toString()};
    };
    const QStringList before = snapshot();
    // Accepting an offer on a property at 10 has to insert a ps2SaleAgreed activity, so the save
    // is sure to meet the fault on PropStat2.
    QVERIFY(f.failsUnderFault(QStringLiteral("INSERT"), QStringLiteral("PropStat2"), [&] { save(e, old, TFallThroughAnswer::NotAsked); }));
    QCOMPARE(snapshot(), before);
}

void TstOfferRules::estimatedDatesFollowOnlyForThePurchaser()
{
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString b = f.addApplicant(QStringLiteral("Baker"));
    const QString house = f.addProperty(QStringLiteral("4 Date Road"),
                                        {{"SaleStatusInt", 4}, {"ProspGUID", a}, {"EstExchangeDate", QDate(2026, 7, 1)},
                                         {"EstCompletionDate", QDate(2026, 8, 1)}});
    // Equals the dates stored on the property, so AfterOfferSaved can tell which of the new dates
    // really changed.
    const TOfferDates was{QDate(2026, 7, 1), QDate(2026, 8, 1)};
    {
        db::Unit unit;
        // Another applicant's dates leave the property alone.
        AfterOfferSaved(unit, house, b, TOfferDates{QDate(2026, 9, 9), QDate()}, was);
        // The purchaser's cleared exchange date empties the property's; completion unchanged.
        AfterOfferSaved(unit, house, a, TOfferDates{QDate(), QDate(2026, 8, 1)}, was);
        unit.commit();
    }
    QVERIFY(f.value("SELECT EstExchangeDate FROM Houses WHERE \"GUID\" = ?", {house}).isNull());
    // This also shows that B's call had no effect: B's dates cleared completion, and A's later
    // call, with completion unchanged, would not have put it back.
    QCOMPARE(f.value("SELECT EstCompletionDate FROM Houses WHERE \"GUID\" = ?", {house}).toDate(), QDate(2026, 8, 1));
}

void TstOfferRules::deleteEntryTakesThatDaysEvent()
{
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = f.addProperty(QStringLiteral("6 Delete Drive"));
    f.addOffer(house, a);
    TOfferEntry yesterday = NewOfferEntry(house, a, QDateTime(Today.addDays(-1), QTime(9, 0)), "JQP");
    yesterday.Price = Money::fromPounds(240000);
    TOfferEntry first = NewOfferEntry(house, a, QDateTime(Today, QTime(9, 0)), "JQP");
    first.Price = Money::fromPounds(245000);
    TOfferEntry second = NewOfferEntry(house, a, QDateTime(Today, QTime(11, 0)), "JQP");
    second.Price = Money::fromPounds(250000);
    // Iterates over pointers so that save works on the named entries themselves; the GUID of one
    // of them is needed for the delete below. Yesterday's entry goes first, then today's two in
    // order of time.
    for (TOfferEntry* e : {&yesterday, &first, &second})
        save(*e, std::nullopt);
    // One offer-made event a day: today's second entry replaced the first's.
    QCOMPARE(comments(house, etOfferAddDel), (QStringList{"Offer made of £240,000", "Offer made of £250,000"}));
    {
        db::Unit unit;
        DeleteOfferEntry(unit, f.dm(), first.GUID);
        unit.commit();
    }
    // The £245,000 entry was deleted, yet the event that goes is the £250,000 one, because the
    // event belongs to the day and not to a single entry. The second entry itself stays, which
    // makes two rows with yesterday's.
    QCOMPARE(comments(house, etOfferAddDel), QStringList{"Offer made of £240,000"});
    QCOMPARE(f.count("SELECT COUNT(*) FROM OffersDet"), 2);
    // Deleting an entry does not move the property back: it stays at the status the offers gave
    // it.
    QCOMPARE(f.value("SELECT SaleStatusInt FROM Houses WHERE \"GUID\" = ?", {house}).toInt(), 10);
}

// Gives two applicants the same set of records on one property and deletes one offer, so that rows
// taken by property alone would show up as a loss for B.
void TstOfferRules::deleteOfferTakesEntriesNotesAndEvents()
{
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString b = f.addApplicant(QStringLiteral("Baker"));
    const QString house = f.addProperty(QStringLiteral("8 Gone Gardens"));
    const QString offer = f.addOffer(house, a);
    f.addOffer(house, b);
    for (const QString& p : {a, b}) {
        TOfferEntry e = NewOfferEntry(house, p, QDateTime(Today, QTime(9, 0)), "JQP");
        e.Price = Money::fromPounds(200000);
        // A note of interest does not move the property, so each save writes exactly one event,
        // which the final counts rely on.
        e.Status = osNoteOfInterest;
        save(e, std::nullopt);
        test::InsertRow(f.db(), "OfferNotes", {{"HouseGUID", house}, {"ProspGUID", p}, {"Comments", "rang"}});
    }
    {
        db::Unit unit;
        // Only the GUID of A's offer is passed, so the entries, notes and events to remove must be
        // worked out from that row.
        DeleteOffer(unit, f.dm(), offer);
        unit.commit();
    }
    QCOMPARE(f.count("SELECT COUNT(*) FROM Offers"), 1);
    QCOMPARE(f.count("SELECT COUNT(*) FROM OffersDet WHERE ProspGUID = ?", {a}), 0);
    QCOMPARE(f.count("SELECT COUNT(*) FROM OfferNotes WHERE ProspGUID = ?", {a}), 0);
    QCOMPARE(f.count("SELECT COUNT(*) FROM Events WHERE ProspGUID = ?", {a}), 0);
    QCOMPARE(f.count("SELECT COUNT(*) FROM OffersDet WHERE ProspGUID = ?", {b}), 1);
    QCOMPARE(f.count("SELECT COUNT(*) FROM OfferNotes WHERE ProspGUID = ?", {b}), 1);
    QCOMPARE(f.count("SELECT COUNT(*) FROM Events WHERE ProspGUID = ?", {b}), 1);
}

// Because the Q_OBJECT class is defined in a .cpp, the moc output has to be included here, after
// the class; without it the class's meta-object would be undefined at link time.
QTEST_MAIN(TstOfferRules)
#include "tst_offerrules.moc"
