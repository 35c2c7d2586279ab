#include "sales/diary/ToDoStore.h"

#include "ShellFixture.h"
#include "platform/db/Dataset.h"
#include "platform/db/Sql.h"

#include <QtTest>

using namespace hlm;
using namespace hlm::diary;

class TstToDoStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void filter_data();
    void filter();
    void groupedByProperty();
    void dialogChoices_data();
    void dialogChoices();
    void changedMeanwhileIsRefused();

private:
    // Usable only between initTestCase() and cleanupTestCase(), while the session exists.
    QSqlDatabase& db() { return m_session->db(); }
    TToDoTask add(const QString& text, const QDate& date, const QString& user, bool complete = false,
                  const QString& house = {});
    std::unique_ptr<test::TestDb> m_tdb;
    // Declared after the database so that it is also destroyed before it.
    std::unique_ptr<TDBWithSession> m_session;
};

namespace {
// A fixed day is passed to the store, so the results do not depend on the clock.
const QDate kToday(2026, 3, 10);
const QString kMe = "{00000000-0000-0000-0000-000000000001}";
const QString kOther = "{00000000-0000-0000-0000-000000000002}";
const QString kHouse = "{00000000-0000-0000-0000-0000000000A1}";
} // namespace

void TstToDoStore::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

void TstToDoStore::cleanupTestCase()
{
    // The session goes first, as it works on the database released next.
    m_session.reset();
    m_tdb.reset();
}

void TstToDoStore::init()
{
    sql::exec(db(), "DELETE FROM ToDo");
    sql::exec(db(), "DELETE FROM Houses");
}

TToDoTask TstToDoStore::add(const QString& text, const QDate& date, const QString& user, bool complete,
                            const QString& house)
{
    TToDoTask t;
    t.ToDo = text;
    t.CreateDate = date;
    t.ResourceID = user;
    t.Complete = complete;
    t.HouseGUID = house;
    db::Unit unit(db());
    InsertTask(unit, t);
    unit.commit();
    // Returned after InsertTask has worked on it, because callers pass the same object on to
    // UpdateTask and DeleteTask.
    return t;
}

void TstToDoStore::filter_data()
{
    // The rows fix three conditions. Open tasks show up to and including today, so 3 March shows
    // on 10 March and 11 March does not. Completed ones show only on their own day. The task must
    // belong to the user or to nobody.
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("shown");

    QTest::newRow("open, dated last week") << kToday.addDays(-7) << kMe << false << true;
    QTest::newRow("open, dated today") << kToday << kMe << false << true;
    QTest::newRow("open, dated tomorrow") << kToday.addDays(1) << kMe << false << false;
    QTest::newRow("completed yesterday") << kToday.addDays(-1) << kMe << true << false;
    QTest::newRow("completed today") << kToday << kMe << true << true;
    QTest::newRow("another user's, open") << kToday.addDays(-1) << kOther << false << false;
    QTest::newRow("another user's, completed today") << kToday << kOther << true << false;
    QTest::newRow("unassigned, open") << kToday.addDays(-30) << QString() << false << true;
    QTest::newRow("unassigned, completed today") << kToday << QString() << true << true;
    QTest::newRow("unassigned, completed yesterday") << kToday.addDays(-1) << QString() << true << false;
}

void TstToDoStore::filter()
{
    QFETCH(QDate, date);
    QFETCH(QString, user);
    QFETCH(bool, complete);
    QFETCH(bool, shown);
    add("the task", date, user, complete);
    // init() has emptied the table, so the count is this one task or nothing.
    QCOMPARE(LoadToDoList(db(), kToday, kMe).size(), shown ? 1 : 0);
    // Quotes in the user's GUID are a value, not SQL.
    QCOMPARE(LoadToDoList(db(), kToday, "' OR 1=1 --").size(), (shown && user.isEmpty()) ? 1 : 0);
}

void TstToDoStore::groupedByProperty()
{
    sql::exec(db(), "INSERT INTO Houses (\"GUID\", HouseRef, AddressStringLower) VALUES (?, 'ABC0000001', ?)",
              {kHouse, "1 high street, anytown"});
    add("call the vendor", kToday, kMe, false, kHouse);
    // Has neither a user nor a property.
    add("order stationery", kToday, QString());
    const QList<TToDoTask> tasks = LoadToDoList(db(), kToday, kMe);
    QCOMPARE(tasks.size(), 2);
    const QHash<QString, QString> addresses = TaskAddresses(db(), tasks);
    QStringList captions;
    for (const TToDoTask& t : tasks)
        captions << TaskGroupCaption(t, addresses) + ": " + t.ToDo;
    // The order in which the tasks are loaded is not part of this test.
    captions.sort();
    QCOMPARE(captions.join(", "), "1 high street, anytown: call the vendor, Unassigned: order stationery");
    QVERIFY(TaskAddresses(db(), {}).isEmpty());
}

void TstToDoStore::dialogChoices_data()
{
    QTest::addColumn<QString>("chosenHouse");
    QTest::addColumn<QString>("keptHouse");
    QTest::newRow("a property chosen") << kHouse << kHouse;
    // An empty choice does not clear the property, whereas the empty user chosen in the test does
    // clear the user.
    QTest::newRow("the property cleared: the old one stays") << QString() << "{00000000-0000-0000-0000-0000000000A2}";
}

void TstToDoStore::dialogChoices()
{
    QFETCH(QString, chosenHouse);
    QFETCH(QString, keptHouse);
    TToDoTask t = add("old text", kToday.addDays(-2), kMe, false, "{00000000-0000-0000-0000-0000000000A2}");
    ApplyTaskChoice(t, {kToday, QString(), "new text", chosenHouse, true});
    db::Unit unit(db());
    UpdateTask(unit, t);
    unit.commit();
    // Loading as the other user proves two changes at once. A task still owned by kMe would be
    // hidden, and so would a completed one still dated two days back.
    const QList<TToDoTask> shown = LoadToDoList(db(), kToday, kOther);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].HouseGUID, keptHouse);
    QCOMPARE(shown[0].ToDo, "new text");
    QVERIFY(shown[0].Complete);
    QVERIFY(shown[0].ResourceID.isEmpty());

    // Text made up of white space counts as empty, and a false first argument refuses even good
    // text.
    QVERIFY(!MaySaveTask(true, "  \n\t "));
    QVERIFY(!MaySaveTask(false, "text"));
    QVERIFY(MaySaveTask(true, " text "));
}

void TstToDoStore::changedMeanwhileIsRefused()
{
    TToDoTask mine = add("task", kToday, kMe);
    // Two copies of the same stored state, as two users would hold them.
    TToDoTask theirs = mine;
    {
        db::Unit unit(db());
        theirs.Complete = true;
        UpdateTask(unit, theirs);
        unit.commit();
    }
    mine.ToDo = "changed";
    {
        db::Unit unit(db());
        // The row has changed since this copy was taken, so the update throws instead of
        // overwriting the completed mark.
        QVERIFY_THROWS_EXCEPTION(ERecordChanged, UpdateTask(unit, mine));
    }
    {
        db::Unit unit(db());
        // The copy that was just updated can be used again without reloading, so UpdateTask has to
        // leave it matching the stored row.
        DeleteTask(unit, theirs);
        unit.commit();
    }
    db::Unit unit(db());
    // Once the row is gone the stale copy gets a different exception, which lets a caller tell
    // deleted from changed.
    QVERIFY_THROWS_EXCEPTION(ERecordDeleted, DeleteTask(unit, mine));
}

QTEST_GUILESS_MAIN(TstToDoStore)
#include "tst_todostore.moc"
