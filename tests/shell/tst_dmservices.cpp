/*
 * Drives the data module's writers, its handling of clicks on contact details and its mail log,
 * then checks the rows, dialogs, calls and log lines they leave. Each test gets emptied tables, a
 * clock that moves only when set, and a fresh THWDataModule. Results are mostly read back with
 * plain SQL on the shared session, independently of the module. Edit conflicts are staged with
 * further sessions, and the dialogs they raise are answered by a scripted runner. The row writers
 * are called alone or with a db::Unit, in which case the caller must commit.
 */
#include "platform/system/Clock.h"
#include "shell/data/DataModule.h"
#include "platform/system/Desktop.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/db/Guid.h"
#include "platform/net/MailLog.h"
#include "platform/db/MemTable.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "shell/common/TelClick.h"
#include "platform/text/UKFormat.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

// Both types travel through QVariant in the decideTelClick table, which needs them registered at
// global scope before use.
Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(hlm::TTelClickKind)

namespace {

// Holds a quote, a statement separator, a comment marker and letters outside ASCII. Spliced into
// SQL text it would break the statement, and a narrow code page would alter it, so reading it back
// unchanged shows the value was bound and stored whole.
const QString Nasty = QStringLiteral("O'Brien; DROP TABLE Events; -- \u00C6r\u00F8 \u201Cquoted\u201D");
// The tests look for this text inside the dialog's text, so the dialog may add to it, but a change
// of wording has to be made here too.
const QString ChangedText = QStringLiteral(
    "Another user has updated the record you were editing. Therefore, unfortunately, your changes have been "
    "lost! To avoid this in future, please be as quick as possible when making any changes!");
const QString DeletedText = QStringLiteral(
    "The record you were editing has since been deleted by another user. Unfortunately, there is no alternative "
    "other than to cancel your changes!");

// No time zone is stored in the value: it is local time of the process. The clock-change cases
// therefore hold only when the tests run in the United Kingdom's zone.
QDateTime london(int y, int m, int d, int h, int min, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// Needed where local time is ambiguous: on the night the clocks go back 01:30 occurs twice, and
// only UTC can name each one.
QDateTime utc(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

// Returns the first value as a number whatever the query selects, so it also serves to read a
// single column such as NumBeds. A null value reads as 0.
int count(QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    return sql::scalar(db, sql, params).toInt();
}

// A file that cannot be opened gives the same empty string as an empty file, so callers that care
// must check for existence themselves.
QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// Keeps the database and session for the whole run but rebuilds the module and clock for each test
// or data row. The helpers create only the rows a case needs and return their GUIDs, which the
// tests then use as keys.
class TstDMServices : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void optimisticPostTwoPrograms_data();
    void optimisticPostTwoPrograms();
    void optimisticPostOtherErrors();
    void optimisticPostAllIsOneTransaction();

    void propStatOneRowPerAction_data();
    void propStatOneRowPerAction();
    void propStatPriceAndCommission_data();
    void propStatPriceAndCommission();
    void propStatRowTexts();
    void propStatTasks_data();
    void propStatTasks();

    void storeEventDeleteFirst_data();
    void storeEventDeleteFirst();
    void storeEventFields_data();
    void storeEventFields();
    void matchOncePerDay_data();
    void matchOncePerDay();
    void deleteEvent_data();
    void deleteEvent();
    void newspaperEvent();
    void notAGuidChangesNothing();
    void servicesShareTheCallersUnit_data();
    void servicesShareTheCallersUnit();

    void decideTelClick_data();
    void decideTelClick();
    void processTelClick();

    void mailLog();

private:
    QSqlDatabase& db() { return m_session->db(); }
    QString addHouse(const QVariantMap& extra = {});
    QString addApplicant(const QString& surname = QStringLiteral("Smith"));
    int events(const QString& house, int type);

    // There is no cleanupTestCase, so these are released by the destructor in reverse order of
    // declaration: the session before its database. Keep that order when adding members.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
    QString m_user;
};

void TstDMServices::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

void TstDMServices::init()
{
    // A table name cannot be a bound parameter, so the names go into the statement text exactly as
    // written, including the quotes around one of them.
    for (const char* t : {"Events", "Matches", "PropStat2", "\"PMActions\"", "ToDo", "Houses", "Vendors", "Prospects",
                          "Clients", "Branches", "Users"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    // The branch and user have to be added after the deletes, since their own tables are among
    // those emptied. The name and reference match the ones given to the module below.
    test::AddBranch(db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true);
    m_user = test::AddUser(db(), QStringLiteral("JANE"), QStringLiteral("HOL"), {});
    // The clock is not passed to the module, yet the module's timestamps follow it. Tests move it
    // with set() before the call whose time matters.
    m_clock = std::make_unique<FixedClock>(london(2026, 6, 15, 12, 0));
    m_dm = std::make_unique<THWDataModule>();
    m_dm->Branch.ThisBranch = QStringLiteral("Hollowmere Central");
    m_dm->Branch.ThisBranchRef = QStringLiteral("HOL");
    // Three letters fit the Initials column as they are; the tests on cutting replace them with
    // six.
    m_dm->Session.LoginInits = QStringLiteral("JQP");
    m_dm->Session.LoginGUID = m_user;
}

void TstDMServices::cleanup()
{
    // The module goes before the clock that its timestamps depend on.
    m_dm.reset();
    m_clock.reset();
}

// Values in extra win; the defaults fill only what the caller left out. Sale type 1 is the one the
// task tests treat as a sale.
QString TstDMServices::addHouse(const QVariantMap& extra)
{
    QVariantMap row = extra;
    if (!row.contains(QStringLiteral("SaleTypeInt")))
        row.insert(QStringLiteral("SaleTypeInt"), 1);
    if (!row.contains(QStringLiteral("AddressStringLower")))
        row.insert(QStringLiteral("AddressStringLower"), QStringLiteral("1 high street, hollowmere"));
    return InsertRow(db(), QStringLiteral("Houses"), row);
}

// The name is stored on a Clients row and the applicant row only points to it. The GUID returned
// is that of the Prospects row, which is what events and matches refer to.
QString TstDMServices::addApplicant(const QString& surname)
{
    const QString client = InsertRow(db(), QStringLiteral("Clients"),
                                     {{QStringLiteral("Salutation"), QStringLiteral("Mrs")},
                                      {QStringLiteral("FirstNames"), QStringLiteral("Jane")},
                                      {QStringLiteral("Surname"), surname}});
    return InsertRow(db(), QStringLiteral("Prospects"), {{QStringLiteral("ClientGUID"), client}});
}

// Counts by property and type together, so an event stored without a property is not seen here.
int TstDMServices::events(const QString& house, int type)
{
    return count(db(), QStringLiteral("SELECT COUNT(*) FROM Events WHERE HouseGUID = ? AND EventType = ?"),
                 {house, type});
}

// --- OptimisticPost ------------------------------------------------------------------------

void TstDMServices::optimisticPostTwoPrograms_data()
{
    QTest::addColumn<bool>("otherDeletes");
    QTest::addColumn<QString>("message");
    QTest::newRow("changed by the other") << false << ChangedText;
    QTest::newRow("deleted by the other") << true << DeletedText;
}

// Two programs hold the same property; the first saves, then the second.
void TstDMServices::optimisticPostTwoPrograms()
{
    QFETCH(bool, otherDeletes);
    QFETCH(QString, message);
    // Both columns start with known values: one is changed by the first program and the other by
    // the second, so it can be told whose change survived.
    const QString house = addHouse({{QStringLiteral("Address_Street"), QStringLiteral("High Street")},
                                    {QStringLiteral("Address_Town"), QStringLiteral("Hollowmere")}});
    // Separate sessions stand in for the two programs. Posting through one connection would not
    // show how a change made elsewhere is noticed.
    TDBWithSession first, second;
    TTable a(first.db(), QStringLiteral("Houses"));
    TTable b(second.db(), QStringLiteral("Houses"));
    // Both tables must read the row before either writes. Opened later, b would already hold the
    // new data and there would be no conflict.
    for (TTable* t : {&a, &b}) {
        t->SetWhere(QStringLiteral("\"GUID\" = ?"), {house});
        t->Open();
    }

    ScriptedDialogRunner runner;
    if (otherDeletes) {
        a.Delete();
    } else {
        a.Edit();
        a.FieldByName(QStringLiteral("Address_Street")).SetAsString(Nasty);
        m_dm->OptimisticPost(a);
        QCOMPARE(a.State(), dsBrowse);
    }
    // The first save meets no competing change and must not raise a dialog.
    QCOMPARE(runner.seen().size(), 0);

    b.Edit();
    b.FieldByName(QStringLiteral("Address_Town")).SetAsString(QStringLiteral("Lower Hollowmere"));
    // The answer has to be queued beforehand, because OptimisticPost shows the dialog and waits
    // for it inside the call.
    runner.click(QStringLiteral("OK"));
    m_dm->OptimisticPost(b);
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY2(runner.seen().at(0).text.contains(message), qPrintable(runner.seen().at(0).text));
    QCOMPARE(runner.faults(), 0);
    // The message having been shown, the edit is given up: the table is back to browsing, not left
    // half edited.
    QCOMPARE(b.State(), dsBrowse);

    if (otherDeletes) {
        // After a deletion the reread finds nothing, and the second save must not bring the row
        // back.
        QVERIFY(b.IsEmpty());
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Houses")), 0);
        return;
    }
    // The second sees the first's data and can put its own change back.
    QCOMPARE(b.FieldByName(QStringLiteral("Address_Street")).AsString(), Nasty);
    // The typed town is gone and the stored one is shown again, as the message says.
    QCOMPARE(b.FieldByName(QStringLiteral("Address_Town")).AsString(), QStringLiteral("Hollowmere"));
    // This edit starts from the reread row, so it no longer conflicts. The dialog count stays at
    // 1, and the first program's street survives beside the second's town.
    b.Edit();
    b.FieldByName(QStringLiteral("Address_Town")).SetAsString(QStringLiteral("Lower Hollowmere"));
    m_dm->OptimisticPost(b);
    QCOMPARE(runner.seen().size(), 1);
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT Address_Street, Address_Town FROM Houses WHERE \"GUID\" = ?"),
                            {house});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), Nasty);
    QCOMPARE(q.value(1).toString(), QStringLiteral("Lower Hollowmere"));
}

// A save of a vendor row, its property and an event: when the property was
// changed by another program meanwhile, nothing of the save is kept.
void TstDMServices::optimisticPostAllIsOneTransaction()
{
    const QString house = addHouse();
    const QString vendor = InsertRow(db(), QStringLiteral("Vendors"), {{QStringLiteral("HouseGUID"), house}});
    // The save and the competing change need their own sessions; the shared one is used afterwards
    // to see what was really committed.
    TDBWithSession mine, other;
    TTable v(mine.db(), QStringLiteral("Vendors"));
    TTable h(mine.db(), QStringLiteral("Houses"));
    v.SetWhere(QStringLiteral("\"GUID\" = ?"), {vendor});
    h.SetWhere(QStringLiteral("\"GUID\" = ?"), {house});
    v.Open();
    h.Open();
    // Made after h was opened, so h still holds the row as it was before this update.
    sql::exec(other.db(), QStringLiteral("UPDATE Houses SET NumBeds = 7 WHERE \"GUID\" = ?"), {house});

    v.Edit();
    v.FieldByName(QStringLiteral("Notes")).SetAsString(Nasty);
    h.Edit();
    h.FieldByName(QStringLiteral("NumBeds")).SetAsInteger(3);
    // Shows whether the extra step ran at all. Counting events alone could not tell a step that
    // never ran from one that was rolled back.
    bool alsoRan = false;
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("OK"));
    // The vendor row has no conflict of its own and stands first in the list. That makes the case
    // meaningful: its change has to be dropped because of the property behind it.
    const bool saved = m_dm->OptimisticPostAll(mine.db(), {&v, &h}, [&](db::Unit& unit) {
        alsoRan = true;
        TEventParams e;
        e.HouseGUID = house;
        m_dm->SQLStoreEvent(unit, e);
    });
    QVERIFY(!saved);
    QVERIFY(!alsoRan);
    QVERIFY(runner.seen().at(0).text.contains(ChangedText));
    QCOMPARE(v.State(), dsBrowse);
    QCOMPARE(h.State(), dsBrowse);
    // Both tables are reread, not only the one in conflict. The vendor's notes are empty again and
    // the property shows the other program's 7 in place of the typed 3.
    QVERIFY(v.FieldByName(QStringLiteral("Notes")).IsNull());
    QCOMPARE(h.FieldByName(QStringLiteral("NumBeds")).AsInteger(), 7);
    QVERIFY(sql::scalar(db(), QStringLiteral("SELECT Notes FROM Vendors WHERE \"GUID\" = ?"), {vendor}).isNull());
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Events")), 0);

    // Without a conflict everything is written together.
    v.Edit();
    v.FieldByName(QStringLiteral("Notes")).SetAsString(Nasty);
    h.Edit();
    h.FieldByName(QStringLiteral("NumBeds")).SetAsInteger(3);
    // The event is written through the unit passed in, so it is committed with the two rows.
    // Calling the overload without a unit here would take it out of that transaction.
    QVERIFY(m_dm->OptimisticPostAll(mine.db(), {&v, &h}, [&](db::Unit& unit) {
        TEventParams e;
        e.HouseGUID = house;
        m_dm->SQLStoreEvent(unit, e);
    }));
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT Notes FROM Vendors WHERE \"GUID\" = ?"), {vendor}).toString(),
             Nasty);
    QCOMPARE(count(db(), QStringLiteral("SELECT NumBeds FROM Houses WHERE \"GUID\" = ?"), {house}), 3);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Events")), 1);
}

void TstDMServices::optimisticPostOtherErrors()
{
    const QString house = addHouse();
    TTable t(db(), QStringLiteral("Houses"));
    t.SetWhere(QStringLiteral("\"GUID\" = ?"), {house});
    t.Open();
    ScriptedDialogRunner runner;

    m_dm->OptimisticPost(t); // browsing: nothing to do
    QCOMPARE(t.State(), dsBrowse);

    // An ordinary refusal to save, as opposed to a conflict with another program. It has to reach
    // the caller as an exception, without the conflict dialog.
    t.BeforePost = [](TDataSet&) { throw EDataSetError(QStringLiteral("Surname is required")); };
    t.Edit();
    t.FieldByName(QStringLiteral("Address_Town")).SetAsString(QStringLiteral("Elsewhere"));
    QVERIFY_THROWS_EXCEPTION(EDataSetError, m_dm->OptimisticPost(t));
    // The user can correct the entry and save again: the table stays in edit state and keeps the
    // typed town. Compare the conflict case, where the edit is dropped.
    QCOMPARE(t.State(), dsEdit);
    QCOMPARE(t.FieldByName(QStringLiteral("Address_Town")).AsString(), QStringLiteral("Elsewhere"));
    QCOMPARE(runner.seen().size(), 0);
}

// --- SQLStorePropStat ----------------------------------------------------------------------

void TstDMServices::propStatOneRowPerAction_data()
{
    QTest::addColumn<bool>("useDate");
    QTest::addColumn<QDate>("secondDate");
    // Number of sale agreed rows the property has after two calls. Without the date in the key the
    // second call replaces the first even three days later; with it, only a call for the same day
    // does.
    QTest::addColumn<int>("rows");
    const QDate first(2026, 6, 1);
    QTest::newRow("per action") << false << first.addDays(3) << 1;
    QTest::newRow("per action and day, two days") << true << first.addDays(3) << 2;
    QTest::newRow("per action and day, same day") << true << first << 1;
}

void TstDMServices::propStatOneRowPerAction()
{
    QFETCH(bool, useDate);
    QFETCH(QDate, secondDate);
    QFETCH(int, rows);
    const QString house = addHouse();
    const QString other = addHouse();
    const QDate first(2026, 6, 1);
    // The other property's row and the instruction row are stored before the repeated action, so a
    // replacement with too wide a condition would remove them and lower the total.
    m_dm->SQLStorePropStat({.HouseGUID = other, .ActionType = ps2SaleAgreed, .ActionDate = first, .UseDate = useDate});
    m_dm->SQLStorePropStat({.HouseGUID = house, .ActionType = ps2Instruction, .ActionDate = first, .UseDate = useDate});
    m_dm->SQLStorePropStat({.HouseGUID = house, .ActionType = ps2SaleAgreed, .ActionDate = first, .UseDate = useDate});
    m_dm->SQLStorePropStat(
        {.HouseGUID = house, .ActionType = ps2SaleAgreed, .ActionDate = secondDate, .UseDate = useDate});
    // The number is written out, so the test also pins the value ps2SaleAgreed is stored as.
    // Renumbering the enumeration would fail here.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM PropStat2 WHERE HouseGUID = ? AND ActionType = 3"),
                   {house}),
             rows);
    // Other actions and other properties keep theirs.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM PropStat2")), rows + 2);
    // Whichever way the rows are kept, the second call's date must be present: the later call
    // replaces the earlier one and is not ignored.
    QCOMPARE(count(db(),
                   QStringLiteral("SELECT COUNT(*) FROM PropStat2 WHERE HouseGUID = ? AND ActionType = 3 "
                                  "AND ActionDate = ?"),
                   {house, secondDate}),
             1);
}

void TstDMServices::propStatPriceAndCommission_data()
{
    QTest::addColumn<qint64>("pricePounds");
    QTest::addColumn<QVariant>("rateArg");
    QTest::addColumn<QVariant>("amountArg");
    QTest::addColumn<QVariant>("price"); // null: no price, rate or amount
    QTest::addColumn<QVariant>("rate");
    QTest::addColumn<QVariant>("amount");
    // Stands for "not given" in the argument columns and for SQL NULL in the expected ones. In the
    // first row a rate and an amount are given, yet a price of 0 leaves all three columns null.
    const QVariant none;
    // The vendor's commission is 1.5% and 3,750.00.
    QTest::newRow("price 0 stores none") << qint64(0) << QVariant(2.0) << QVariant(100) << none << none << none;
    // With neither rate nor amount given, the vendor's terms are used. They fit this price: 1.5%
    // of 250,000 is 3,750.
    QTest::newRow("vendor's commission") << qint64(250000) << none << none << QVariant(250000.0) << QVariant(1.5)
                                         << QVariant(3750.0);
    QTest::newRow("given commission") << qint64(250000) << QVariant(2.0) << QVariant(5000) << QVariant(250000.0)
                                      << QVariant(2.0) << QVariant(5000.0);
    // One given value is enough to set the vendor's terms aside. The amount stays null; it is
    // neither taken from the vendor nor worked out from 1.25%.
    QTest::newRow("rate alone given") << qint64(250000) << QVariant(1.25) << none << QVariant(250000.0)
                                      << QVariant(1.25) << none;
}

void TstDMServices::propStatPriceAndCommission()
{
    QFETCH(qint64, pricePounds);
    QFETCH(QVariant, rateArg);
    QFETCH(QVariant, amountArg);
    QFETCH(QVariant, price);
    QFETCH(QVariant, rate);
    QFETCH(QVariant, amount);
    const QString house = addHouse();
    InsertRow(db(), QStringLiteral("Vendors"),
              {{QStringLiteral("HouseGUID"), house},
               {QStringLiteral("CommissionRate"), 1.5},
               {QStringLiteral("CommissionAmount"), QStringLiteral("3750.00")}});
    m_dm->SQLStorePropStat({.HouseGUID = house,
                            .ActionType = ps2SaleAgreed,
                            .ActionDate = QDate(2026, 6, 1),
                            .ActionPrice = Money::fromPounds(pricePounds),
                            .CommRate = rateArg,
                            .CommAmount = amountArg});
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT ActionPrice, CommRate, CommAmount FROM PropStat2"));
    QVERIFY(q.next());
    const auto same = [](const QVariant& got, const QVariant& want) {
        return want.isNull() ? got.isNull() : (!got.isNull() && qFuzzyCompare(got.toDouble(), want.toDouble()));
    };
    QVERIFY2(same(q.value(0), price), qPrintable(q.value(0).toString()));
    QVERIFY2(same(q.value(1), rate), qPrintable(q.value(1).toString()));
    QVERIFY2(same(q.value(2), amount), qPrintable(q.value(2).toString()));
}

void TstDMServices::propStatRowTexts()
{
    // The name has 28 characters and the column keeps 25, so the row should read "Upper Hollowmere
    // Lettings".
    test::AddBranch(db(), QStringLiteral("Upper Hollowmere Lettings Co"), QStringLiteral("UHL"), false);
    // The 90 letters place the cut at 100 inside the awkward text: ten of its characters remain,
    // quote and semicolon included.
    const QString longAddress = QString(90, QLatin1Char('x')) + Nasty;
    const QString managed = addHouse({{QStringLiteral("ManagingMnem"), QStringLiteral("UHL")},
                                      {QStringLiteral("AddressStringLower"), longAddress}});
    // No branch has this reference, so the row falls back to the name of the branch the module
    // runs for.
    const QString unmanaged = addHouse({{QStringLiteral("ManagingMnem"), QStringLiteral("ZZZ")}});
    m_dm->Session.LoginInits = QStringLiteral("ABCDEF");
    // The clocks went forward earlier that morning. A stored time off by an hour would show a
    // mistaken conversion between local time and UTC.
    m_clock->set(london(2026, 3, 29, 3, 15, 42));
    m_dm->SQLStorePropStat({.HouseGUID = managed, .ActionType = ps2Instruction, .ActionDate = QDate(2026, 3, 28)});
    m_dm->SQLStorePropStat({.HouseGUID = unmanaged, .ActionType = ps2Instruction, .ActionDate = QDate(2026, 3, 28)});

    QSqlQuery q = sql::exec(db(),
                            QStringLiteral("SELECT Property, Branch, Initials, ActionDate, DateTimeAdded FROM PropStat2 "
                                           "WHERE HouseGUID = ?"),
                            {managed});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), longAddress.left(100));
    QCOMPARE(q.value(1).toString(), QStringLiteral("Upper Hollowmere Lettings Co").left(25));
    // Six initials are cut to four; without the cut they would be stored as "ABCDEF".
    QCOMPARE(q.value(2).toString(), QStringLiteral("ABCD"));
    QCOMPARE(VariantToDate(q.value(3)), QDate(2026, 3, 28));
    QCOMPARE(DateTimeToStrUK(VariantToDateTime(q.value(4))), QStringLiteral("29/03/2026 03:15:42"));
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT Branch FROM PropStat2 WHERE HouseGUID = ?"), {unmanaged})
                 .toString(),
             QStringLiteral("Hollowmere Central"));
}

void TstDMServices::propStatTasks_data()
{
    QTest::addColumn<int>("saleType");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("saleOrRent");
    // Who gets the task: 4 is the logged-in user, 1 the property's negotiator, 5 its property
    // manager. 9 yields no task, nor does 3, since the property names no valuer.
    QTest::addColumn<int>("userType");
    QTest::addColumn<QString>("owner"); // "user", "negotiator", "manager", or empty for no task
    QTest::newRow("this user, a sale") << 1 << true << 1 << 4 << "user";
    QTest::newRow("negotiator of a letting") << 3 << true << 2 << 1 << "negotiator";
    QTest::newRow("property manager") << 2 << true << 2 << 5 << "manager";
    QTest::newRow("user type 9") << 1 << true << 1 << 9 << "";
    QTest::newRow("inactive") << 1 << false << 1 << 4 << "";
    // Sale type 1 goes with action rows marked 1, and sale types 2 and 3 with rows marked 2. Here
    // type 2 meets a row marked 1, so no task is made.
    QTest::newRow("sale action, letting property") << 2 << true << 1 << 4 << "";
    QTest::newRow("no valuer") << 1 << true << 1 << 3 << "";
}

void TstDMServices::propStatTasks()
{
    QFETCH(int, saleType);
    QFETCH(bool, active);
    QFETCH(int, saleOrRent);
    QFETCH(int, userType);
    QFETCH(QString, owner);
    // Neither GUID has a Users row. The task takes its owner straight from the property's columns.
    const QString negotiator = NewGuid(), manager = NewGuid();
    const QString house = addHouse({{QStringLiteral("SaleTypeInt"), saleType},
                                    {QStringLiteral("NegotiatorGUID"), negotiator},
                                    {QStringLiteral("PropMgrGUID"), manager}});
    // The rule under test: on an exchange, and only while active, make a task with this text seven
    // days on.
    InsertRow(db(), QStringLiteral("PMActions"),
              {{QStringLiteral("Active"), active},
               {QStringLiteral("SaleOrRentInt"), saleOrRent},
               {QStringLiteral("ActionID"), int(ps2Exchange)},
               {QStringLiteral("UserTypeInt"), userType},
               {QStringLiteral("AfterDaysInt"), 7},
               {QStringLiteral("Narrative"), Nasty}});
    // Another action's row never fires.
    InsertRow(db(), QStringLiteral("PMActions"),
              {{QStringLiteral("Active"), true},
               {QStringLiteral("SaleOrRentInt"), saleOrRent},
               {QStringLiteral("ActionID"), int(ps2Completion)},
               {QStringLiteral("UserTypeInt"), 4},
               {QStringLiteral("AfterDaysInt"), 1}});
    m_clock->set(london(2026, 10, 24, 23, 30)); // seven days on is after the clocks go back
    m_dm->SQLStorePropStat({.HouseGUID = house, .ActionType = ps2Exchange, .ActionDate = QDate(2026, 10, 24)});

    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT Complete, CreateDate, ToDo, ResourceID, HouseGUID, PMIsSale "
                                                 "FROM ToDo"));
    if (owner.isEmpty()) {
        QVERIFY(!q.next());
        return;
    }
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toBool(), false);
    // 24 October plus the rule's seven days.
    QCOMPARE(VariantToDate(q.value(1)), QDate(2026, 10, 31));
    QCOMPARE(q.value(2).toString(), Nasty);
    const QString expected = owner == QLatin1String("user") ? m_user
        : owner == QLatin1String("negotiator")             ? negotiator
                                                           : manager;
    QCOMPARE(q.value(3).toString(), expected);
    QCOMPARE(q.value(4).toString(), house);
    // Only sale type 1 marks the task as a sale; the letting types 2 and 3 store false.
    QCOMPARE(q.value(5).toBool(), saleType == 1);
    // Exactly one task. The completion rule above is active and meant for the logged-in user, so
    // it would show up here if the action were not compared.
    QVERIFY(!q.next());
}

// --- SQLStoreEvent, SQLDeleteEvent, SQLStoreNewspaperEvent -----------------------------------

void TstDMServices::storeEventDeleteFirst_data()
{
    QTest::addColumn<bool>("delFirst");
    QTest::addColumn<bool>("useDate");
    QTest::addColumn<bool>("withHouse");
    QTest::addColumn<int>("left"); // of the property's two earlier etGeneral events (1 and 2 June), after one more
    // Two earlier general events plus the new one make 3. Replacing all leaves just the new one,
    // and replacing by day spares 1 June, leaving 2.
    QTest::newRow("kept") << false << false << true << 3;
    QTest::newRow("all replaced") << true << false << true << 1;
    QTest::newRow("that day replaced") << true << true << true << 2;
    // Without a GUID the condition would take every property's events.
    QTest::newRow("no GUID deletes nothing") << true << false << false << 2;
}

void TstDMServices::storeEventDeleteFirst()
{
    QFETCH(bool, delFirst);
    QFETCH(bool, useDate);
    QFETCH(bool, withHouse);
    QFETCH(int, left);
    const QString house = addHouse();
    const QString other = addHouse();
    // Both properties get the same three events, so a delete that forgot the property, the type or
    // the day would show in one of the counts below.
    for (const QString& h : {house, other}) {
        m_dm->SQLStoreEvent({.HouseGUID = h, .EventType = etGeneral, .ThisDate = QDate(2026, 6, 1), .ThisTime = QTime(9, 0)});
        m_dm->SQLStoreEvent({.HouseGUID = h, .EventType = etGeneral, .ThisDate = QDate(2026, 6, 2), .ThisTime = QTime(9, 0)});
        m_dm->SQLStoreEvent(
            {.HouseGUID = h, .EventType = etPriceChange, .ThisDate = QDate(2026, 6, 2), .ThisTime = QTime(9, 0)});
    }
    // In the row without a property the event is still stored, only with no property to belong to.
    m_dm->SQLStoreEvent({.HouseGUID = withHouse ? house : QString(),
                         .EventType = etGeneral,
                         .ThisDate = QDate(2026, 6, 2),
                         .ThisTime = QTime(10, 0),
                         .DelFirst = delFirst,
                         .UseDate = useDate});
    QCOMPARE(events(house, etGeneral), left);
    QCOMPARE(events(house, etPriceChange), 1);
    QCOMPARE(events(other, etGeneral), 2);
    // The total adds the other property's two events and, where no property was given, the new
    // event, which events() cannot see. For that row it is 2 + 2 + 1 = 5.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Events WHERE EventType = ?"), {int(etGeneral)}),
             left + 2 + (withHouse ? 0 : 1));
    // Limiting the delete to 2 June has to leave the event of 1 June in place.
    if (useDate)
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Events WHERE HouseGUID = ? AND \"Date\" = ?"),
                       {house, QDate(2026, 6, 1)}),
                 1);
}

void TstDMServices::storeEventFields_data()
{
    QTest::addColumn<QString>("pName");
    QTest::addColumn<QDate>("thisDate");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("time");
    // The clock reads 29/03/2026 03:15:42 (British Summer Time).
    QTest::newRow("given name, date and time") << Nasty << QDate(2026, 1, 5) << Nasty << QDate(2026, 1, 5)
                                               << "08:30:00";
    // An empty name is built from the client's title, names and surname with the branch in
    // brackets. A null date makes the clock supply the time as well: the 08:30 the test passes is
    // ignored and 03:15:42 is stored.
    QTest::newRow("applicant's name, now") << QString() << QDate() << "Mrs Jane O'Neill-\u00C6r\u00F8 (Hollowmere Central)"
                                           << QDate(2026, 3, 29) << "03:15:42";
}

void TstDMServices::storeEventFields()
{
    QFETCH(QString, pName);
    QFETCH(QDate, thisDate);
    QFETCH(QString, name);
    QFETCH(QDate, date);
    QFETCH(QString, time);
    const QString house = addHouse();
    const QString applicant = addApplicant(QStringLiteral("O'Neill-\u00C6r\u00F8"));
    m_clock->set(london(2026, 3, 29, 3, 15, 42));
    m_dm->Session.LoginInits = QStringLiteral("ABCDEF");
    // Passed in lower case on purpose: the stored value must equal the property's own spelling, or
    // comparing the two as text would miss it.
    m_dm->SQLStoreEvent({.HouseGUID = house.toLower(),
                         .ProspGUID = applicant,
                         .PName = pName,
                         .EventType = etViewing,
                         .Comments = Nasty,
                         .ThisDate = thisDate,
                         .ThisTime = QTime(8, 30)});
    QSqlQuery q = sql::exec(db(),
                            QStringLiteral("SELECT HouseGUID, ProspGUID, EventType, \"Date\", \"Time\", DateEntered, "
                                           "ProspName, AmendDateTime, BranchRef, Comments, Initials, Newspaper "
                                           "FROM Events"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), house);
    QCOMPARE(q.value(1).toString(), applicant);
    QCOMPARE(q.value(2).toInt(), int(etViewing));
    QCOMPARE(VariantToDate(q.value(3)), date);
    QCOMPARE(TimeToStrUK(VariantToTime(q.value(4))), time);
    // Entry and amendment times come from the clock even when the event itself is dated 5 January.
    QCOMPARE(VariantToDate(q.value(5)), QDate(2026, 3, 29));
    QCOMPARE(q.value(6).toString(), name);
    QCOMPARE(DateTimeToStrUK(VariantToDateTime(q.value(7))), QStringLiteral("29/03/2026 03:15:42"));
    QCOMPARE(q.value(8).toString(), QStringLiteral("HOL"));
    QCOMPARE(q.value(9).toString(), Nasty);
    QCOMPARE(q.value(10).toString(), QStringLiteral("ABCD"));
    // Only the newspaper writer fills this column.
    QVERIFY(q.value(11).isNull());
    QVERIFY(!q.next());
}

void TstDMServices::matchOncePerDay_data()
{
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<QDateTime>("second");
    QTest::addColumn<int>("stored"); // match events and Matches rows
    // A second match on the same day adds neither an event nor a Matches row, however many hours
    // lie between them.
    QTest::newRow("same day") << london(2026, 6, 15, 9, 0) << london(2026, 6, 15, 18, 0) << 1;
    QTest::newRow("next day") << london(2026, 6, 15, 9, 0) << london(2026, 6, 16, 9, 0) << 2;
    // Half past midnight and half past three are only two real hours apart, because 01:00 to 02:00
    // is skipped. Both belong to 29 March.
    QTest::newRow("across the spring change") << london(2026, 3, 29, 0, 30) << london(2026, 3, 29, 3, 30) << 1;
    // Only an hour apart but on two dates: the calendar day decides, not the time elapsed.
    QTest::newRow("midnight before the spring change") << london(2026, 3, 28, 23, 30) << london(2026, 3, 29, 0, 30)
                                                       << 2;
    // 22:00 and 00:30 British Summer Time fall on one day in UTC.
    QTest::newRow("midnight in summer time") << utc(2026, 3, 29, 21, 0) << utc(2026, 3, 29, 23, 30) << 2;
    // 01:30 twice: in British Summer Time, then again in GMT.
    QTest::newRow("the repeated hour") << utc(2026, 10, 25, 0, 30) << utc(2026, 10, 25, 1, 30) << 1;
    // These are 12:00 on 24 October and 00:30 on the 25th by the wall clock. In UTC both fall on
    // the 24th, so a day taken from UTC would store one match too few.
    QTest::newRow("midnight before the autumn change") << utc(2026, 10, 24, 11, 0) << utc(2026, 10, 24, 23, 30) << 2;
}

void TstDMServices::matchOncePerDay()
{
    QFETCH(QDateTime, first);
    QFETCH(QDateTime, second);
    QFETCH(int, stored);
    const QString house = addHouse();
    const QString applicant = addApplicant();
    // No date is passed with the events, so each one takes its day from the clock as set just
    // before.
    m_clock->set(first);
    // The two calls name different screens, which shows whether the second overwrote the first's
    // row.
    m_dm->SQLStoreEvent({.HouseGUID = house, .ProspGUID = applicant, .EventType = etMatch, .FromScreen = stHousesMatch});
    m_clock->set(second);
    m_dm->SQLStoreEvent({.HouseGUID = house, .ProspGUID = applicant, .EventType = etMatch, .FromScreen = stAppMatches});

    QCOMPARE(events(house, etMatch), stored);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Matches WHERE HouseGUID = ? AND ProspGUID = ?"),
                   {house, applicant}),
             stored);
    // Each day's row carries the local date, and the first match of the day keeps its screen.
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT MatchDate, FromScreen FROM Matches ORDER BY MatchDate"));
    QVERIFY(q.next());
    // Some rows give their times in UTC, so the date has to be taken after conversion to local
    // time.
    QCOMPARE(VariantToDate(q.value(0)), first.toLocalTime().date());
    QCOMPARE(q.value(1).toInt(), int(stHousesMatch));
    // The later day has exactly one match event in every case: its own when the days differ, the
    // first call's when they are the same. The literal 8 also pins the stored value of etMatch.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Events WHERE \"Date\" = ? AND EventType = 8"),
                   {second.toLocalTime().date()}),
             1);
}

void TstDMServices::deleteEvent_data()
{
    QTest::addColumn<bool>("byHouse");
    QTest::addColumn<bool>("byApplicant");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("left"); // of 4 match events: (house, applicant) and (house, other) on two days
    // With no GUID at all nothing is deleted, since the type alone would match every property's
    // events.
    QTest::newRow("neither GUID") << false << false << QDate() << 4;
    QTest::newRow("the property's") << true << false << QDate() << 0;
    QTest::newRow("the pair's") << true << true << QDate() << 2;
    // Of the applicant's two matches only that of 15 June goes, and the other applicant's two
    // stay: 4 - 1 = 3.
    QTest::newRow("the applicant's of one day") << false << true << QDate(2026, 6, 15) << 3;
}

void TstDMServices::deleteEvent()
{
    QFETCH(bool, byHouse);
    QFETCH(bool, byApplicant);
    QFETCH(QDate, date);
    QFETCH(int, left);
    const QString house = addHouse();
    const QString applicant = addApplicant();
    const QString other = addApplicant();
    // The clock is moved between days because a pair can have only one match per day; without it
    // the second round would store nothing.
    for (int day : {15, 16}) {
        m_clock->set(london(2026, 6, day, 10, 0));
        m_dm->SQLStoreEvent({.HouseGUID = house, .ProspGUID = applicant, .EventType = etMatch});
        m_dm->SQLStoreEvent({.HouseGUID = house, .ProspGUID = other, .EventType = etMatch});
    }
    // Same property and applicant but another type, so it must outlast every delete below.
    m_dm->SQLStoreEvent({.HouseGUID = house, .ProspGUID = applicant, .EventType = etGeneral});
    // An empty GUID leaves that part out of the condition, and a null date means any day.
    m_dm->SQLDeleteEvent(byHouse ? house : QString(), byApplicant ? applicant : QString(), etMatch, date);
    QCOMPARE(events(house, etMatch), left);
    QCOMPARE(events(house, etGeneral), 1);
    // Deleting match events leaves the Matches rows alone, even when all the property's events are
    // gone.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Matches")), 4);
}

void TstDMServices::newspaperEvent()
{
    const QString house = addHouse();
    m_clock->set(london(2026, 10, 25, 1, 45)); // in the hour that repeats
    m_dm->SQLStoreNewspaperEvent(house, Nasty, QDate(2026, 10, 22));
    QSqlQuery q = sql::exec(db(),
                            QStringLiteral("SELECT EventType, \"Date\", \"Time\", DateEntered, BranchRef, Newspaper, "
                                           "Initials, ProspGUID, ProspName, Comments FROM Events WHERE HouseGUID = ?"),
                            {house});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), int(etNewspaper));
    // The event is dated by the day passed in, while its time and entry date come from the clock,
    // three days later.
    QCOMPARE(VariantToDate(q.value(1)), QDate(2026, 10, 22));
    QCOMPARE(TimeToStrUK(VariantToTime(q.value(2))), QStringLiteral("01:45:00"));
    QCOMPARE(VariantToDate(q.value(3)), QDate(2026, 10, 25));
    QCOMPARE(q.value(4).toString(), QStringLiteral("HOL"));
    QCOMPARE(q.value(5).toString(), Nasty);
    QCOMPARE(q.value(6).toString(), QStringLiteral("JQP"));
    // A newspaper event concerns no applicant and has no comment. These columns hold null, not
    // empty text.
    QVERIFY(q.value(7).isNull());
    QVERIFY(q.value(8).isNull());
    QVERIFY(q.value(9).isNull());
}

// A key that is not a GUID never widens a condition: the call fails and changes nothing.
void TstDMServices::notAGuidChangesNothing()
{
    const QString house = addHouse();
    const QString applicant = addApplicant();
    m_dm->SQLStoreEvent({.HouseGUID = house, .ProspGUID = applicant, .EventType = etGeneral});
    const QString hostile = QStringLiteral("' OR 1=1 --");
    // The applicant is valid and has a matching event. If the bad property key were merely left
    // out, as an empty one is, the delete would go by applicant alone and remove that event.
    QVERIFY_THROWS_EXCEPTION(DbError, m_dm->SQLDeleteEvent(hostile, applicant, etGeneral, {}));
    // Asking for the delete first must not cost the existing event when the call then fails.
    QVERIFY_THROWS_EXCEPTION(DbError, m_dm->SQLStoreEvent({.HouseGUID = hostile,
                                                          .ProspGUID = applicant,
                                                          .EventType = etGeneral,
                                                          .DelFirst = true}));
    QVERIFY_THROWS_EXCEPTION(DbError,
                             m_dm->SQLStorePropStat({.HouseGUID = hostile, .ActionType = ps2Withdrawn}));
    // The event from the start is still the only one, so none of the three failed calls deleted or
    // added anything.
    QCOMPARE(events(house, etGeneral), 1);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM PropStat2")), 0);
}

// The writers handed one unit write inside it and leave the commit to its owner:
// all of a command's rows stay together, or none does.
void TstDMServices::servicesShareTheCallersUnit_data()
{
    QTest::addColumn<QString>("ending"); // "commit", "failure", "no commit"
    QTest::newRow("committed") << "commit";
    QTest::newRow("a later write fails") << "failure";
    QTest::newRow("left without commit") << "no commit";
}

void TstDMServices::servicesShareTheCallersUnit()
{
    QFETCH(QString, ending);
    const QString house = addHouse();
    const QString applicant = addApplicant();
    // Stored without a shared unit, so it is already committed and should outlast the endings that
    // undo the rest.
    m_dm->SQLStoreEvent({.HouseGUID = house, .EventType = etPriceChange});
    try {
        db::Unit unit;
        m_dm->SQLStorePropStat(unit, {.HouseGUID = house, .ActionType = ps2PriceChange, .ActionDate = QDate(2026, 6, 1)});
        // Replaces the event stored above, but inside the unit. If the unit is not committed this
        // delete is undone too and the earlier event is back.
        m_dm->SQLStoreEvent(unit, {.HouseGUID = house, .EventType = etPriceChange, .DelFirst = true});
        // A match writes two tables, Events and Matches, and both rows have to share the unit's
        // fate.
        m_dm->SQLStoreEvent(unit, {.HouseGUID = house, .ProspGUID = applicant, .EventType = etMatch});
        m_dm->SQLStoreNewspaperEvent(unit, house, QStringLiteral("Hollowmere Gazette"), QDate(2026, 6, 1));
        // The bad key throws DbError and the unit is left without a commit, so the four writes
        // before it are undone as well.
        if (ending == QLatin1String("failure"))
            m_dm->SQLDeleteEvent(unit, QStringLiteral("' OR 1=1 --"), {}, etGeneral, {});
        if (ending == QLatin1String("commit"))
            unit.commit();
    } catch (const DbError&) {
        QCOMPARE(ending, QStringLiteral("failure"));
    }
    const bool kept = ending == QLatin1String("commit");
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM PropStat2")), kept ? 1 : 0);
    // Committed: the replaced price change, the match and the newspaper event make 3. Otherwise
    // only the first price change is there.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Events WHERE HouseGUID = ?"), {house}), kept ? 3 : 1);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Matches")), kept ? 1 : 0);
}

// --- ProcessTelClick -----------------------------------------------------------------------

void TstDMServices::decideTelClick_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<Qt::MouseButton>("button");
    // Whether text messages can be sent. It matters only to a left click on a mobile number.
    QTest::addColumn<bool>("ready");
    QTest::addColumn<TTelClickKind>("kind");
    QTest::addColumn<QString>("text");
    const auto L = Qt::LeftButton, R = Qt::RightButton;
    using K = TTelClickKind;
    QTest::newRow("null value") << int(dtPhone) << QVariant() << R << true << K::None << "";
    // A right click yields the number without its blanks, ready to paste into a dialler.
    QTest::newRow("right click copies without blanks") << int(dtPhone) << QVariant("01632 960 001") << R << true
                                                       << K::CopyNumber << "01632960001";
    // A left click on a land line has no action, while the same click on a mobile number starts a
    // text message.
    QTest::newRow("phone left click") << int(dtPhone) << QVariant("01632 960001") << L << true << K::None << "";
    QTest::newRow("middle click") << int(dtWeb) << QVariant("www.example.com") << Qt::MiddleButton << true << K::None
                                  << "";
    // Brackets go as well as blanks: "(07700) 900 123" becomes 07700900123.
    QTest::newRow("mobile") << int(dtMobile) << QVariant("(07700) 900 123") << L << true << K::TextMessage
                            << "07700900123";
    QTest::newRow("mobile without gateway") << int(dtMobile) << QVariant("07700 900123") << L << false << K::None
                                            << "";
    // Nothing is left once blanks and brackets are removed, and an empty number must not open a
    // message.
    QTest::newRow("mobile of blanks") << int(dtMobile) << QVariant(" () ") << L << true << K::None << "";
    QTest::newRow("e-mail") << int(dtEmail) << QVariant("jane@example.com") << L << true << K::Email
                            << "jane@example.com";
    QTest::newRow("e-mail without @") << int(dtEmail) << QVariant("jane.example.com") << L << true << K::None << "";
    // A bare host name starting with www gets the prefix put in front; without a scheme it would
    // not be a full address.
    QTest::newRow("web by host name") << int(dtWeb) << QVariant("www.example.com") << L << true << K::Web
                                      << "HTTP://www.example.com";
    // The prefix is recognised in any letter case, and the address is then passed on unchanged.
    QTest::newRow("web with prefix") << int(dtWeb) << QVariant("Http://WWW.example.com/a") << L << true << K::Web
                                     << "Http://WWW.example.com/a";
    QTest::newRow("web over https") << int(dtWeb) << QVariant("https://www.example.com") << L << true << K::Web
                                    << "https://www.example.com";
    // With neither a prefix nor www the text is not taken for a web address.
    QTest::newRow("web without www") << int(dtWeb) << QVariant("example.com") << L << true << K::None << "";
}

void TstDMServices::decideTelClick()
{
    QFETCH(int, device);
    QFETCH(QVariant, value);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, ready);
    QFETCH(TTelClickKind, kind);
    QFETCH(QString, text);
    const QString guid = NewGuid();
    // The letter in front of the last key says what the GUID belongs to: V gives a property, as
    // checked below, and P an applicant, as in processTelClick.
    const TTelClickAction a = DecideTelClick(device, value, QStringLiteral("{C}"), QStringLiteral("V") + guid, button,
                                             ready);
    QCOMPARE(a.Kind, kind);
    QCOMPARE(a.Text, text);
    // Only messages and e-mails are filed against someone, so the keys are checked for those two
    // kinds alone.
    if (kind == TTelClickKind::Email || kind == TTelClickKind::TextMessage) {
        QCOMPARE(a.HouseGUID, guid);
        QVERIFY(a.ProspGUID.isEmpty());
        QCOMPARE(a.PassGUID, guid);
        QCOMPARE(a.ClientGUID, QStringLiteral("{C}"));
    }
}

// The real paths: the grid's dataset, the clipboard, the browser and the letters' windows.
void TstDMServices::processTelClick()
{
    // A table in memory takes the place of the grid's dataset. ProcessTelClick is told the columns
    // by position (0, 1, 2), so the order of the AddField calls matters.
    TMemTable grid;
    grid.AddField(QStringLiteral("DeviceType"), ftInteger);
    grid.AddField(QStringLiteral("Address"), ftString, 100);
    grid.AddField(QStringLiteral("ClientGUID"), ftString, 38);
    grid.CreateDataSet();
    const QString client = NewGuid(), applicant = NewGuid();
    // The row just posted is the current one, and that is the row ProcessTelClick reads. Each
    // click must therefore follow its own row.
    const auto row = [&](int device, const QVariant& address) {
        grid.Append();
        grid.Fields(0).SetAsInteger(device);
        grid.Fields(1).SetValue(address);
        grid.Fields(2).SetAsString(client);
        grid.Post();
    };
    const auto click = [&](Qt::MouseButton b) { m_dm->ProcessTelClick(nullptr, grid, 0, 1, 2, QStringLiteral("P") + applicant, b); };

    QStringList calls;
    TTextMessageLetter stored;
    TTelClickLetters hooks;
    // Plays the user who types a text and confirms. Returning true with the text filled in is what
    // leads on to StoreTextMessage.
    hooks.SendTextMessage = [&](QWidget*, const QString& number, QString* text) {
        calls << QStringLiteral("sms ") + number;
        *text = Nasty;
        return true;
    };
    hooks.StoreTextMessage = [&](const TTextMessageLetter& l) { stored = l; };
    hooks.ComposeEmail = [&](QWidget*, const TTelClickAction& a) {
        calls << QStringLiteral("mail ") + a.Text + QLatin1Char(' ') + a.ProspGUID + QLatin1Char(' ') + a.ClientGUID;
    };
    SetTelClickLetters(hooks);
    // Records addresses instead of opening a browser.
    RecordingDesktopLauncher desktop;

    row(dtPhone, QStringLiteral("01632 960 001"));
    click(Qt::RightButton);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("01632960001"));

    // Filled with any text so that the gateway counts as ready; otherwise the click on the mobile
    // number would do nothing.
    m_dm->AdminSettings.TMUserName = m_dm->AdminSettings.TMPassword = m_dm->AdminSettings.TMIP = m_dm->AdminSettings.TMOA = QStringLiteral("x");
    row(dtMobile, QStringLiteral("07700 (900) 123"));
    click(Qt::LeftButton);
    // The stored letter carries the text the send hook handed back, with the number stripped as it
    // was sent and the P removed from the applicant's key.
    QCOMPARE(stored.Text, Nasty);
    QCOMPARE(stored.Number, QStringLiteral("07700900123"));
    QCOMPARE(stored.ProspGUID, applicant);
    QCOMPARE(stored.ClientGUID, client);
    QCOMPARE(stored.Kind, 3);
    QCOMPARE(stored.Description, QStringLiteral("SMS Text Message"));

    row(dtEmail, QStringLiteral("jane@example.com"));
    click(Qt::LeftButton);
    QCOMPARE(calls, QStringList({QStringLiteral("sms 07700900123"),
                                 QStringLiteral("mail jane@example.com ") + applicant + QLatin1Char(' ') + client}));

    // The blank in the path must not keep the address from opening. QUrl lower-cases the scheme,
    // which is why "http" is expected although the prefix is added in capitals.
    row(dtWeb, QStringLiteral("www.example.com/a b"));
    click(Qt::LeftButton);
    QCOMPARE(desktop.opened.size(), 1);
    QCOMPARE(desktop.opened.at(0).scheme(), QStringLiteral("http"));
    QCOMPARE(desktop.opened.at(0).host(), QStringLiteral("www.example.com"));
    // Whatever a stored text holds, only an http or https address reaches the browser.
    for (const char* web : {"javascript:alert('www')", "file:///home/www/x.desktop", "HTTP://file:///www",
                            "ftp://www.example.com", "mailto:www@example.com"}) {
        row(dtWeb, QString::fromLatin1(web));
        click(Qt::LeftButton);
    }
    // An empty field is clicked as well: it must add no call and cause no failure.
    row(dtWeb, QVariant());
    click(Qt::LeftButton);
    for (const QUrl& url : std::as_const(desktop.opened))
        QVERIFY2(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"),
                 qPrintable(url.toString()));
    // Still only the text message and the e-mail, so no web click reached the letter hooks.
    QCOMPARE(calls.size(), 2);
    // The hooks outlive this function and capture its local variables by reference. Clearing them
    // keeps a later click from using variables that are gone.
    SetTelClickLetters({});
}

// --- mail line log -------------------------------------------------------------------------

void TstDMServices::mailLog()
{
    QTemporaryDir folder;
    m_dm->Session.MyTempFolder = folder.path() + QLatin1Char('/');
    m_dm->Session.ValidatedEmailUsername = QStringLiteral("jane@example.com");
    // The password contains punctuation and a letter outside ASCII, so masking has to treat it as
    // plain text, not as a pattern.
    m_dm->Session.ValidatedEmailPassword = QStringLiteral("s3cret;'\u00C6");
    m_clock->set(london(2026, 10, 25, 1, 30, 5));
    const QString file = EmailDebugLogFile(folder.path());

    // One character over the limit: the line is left out altogether, not shortened. The next one,
    // at exactly 1024, is written.
    m_dm->EmailDebugLog(QString(1025, QLatin1Char('x')));
    QVERIFY(!QFile::exists(file) || readFile(file).isEmpty());
    m_dm->EmailDebugLog(QString(1024, QLatin1Char('y')));
    m_dm->SMTPDataSentEvent(QStringLiteral("PASS s3cret;'\u00C6"));
    m_dm->SMTPDataReceivedEvent(QStringLiteral("250 OK"));

    // One conversation through the log a transport is given.
    const QString login = QStringLiteral("branch@example.com"), password = QStringLiteral("Pa55word");
    // The log is given the login and password so that it can mask them, including in the base64
    // form in which AUTH LOGIN sends them.
    std::unique_ptr<MailLineLog> log = m_dm->NewEmailDebugLineLog(login, password);
    log->sent(QStringLiteral("EHLO example.com"));
    log->sent(QStringLiteral("AUTH LOGIN"));
    log->received(QStringLiteral("334 VXNlcm5hbWU6"));
    log->sent(QString::fromLatin1(login.toUtf8().toBase64()));
    log->received(QStringLiteral("334 UGFzc3dvcmQ6"));
    log->sent(QString::fromLatin1(password.toUtf8().toBase64()));
    log->received(QStringLiteral("235 Authentication successful"));
    // Login and password appear here unencoded in one line. The address stays readable as part of
    // the command and only the password is masked.
    log->sent(QStringLiteral("MAIL FROM:<branch@example.com> ") + password);

    const QStringList lines = readFile(file).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString stamp = QStringLiteral("25-10-2026 01:30:05 ");
    // One long line, two from the event handlers and eight from the conversation make 11; the line
    // of 1025 characters is not among them.
    QCOMPARE(lines.size(), 11);
    QCOMPARE(lines.at(0), stamp + QString(1024, QLatin1Char('y')));
    QCOMPARE(lines.at(1), stamp + QStringLiteral("Sent: PASS ****"));
    QCOMPARE(lines.at(2), stamp + QStringLiteral("Rcvd: 250 OK"));
    QCOMPARE(lines.at(4), stamp + QStringLiteral("Sent: AUTH LOGIN"));
    QCOMPARE(lines.at(6), stamp + QStringLiteral("Sent: ****"));
    QCOMPARE(lines.at(8), stamp + QStringLiteral("Sent: ****"));
    QCOMPARE(lines.at(10), stamp + QStringLiteral("Sent: MAIL FROM:<branch@example.com> ****"));
    // Searching the whole file also covers the lines not compared one by one above.
    const QString all = readFile(file);
    for (const QString& secret : {password, QString::fromLatin1(password.toUtf8().toBase64()),
                                  QString::fromLatin1(login.toUtf8().toBase64()), m_dm->Session.ValidatedEmailPassword})
        QVERIFY2(!all.contains(secret), qPrintable(secret));
}

// The clipboard test needs a GUI application object, which this macro creates and
// QTEST_GUILESS_MAIN would not.
QTEST_MAIN(TstDMServices)
#include "tst_dmservices.moc"
