/*
 * Checks what saving a sale writes besides the house row: events, activities in PropStat2, the
 * completion entry in the diary, dates on the purchaser's offers, cleared milestones and an
 * applicant's own status. A typical test stores a house in its earlier state, edits it through a
 * TTable, passes it to post() and reads the outcome back with SQL. The earlier state matters
 * because much of what is written follows from the difference between the old and the new values.
 * The last test makes a late write fail and expects the database to be as it was before the save.
 */
#include "OfferFixture.h"
#include "RowDiary.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/text/HWText.h"
#include "platform/text/UKFormat.h"
#include "sales/progression/SalePost.h"
#include "shell/data/HLMTypes.h"

#include <QtTest>

using namespace hlm;

namespace {

// Serves as the current time for both the context and the diary, and its day is the expected date
// of a price change.
const QDateTime Now(QDate(2026, 6, 15), QTime(12, 0));

// Gives whole pounds in the form the money fields take in the maps handed to the fixture.
QVariant pounds(qint64 p)
{
    return Money::fromPounds(p).toVariant();
}

} // namespace

class TstSalePost : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init()
    {
        f.begin();
        // Leaves only the entries a test brings about, so that the completion entries can be
        // counted exactly.
        sql::exec(f.db(), QStringLiteral("DELETE FROM Diary"));
    }
    void cleanup() { f.end(); }

    void askingPrice_data();
    void askingPrice();
    void agreedSaleKeepsTheHistory();
    void completionEntry_data();
    void completionEntry();
    void offerDatesFollowThePurchaser();
    void fallThroughClearsTheMilestones();
    void ownStatusWrittenOnlyWhenChanged();
    void faultKeepsEverything();

private:
    // Opens a single house as the record the save works on. A test may edit and post the same
    // table again for a second save.
    std::unique_ptr<TTable> houseTable(const QString& guid)
    {
        auto t = std::make_unique<TTable>(f.db(), QStringLiteral("Houses"));
        t->SetWhere(QStringLiteral("\"GUID\" = ?"), {guid});
        t->Open();
        return t;
    }
    // Settings shared by the saves. The tests of offer dates and of the fall through pass false to
    // leave the diary out. Status 4 reads as "Sale Agreed" and any other number as "Available".
    TSalePostContext context(bool diary = true)
    {
        TSalePostContext c;
        c.now = Now;
        c.statusText = [](int s) { return s == 4 ? QStringLiteral("Sale Agreed") : QStringLiteral("Available"); };
        c.diary = diary;
        c.userGUID = f.dm().Session.LoginGUID;
        c.defAlarmActive = true;
        c.defAlarmBefore = 30;
        return c;
    }
    // Each save gets a diary object of its own, which lives only for the call.
    bool post(TTable& t, const TSalePostContext& c, const QList<TOwnStatusChange>& statuses = {})
    {
        test::RowDiary diary(Now);
        return PostSaleRecords(f.dm(), f.db(), t, c, &diary, statuses);
    }
    // Sorted by text and not by time, so the expected lists have to be alphabetical.
    QStringList events(const QString& house)
    {
        return sql::firstColumn(f.db(),
                                QStringLiteral("SELECT Comments FROM Events WHERE HouseGUID = ? ORDER BY Comments"),
                                {house});
    }
    // Repeated activities stay in the list, so one written twice would make a comparison fail.
    QList<int> activities(const QString& house)
    {
        QList<int> out;
        for (const QString& t : sql::firstColumn(
                 f.db(), QStringLiteral("SELECT ActionType FROM PropStat2 WHERE HouseGUID = ? ORDER BY ActionType"),
                 {house}))
            out << t.toInt();
        return out;
    }
    struct Entry {
        QDateTime start, end;
        QString prosp;
        int options = 0;
        QString subject;
    };
    // The completion entries are those with type 'C' whose parent is the house. No day is given,
    // so an entry left behind on an old date would show up too.
    QList<Entry> completions(const QString& house)
    {
        QList<Entry> out;
        QSqlQuery q = sql::exec(f.db(),
                                  QStringLiteral("SELECT StartTime, EndTime, ProspGUID, Options, Subject FROM Diary "
                                                 "WHERE ParentGUID = ? AND AppointType = 'C' ORDER BY StartTime"),
                                  {house});
        while (q.next())
            out << Entry{VariantToDateTime(q.value(0)), VariantToDateTime(q.value(1)), q.value(2).toString(),
                         q.value(3).toInt(), q.value(4).toString()};
        return out;
    }
    test::OfferFixture f;
};

void TstSalePost::askingPrice_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QList<int>>("activities");
    // A price of 0 counts as none. Going from 0 to a price gives an event, from one price to
    // another an activity, and back to 0 neither of them.
    QTest::newRow("first price") << qint64(0) << qint64(250000) << QStringList{"Initial price £250,000"}
                                 << QList<int>{};
    QTest::newRow("price change") << qint64(250000) << qint64(240000) << QStringList{}
                                  << QList<int>{ps2PriceChange};
    QTest::newRow("price taken away") << qint64(250000) << qint64(0) << QStringList{} << QList<int>{};
}

void TstSalePost::askingPrice()
{
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(QStringList, events);
    QFETCH(QList<int>, activities);
    // Stored with the old price first, so that the save has something to compare the new one with.
    const QString house = f.addProperty(QStringLiteral("1 Mill Lane"), {{"AskPrice", pounds(from)},
                                                                         {"UserPriceDetails", "Offers over <PRICE>"}});
    auto t = houseTable(house);
    t->Edit();
    t->FieldByName(QStringLiteral("AskPrice")).SetAsMoney(Money::fromPounds(to));
    QVERIFY(post(*t, context()));
    // The this-> is needed because the fetched variables of the same names hide the member
    // functions.
    QCOMPARE(this->events(house), events);
    QCOMPARE(this->activities(house), activities);
    const QSqlRecord r = sql::firstRow(
        f.db(), QStringLiteral("SELECT LastAskPrice, PriceChangeDate, FilledUserPriceDetails FROM Houses WHERE \"GUID\" = ?"),
        {house});
    // Holds the price from before the save, also when that was 0: the change from £250,000 to
    // £240,000 leaves £250,000 here.
    QCOMPARE(Money::fromVariant(r.value(0)), Money::fromPounds(from));
    QCOMPARE(VariantToDate(r.value(1)), Now.date());
    // The expected text is made with InsertPriceText itself, so this checks that the new price was
    // filled in, not how the text is worded.
    QCOMPARE(r.value(2).toString(), InsertPriceText(QStringLiteral("Offers over <PRICE>"), Money::fromPounds(to)));
}

void TstSalePost::agreedSaleKeepsTheHistory()
{
    // The sale price set later does not take the initial price's event with it.
    const QString house = f.addProperty(QStringLiteral("2 Mill Lane"), {{"AskPrice", pounds(0)}});
    const QString buyer = f.addApplicant(QStringLiteral("Buyer"));
    auto t = houseTable(house);
    t->Edit();
    t->FieldByName(QStringLiteral("AskPrice")).SetAsMoney(Money::fromPounds(250000));
    QVERIFY(post(*t, context()));
    // The second save leaves the asking price alone and brings status, purchaser, sale price and
    // agreed date together, several of which point to the same agreed sale.
    t->Edit();
    t->FieldByName(QStringLiteral("SaleStatusInt")).SetValue(4);
    t->FieldByName(QStringLiteral("ProspGUID")).SetValue(buyer);
    t->FieldByName(QStringLiteral("SalePrice")).SetAsMoney(Money::fromPounds(245000));
    t->FieldByName(QStringLiteral("SaleAgreedDate")).SetValue(QDate(2026, 6, 10));
    QVERIFY(post(*t, context()));
    QCOMPARE(events(house), QStringList({"Initial price £250,000", "Property status changed to \"Sale Agreed\"",
                                         "Sale Price Set £245,000"}));
    // The agreed sale is one activity of its day, however many steps name it.
    QCOMPARE(activities(house), QList<int>{ps2SaleAgreed});
    // The activity carries the sale price and not the asking price of £250,000.
    QCOMPARE(Money::fromVariant(f.value(QStringLiteral("SELECT ActionPrice FROM PropStat2 WHERE HouseGUID = ?"), {house})),
             Money::fromPounds(245000));
}

void TstSalePost::completionEntry_data()
{
    QTest::addColumn<QDate>("was");        // the completion date before; invalid for none
    QTest::addColumn<QDateTime>("entryAt"); // an entry of the house already in the diary; invalid for none
    QTest::addColumn<QDate>("now");        // the new completion date; invalid to clear it
    QTest::addColumn<bool>("purchaser");
    QTest::addColumn<QDateTime>("start");  // the entry afterwards; invalid for none
    QTest::addColumn<int>("minutes");
    const QDate d1(2026, 7, 1), d2(2026, 7, 8);
    // An entry made by the save starts at 09:00 and lasts 15 minutes.
    QTest::newRow("first date") << QDate() << QDateTime() << d1 << true << QDateTime(d1, QTime(9, 0)) << 15;
    // The test gives the earlier entry 45 minutes, and 15 are expected afterwards: moving the date
    // replaces the entry with a new one and does not shift the old one.
    QTest::newRow("moved") << d1 << QDateTime(d1, QTime(9, 0)) << d2 << true << QDateTime(d2, QTime(9, 0)) << 15;
    // An entry found on the new day is kept and put to 09:00. Its own length of 45 minutes stays,
    // which tells it from a new one.
    QTest::newRow("entry already on the new day") << d1 << QDateTime(d2, QTime(14, 0)) << d2 << true
                                                   << QDateTime(d2, QTime(9, 0)) << 45;
    // Without a purchaser the old entry goes and none takes its place, although the new date is
    // valid.
    QTest::newRow("no purchaser") << d1 << QDateTime(d1, QTime(9, 0)) << d2 << false << QDateTime() << 0;
    QTest::newRow("cleared") << d1 << QDateTime(d1, QTime(9, 0)) << QDate() << true << QDateTime() << 0;
}

void TstSalePost::completionEntry()
{
    QFETCH(QDate, was);
    QFETCH(QDateTime, entryAt);
    QFETCH(QDate, now);
    QFETCH(bool, purchaser);
    QFETCH(QDateTime, start);
    QFETCH(int, minutes);
    const QString buyer = f.addApplicant(QStringLiteral("Buyer"));
    QVariantMap row{{"SaleStatusInt", 4}, {"SalePrice", pounds(245000)}, {"SaleAgreedDate", QDate(2026, 6, 1)},
                    {"Address_HouseNo", "3"}, {"Address_Street", "Mill Lane"}};
    // Fields left out of the map are not set at all, which gives the cases without a purchaser or
    // without an earlier date.
    if (purchaser)
        row.insert(QStringLiteral("ProspGUID"), buyer);
    if (was.isValid())
        row.insert(QStringLiteral("EstCompletionDate"), was);
    const QString house = f.addProperty(QStringLiteral("3 Mill Lane"), row);
    // Posted in a unit of its own and committed, so that the save under test finds the entry as
    // stored data.
    if (entryAt.isValid()) {
        TDiaryAppointment a;
        a.ParentGUID = house;
        a.HouseGUID = house;
        a.AppointType = QStringLiteral("C");
        a.Start = entryAt;
        a.End = entryAt.addSecs(45 * 60);
        a.Subject = QStringLiteral("Agreed Completion: 3 Mill Lane");
        db::Unit unit(f.db());
        DiaryRows::Post(unit, a, Now);
        unit.commit();
    }
    auto t = houseTable(house);
    t->Edit();
    if (now.isValid())
        t->FieldByName(QStringLiteral("EstCompletionDate")).SetValue(now);
    else
        t->FieldByName(QStringLiteral("EstCompletionDate")).Clear();
    QVERIFY(post(*t, context()));

    const QList<Entry> got = completions(house);
    if (!start.isValid()) {
        QVERIFY(got.isEmpty());
        return;
    }
    // Exactly one entry: no second one beside an entry that was reused, and nothing left on the
    // old day.
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].start, start);
    // The cast gives both sides the same type, as QCOMPARE needs, because secsTo returns a qint64.
    QCOMPARE(got[0].start.secsTo(got[0].end), qint64(minutes) * 60);
    QCOMPARE(got[0].subject, QStringLiteral("Agreed Completion: 3 Mill Lane"));
    // All day, enabled, with the reminder: the completion lies ahead.
    QCOMPARE(got[0].options, 7);
    // Checked only when the house had no entry before, since the entries put in above carry no
    // purchaser.
    if (!entryAt.isValid())
        QCOMPARE(got[0].prosp, buyer);
}

void TstSalePost::offerDatesFollowThePurchaser()
{
    const QString buyer = f.addApplicant(QStringLiteral("Buyer"));
    const QString other = f.addApplicant(QStringLiteral("Other"));
    const QString house = f.addProperty(QStringLiteral("4 Mill Lane"), {{"SaleStatusInt", 4}, {"ProspGUID", buyer},
                                                                         {"SalePrice", pounds(245000)},
                                                                         {"SaleAgreedDate", QDate(2026, 6, 1)}});
    // Both offers are on the same house, so dates written by house alone would also turn up on the
    // other applicant's.
    f.addOffer(house, buyer);
    f.addOffer(house, other);
    auto t = houseTable(house);
    t->Edit();
    t->FieldByName(QStringLiteral("EstExchangeDate")).SetValue(QDate(2026, 7, 1));
    t->FieldByName(QStringLiteral("EstCompletionDate")).SetValue(QDate(2026, 7, 8));
    QVERIFY(post(*t, context(false)));
    const auto dates = [&](const QString& prosp) {
        const QSqlRecord r = sql::firstRow(
            f.db(), QStringLiteral("SELECT AnticipatedExchDate, AnticipatedCompDate FROM Offers WHERE ProspGUID = ?"),
            {prosp});
        // Columns without a date come out as invalid dates, which is what the comparisons with
        // QDate() expect.
        return QList<QDate>{VariantToDate(r.value(0)), VariantToDate(r.value(1))};
    };
    QCOMPARE(dates(buyer), (QList<QDate>{QDate(2026, 7, 1), QDate(2026, 7, 8)}));
    QCOMPARE(dates(other), (QList<QDate>{QDate(), QDate()}));
    // The first exchange date entered is also kept as the original estimate.
    QCOMPARE(VariantToDate(f.value(QStringLiteral("SELECT OrigEstExchangeDate FROM Houses WHERE \"GUID\" = ?"), {house})),
             QDate(2026, 7, 1));

    // Cleared with the purchaser gone: the previous purchaser's offers lose them.
    t->Edit();
    t->FieldByName(QStringLiteral("EstExchangeDate")).Clear();
    t->FieldByName(QStringLiteral("EstCompletionDate")).Clear();
    // The purchaser goes in the same save as the dates, so the offers can be found only through
    // the purchaser the row had before the edit.
    t->FieldByName(QStringLiteral("ProspGUID")).Clear();
    t->FieldByName(QStringLiteral("SaleStatusInt")).SetValue(1);
    QVERIFY(post(*t, context(false)));
    QCOMPARE(dates(buyer), (QList<QDate>{QDate(), QDate()}));
}

void TstSalePost::fallThroughClearsTheMilestones()
{
    const QString buyer = f.addApplicant(QStringLiteral("Buyer"));
    const QString house = f.addProperty(QStringLiteral("5 Mill Lane"), {{"SaleStatusInt", 4}, {"ProspGUID", buyer},
                                                                         {"SalePrice", pounds(245000)},
                                                                         {"SaleAgreedDate", QDate(2026, 6, 1)}});
    const QString chasing = NewGuid(), otherChasing = NewGuid();
    // Two date rows for each of the two chasing GUIDs; the counts afterwards must be 0 for the
    // sale's own and still 2 for the other.
    for (const QString& sc : {chasing, otherChasing})
        for (int id : {1, 2})
            sql::exec(f.db(), QStringLiteral("INSERT INTO SalesChasingDates (\"GUID\", SalesChasingGUID, ID, SCDateV) "
                                             "VALUES (?, ?, ?, ?)"),
                      {NewGuid(), sc, id, QDateTime(QDate(2026, 6, 2), QTime(0, 0))});
    auto t = houseTable(house);
    t->Edit();
    t->FieldByName(QStringLiteral("FallThroughDate")).SetValue(QDate(2026, 6, 12));
    t->FieldByName(QStringLiteral("SalePrice")).Clear();
    TSalePostContext c = context(false);
    // The context names the milestones that belong to this sale; no SalesChasing row is stored
    // here that could lead to them.
    c.salesChasingGUID = chasing;
    QVERIFY(post(*t, c));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM SalesChasingDates WHERE SalesChasingGUID = ?"), {chasing}), 0);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM SalesChasingDates WHERE SalesChasingGUID = ?"), {otherChasing}),
             2);
    // The fall through is the only activity: clearing the sale price in the same save adds none.
    QCOMPARE(activities(house), QList<int>{ps2Fallen});
    // The price just cleared is the one the fall through is worth.
    QCOMPARE(Money::fromVariant(f.value(QStringLiteral("SELECT ActionPrice FROM PropStat2 WHERE HouseGUID = ?"), {house})),
             Money::fromPounds(245000));
}

void TstSalePost::ownStatusWrittenOnlyWhenChanged()
{
    const QString buyer = f.addApplicant(QStringLiteral("Buyer"), {{"OwnStatusInt", 2}});
    const QString house = f.addProperty(QStringLiteral("6 Mill Lane"));
    // The house is not put into edit mode in this test, so the own status has to be written
    // without any change to the house.
    auto t = houseTable(house);
    // The box still shows what it was read with: nothing is written, whatever the row holds now.
    QVERIFY(post(*t, context(), {{buyer, 5, 5}}));
    QCOMPARE(f.value(QStringLiteral("SELECT OwnStatusInt FROM Prospects WHERE \"GUID\" = ?"), {buyer}).toInt(), 2);
    // Read as 5 and now 3: the difference between these two decides, and the 2 stored in the row
    // is overwritten.
    QVERIFY(post(*t, context(), {{buyer, 5, 3}}));
    QCOMPARE(f.value(QStringLiteral("SELECT OwnStatusInt FROM Prospects WHERE \"GUID\" = ?"), {buyer}).toInt(), 3);
}

void TstSalePost::faultKeepsEverything()
{
    const QString buyer = f.addApplicant(QStringLiteral("Buyer"), {{"OwnStatusInt", 2}});
    const QString house = f.addProperty(QStringLiteral("7 Mill Lane"), {{"Address_HouseNo", "7"},
                                                                         {"Address_Street", "Mill Lane"}});
    f.addOffer(house, buyer);
    // Takes one value or row count from each table the save would write to. As strings they fit in
    // one list, and a single comparison covers them all.
    const auto snapshot = [&] {
        return QStringList{
            f.value(QStringLiteral("SELECT SaleStatusInt FROM Houses WHERE \"GUID\" = ?"), {house}).toString(),
            QString::number(f.count(QStringLiteral("SELECT COUNT(*) FROM Events"))),
            QString::number(f.count(QStringLiteral("SELECT COUNT(*) FROM PropStat2"))),
            QString::number(f.count(QStringLiteral("SELECT COUNT(*) FROM Diary"))),
            f.value(QStringLiteral("SELECT AnticipatedCompDate FROM Offers WHERE ProspGUID = ?"), {buyer}).toString(),
            f.value(QStringLiteral("SELECT OwnStatusInt FROM Prospects WHERE \"GUID\" = ?"), {buyer}).toString()};
    };
    const QStringList before = snapshot();
    auto t = houseTable(house);
    // Status, purchaser, price and completion date together give the save work in the house, the
    // events, the activities, the diary and the offer. The own status going from 2 to 4 adds the
    // Prospects update that is made to fail.
    t->Edit();
    t->FieldByName(QStringLiteral("SaleStatusInt")).SetValue(4);
    t->FieldByName(QStringLiteral("ProspGUID")).SetValue(buyer);
    t->FieldByName(QStringLiteral("SalePrice")).SetAsMoney(Money::fromPounds(245000));
    t->FieldByName(QStringLiteral("SaleAgreedDate")).SetValue(QDate(2026, 6, 10));
    t->FieldByName(QStringLiteral("EstCompletionDate")).SetValue(QDate(2026, 7, 8));
    // The last write of the save fails: the history, the row and all it implied go with it.
    QVERIFY(f.failsUnderFault(QStringLiteral("UPDATE"), QStringLiteral("Prospects"),
                              [&] { post(*t, context(), {{buyer, 2, 4}}); }));
    QCOMPARE(snapshot(), before);
}

QTEST_MAIN(TstSalePost)
#include "tst_salepost.moc"
