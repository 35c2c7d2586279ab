/*
 * Tests the capture of row changes into SyncLocal, the SQL routines with their C++ counterparts,
 * and the views, all against one test database. The tables and triggers are made once in
 * initTestCase, and the tests share that database through one session. Before each test, init
 * turns capture off and empties SyncLocal; a test then inserts its starting rows, turns capture
 * on, makes a change and compares what captured() returns. Other tables are not reset between
 * tests, so each test removes the rows that could disturb a later one, and triggerLists puts back
 * the triggers that it replaced.
 */
#include "platform/db/CaptureFlag.h"
#include "schema/Catalogue.h"
#include "schema/CreateDB.h"
#include "platform/db/Database.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "schema/StoredRoutines.h"
#include "platform/db/TDBWithSession.h"
#include "TestDb.h"
#include "schema/Triggers.h"
#include "platform/text/UKFormat.h"
#include "schema/UpdateProgress.h"
#include "schema/Views.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <memory>
#include <mutex>
#include <thread>

using namespace hlm;

namespace {

// Remembers where the per-table bar went.
class BarProgress final : public UpdateProgress {
public:
    void WriteLog(const QString&) override {}
    void WriteLogAndPanel(const QString&) override {}
    QString statusText() const override { return {}; }
    void setStatusText(const QString&) override {}
    // Keeps the percentages in the order of the calls and drops the table name, so the positions
    // of all tables form one list.
    void setTableProgress(const QString&, int percent) override { positions << percent; }
    void advanceOverall() override {}
    QList<int> positions;
};

// Years in the past, so that a stamp written by a trigger during the test is sure to differ from
// it and to count as a changed column.
const QString kOldStamp = QStringLiteral("2020-01-02 03:04:05");

} // namespace

// Qt Test runs the private slots in the order declared here, with init before each test and before
// each row of a data table. A slot whose name ends in _data supplies the rows for the test of the
// same name.
class TstCapture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void triggerLists_data();
    void triggerLists();
    void telephoneUpdateWritesColumnAndStamp();
    void housePriceUpdate();
    void vendorDeleteWritesOneRow();
    void insertWritesEveryValueButSecrets();
    void flagOffWritesNothing();
    void getHyperLink_data();
    void getHyperLink();
    void getNextRef();
    void getNextRefFromTwoConnections();
    void onlyNums_data();
    void onlyNums();
    void stringReplace_data();
    void stringReplace();
    void views();

private:
    // Valid only between initTestCase and cleanupTestCase, as the session does not exist outside
    // them.
    QSqlDatabase& db() { return m_session->db(); }
    // "Table ActionType FieldName" of every SyncLocal row in capture order.
    QStringList captured();
    QString insertRow(const QString& sql, const QVariantList& values);

    // Declared before the session, so that even without cleanupTestCase the session is destroyed
    // first and the database after it.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
};

// The order counts: the test database is made the active one before the session is opened, as the
// session is given no database of its own, and the tables must exist before triggers can be put on
// them.
void TstCapture::initTestCase()
{
    m_tdb = std::make_unique<test::TestDb>();
    HLM_VERIFY_TESTDB(*m_tdb);
    m_tdb->activate();
    RegisterSqliteRoutines();
    m_session = std::make_unique<TDBWithSession>();
    NullUpdateProgress progress;
    const FixedScreenSize screen(QSize(1920, 1080));
    CreateDB(Catalogue::builtIn(), progress, screen).CreateUpdateAllTables(db());
    // One of three branch databases that exchanges letters: every table captured.
    CreateRoutinesAndTriggers(db(), false, 3, true, progress);
}

// The connection is closed before the database under it goes away.
void TstCapture::cleanupTestCase()
{
    m_session.reset();
    m_tdb.reset();
}

// With the flag off, the rows that a test inserts as its starting point leave nothing in
// SyncLocal, and only changes made after SetCaptureFlag(db(), true) are seen.
void TstCapture::init()
{
    SetCaptureFlag(db(), false);
    sql::exec(db(), QStringLiteral("DELETE FROM SyncLocal"));
}

QStringList TstCapture::captured()
{
    QStringList rows;
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT TableName, ActionType, FieldName FROM SyncLocal ORDER BY ID"));
    // A null FieldName becomes an empty text, and trimmed() then removes the space left at the
    // end, so a captured delete reads "Vendors D".
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()}.join(QLatin1Char(' ')).trimmed();
    return rows;
}

// Runs an INSERT whose first value is the new row's "GUID" and returns that key.
QString TstCapture::insertRow(const QString& sqlText, const QVariantList& values)
{
    // The key goes in front of the other values, so the first question mark of the statement must
    // be the one for "GUID", and values holds only the rest. An empty list is right for a
    // statement that binds the key alone.
    const QString guid = NewGuid();
    sql::exec(db(), sqlText, QVariantList{guid} + values);
    return guid;
}

void TstCapture::triggerLists_data()
{
    QTest::addColumn<bool>("allInOne");
    QTest::addColumn<int>("branches");
    QTest::addColumn<bool>("letters");
    QTest::addColumn<int>("count");

    // The letters setting makes no difference in the first three rows, where the database has no
    // other branch database to exchange with: three triggers remain in each case. Only as one of
    // several databases does it matter, where it adds two triggers, 43 against 45.
    QTest::newRow("new database, no branch") << false << 0 << true << 3;
    QTest::newRow("one branch") << false << 1 << true << 3;
    QTest::newRow("all branches in one database") << true << 3 << true << 3;
    QTest::newRow("one of three, letters not exchanged") << false << 3 << false << 43;
    QTest::newRow("one of three, letters exchanged") << false << 3 << true << 45;
}

// Each data row builds the triggers anew over those of the row before, so this also tests the
// change from one setup to another.
void TstCapture::triggerLists()
{
    QFETCH(bool, allInOne);
    QFETCH(int, branches);
    QFETCH(bool, letters);
    QFETCH(int, count);

    BarProgress bar;
    CreateRoutinesAndTriggers(db(), allInOne, branches, letters, bar);
    const QStringList names = CaptureTriggerNames(db());
    QCOMPARE(names.size(), count);
    if (count == 3)
        QCOMPARE(names, (QStringList{"Houses_Trigger", "NewImages_Trigger", "PDFDocs_Trigger"}));
    // The counts identify the setups here: 45 is the only one with letters exchanged, and any
    // count above 3 means that the other tables are captured too.
    QCOMPARE(names.contains(QStringLiteral("CustomerLetters_Trigger")), count == 45);
    QCOMPARE(names.contains(QStringLiteral("Tenants_Trigger")), count > 3);
    // The bar has to start empty, reach 100 at some point and be cleared again at the end.
    QCOMPARE(bar.positions.first(), 0);
    QCOMPARE(bar.positions.last(), 0);
    QCOMPARE(*std::max_element(bar.positions.begin(), bar.positions.end()), 100);

    // Dropping the capture triggers keeps the row versions going.
    DropAllTriggers(db());
    QVERIFY(CaptureTriggerNames(db()).isEmpty());
    const QString guid = insertRow(QStringLiteral("INSERT INTO Houses (\"GUID\", HouseRef) VALUES (?, 'ABC0000001')"), {});
    sql::exec(db(), QStringLiteral("UPDATE Houses SET Town = 'Leeds' WHERE \"GUID\" = ?"), {guid});
    // The insert leaves RecRv at 0 and the one update makes it 1, although no capture trigger is
    // left.
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT RecRv FROM Houses WHERE \"GUID\" = ?"), {guid}).toInt(), 1);
    sql::exec(db(), QStringLiteral("DELETE FROM Houses"));
    // Back to the setup of initTestCase, which the capture tests below rely on.
    CreateRoutinesAndTriggers(db(), false, 3, true, bar);
}

// The update names only the "Address" column. The second captured row and the new time must
// therefore come from the trigger, which sets AmendDateTime itself.
void TstCapture::telephoneUpdateWritesColumnAndStamp()
{
    const QString guid = insertRow(
        QStringLiteral("INSERT INTO Telephones (\"GUID\", ClientGUID, \"Address\", AmendDateTime) VALUES (?, ?, ?, ?)"),
        {NewGuid(), QStringLiteral("0113 496 0000"), kOldStamp});
    SetCaptureFlag(db(), true);
    // A second of room on either side allows for stamps stored in whole seconds. If an update at
    // 12:00:00.7 were stored as 12:00:00, it would seem to come before an exact start time;
    // against 11:59:59.7 it passes.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    sql::exec(db(), QStringLiteral("UPDATE Telephones SET \"Address\" = ? WHERE \"GUID\" = ?"),
              {QStringLiteral("0113 496 0999"), guid});

    QCOMPARE(captured(), (QStringList{"Telephones U Address", "Telephones U AmendDateTime"}));
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SyncLocal WHERE \"GUID\" = ?"), {guid}).toInt(), 2);
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT AmendDateTime, RecRv FROM Telephones WHERE \"GUID\" = ?"), {guid});
    QVERIFY(q.next());
    const QDateTime stamp = VariantToDateTime(q.value(0));
    QVERIFY2(stamp >= before && stamp <= QDateTime::currentDateTime().addSecs(1), qPrintable(stamp.toString()));
    QCOMPARE(q.value(1).toInt(), 1); // one row version per update, stamp included
}

// The reference is captured along with the price although it has not changed, so each update of a
// house shows HouseRef first.
void TstCapture::housePriceUpdate()
{
    const QString guid = insertRow(
        QStringLiteral("INSERT INTO Houses (\"GUID\", HouseRef, AskPrice, AmendDateTime) VALUES (?, 'ABC0000002', 250000, ?)"),
        {kOldStamp});
    SetCaptureFlag(db(), true);
    sql::exec(db(), QStringLiteral("UPDATE Houses SET AskPrice = 245000 WHERE \"GUID\" = ?"), {guid});
    QCOMPARE(captured(), (QStringList{"Houses U HouseRef", "Houses U AskPrice", "Houses U AmendDateTime"}));
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT RecRv FROM Houses WHERE \"GUID\" = ?"), {guid}).toInt(), 1);

    // An update in the same second changes no stamp: only the price and the reference.
    sql::exec(db(), QStringLiteral("DELETE FROM SyncLocal"));
    sql::exec(db(), QStringLiteral("UPDATE Houses SET AskPrice = 240000 WHERE \"GUID\" = ?"), {guid});
    const QStringList again = captured();
    // Both lists are right. If the clock passes to the next second between the two updates, the
    // stamp changes again and a third row appears; a check for one list alone would fail now and
    // then.
    QVERIFY2(again == (QStringList{"Houses U HouseRef", "Houses U AskPrice"})
                 || again == (QStringList{"Houses U HouseRef", "Houses U AskPrice", "Houses U AmendDateTime"}),
             qPrintable(again.join(QLatin1Char(','))));
    // Two updates, two versions, whether or not the second one changed the stamp.
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT RecRv FROM Houses WHERE \"GUID\" = ?"), {guid}).toInt(), 2);
    sql::exec(db(), QStringLiteral("DELETE FROM Houses"));
}

// However many columns the row has, its deletion is captured once, with the key of the deleted row
// and no column name.
void TstCapture::vendorDeleteWritesOneRow()
{
    const QString guid = insertRow(QStringLiteral("INSERT INTO Vendors (\"GUID\", HouseGUID) VALUES (?, ?)"), {NewGuid()});
    SetCaptureFlag(db(), true);
    sql::exec(db(), QStringLiteral("DELETE FROM Vendors WHERE \"GUID\" = ?"), {guid});
    QCOMPARE(captured(), QStringList{"Vendors D"});
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT \"GUID\" FROM SyncLocal")).toString(), guid);
    // Checked apart from the list above, because captured() shows a null and an empty FieldName
    // alike.
    QVERIFY(sql::scalar(db(), QStringLiteral("SELECT FieldName FROM SyncLocal")).isNull());
}

// A new row is captured as one U entry per column that has a value, the same action as for an
// update.
void TstCapture::insertWritesEveryValueButSecrets()
{
    SetCaptureFlag(db(), true);
    const QString phone = insertRow(
        QStringLiteral("INSERT INTO Telephones (\"GUID\", ClientGUID, \"Address\") VALUES (?, ?, ?)"),
        {NewGuid(), QStringLiteral("07700 900000")});
    // Every column with a value, defaults included, in column order; Detail is null.
    QCOMPARE(captured(), (QStringList{"Telephones U GUID", "Telephones U ClientGUID", "Telephones U DeviceType",
                                      "Telephones U Address", "Telephones U Default", "Telephones U PrefTime",
                                      "Telephones U AmendDateTime"}));
    // The stamp of a row that took the default time is no extra row version.
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT RecRv FROM Telephones WHERE \"GUID\" = ?"), {phone}).toInt(), 0);

    sql::exec(db(), QStringLiteral("DELETE FROM SyncLocal"));
    const QString user = insertRow(
        QStringLiteral("INSERT INTO Users (\"GUID\", UserName, Password, ValidatedEmailPassword) VALUES (?, ?, ?, ?)"),
        {QStringLiteral("ANNA"), QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA"),
         QStringLiteral("enc:v1:AAAA")});
    // Changes nothing but the password, so that the check below covers the update trigger as well
    // as the insert trigger.
    sql::exec(db(), QStringLiteral("UPDATE Users SET Password = ? WHERE \"GUID\" = ?"), {QStringLiteral("$argon2id$x"), user});
    const QStringList rows = captured();
    // Shows that the insert was captured at all; without it the next check would also pass on an
    // empty list.
    QVERIFY(rows.contains(QStringLiteral("Users U UserName")));
    // Both column names, Password and ValidatedEmailPassword, contain the word, so one search of
    // the joined text finds either.
    QVERIFY2(!rows.join(QLatin1Char(',')).contains(QLatin1String("Password")), qPrintable(rows.join(QLatin1Char(','))));
    sql::exec(db(), QStringLiteral("DELETE FROM Users"));
    sql::exec(db(), QStringLiteral("DELETE FROM Telephones"));
}

// The flag belongs to a connection, not to the database: the same statements are captured or not
// depending on which session runs them.
void TstCapture::flagOffWritesNothing()
{
    // Two connections: only the one with the flag on is captured.
    TDBWithSession other;
    QVERIFY(!CaptureFlag(other.db()));
    SetCaptureFlag(db(), true);
    QVERIFY(CaptureFlag(db()));
    QVERIFY(!CaptureFlag(other.db()));

    const QString guid = NewGuid();
    sql::exec(other.db(), QStringLiteral("INSERT INTO Houses (\"GUID\", HouseRef) VALUES (?, 'ABC0000003')"), {guid});
    sql::exec(other.db(), QStringLiteral("UPDATE Houses SET Town = 'York' WHERE \"GUID\" = ?"), {guid});
    sql::exec(other.db(), QStringLiteral("INSERT INTO NewImages (\"GUID\", HouseGUID) VALUES (?, ?)"), {NewGuid(), guid});
    sql::exec(other.db(), QStringLiteral("DELETE FROM NewImages"));
    // SyncLocal is read through the first session, but the table is common to both, so anything
    // captured from the other session would show up here.
    QCOMPARE(captured(), QStringList());
    // Row versions do not depend on the flag: the update from the uncaptured session still
    // counted.
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT RecRv FROM Houses WHERE \"GUID\" = ?"), {guid}).toInt(), 1);

    sql::exec(db(), QStringLiteral("UPDATE Houses SET Town = 'Hull' WHERE \"GUID\" = ?"), {guid});
    // Only the first two rows are compared. Whether AmendDateTime follows depends on the clock
    // having moved on since the last change.
    QCOMPARE(captured().mid(0, 2), (QStringList{"Houses U HouseRef", "Houses U Town"}));

    // A connection opened while the program's default is on starts captured.
    SetCaptureDefault(true);
    // The default is taken up when a connection opens, which is why the session opened earlier in
    // this test started with its flag off.
    TDBWithSession later;
    QVERIFY(CaptureFlag(later.db()));
    // Set back at once, as the setting holds for the whole program and later tests open sessions
    // of their own.
    SetCaptureDefault(false);
    sql::exec(db(), QStringLiteral("DELETE FROM Houses"));
}

void TstCapture::getHyperLink_data()
{
    QTest::addColumn<int>("cls");
    QTest::addColumn<QVariantList>("vals");
    QTest::addColumn<QString>("ref");
    QTest::addColumn<QVariant>("expected");

    const QString ref = QStringLiteral("ABC0000004");
    QTest::newRow("first link for every property") << 3 << QVariantList{0, 0, 0} << ref << QVariant("http://one/ABC0000004");
    QTest::newRow("class differs, second for all") << 3 << QVariantList{7, 0, 0} << ref << QVariant("http://two/ABC0000004");
    QTest::newRow("class matches second") << 3 << QVariantList{7, 2, 0} << ref << QVariant("http://two/ABC0000004");
    QTest::newRow("class matches first") << 3 << QVariantList{2, 0, 0} << ref << QVariant("http://one/ABC0000004");
    QTest::newRow("class matches third") << 3 << QVariantList{7, 5, 2} << ref << QVariant("http://three/ABC0000004");
    QTest::newRow("nothing applies") << 3 << QVariantList{7, 5, 6} << ref << QVariant("");
    // Class 4 compares with 9, so the setting 2, which would match under class 3, is passed over
    // and the second link is taken.
    QTest::newRow("other class column") << 4 << QVariantList{2, 9, 0} << ref << QVariant("http://two/ABC0000004");
    // Without a class no setting can match by value, so 2 is passed over and the 0 after it
    // applies.
    QTest::newRow("no class chosen") << 0 << QVariantList{2, 0, 0} << ref << QVariant("http://two/ABC0000004");
    QTest::newRow("class out of range") << 11 << QVariantList{2, 5, 6} << ref << QVariant("");
    QTest::newRow("unknown property") << 3 << QVariantList{2, 5, 6} << QStringLiteral("XYZ9999999") << QVariant("");
    // The quotes are part of a reference that no house has, so the result is the same as for any
    // unknown property.
    QTest::newRow("reference is only a value")
        << 3 << QVariantList{2, 5, 6} << QStringLiteral("x' OR '1'='1") << QVariant("");
    QTest::newRow("null setting never matches") << 3 << QVariantList{QVariant(), 0, 0} << ref << QVariant("http://two/ABC0000004");
}

void TstCapture::getHyperLink()
{
    QFETCH(int, cls);
    QFETCH(QVariantList, vals);
    QFETCH(QString, ref);
    QFETCH(QVariant, expected);

    // Only updates: the OPTIONS row must have been there since the tables were made, or no setting
    // would take effect.
    sql::exec(db(), QStringLiteral("UPDATE Admin SET WebPropClass = ?, WebPropVal = ?, WebPropVal2 = ?, WebPropVal3 = ?, "
                                   "WebPropLink = 'http://one/', WebPropLink2 = 'http://two/', "
                                   "WebPropLink3 = 'http://three/' WHERE Options = 'OPTIONS'"),
              QVariantList{cls} + vals);
    insertRow(QStringLiteral("INSERT INTO Houses (\"GUID\", HouseRef, ClassVal03, ClassVal04) VALUES (?, 'ABC0000004', 2, 9)"), {});
    // The same case is asked of the C++ function and then, below, of the SQL function, so the two
    // cannot drift apart unnoticed.
    QCOMPARE(GetHyperLink(db(), ref).toString(), expected.toString());
    // The way the property list asks for it: one link per row.
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT GetHyperlink(HouseRef) FROM Houses WHERE HouseRef = ?"), {ref})
                 .toString(),
             expected.toString().isEmpty() ? QString() : expected.toString());
    // The next data row inserts the same HouseRef again.
    sql::exec(db(), QStringLiteral("DELETE FROM Houses"));
}

// The number returned is the one stored: 41 becomes 42 in both places. Only the row asked for
// moves, so P stays at 7.
void TstCapture::getNextRef()
{
    sql::exec(db(), QStringLiteral("DELETE FROM MaxRefs"));
    sql::exec(db(), QStringLiteral("INSERT INTO MaxRefs (Tbl, RefNo) VALUES ('H', 41), ('P', 7)"));
    QCOMPARE(GetNextRef(db(), QStringLiteral("H")), std::optional<int>(42));
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT RefNo FROM MaxRefs WHERE Tbl = 'H'")).toInt(), 42);
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT RefNo FROM MaxRefs WHERE Tbl = 'P'")).toInt(), 7);
    // A kind without a row in MaxRefs gives no number, and not a first number of 1.
    QCOMPARE(GetNextRef(db(), QStringLiteral("Z")), std::optional<int>());
    // On PostgreSQL the routine can also be called from SQL. It continues from the same counter,
    // so after 42 it gives 43.
    if (Database::engine() == Engine::PostgreSQL)
        QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT GetNextRef('H')")).toInt(), 43);
}

// Two threads draw 60 numbers each from one counter that starts at 100. If reading and raising the
// counter were separate steps, both could get the same number, and the list would have duplicates
// and gaps.
void TstCapture::getNextRefFromTwoConnections()
{
    sql::exec(db(), QStringLiteral("DELETE FROM MaxRefs"));
    sql::exec(db(), QStringLiteral("INSERT INTO MaxRefs (Tbl, RefNo) VALUES ('C', 100)"));
    constexpr int perThread = 60;
    std::mutex lock;
    QList<int> numbers;
    QStringList errors;
    auto take = [&] {
        try {
            TDBWithSession s; // a connection of this thread's own
            for (int i = 0; i < perThread; ++i) {
                const std::optional<int> n = GetNextRef(s.db(), QStringLiteral("C"));
                // The lock guards only the shared list and is taken after the number has been
                // drawn, so it does not keep the two threads' database calls apart.
                std::lock_guard<std::mutex> g(lock);
                // A missing number is kept as -1, which no expected number equals, so it fails the
                // comparison at the end.
                numbers << n.value_or(-1);
            }
        } catch (const std::exception& e) {
            // An exception must not leave the thread function, as that would end the whole
            // program. Its text is kept and checked after both threads have finished.
            std::lock_guard<std::mutex> g(lock);
            errors << QString::fromUtf8(e.what());
        }
    };
    std::thread a(take);
    std::thread b(take);
    a.join();
    b.join();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    // The threads take turns in no fixed order, so only the sorted numbers can be compared:
    // exactly 101 to 220, none missing and none twice.
    std::sort(numbers.begin(), numbers.end());
    QList<int> expected;
    for (int i = 1; i <= 2 * perThread; ++i)
        expected << 100 + i;
    QCOMPARE(numbers, expected);
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT RefNo FROM MaxRefs WHERE Tbl = 'C'")).toInt(), 100 + 2 * perThread);
}

void TstCapture::onlyNums_data()
{
    QTest::addColumn<QVariant>("text");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("telephone") << QVariant("01234 567-890") << QVariant("01234567890");
    QTest::newRow("international") << QVariant("Tel: +44 (0)113 496") << QVariant("440113496");
    QTest::newRow("no digits") << QVariant("abc") << QVariant("");
    QTest::newRow("empty") << QVariant("") << QVariant("");
    // The two characters between 1 and 3 are an Arabic-Indic two and a superscript two. Both are
    // dropped, so a test for digits in the wider Unicode sense would be wrong here.
    QTest::newRow("other digits are not 0 to 9") << QVariant(QStringLiteral("1\u0662\u00B23")) << QVariant("13");
    // A null that still has the text type, so that it is bound as a missing text; the result must
    // be null too, unlike the empty text above.
    QTest::newRow("null") << QVariant(QMetaType(QMetaType::QString)) << QVariant(QMetaType(QMetaType::QString));
}

void TstCapture::onlyNums()
{
    QFETCH(QVariant, text);
    QFETCH(QVariant, expected);
    const QVariant got = sql::scalar(db(), QStringLiteral("SELECT OnlyNums(?)"), {text});
    // Null is compared on its own, because toString() turns both null and empty into an empty text
    // and would hide the difference.
    QCOMPARE(got.isNull(), expected.isNull());
    QCOMPARE(got.toString(), expected.toString());
    // The C++ function works on a QString, so a null goes in as an empty text and only the text of
    // the result is compared.
    QCOMPARE(OnlyNums(text.toString()), expected.toString());
}

void TstCapture::stringReplace_data()
{
    const QVariant null{QMetaType(QMetaType::QString)};
    QTest::addColumn<QVariant>("text");
    QTest::addColumn<QVariant>("find");
    QTest::addColumn<QVariant>("repl");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("every occurrence") << QVariant("1 High St, Leeds, LS1") << QVariant(", ") << QVariant(" ")
                                      << QVariant("1 High St Leeds LS1");
    // A null replacement removes what was found, whereas a null text further down makes the whole
    // result null.
    QTest::newRow("null replacement is empty") << QVariant("a-b-c") << QVariant("-") << null << QVariant("abc");
    QTest::newRow("case matters") << QVariant("ABC") << QVariant("b") << QVariant("x") << QVariant("ABC");
    QTest::newRow("not found") << QVariant("abc") << QVariant("z") << QVariant("x") << QVariant("abc");
    QTest::newRow("null text") << null << QVariant("a") << QVariant("b") << null;
    // The cases that would never end if the result were searched again from the start.
    QTest::newRow("empty find") << QVariant("abc") << QVariant("") << QVariant("x") << QVariant("abc");
    QTest::newRow("null find") << QVariant("abc") << null << QVariant("x") << QVariant("abc");
    QTest::newRow("find inside replacement") << QVariant("a-b") << QVariant("-") << QVariant("--") << QVariant("a--b");
    QTest::newRow("replacement doubles") << QVariant("aaa") << QVariant("a") << QVariant("aa") << QVariant("aaaaaa");
    // "aab" has "ab" at its end, and replacing it by "b" gives "ab". That is again the text
    // searched for, but it arose from the replacement and stays.
    QTest::newRow("new occurrence across the join") << QVariant("aab") << QVariant("ab") << QVariant("b") << QVariant("ab");
    QTest::newRow("swap") << QVariant("abab") << QVariant("ab") << QVariant("ba") << QVariant("baba");
}

void TstCapture::stringReplace()
{
    QFETCH(QVariant, text);
    QFETCH(QVariant, find);
    QFETCH(QVariant, repl);
    QFETCH(QVariant, expected);
    const QVariant got = sql::scalar(db(), QStringLiteral("SELECT StringReplace(?, ?, ?)"), {text, find, repl});
    QCOMPARE(got.isNull(), expected.isNull());
    QCOMPARE(got.toString(), expected.toString());
    // toString() makes null arguments empty here, so the null cases agree with the SQL routine
    // only because a null find or replacement has the same effect as an empty one.
    QCOMPARE(StringReplace(text.toString(), find.toString(), repl.toString()), expected.toString());
}

void TstCapture::views()
{
    CreateHousesView(db());
    CreateTelephonesView(db());
    CreateHousesView(db()); // made again over the old one

    const TableDef& housesDef = *Catalogue::builtIn().find(QStringLiteral("Houses"));
    QStringList expected = LiveColumnNames(db(), housesDef);
    // The view is meant to show all columns but the row version, in the order of the live table.
    expected.removeIf([&](const QString& c) { return IsRowVersionColumn(housesDef, c); });
    // Makes sure that exactly one column was taken out and that the live table has no more and no
    // fewer than the catalogue says.
    QCOMPARE(expected.size(), housesDef.columns.size() - 1);
    // The record describes the columns even when the query has no rows, so no house is needed
    // here.
    const QSqlRecord view = sql::exec(db(), QStringLiteral("SELECT * FROM Houses_View")).record();
    QStringList shown;
    for (int i = 0; i < view.count(); ++i)
        shown << view.fieldName(i);
    QCOMPARE(shown, expected);

    const QString client = insertRow(QStringLiteral("INSERT INTO Clients (\"GUID\", ClientRef) VALUES (?, 'ABC000001')"), {});
    insertRow(QStringLiteral("INSERT INTO Clients (\"GUID\", ClientRef) VALUES (?, 'ABC000002')"), {});
    const QString addPhone = QStringLiteral("INSERT INTO Telephones (\"GUID\", ClientGUID, DeviceType, \"Address\") VALUES (?, ?, ?, ?)");
    // The three DeviceTypes 1, 2 and 4 fill the columns for telephone, mobile and email in turn.
    insertRow(addPhone, {client, 1, QStringLiteral("0113 496 0000")});
    insertRow(addPhone, {client, 2, QStringLiteral("07700 900000")});
    insertRow(addPhone, {client, 4, QStringLiteral("anna@example.com")});
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT ClientRef, FirstTelephone, FirstMobile, FirstEmail "
                                                 "FROM Telephones_View ORDER BY ClientRef"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("ABC000001"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("0113 496 0000"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("07700 900000"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("anna@example.com"));
    QVERIFY(q.next());
    // The client without numbers still has its row, with nulls; a view that joined only matching
    // telephones would leave it out.
    QVERIFY(q.value(1).isNull() && q.value(2).isNull() && q.value(3).isNull());
    QVERIFY(!q.next());
    // Ends the query before the rows that it reads from are deleted.
    q.finish();

    sql::exec(db(), QStringLiteral("DELETE FROM Telephones"));
    sql::exec(db(), QStringLiteral("DELETE FROM Clients"));
}

// Supplies main(). The .moc file has to be included after it because a class with Q_OBJECT is
// declared in this source file and not in a header.
QTEST_MAIN(TstCapture)
#include "tst_capture.moc"
