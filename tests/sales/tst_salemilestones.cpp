/*
 * Checks how a property's dated milestones are loaded, edited in memory and written back to
 * SalesChasing and SalesChasingDates. LoadSaleMilestones combines the classification list with the
 * newest chasing row of the property; the Set functions then alter that copy and mark it as
 * changed. A save goes either through SaveSaleMilestones in a unit of its own or through
 * PostSaleWithMilestones together with the house. Stored rows are compared as short texts, so that
 * one comparison covers ids, both sides and rows that should be gone. The fall-through and failure
 * tests look at the copy in memory as well as at the database.
 */
#include "OfferFixture.h"
#include "RowDiary.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/db/Unit.h"
#include "sales/progression/SaleMilestones.h"

#include <QtTest>

using namespace hlm;

namespace {

// A fixed clock handed to the saves, so that no result hangs on the day the tests run.
const QDateTime Now(QDate(2026, 6, 15), QTime(12, 0));
// D1 is also the date addChasing stores on the vendor's side; D2 differs from it so that a typed
// date can be told from a stored one.
const QDate D1(2026, 5, 1), D2(2026, 5, 20);
// A date value with a meaning of its own, not a null: a milestone marked with it keeps its row,
// while one with both sides null has none.
const QDate NA = NotApplicableDate;

// Sales milestones: 1 both sides, 2 the vendor's only, 3 the applicant's only,
// 5 both (sub-ID 4 was removed). One letting milestone.
TClassifications classes()
{
    TClassifications c;
    // List -3 is for sales and -4 for lettings, and the -31 entry belongs to neither. Completion,
    // ID 5, stands first on purpose for the check: the grid has to come out in ID order. The last
    // number is the Map value that decides which sides a milestone has.
    c.memTblSubClasses = {{-3, 5, "Completion", false, 0}, {-3, 1, "Searches", false, 0},
                          {-3, 2, "Survey", false, 1},     {-3, 3, "Mortgage Offer", false, 2},
                          {-4, 1, "References", false, 0}, {-31, 1, "Vendor", false, 255}};
    return c;
}

// A date row as stored: "ID:vendor:applicant", dates as yyyy-MM-dd, "-" for null.
QString rowText(int id, const QDate& v, const QDate& p)
{
    // An invalid date becomes "-", so rowText(5, D1, {}) gives "5:2026-05-01:-".
    const auto d = [](const QDate& x) { return x.isValid() ? x.toString(Qt::ISODate) : QStringLiteral("-"); };
    return QStringLiteral("%1:%2:%3").arg(id).arg(d(v), d(p));
}

// One typed change. The row is the position in the grid and not the milestone's ID: row 3 is the
// milestone with ID 5.
struct Edit {
    int row;
    TMilestoneSide side;
    QDate date;
};

} // namespace

// Lets a list of edits be used as a test data column. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Edit>)

class TstSaleMilestones : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init() { f.begin(); }
    void cleanup() { f.end(); }

    void save_data();
    void save();
    void sidesFollowMap();
    void worksOnTheNewestRowOnly();
    void fallThroughClearsTheDates();
    void failedSaveKeepsTheEdits();
    void dateTexts();

private:
    // Reads the dates of one chasing row, ordered by ID so that the list can be compared as a
    // whole.
    QStringList stored(const QString& sc)
    {
        QStringList rows;
        QSqlQuery q = sql::exec(f.db(),
                                QStringLiteral("SELECT ID, SCDateV, SCDateP FROM SalesChasingDates "
                                               "WHERE SalesChasingGUID = ? ORDER BY ID"),
                                {sc});
        while (q.next())
            rows << rowText(q.value(0).toInt(), StoredMilestoneDate(q.value(1)), StoredMilestoneDate(q.value(2)));
        return rows;
    }
    // Adds a chasing row and one date row for each ID, with D1 for the vendor and nothing for the
    // applicant. The amended time decides which of several chasing rows is the newest.
    void addChasing(const QString& house, const QString& sc, const QDateTime& amended, const QList<int>& ids)
    {
        sql::exec(f.db(),
                  QStringLiteral("INSERT INTO SalesChasing (\"GUID\", HouseGUID, BranchRef, AmendDateTime) "
                                 "VALUES (?, ?, 'HOL', ?)"),
                  {sc, house, amended});
        for (int id : ids)
            sql::exec(f.db(),
                      QStringLiteral("INSERT INTO SalesChasingDates (\"GUID\", SalesChasingGUID, ID, SCDateV, SCDateP) "
                                     "VALUES (?, ?, ?, ?, ?)"),
                      {NewGuid(), sc, id, MilestoneDateValue(D1), MilestoneDateValue(QDate())});
    }
    // The changed flag is reset only after the commit, so a save that fails on the way leaves it
    // set and the edits still count as unsaved.
    void save(TSaleMilestones& m)
    {
        db::Unit unit(f.db());
        SaveSaleMilestones(unit, m, QStringLiteral("HOL"), Now);
        unit.commit();
        m.changed = false;
    }
    test::OfferFixture f;
};

// Rows of the grid: 0 Searches (1), 1 Survey (2, vendor only), 2 Mortgage
// Offer (3, applicant only), 3 Completion (5).
void TstSaleMilestones::save_data()
{
    QTest::addColumn<bool>("storedFirst"); // the sale already has dates 1 and 5
    QTest::addColumn<QList<Edit>>("edits");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("N/A on one side, null on the other")
        << false << QList<Edit>{{0, msVendor, NA}} << QStringList{rowText(1, NA, {})};
    // The edits name grid rows while the expected texts name IDs: the edit of row 2 is stored
    // under ID 3. Row 0 is edited twice, once for each side, and still gives one stored row.
    QTest::newRow("both sides, the zero date and a real one")
        << false << QList<Edit>{{0, msApplicant, NA}, {0, msVendor, D2}, {1, msVendor, D1}, {2, msApplicant, D2}}
        << QStringList{rowText(1, D2, NA), rowText(2, D1, {}), rowText(3, {}, D2)};
    // Milestone 1 was stored with a vendor date only, so clearing that side empties it. The
    // untouched milestone 5 has to survive the save.
    QTest::newRow("a milestone with both sides emptied has no row")
        << true << QList<Edit>{{0, msVendor, {}}} << QStringList{rowText(5, D1, {})};
    QTest::newRow("every date cleared")
        << true << QList<Edit>{{0, msVendor, {}}, {3, msVendor, {}}} << QStringList{};
}

void TstSaleMilestones::save()
{
    QFETCH(bool, storedFirst);
    QFETCH(QList<Edit>, edits);
    QFETCH(QStringList, expected);
    const QString house = f.addProperty(QStringLiteral("1 Chase Road"));
    const QString sc = NewGuid();
    if (storedFirst)
        addChasing(house, sc, Now.addDays(-3), {1, 5});
    // The four rows come from the classifications, so they are there with or without stored dates;
    // rowExists tells the two cases apart.
    TSaleMilestones m = LoadSaleMilestones(f.db(), classes(), house, true);
    QCOMPARE(m.rowExists, storedFirst);
    if (storedFirst)
        QCOMPARE(m.salesChasingGUID, sc);
    QCOMPARE(m.rows.size(), 4);
    QVERIFY(!m.changed);
    for (const Edit& e : edits)
        QVERIFY(SetMilestoneDate(m, e.row, e.side, e.date));
    QVERIFY(m.changed);
    save(m);
    // Uses the GUID from m and not sc, because sc was never stored when the sale started without a
    // chasing row.
    QCOMPARE(stored(m.salesChasingGUID), expected);
    // The sale keeps its one chasing row, stamped, whatever is left of its dates.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM SalesChasing WHERE HouseGUID = ?"), {house}), 1);
    QCOMPARE(f.value(QStringLiteral("SELECT BranchRef FROM SalesChasing WHERE HouseGUID = ?"), {house}).toString(),
             QStringLiteral("HOL"));
    // Read back as saved.
    const TSaleMilestones again = LoadSaleMilestones(f.db(), classes(), house, true);
    QCOMPARE(again.salesChasingGUID, m.salesChasingGUID);
    for (int i = 0; i < m.rows.size(); ++i) {
        // Comparing a fresh load with the edited copy also shows that N/A and null come back as
        // different values.
        QCOMPARE(again.rows[i].scDateV, m.rows[i].scDateV);
        QCOMPARE(again.rows[i].scDateP, m.rows[i].scDateP);
    }
}

void TstSaleMilestones::sidesFollowMap()
{
    const QString house = f.addProperty(QStringLiteral("2 Chase Road"));
    TSaleMilestones m = LoadSaleMilestones(f.db(), classes(), house, true);
    QCOMPARE(m.rows[1].subName, QStringLiteral("Survey"));
    // Map 1: no applicant editor; Map 2: no vendor editor; anything else both.
    QVERIFY(m.rows[1].hasSide(msVendor) && !m.rows[1].hasSide(msApplicant));
    QVERIFY(!m.rows[2].hasSide(msVendor) && m.rows[2].hasSide(msApplicant));
    QVERIFY(m.rows[0].hasSide(msVendor) && m.rows[0].hasSide(msApplicant));
    // Three refusals: a date and an N/A on a side the milestone lacks, and a row number beyond the
    // four in the grid. Each returns false and leaves the changed flag alone.
    QVERIFY(!SetMilestoneDate(m, 1, msApplicant, D1));
    QVERIFY(!SetMilestoneNotApplicable(m, 2, msVendor));
    QVERIFY(!SetMilestoneDate(m, 9, msVendor, D1));
    QVERIFY(!m.changed);
    // The same date again is no change.
    QVERIFY(SetMilestoneDate(m, 0, msVendor, QDate()));
    // The call returned true all the same: its result says whether the side can be edited, and the
    // flag says whether anything was.
    QVERIFY(!m.changed);
    // A letting reads its own list.
    const TSaleMilestones let = LoadSaleMilestones(f.db(), classes(), house, false);
    QCOMPARE(let.rows.size(), 1);
    QCOMPARE(let.rows[0].subName, QStringLiteral("References"));
}

void TstSaleMilestones::worksOnTheNewestRowOnly()
{
    const QString house = f.addProperty(QStringLiteral("3 Chase Road"));
    const QString older = NewGuid(), newer = NewGuid(), elsewhere = NewGuid();
    // The older row holds milestones 1 and 3 and the newer one only 5, so a load that mixed them
    // would show a date in grid row 0.
    addChasing(house, older, Now.addDays(-30), {1, 3});
    addChasing(house, newer, Now.addDays(-2), {5});
    const QString other = f.addProperty(QStringLiteral("4 Chase Road"));
    // This row is the most recent of the three but belongs to another property, so choosing by
    // time without regard to the house would pick it.
    addChasing(other, elsewhere, Now.addDays(-1), {1});
    TSaleMilestones m = LoadSaleMilestones(f.db(), classes(), house, true);
    QCOMPARE(m.salesChasingGUID, newer);
    // Only the newest row's dates are shown...
    QVERIFY(!m.rows[0].scDateV.isValid());
    QCOMPARE(m.rows[3].scDateV, D1);
    QVERIFY(SetMilestoneDate(m, 0, msApplicant, D2));
    save(m);
    // ...and only that row is written: the older sale's dates and the other
    // property's stay as they were.
    QCOMPARE(stored(newer), (QStringList{rowText(1, {}, D2), rowText(5, D1, {})}));
    QCOMPARE(stored(older), (QStringList{rowText(1, D1, {}), rowText(3, D1, {})}));
    QCOMPARE(stored(elsewhere), QStringList{rowText(1, D1, {})});
    // Saving into an existing chasing row adds no fourth one.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM SalesChasing")), 3);
    // The chain window reads the same row of the property.
    QCOMPARE(LoadSaleMilestones(f.db(), classes(), house, true).salesChasingGUID, newer);
}

void TstSaleMilestones::fallThroughClearsTheDates()
{
    const QString buyer = f.addApplicant(QStringLiteral("Buyer"));
    const QString house = f.addProperty(QStringLiteral("5 Chase Road"), {{"SaleStatusInt", 4}, {"ProspGUID", buyer}});
    const QString sc = NewGuid();
    addChasing(house, sc, Now.addDays(-3), {1, 5});
    TSaleMilestones m = LoadSaleMilestones(f.db(), classes(), house, true);
    // A date typed in the same save does not bring the old ones back.
    QVERIFY(SetMilestoneDate(m, 1, msVendor, D2));
    TTable t(f.db(), QStringLiteral("Houses"));
    t.SetWhere(QStringLiteral("\"GUID\" = ?"), {house});
    t.Open();
    t.Edit();
    // The change of this field within the save is what clears the milestones. The second save
    // further down finds the date still there but unchanged, and clears nothing.
    t.FieldByName(QStringLiteral("FallThroughDate")).SetValue(QDate(2026, 6, 12));
    TSalePostContext c;
    c.now = Now;
    c.statusText = [](int) { return QStringLiteral("Sale Agreed"); };
    test::RowDiary diary(Now);
    QVERIFY(PostSaleWithMilestones(f.dm(), f.db(), t, c, &diary, {}, m));
    QCOMPARE(stored(sc), QStringList{});
    // Only the date rows go; the chasing row itself stays with the house.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM SalesChasing WHERE HouseGUID = ?"), {house}), 1);
    QVERIFY(!m.changed);
    // The copy in memory has to be emptied along with the tables, or the next save would write the
    // old dates back.
    for (const TSCDateRow& r : m.rows)
        QVERIFY(!r.scDateV.isValid() && !r.scDateP.isValid());
    // Later saves without a new fall through write the milestones as usual.
    QVERIFY(SetMilestoneDate(m, 0, msVendor, D1));
    t.Edit();
    t.FieldByName(QStringLiteral("SaleNotes")).SetValue(QStringLiteral("Back on"));
    QVERIFY(PostSaleWithMilestones(f.dm(), f.db(), t, c, &diary, {}, m));
    // Neither the date typed before the fall through nor the old milestone 5 returns.
    QCOMPARE(stored(sc), QStringList{rowText(1, D1, {})});
}

void TstSaleMilestones::failedSaveKeepsTheEdits()
{
    const QString house = f.addProperty(QStringLiteral("6 Chase Road"));
    const QString sc = NewGuid();
    addChasing(house, sc, Now.addDays(-3), {1});
    TSaleMilestones m = LoadSaleMilestones(f.db(), classes(), house, true);
    // Grid row 3 is milestone 5, which has no stored row yet, so saving it needs the INSERT that
    // is made to fail below.
    QVERIFY(SetMilestoneDate(m, 3, msApplicant, D2));
    TTable t(f.db(), QStringLiteral("Houses"));
    t.SetWhere(QStringLiteral("\"GUID\" = ?"), {house});
    // The house is opened but not put into edit mode: the changed milestones alone have to lead
    // the save to the dates table.
    t.Open();
    TSalePostContext c;
    c.now = Now;
    test::RowDiary diary(Now);
    QVERIFY(f.failsUnderFault(QStringLiteral("INSERT"), QStringLiteral("SalesChasingDates"),
                              [&] { PostSaleWithMilestones(f.dm(), f.db(), t, c, &diary, {}, m); }));
    // Nothing half written, and the grid still holds what the user typed.
    QCOMPARE(stored(sc), QStringList{rowText(1, D1, {})});
    // Still set, so a further save would not take the copy for unchanged.
    QVERIFY(m.changed);
    QCOMPARE(m.rows[3].scDateP, D2);
}

void TstSaleMilestones::dateTexts()
{
    // N/A and an empty date must read differently, and a real date is shown with the day first.
    QCOMPARE(MilestoneDateText(NA), QStringLiteral("N/A"));
    QCOMPARE(MilestoneDateText(D1), QStringLiteral("01/05/2026"));
    QCOMPARE(MilestoneDateText(QDate()), QString());
}

QTEST_MAIN(TstSaleMilestones)
#include "tst_salemilestones.moc"
