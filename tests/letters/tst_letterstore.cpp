/*
 * Stores letters, e-mails and text messages through StoreCustomerLetter and reads the rows back
 * with SQL to see what was written. One call can touch four tables: the item in CustomerLetters,
 * its files in CustomerLettersAtt, an event in Events and the client's next review date in
 * Clients. Before each test, init() empties the tables, fixes the clock and opens a data module
 * with one user, client, house and prospect, so expected counts can be absolute. The failing cases
 * check that a store which breaks off leaves nothing behind. The last slot reaches the same
 * storage through the telephone click hook.
 */
#include "letters/api/LetterWindows.h"
#include "platform/system/Clock.h"
#include "shell/data/DataModule.h"
#include "platform/db/DbError.h"
#include "letters/LetterCodes.h"
#include "platform/text/LetterDocument.h"
#include "platform/text/LetterMerge.h"
#include "letters/LetterStore.h"
#include "letters/api/LettersModules.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/common/TelClick.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "platform/text/UKFormat.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;
using namespace hlm::letters;
using hlm::test::InsertRow;

namespace {

// The fixed clock starts on this day, so dates can be compared exactly: with ReviewFreq 30 a moved
// review falls on 15 July 2026.
const QDate Today(2026, 6, 15);

// Builds a letter with one merge field and one embedded picture, so that a stored copy shows
// whether the field was merged and whether the picture was kept. The picture is a data URL and
// needs no file.
QString pictureLetterHtml()
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    // Both places are filled in one pass, so a percent sign in the field's HTML cannot be taken
    // for a place marker.
    return QStringLiteral("<p>Dear %1</p><p><img src=\"data:image/jpeg;base64,%2\" /></p>")
        .arg(MergeFieldHtml(QStringLiteral("Name")), QString::fromLatin1(bytes.toBase64()));
}

} // namespace

class TstLetterStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void store_data();
    void store();
    void attachments();
    void failureAfterTheRowLeavesNothing();
    void unreadableAttachmentLeavesNothing();
    void contactClickStoresItsText();

private:
    QSqlDatabase& db() { return m_session->db(); }
    QVariant value(const QString& sql, const QVariantList& params = {}) { return sql::scalar(db(), sql, params); }
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    // Handed to nothing in this class: creating it is what makes stored dates fall on Today, so it
    // must exist before an item is stored.
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<THWDataModule> m_dm;
    QString m_client, m_house, m_prosp, m_user;
};

void TstLetterStore::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
}

void TstLetterStore::cleanupTestCase()
{
    m_session.reset();
    m_tdb.reset();
}

// Runs before each row of store() as well as before each plain slot, so one row's event or review
// date cannot leak into the next.
void TstLetterStore::init()
{
    for (const char* t : {"Events", "CustomerLetters", "CustomerLettersAtt", "Houses", "Clients", "Prospects", "Branches"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    test::ResetSettingsTables(db());
    test::AddBranch(db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true);
    m_user = test::AddUser(db(), QStringLiteral("JANE"), QStringLiteral("HOL"), QString());
    m_clock = std::make_unique<FixedClock>(QDateTime(Today, QTime(11, 30)));
    m_dm = std::make_unique<THWDataModule>();
    m_dm->DataModuleCreate({QStringLiteral("HLM"), QStringLiteral("--data"), m_tdb->folder()});
    QVERIFY(m_dm->DatabaseOpen());
    m_dm->Session.LoginInits = QStringLiteral("JQP");
    m_dm->LoadBranches();
    m_dm->LoadAdminSettings();
    m_dm->Session.UserGUID = m_user;
    // Set after LoadAdminSettings() so that these values, not the loaded ones, are in force when
    // an item is stored.
    m_dm->AdminSettings.AutoReviewClients = true;
    m_dm->AdminSettings.AutomaticReviews = {10, 17};
    // The review date starts at 20 June, which differs from Today plus 30 days, so a date that
    // moved and one that stayed can be told apart.
    m_client = InsertRow(db(), QStringLiteral("Clients"),
                         {{"Surname", "Vendor"}, {"ReviewFreq", 30}, {"NextReviewDate", QDate(2026, 6, 20)}});
    m_house = InsertRow(db(), QStringLiteral("Houses"), {{"HouseRef", "HOL0000001"}});
    m_prosp = InsertRow(db(), QStringLiteral("Prospects"), {{"ClientGUID", m_client}});
}

void TstLetterStore::cleanup()
{
    m_dm.reset();
    m_clock.reset();
}

void TstLetterStore::store_data()
{
    QTest::addColumn<bool>("withLetter");
    // The rows tie 1 to "Letter", 2 to "Email" and 3 to "Text" in the event; the last also has its
    // own event type, 60 instead of 13.
    QTest::addColumn<int>("method");
    // Bit flags that add up. In these rows 4 keeps the content out of the row, 8 leaves the review
    // date alone and 16 drops the pictures once the item is sent.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("draft");
    QTest::addColumn<QString>("record"); // house, prosp, memo (house in CustGUID, no client), none
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("stored");  // what Letter must hold: "not stored", "pictures", "no pictures", "text"
    QTest::addColumn<int>("eventType");   // 0: no event
    QTest::addColumn<QString>("eventText");
    QTest::addColumn<bool>("reviewMoved");

    // Leaving the content out does not make the letter unsent: the event is written and the review
    // moves.
    QTest::newRow("details not stored, no pictures looked at")
        << true << 1 << 4 + 16 << false << "house" << "Welcome" << "not stored" << 13 << "Letter 'Welcome' Sent" << true;
    // The draft keeps its pictures in spite of flag 16, and it causes no event and no change of
    // the review date.
    QTest::newRow("draft e-mail keeps its pictures")
        << true << 2 << 16 << true << "house" << "Draft" << "pictures" << 0 << "" << false;
    QTest::newRow("sent e-mail without pictures")
        << true << 2 << 16 << false << "prosp" << "Viewing" << "no pictures" << 13 << "Email 'Viewing' Sent" << true;
    QTest::newRow("sent letter keeping pictures")
        << true << 1 << 0 << false << "house" << "Brochure" << "pictures" << 13 << "Letter 'Brochure' Sent" << true;
    QTest::newRow("text message")
        << false << 3 << 0 << false << "prosp" << "SMS Text Message" << "text" << 60
        << "Text 'SMS Text Message' Sent \"Call me back\"" << true;
    // Only the event text doubles the quotes; the Desc column is compared with the single ones.
    QTest::newRow("quote doubled in the event")
        << true << 1 << 0 << false << "house" << "O'Brien's offer" << "pictures" << 13 << "Letter 'O''Brien''s offer' Sent"
        << true;
    QTest::newRow("letter kept from the review") << true << 1 << 8 << false << "house" << "Quiet" << "pictures" << 13
                                                 << "Letter 'Quiet' Sent" << false;
    QTest::newRow("a text always moves the review") << false << 3 << 8 << false << "house" << "SMS Text Message" << "text"
                                                    << 60 << "Text 'SMS Text Message' Sent \"Call me back\"" << true;
    // ClientGUID is empty here, so the house key is stored in its place, and there is no client
    // whose review could move.
    QTest::newRow("memorandum: the house stands for the client")
        << true << 1 << 0 << false << "memo" << "Memorandum" << "pictures" << 13 << "Letter 'Memorandum' Sent" << false;
    // A client is given but neither a house nor a prospect: the letter is stored, while the event
    // is left out and the review date stays.
    QTest::newRow("no record, no event") << true << 1 << 0 << false << "none" << "Loose" << "pictures" << 0 << "" << false;
}

void TstLetterStore::store()
{
    QFETCH(bool, withLetter);
    QFETCH(int, method);
    QFETCH(int, mode);
    QFETCH(bool, draft);
    QFETCH(QString, record);
    QFETCH(QString, desc);
    QFETCH(QString, stored);
    QFETCH(int, eventType);
    QFETCH(QString, eventText);
    QFETCH(bool, reviewMoved);

    LetterDocument letter = LetterDocument::fromHtml(pictureLetterHtml());
    // The merge runs before the store, which keeps the merged text. The callback ignores the field
    // name and gives the same answer to any field.
    MergeLetter(letter.body(), [](const QString&) { return MergeValue::plain(QStringLiteral("Mrs Ann Smith")); });
    TCustomerLetter item;
    item.ClientGUID = record == QLatin1String("memo") ? QString() : m_client;
    item.CustGUID = record == QLatin1String("memo") ? m_house : m_client;
    // The item holds a pointer to the local letter, so the letter must outlive the call. With
    // null, the PlainText is what gets stored.
    item.Letter = withLetter ? &letter : nullptr;
    item.PlainText = QStringLiteral("Call me back");
    item.Method = method;
    item.Desc = desc;
    item.LetterMode = mode;
    item.Draft = draft;
    item.EmailAddress = QStringLiteral("ann@example.org");
    if (record == QLatin1String("house") || record == QLatin1String("memo"))
        item.HouseGUID = m_house;
    else if (record == QLatin1String("prosp"))
        item.ProspGUID = m_prosp;

    QString guid;
    // Caught here to get the failed SQL statement into the test's message; QFAIL also leaves the
    // slot before guid is used.
    try {
        guid = StoreCustomerLetter(item);
    } catch (const DbError& e) {
        QFAIL(qPrintable(e.message() + QLatin1Char(' ') + e.statement()));
    }
    QSqlQuery q = sql::exec(db(),
                            QStringLiteral("SELECT ClientGUID, CustGUID, Draft, \"Date\", Letter, OrigBranchMnem, "
                                           "ResourceID, Method, \"Desc\", HasAtts, EmailAddress FROM CustomerLetters "
                                           "WHERE \"GUID\" = ?"),
                            {guid});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), record == QLatin1String("memo") ? m_house : m_client);
    QCOMPARE(q.value(2).toBool(), draft);
    QCOMPARE(VariantToDate(q.value(3)), Today);
    const QString text = QString::fromUtf8(q.value(4).toByteArray());
    // Branch and user are not set on the item: they come from what init() prepared.
    QCOMPARE(q.value(5).toString(), QStringLiteral("HOL"));
    QCOMPARE(q.value(6).toString(), m_user);
    QCOMPARE(q.value(7).toInt(), method);
    QCOMPARE(q.value(8).toString(), desc);
    QCOMPARE(q.value(9).toBool(), false);
    QCOMPARE(q.value(10).toString(), QStringLiteral("ann@example.org"));
    if (stored == QLatin1String("not stored")) {
        QCOMPARE(text, QStringLiteral("Letter not stored"));
    } else if (stored == QLatin1String("text")) {
        QCOMPARE(text, QStringLiteral("Call me back"));
    } else {
        QVERIFY(text.contains(QStringLiteral("Mrs Ann Smith")));
        QVERIFY(!text.contains(QStringLiteral("mergefield:")));
        QCOMPARE(text.contains(QStringLiteral("<img")), stored == QLatin1String("pictures"));
    }

    const int events = value(QStringLiteral("SELECT COUNT(*) FROM Events")).toInt();
    QCOMPARE(events, eventType ? 1 : 0);
    if (eventType) {
        QSqlQuery e = sql::exec(db(), QStringLiteral("SELECT EventType, Comments, HouseGUID, ProspGUID FROM Events"));
        QVERIFY(e.next());
        QCOMPARE(e.value(0).toInt(), eventType);
        QCOMPARE(e.value(1).toString(), eventText);
        QCOMPARE(e.value(2).toString(), item.HouseGUID);
        // An event carries the house when there is one and the prospect otherwise. The row without
        // either expects no event and does not get here.
        QCOMPARE(e.value(3).toString(), item.HouseGUID.isEmpty() ? m_prosp : QString());
    }
    const QDate next = VariantToDate(value(QStringLiteral("SELECT NextReviewDate FROM Clients WHERE \"GUID\" = ?"), {m_client}));
    QCOMPARE(next, reviewMoved ? Today.addDays(30) : QDate(2026, 6, 20));
}

void TstLetterStore::attachments()
{
    QTemporaryDir dir;
    QFile a(dir.filePath(QStringLiteral("Floor plan.pdf")));
    QVERIFY(a.open(QIODevice::WriteOnly));
    // The length is given because the bytes contain a zero: without it the array would end after
    // the 13 characters of "%PDF-1.4 plan".
    a.write(QByteArray("%PDF-1.4 plan\0bytes", 19));
    a.close();
    const QString gone = dir.filePath(QStringLiteral("deleted.doc"));

    TCustomerLetter item;
    item.ClientGUID = m_client;
    item.PlainText = QStringLiteral("See attached");
    item.Method = 2;
    item.Desc = QStringLiteral("Plans");
    // The missing file comes first, to show that skipping it does not stop the one after it.
    item.Attachments = {gone, a.fileName()};
    const QString guid = StoreCustomerLetter(item);
    QCOMPARE(value(QStringLiteral("SELECT HasAtts FROM CustomerLetters WHERE \"GUID\" = ?"), {guid}).toBool(), true);
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT Filename, Attachment FROM CustomerLettersAtt WHERE LetterGUID = ?"),
                            {guid});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Floor plan.pdf"));
    QCOMPARE(q.value(1).toByteArray(), QByteArray("%PDF-1.4 plan\0bytes", 19));
    QVERIFY(!q.next());

    // Only files that are gone: nothing attached, and the row says so.
    item.Attachments = {gone};
    const QString none = StoreCustomerLetter(item);
    QCOMPARE(value(QStringLiteral("SELECT HasAtts FROM CustomerLetters WHERE \"GUID\" = ?"), {none}).toBool(), false);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CustomerLettersAtt WHERE LetterGUID = ?"), {none}).toInt(), 0);
}

// Lets the store fail on the event and checks that the item row, its attachment and the review
// date are left as if the call had not been made.
void TstLetterStore::failureAfterTheRowLeavesNothing()
{
    QTemporaryDir dir;
    QFile a(dir.filePath(QStringLiteral("a.txt")));
    QVERIFY(a.open(QIODevice::WriteOnly));
    a.write("attached");
    a.close();
    TCustomerLetter item;
    item.ClientGUID = m_client;
    item.PlainText = QStringLiteral("Hello");
    item.Method = 3;
    item.Desc = QStringLiteral("SMS Text Message");
    item.Attachments = {a.fileName()};
    // The event cannot be written: its record key is not a key.
    item.HouseGUID = QStringLiteral("not a key");
    QVERIFY_THROWS_EXCEPTION(DbError, StoreCustomerLetter(item));
    for (const char* t : {"CustomerLetters", "CustomerLettersAtt", "Events"})
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))).toInt(), 0);
    QCOMPARE(VariantToDate(value(QStringLiteral("SELECT NextReviewDate FROM Clients WHERE \"GUID\" = ?"), {m_client})),
             QDate(2026, 6, 20));
}

// A path that does not exist is skipped, as attachments() shows; one that exists but cannot be
// read makes the whole store fail.
void TstLetterStore::unreadableAttachmentLeavesNothing()
{
    QTemporaryDir dir;
    TCustomerLetter item;
    item.ClientGUID = m_client;
    item.PlainText = QStringLiteral("Hello");
    item.Method = 2;
    item.Desc = QStringLiteral("Folder");
    item.HouseGUID = m_house;
    // A folder exists but is no file to read.
    item.Attachments = {dir.path()};
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, StoreCustomerLetter(item));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CustomerLetters")).toInt(), 0);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM Events")).toInt(), 0);
}

void TstLetterStore::contactClickStoresItsText()
{
    RegisterLettersModules();
    QVERIFY(ModuleRegistry::instance().has<TTextMessageRequest>());
    QVERIFY(TelClickLetters().SendTextMessage);
    TTextMessageLetter sms;
    sms.ClientGUID = m_client;
    sms.HouseGUID = m_house;
    sms.Text = QStringLiteral("Viewing at 10am");
    sms.Number = QStringLiteral("07700900123");
    // The request has no method or description set: the hook supplies 3 and "SMS Text Message",
    // puts the number into EmailAddress and the house into CustGUID.
    TelClickLetters().StoreTextMessage(sms);
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT ClientGUID, CustGUID, Method, \"Desc\", Letter, EmailAddress "
                                                 "FROM CustomerLetters"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), m_client);
    QCOMPARE(q.value(1).toString(), m_house);
    QCOMPARE(q.value(2).toInt(), 3);
    QCOMPARE(q.value(3).toString(), QStringLiteral("SMS Text Message"));
    QCOMPARE(QString::fromUtf8(q.value(4).toByteArray()), QStringLiteral("Viewing at 10am"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("07700900123"));
    QCOMPARE(value(QStringLiteral("SELECT Comments FROM Events WHERE EventType = 60 AND HouseGUID = ?"), {m_house}).toString(),
             QStringLiteral("Text 'SMS Text Message' Sent \"Viewing at 10am\""));
}

QTEST_MAIN(TstLetterStore)
#include "tst_letterstore.moc"
