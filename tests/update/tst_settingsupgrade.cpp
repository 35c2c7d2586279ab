/*
 * Exercises the settings part of the upgrade against a real test database: clear credentials,
 * house references, merge fields in letters, default settings, pictures in stored letters and
 * recurring diary entries. A database test opens a session, builds the current schema, plants rows
 * under predictable GUIDs, calls the upgrade function directly and compares what the tables and
 * the collected progress log then hold. The schema has to be built before any row goes in. Several
 * tests call the function again on its own output, because an upgrade may run many times on one
 * database and must then change nothing. The pure text conversions run from data tables without a
 * database.
 */
#include "Catalogue.h"
#include "CreateDB.h"
#include "CredentialStore.h"
#include "DeliveredTables.h"
#include "DiaryResources.h"
#include "LetterMerge.h"
#include "LetterUpgrade.h"
#include "Migrations.h"
#include "OlderDatabase.h"
#include "PasswordHash.h"
#include "SettingsDefaults.h"
#include "SettingsUpgrade.h"
#include "InstallSettings.h"
#include "Sql.h"
#include "TDBWithSession.h"
#include "TestDb.h"
#include "UpgradeSteps.h"

#include <QtTest>

using namespace hlm;
using namespace hlm::test;

namespace {

// Builds a GUID from one repeated character and a number padded to 12 digits, so key('7', 1) is
// {77777777-0000-0000-0000-000000000001}. Within one character the text order follows n, and the
// checks that sort by GUID rely on this to know which row comes first.
QString key(char c, int n)
{
    return QStringLiteral("{%1-0000-0000-0000-%2}").arg(QString(8, QLatin1Char(c))).arg(n, 12, 10, QLatin1Char('0'));
}

// Collects the login, mail, text message, printer and exchange passwords as stored, in one list.
// The same call before and after a second conversion gives lists that can be compared as a whole.
QStringList credentials(QSqlDatabase& db)
{
    return rows(db, "SELECT Password, ValidatedEmailPassword FROM Users ORDER BY \"GUID\"") +
           rows(db, "SELECT ValidatedEmailPassword FROM Branches") + rows(db, "SELECT TMPassword, PrintPassword FROM Admin") +
           rows(db, "SELECT Password FROM SyncOptions");
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data only supplies the
// rows for the slot of the same name. A new test therefore has to be declared here, under private
// slots, to be run.
class TstSettingsUpgrade : public QObject {
    Q_OBJECT

private slots:
    void clearCredentialsConvertedOnce();
    void renumbering();
    void mergeTokens_data();
    void mergeTokens();
    void storedLettersUpgradedOnce();
    void settingsDefaultsOnce();
    void ourWebsite_data();
    void ourWebsite();
    void stripLetterImages_data();
    void stripLetterImages();
    void largeLetterHistoryLosesPictures();
    void recurringDiaryRanges();
};

// Login passwords and the other credentials are converted differently. A login password becomes a
// hash that can only be verified, while mail and exchange passwords have to be sent on later and
// so are stored in a form that the installation's key file can turn back.
void TstSettingsUpgrade::clearCredentialsConvertedOnce()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeCurrentDatabase(db);
    // Bob's password is hashed beforehand and stands for a row that an earlier run has already
    // converted.
    const QString hashed = HashPassword("already hashed");
    // The quotes inside the password show that the value passes through reading, hashing and
    // writing back without being cut or altered.
    insert(db, "Users", {{"\"GUID\"", key('7', 1)}, {"UserName", "ann"}, {"Password", "s3cret 'quoted'"},
                         {"ValidatedEmailPassword", "mailpass"}});
    insert(db, "Users", {{"\"GUID\"", key('7', 2)}, {"UserName", "bob"}, {"Password", hashed}});
    insert(db, "Users", {{"\"GUID\"", key('7', 3)}, {"UserName", "cat"}, {"Password", ""}});
    insert(db, "Branches", {{"\"GUID\"", key('4', 1)}, {"ValidatedEmailPassword", "branchmail"}});
    sql::exec(db, "UPDATE Admin SET TMPassword = ?, PrintPassword = ?", {"textmsg", "printer"});
    sql::exec(db, "UPDATE SyncOptions SET Password = ?", {"exchange"});

    LogProgress progress;
    // Six values are in clear: ann's login and mail passwords, the branch's mail password, the two
    // in Admin and the one in SyncOptions. Bob's hash and cat's empty password are not counted.
    QCOMPARE(ConvertClearCredentials(db, progress, tdb.folder()), 6);
    const QStringList after = credentials(db);
    // The search is for a part of the text in any credential column, so a clear password that
    // survived inside a longer value would be found too.
    for (const char* clear : {"s3cret", "mailpass", "branchmail", "textmsg", "printer", "exchange"})
        QVERIFY2(after.filter(QString::fromLatin1(clear)).isEmpty(), clear);
    // Every user logs in with the password they had; the one without still chooses one.
    const QStringList users = rows(db, "SELECT Password FROM Users ORDER BY \"GUID\"");
    QVERIFY(VerifyPassword("s3cret 'quoted'", users.value(0)));
    // The stored hash must stay exactly as it was. Hashing it again would turn the hash itself
    // into the password, and bob could no longer log in.
    QCOMPARE(users.value(1), hashed);
    QVERIFY(VerifyPassword("already hashed", users.value(1)));
    QCOMPARE(users.value(2), QString());
    // The key file is looked up from the data folder, so the folder passed to the conversion and
    // the one used here have to be the same for the values to be readable again.
    const QString keyFile = InstallationKeyFile(tdb.folder());
    const QString mail = rows(db, "SELECT ValidatedEmailPassword FROM Users WHERE UserName = 'ann'").value(0);
    QVERIFY(IsProtectedCredential(mail));
    QCOMPARE(UnprotectCredential(mail, keyFile), QStringLiteral("mailpass"));
    QCOMPARE(UnprotectCredential(rows(db, "SELECT Password FROM SyncOptions").value(0), keyFile), QStringLiteral("exchange"));

    // The second run recognises its own output: nothing is counted, and each stored value stays
    // identical, not merely equivalent.
    QCOMPARE(ConvertClearCredentials(db, progress, tdb.folder()), 0);
    QCOMPARE(credentials(db), after);
}

// References of the given branch that lie in the high range are moved to the first free numbers
// after its ordinary ones. With ABC0000001 to ABC0000050 in use, the two high ones become 51 and
// 52, and the reference of branch DEF is left as it is.
void TstSettingsUpgrade::renumbering()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeCurrentDatabase(db);
    // The number is padded to seven digits, the width of a stored reference, so n = 7 gives
    // ABC0000007 and text order equals number order.
    for (int n = 1; n <= 50; ++n)
        insert(db, "Houses", {{"\"GUID\"", key('3', n)}, {"HouseRef", QStringLiteral("ABC%1").arg(n, 7, 10, QLatin1Char('0'))}});
    insert(db, "Houses", {{"\"GUID\"", key('3', 101)}, {"HouseRef", "ABC1000001"}});
    insert(db, "Houses", {{"\"GUID\"", key('3', 102)}, {"HouseRef", "ABC1000002"}});
    insert(db, "Houses", {{"\"GUID\"", key('3', 103)}, {"HouseRef", "DEF1000007"}});
    // The counters were already raised to the numbers in use, the high ones too.
    sql::exec(db, "UPDATE MaxRefs SET RefNo = 1000007 WHERE Tbl = 'H'");
    LogProgress progress;
    QCOMPARE(RenumberReferences(db, progress, "ABC"), 2);
    // Sorting by reference shows only that both new numbers exist. The two log lines checked next
    // show which house received which number.
    QCOMPARE(rows(db, "SELECT HouseRef FROM Houses WHERE \"GUID\" IN (?, ?) ORDER BY HouseRef", {key('3', 101), key('3', 102)}),
             QStringList({"ABC0000051", "ABC0000052"}));
    QVERIFY(progress.log.contains("HouseRef ABC1000001 changed to ABC0000051"));
    QVERIFY(progress.log.contains("HouseRef ABC1000002 changed to ABC0000052"));
    // Each renumbered house leaves one SyncLocal row naming the changed field, which is how the
    // change is recorded for synchronising. The DEF house was not changed and so has no row.
    QCOMPARE(rows(db, "SELECT \"GUID\", FieldName FROM SyncLocal WHERE TableName = 'Houses' ORDER BY \"GUID\""),
             QStringList({key('3', 101) + "|HouseRef", key('3', 102) + "|HouseRef"}));
    // Another branch's high number is in use: the counter follows it, not the
    // renumbered ones.
    QCOMPARE(rows(db, "SELECT RefNo FROM MaxRefs WHERE Tbl = 'H'"), QStringList{"1000007"});
    // With the other branch's high reference gone and the counter set low, a further run finds no
    // high ABC number left. It returns 0, and the count of 2 shows that it records no new change
    // either.
    sql::exec(db, "DELETE FROM Houses WHERE HouseRef = 'DEF1000007'");
    sql::exec(db, "UPDATE MaxRefs SET RefNo = 50 WHERE Tbl = 'H'");
    QCOMPARE(RenumberReferences(db, progress, "ABC"), 0);
    QCOMPARE(rows(db, "SELECT COUNT(*) FROM SyncLocal"), QStringList{"2"});
}

// Each row gives a letter, the text expected from it and the number of tokens turned into fields.
// Where the count is 0, the expected text is the input itself.
void TstSettingsUpgrade::mergeTokens_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("count");
    // The placeholder occurs twice and one arg() call fills both, so the link target and the
    // visible text in angle quotes carry the same name. field.arg("Town") gives a link to
    // mergefield:Town showing «Town».
    const QString field = "<a href=\"mergefield:%1\">\u00AB%1\u00BB</a>";
    QTest::newRow("token") << "<p>Dear &lt;Applicant - Title&gt;,</p>"
                           << "<p>Dear " + field.arg("Applicant - Title") + ",</p>" << 1;
    // The name stays escaped as &amp; in the link target as well as in the visible text, since
    // both stand inside HTML. The two tokens of this one paragraph are counted separately.
    QTest::newRow("two tokens and an ampersand") << "<p>&lt;Vendor &amp; Co&gt; of &lt;Town&gt;</p>"
        << "<p><a href=\"mergefield:Vendor &amp; Co\">\u00ABVendor &amp; Co\u00BB</a> of " + field.arg("Town") + "</p>" << 2;
    // Not everything between angle brackets is a token. Mail addresses, web addresses and empty
    // brackets are ordinary letter text and have to come through unchanged.
    QTest::newRow("e-mail address left alone") << "<p>Write to &lt;lettings@example.co.uk&gt;</p>"
                                               << "<p>Write to &lt;lettings@example.co.uk&gt;</p>" << 0;
    QTest::newRow("web address left alone") << "<p>&lt;https://example.co.uk&gt;</p>" << "<p>&lt;https://example.co.uk&gt;</p>" << 0;
    QTest::newRow("empty brackets left alone") << "<p>a &lt;&gt; b</p>" << "<p>a &lt;&gt; b</p>" << 0;
    // One existing field marks the whole letter as already converted, so the bracketed Town beside
    // it stays text. Text that a user typed after the upgrade is thereby not rewritten by a later
    // run.
    QTest::newRow("letter with fields left alone") << "<p>&lt;Town&gt; " + field.arg("Name") + "</p>"
                                                   << "<p>&lt;Town&gt; " + field.arg("Name") + "</p>" << 0;
    // Only the body text is searched. The bracketed x inside the style element stays and is not
    // counted, which leaves a count of 1 for Town.
    QTest::newRow("style sheet untouched") << "<html><head><style>p &lt;x&gt;</style></head><body><p>&lt;Town&gt;</p></body></html>"
        << "<html><head><style>p &lt;x&gt;</style></head><body><p>" + field.arg("Town") + "</p></body></html>" << 1;
}

void TstSettingsUpgrade::mergeTokens()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QFETCH(int, count);
    // Starting from -1 shows that the function writes the count itself, even when it is 0.
    int made = -1;
    QCOMPARE(UpgradeMergeTokens(html, &made), expected);
    QCOMPARE(made, count);
    // Converting the expected text again must give the same text, for the rows with fields and for
    // those left alone.
    QCOMPARE(UpgradeMergeTokens(expected, &made), expected);
}

// The same conversion applied to letters stored in the database, where the text is held as UTF-8
// bytes. It has to be decoded and encoded correctly around the change, not just searched.
void TstSettingsUpgrade::storedLettersUpgradedOnce()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeCurrentDatabase(db);
    // The bytes C2 A3 are the pound sign in UTF-8. It comes back below as the single character
    // U+00A3; a wrong decoding would show two characters instead.
    insert(db, "StandardLetters", {{"\"GUID\"", key('9', 1)}, {"\"Desc\"", "Welcome"},
                                   {"Letter", QByteArray("<p>Dear &lt;Applicant - Title&gt; \xC2\xA3</p>")}});
    insert(db, "StandardLetters", {{"\"GUID\"", key('9', 2)}, {"\"Desc\"", "Plain"}, {"Letter", QByteArray("<p>Hello</p>")}});
    LogProgress progress;
    // Of the two letters only Welcome holds a token, so the result is 1. The log line names the
    // letter by its description and gives its number of fields.
    QCOMPARE(UpgradeLetterMergeFields(db, progress), 1);
    QVERIFY(progress.log.contains("  Updated Standard Letter \"Welcome\" 1 mailmerge fields changed"));
    const QString letter = QString::fromUtf8(sql::scalar(db, "SELECT Letter FROM StandardLetters WHERE \"Desc\" = 'Welcome'").toByteArray());
    QCOMPARE(letter, QString("<p>Dear <a href=\"mergefield:Applicant - Title\">\u00ABApplicant - Title\u00BB</a> \u00A3</p>"));
    QCOMPARE(UpgradeLetterMergeFields(db, progress), 0);
}

namespace {

// Everything the settings defaults write, for comparing runs.
QStringList defaultsState(QSqlDatabase& db)
{
    // SyncLocal is part of the state on purpose: a second run that wrote the same values again but
    // recorded them as changes would show up here, although the other tables looked alike.
    return rows(db, "SELECT CUID, CUName FROM Portals ORDER BY CUName") +
           rows(db, "SELECT UserName, UserBranch, Initials, FullName, Accompanee, Valuer, HasTargets, ShowInDiary, "
                    "AdminAccessRights, Title, PLBranchGUID FROM Users ORDER BY UserName") +
           rows(db, "SELECT \"GUID\", ImageType FROM NewImages ORDER BY \"GUID\"") +
           rows(db, "SELECT \"GUID\", SaleBoardType, ValuersResourceID, LastReviewDate, NextReviewDate, ReviewFreq "
                    "FROM Houses ORDER BY \"GUID\"") +
           rows(db, "SELECT \"GUID\", Resources FROM Diary ORDER BY \"GUID\"") +
           rows(db, "SELECT LetterMode FROM StandardLetters ORDER BY \"GUID\"") +
           rows(db, "SELECT \"GUID\", HasAtts, \"Desc\" FROM CustomerLetters ORDER BY \"GUID\"") +
           rows(db, "SELECT TableName, \"GUID\", FieldName FROM SyncLocal ORDER BY \"GUID\"") +
           rows(db, "SELECT \"GUID\", Property FROM PropStat2 ORDER BY \"GUID\"");
}

void writeSettingsIni(const QString& folder, const QString& text)
{
    // Truncating replaces the whole file, so no setting of an earlier text remains. The file is
    // closed when the function returns, which puts the text on disk before the upgrade reads it. A
    // failed QVERIFY leaves only this helper, which is also why it returns nothing.
    QFile ini(folder + "/Settings.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(text.toUtf8());
}

} // namespace

// One run over a database that holds, for each default, a row that needs it and mostly one beside
// it that must be left alone. The checks follow the same rows, and a second run must then leave
// the compared state as it is.
void TstSettingsUpgrade::settingsDefaultsOnce()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeCurrentDatabase(db);
    // The delivered tables are added on top of the current schema, before the rows for them are
    // inserted.
    CreateDeliveredTables(db);
    writeSettingsIni(tdb.folder(), "[General]\nExchangeServerAddress=files.example.net:2121\nInitialAdminPassword=first 'one'\n");
    // These two old administrator accounts are expected to be gone after the run, replaced by the
    // account named Admin.
    insert(db, "Users", {{"\"GUID\"", key('7', 1)}, {"UserName", "$$ADMIN"}});
    insert(db, "Users", {{"\"GUID\"", key('7', 2)}, {"UserName", "Administrator"}});
    // Ann's branch has pipeline branches to link to and dee's has none, so dee's link has to stay
    // null.
    insert(db, "Users", {{"\"GUID\"", key('7', 3)}, {"UserName", "ann"}, {"UserBranch", "ABC"}});
    insert(db, "Users", {{"\"GUID\"", key('7', 4)}, {"UserName", "dee"}, {"UserBranch", "DEF"}});
    // Two pipeline branches of one mnemonic: the lower GUID is taken.
    insert(db, "PLBranches", {{"\"GUID\"", key('6', 2)}, {"Mnem", "ABC"}});
    insert(db, "PLBranches", {{"\"GUID\"", key('6', 1)}, {"Mnem", "ABC"}});
    // Both images have type 5. Only the one with the caption HIPS-EPC moves to type 6; the floor
    // plan keeps 5.
    insert(db, "NewImages", {{"\"GUID\"", key('5', 1)}, {"ImageType", 5}, {"Caption", "HIPS-EPC"}});
    insert(db, "NewImages", {{"\"GUID\"", key('5', 2)}, {"ImageType", 5}, {"Caption", "Floor plan"}});
    // The client's review dates and frequency are the source for both houses, which reach this
    // client through their Vendors rows.
    insert(db, "Clients", {{"\"GUID\"", key('8', 1)}, {"LastReviewDate", QDate(2026, 3, 1)},
                           {"NextReviewDate", QDate(2026, 4, 1)}, {"ReviewFreq", 45}});
    // This house is live and has a valuation date but no board type and no valuer. It should get
    // board type 5, the Temp Account as valuer, and the client's review dates. Its review
    // frequency of 0 counts as not set and is replaced by 45.
    insert(db, "Houses", {{"\"GUID\"", key('3', 1)}, {"HouseRef", "ABC0000001"}, {"SaleBoardType", QVariant()},
                          {"ValuationDate", QDate(2026, 1, 5)}, {"AddressStringLower", QString(120, QChar(u'ë'))},
                          {"ReviewFreq", 0}});
    // The archived house keeps its board type 2 and gets no valuer, having no valuation date. It
    // takes only the review frequency from the client, not the dates.
    insert(db, "Houses", {{"\"GUID\"", key('3', 2)}, {"HouseRef", "DEF0000001"}, {"SaleBoardType", 2},
                          {"Archived", true}, {"AddressStringLower", "2 high street"}});
    insert(db, "Vendors", {{"\"GUID\"", key('2', 1)}, {"HouseGUID", key('3', 1)}, {"ClientGUID", key('8', 1)}});
    insert(db, "Vendors", {{"\"GUID\"", key('2', 2)}, {"HouseGUID", key('3', 2)}, {"ClientGUID", key('8', 1)}});
    insert(db, "Diary", {{"\"GUID\"", key('1', 1)}});
    insert(db, "Diary", {{"\"GUID\"", key('1', 2)}, {"Resources", DiaryResourcesValue({key('7', 3)})}});
    // The first mode goes from 3 to 19, a rise of 16. The second, 17, already contains 16 and
    // stays, so repeating the step cannot add it twice.
    insert(db, "StandardLetters", {{"\"GUID\"", key('9', 1)}, {"\"Desc\"", "Welcome"}, {"LetterMode", 3}});
    insert(db, "StandardLetters", {{"\"GUID\"", key('9', 2)}, {"\"Desc\"", "Plain"}, {"LetterMode", 17}});
    // The first description holds the GUID of the letter Welcome, the second a GUID that belongs
    // to no letter. The attachment below hangs on the second one, so only that one is marked as
    // having attachments.
    insert(db, "CustomerLetters", {{"\"GUID\"", key('4', 1)}, {"\"Desc\"", key('9', 1)}});
    insert(db, "CustomerLetters", {{"\"GUID\"", key('4', 2)}, {"\"Desc\"", key('9', 7)}});
    insert(db, "CustomerLettersAtt", {{"LetterGUID", key('4', 2)}, {"Filename", "plan.pdf"}});
    // The first row points to an existing house and takes over its address. The second points to
    // house 9, which does not exist, and must keep its old text rather than become empty.
    insert(db, "PropStat2", {{"\"GUID\"", key('A', 1)}, {"HouseGUID", key('3', 2)}, {"Property", "old"}});
    insert(db, "PropStat2", {{"\"GUID\"", key('A', 2)}, {"HouseGUID", key('3', 9)}, {"Property", "gone"}});
    sql::exec(db, "UPDATE Admin SET HomeCUID = '57', HomeCUName = 'Acme Homes'");

    const SettingsDefaultsContext context{"ABC", tdb.folder()};
    LogProgress progress;
    // The defaults come first and the step meant for after renumbering second, the order used for
    // the repeated run as well.
    UpgradeSettingsDefaults(db, progress, context);
    UpgradeSettingsAfterRenumbering(db, progress);

    QCOMPARE(rows(db, "SELECT CUID, CUName FROM Portals WHERE CUName = 'Acme Homes'"), QStringList{"57|Acme Homes"});
    QCOMPARE(rows(db, "SELECT COUNT(*) FROM Portals WHERE CUID = 0"), QStringList{"0"});
    QCOMPARE(rows(db, "SELECT TCPIPAddress FROM SyncOptions"), QStringList{"files.example.net:2121"});
    QCOMPARE(rows(db, "SELECT ImageType FROM NewImages ORDER BY \"GUID\""), QStringList({"6", "5"}));
    QCOMPARE(rows(db, "SELECT SaleBoardType FROM Houses ORDER BY \"GUID\""), QStringList({"5", "2"}));
    QCOMPARE(rows(db, "SELECT COUNT(*) FROM Users WHERE UserName IN ('$$ADMIN', 'Administrator')"), QStringList{"0"});
    // The account's GUID is made during the run and cannot be known beforehand, so it is read back
    // here and used to check the diary and the valuer.
    const QString temp = rows(db, "SELECT \"GUID\" FROM Users WHERE FullName = 'Temp Account'").value(0);
    QCOMPARE(rows(db, "SELECT UserBranch, UserName, Initials, Accompanee, Valuer, HasTargets FROM Users WHERE \"GUID\" = ?", {temp}),
             QStringList{"ABC|TempAcc|TA|1|1|0"});
    // Only the appointment that had nobody gets the Temp Account.
    QCOMPARE(sql::scalar(db, "SELECT Resources FROM Diary WHERE \"GUID\" = ?", {key('1', 1)}).toByteArray(), DiaryResourcesValue({temp}));
    QCOMPARE(sql::scalar(db, "SELECT Resources FROM Diary WHERE \"GUID\" = ?", {key('1', 2)}).toByteArray(),
             DiaryResourcesValue({key('7', 3)}));
    // The helper shows a database null as the text null, which is how the house without a
    // valuation is told from one with an empty value.
    QCOMPARE(rows(db, "SELECT ValuersResourceID FROM Houses ORDER BY \"GUID\""), QStringList({temp, "null"}));
    QCOMPARE(rows(db, "SELECT LetterMode FROM StandardLetters ORDER BY \"GUID\""), QStringList({"19", "17"}));
    QCOMPARE(rows(db, "SELECT HasAtts FROM CustomerLetters ORDER BY \"GUID\""), QStringList({"0", "1"}));
    // The administrator's first password comes from the installation, hashed.
    const QStringList admin = rows(db, "SELECT ShowInDiary, AdminAccessRights, Title, HasTargets, Password FROM Users "
                                       "WHERE UserName = 'Admin' AND UserBranch = 'ABC'");
    QCOMPARE(admin.size(), 1);
    QVERIFY(admin.value(0).startsWith("0|2|Administrator|0|"));
    // section('|', 4) takes everything from the fifth field to the end, so the hash would stay
    // whole even if it contained the separator.
    QVERIFY(VerifyPassword("first 'one'", admin.value(0).section('|', 4)));
    // Used once, the first password leaves the settings file; the other settings stay.
    QCOMPARE(InstallSettings(tdb.folder()).value("InitialAdminPassword"), QString());
    QCOMPARE(InstallSettings(tdb.folder()).value("ExchangeServerAddress"), QString("files.example.net:2121"));
    QCOMPARE(rows(db, "SELECT Property FROM PropStat2 ORDER BY \"GUID\""), QStringList({"2 high street", "gone"}));
    // A description holding a letter's GUID gets the letter's name; one naming no letter keeps its text.
    QCOMPARE(rows(db, "SELECT \"Desc\" FROM CustomerLetters ORDER BY \"GUID\""), QStringList({"Welcome", key('9', 7)}));
    QVERIFY(progress.log.contains("Starting Customer Letters correction"));
    // Review dates only for the live property; the frequency for both.
    QCOMPARE(rows(db, "SELECT LastReviewDate, NextReviewDate, ReviewFreq FROM Houses ORDER BY \"GUID\""),
             QStringList({"2026-03-01|2026-04-01|45", "null|null|45"}));
    // The logged numbers match the rows above: one house received dates and two received the
    // frequency.
    QVERIFY(progress.log.contains("Houses, LastReviewDate 1 records updated!"));
    QVERIFY(progress.log.contains("Houses, ReviewFreq 2 records updated!"));
    // TempAcc stands before ann because capital letters sort before small ones by character code.
    // Of the two pipeline branches for ABC, number 6-1 is linked although 6-2 was inserted first.
    QCOMPARE(rows(db, "SELECT UserName, PLBranchGUID FROM Users WHERE UserName IN ('ann', 'dee', 'TempAcc') ORDER BY UserName"),
             QStringList({"TempAcc|" + key('6', 1), "ann|" + key('6', 1), "dee|null"}));

    // A second run adds no account and changes nothing.
    const QStringList before = defaultsState(db);
    LogProgress again;
    UpgradeSettingsDefaults(db, again, {"ABC", tdb.folder()});
    UpgradeSettingsAfterRenumbering(db, again);
    QCOMPARE(defaultsState(db), before);
    QVERIFY(again.log.contains("Customer Letters correction skipped!") || again.log.contains("Starting Customer Letters correction"));
    // The houses filled by the first run no longer count as lacking dates, so nothing is updated.
    QVERIFY(again.log.contains("Houses, LastReviewDate 0 records updated!"));
}

void TstSettingsUpgrade::ourWebsite_data()
{
    // The portal column is the expected identifier and name joined by a bar, as the row helper
    // returns them. Text that is no number, and empty text, both give identifier 0.
    QTest::addColumn<QString>("homeCUID");
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("portal");
    QTest::addColumn<QString>("admin");
    QTest::addColumn<QString>("address");
    QTest::newRow("number") << "12" << "" << "12|Our Website" << "" << "exchange.example.com";
    QTest::newRow("not a number") << "abc" << "" << "0|Our Website" << "" << "exchange.example.com";
    // Here the settings file exists but its first password is empty. The other two rows write no
    // settings file at all, and the outcome for the password is the same.
    QTest::newRow("empty") << "" << "[General]\nInitialAdminPassword=\n" << "0|Our Website" << "" << "exchange.example.com";
}

// The website's identifier is typed text; no first administrator password
// leaves the password empty; no exchange address keeps the stored one.
void TstSettingsUpgrade::ourWebsite()
{
    QFETCH(QString, homeCUID);
    QFETCH(QString, ini);
    QFETCH(QString, portal);
    QFETCH(QString, admin);
    QFETCH(QString, address);
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeCurrentDatabase(db);
    CreateDeliveredTables(db);
    if (!ini.isEmpty())
        writeSettingsIni(tdb.folder(), ini);
    // With the name set to null, the portal has to get the fallback name Our Website.
    sql::exec(db, "UPDATE Admin SET HomeCUID = ?, HomeCUName = NULL", {homeCUID});
    LogProgress progress;
    UpgradeSettingsDefaults(db, progress, {"ABC", tdb.folder()});
    QCOMPARE(rows(db, "SELECT CUID, CUName FROM Portals WHERE CUName = 'Our Website'"), QStringList{portal});
    // The expected list holds one empty text, which differs from an empty list: the Admin account
    // must exist, with no password set.
    QCOMPARE(rows(db, "SELECT Password FROM Users WHERE UserName = 'Admin'"), QStringList{admin});
    QCOMPARE(rows(db, "SELECT TCPIPAddress FROM SyncOptions"), QStringList{address});
}

// When a letter loses a picture, its merge fields are reduced to their visible text as well. A
// letter without a picture is not touched at all, so its fields stay links.
void TstSettingsUpgrade::stripLetterImages_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("images");
    const QString field = "<a href=\"mergefield:Town\">\u00ABTown\u00BB</a>";
    QTest::newRow("no picture: unchanged, fields kept") << "<p>Dear " + field + "</p>" << "<p>Dear " + field + "</p>" << 0;
    QTest::newRow("picture and field") << "<p><img src=\"data:image/png;base64,AAAA\" width=\"40\"/>Dear " + field + "</p>"
                                       << "<p>Dear \u00ABTown\u00BB</p>" << 1;
    // The tag is in capitals, uses single quotes and is not closed, and still counts as a picture.
    // The ordinary web link is kept, as only mergefield links are reduced to text.
    QTest::newRow("other links stay") << "<p><IMG SRC='logo.png'><a href=\"https://example.co.uk\">site</a></p>"
                                      << "<p><a href=\"https://example.co.uk\">site</a></p>" << 1;
    // Removing the picture leaves its surrounding link in place, empty. The end tag of that link
    // must not be mistaken for the end of the merge field that follows.
    QTest::newRow("picture inside a link") << "<p><a href=\"https://x.example\"><img src=\"a.png\"></a> and " + field + "</p>"
                                           << "<p><a href=\"https://x.example\"></a> and \u00ABTown\u00BB</p>" << 1;
    // The escaped img is text the reader sees and stays. The stray closing tag goes along with the
    // pictures but is not counted, so the result is 2.
    QTest::newRow("two pictures, text that looks like a tag") << "<p>&lt;img&gt;<img src=a><img src=b></img></p>"
                                                              << "<p>&lt;img&gt;</p>" << 2;
}

void TstSettingsUpgrade::stripLetterImages()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QFETCH(int, images);
    int removed = -1;
    QCOMPARE(StripLetterImages(html, &removed), expected);
    QCOMPARE(removed, images);
    // The second pass over the result finds no picture and therefore also leaves any remaining
    // links as they are.
    QCOMPARE(StripLetterImages(expected, &removed), expected);
    QCOMPARE(removed, 0);
}

void TstSettingsUpgrade::largeLetterHistoryLosesPictures()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeCurrentDatabase(db);
    // The size is taken before any letter is inserted, as the base for measuring growth. The table
    // name is in small letters here and in mixed case further down; both must find the same table.
    const qint64 empty = dialectOf(db).tableSizeBytes(db, "customerletters");
    // Random picture data: a repeated byte would be compressed away by the engine.
    QByteArray noise(225000, Qt::Uninitialized);
    // A fixed seed gives the same bytes in each run, so the measured sizes do not vary through the
    // data.
    QRandomGenerator rng(7);
    for (char& c : noise)
        c = char(rng.bounded(256));
    // Base64 turns the 225000 bytes into 300000 characters. Compression could win back little more
    // than that quarter, so the table should still grow by well over the 200000 bytes asked for
    // below.
    const QByteArray picture = "<p><img src=\"data:image/png;base64," + noise.toBase64() + "\"/>Dear "
                               "<a href=\"mergefield:Name\">\u00ABName\u00BB</a></p>";
    const QByteArray plain = "<p>No picture, Zo\xC3\xAB's letter</p>";
    insert(db, "CustomerLetters", {{"\"GUID\"", key('4', 1)}, {"Letter", picture}});
    insert(db, "CustomerLetters", {{"\"GUID\"", key('4', 2)}, {"Letter", plain}});
    // A letter that is null has to be passed over and stay null, not become an empty text.
    insert(db, "CustomerLetters", {{"\"GUID\"", key('4', 3)}, {"Letter", QVariant()}});
    const qint64 full = dialectOf(db).tableSizeBytes(db, "CustomerLetters");
    QVERIFY2(full >= empty + 200000, qPrintable(QString("%1 -> %2").arg(empty).arg(full)));
    // A table that does not exist has size 0 and raises no error.
    QCOMPARE(dialectOf(db).tableSizeBytes(db, "NoSuchTable"), 0);

    // Below the limit nothing changes.
    LogProgress below;
    // The default state has a limit above the size reached here, so the step only logs the size
    // and returns false.
    QVERIFY(!UpdateSteps(below, {}).RemoveLetterImages(db));
    QCOMPARE(below.log, QStringList{QString("CustomerLetters File size is %1").arg(full)});
    QCOMPARE(sql::scalar(db, "SELECT Letter FROM CustomerLetters WHERE \"GUID\" = ?", {key('4', 1)}).toByteArray(), picture);

    UpdateRunState state;
    // The limit is set to exactly the measured size and the pictures are still removed, so
    // reaching the limit is enough.
    state.LetterImageLimit = full;
    LogProgress over;
    QVERIFY(UpdateSteps(over, state).RemoveLetterImages(db));
    QVERIFY(over.log.contains("Removing Images from CustomerLetters"));
    QCOMPARE(QString::fromUtf8(sql::scalar(db, "SELECT Letter FROM CustomerLetters WHERE \"GUID\" = ?", {key('4', 1)}).toByteArray()),
             QString("<p>Dear \u00ABName\u00BB</p>"));
    // The comparison is on bytes: a letter without a picture must not change even in its encoding.
    QCOMPARE(sql::scalar(db, "SELECT Letter FROM CustomerLetters WHERE \"GUID\" = ?", {key('4', 2)}).toByteArray(), plain);
    QVERIFY(sql::scalar(db, "SELECT Letter FROM CustomerLetters WHERE \"GUID\" = ?", {key('4', 3)}).isNull());
}

// A series spans from its first start to the finish of its last occurrence;
// one without end has no finish. Single entries keep the span the run gave them.
void TstSettingsUpgrade::recurringDiaryRanges()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeCurrentDatabase(db);
    // 5 January 2026 is a Monday, so the first weekly series below starts on one of its own
    // weekdays.
    const QDateTime start(QDate(2026, 1, 5), QTime(10, 0)), end(QDate(2026, 1, 5), QTime(11, 0));
    // A rule that is null is bound as a typed null, so the column receives a database null and not
    // an empty value.
    const auto add = [&](int n, int type, const QByteArray& info) {
        insert(db, "Diary", {{"\"GUID\"", key('1', n)}, {"StartTime", start}, {"EndTime", end}, {"EventType", type},
                             {"RecurrenceInfo", info.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(info)}});
    };
    // Four occurrences on Mondays and Thursdays from the 5th fall on 5, 8, 12 and 15 January. The
    // span therefore ends on the 15th at 11:00, the finish time of the entry.
    add(1, 1, "FREQ=WEEKLY;BYDAY=MO,TH;COUNT=4");
    add(2, 1, "FREQ=DAILY");
    add(3, 0, QByteArray());
    // Each entry starts with its own hour as its span. The two series must have theirs replaced,
    // and the single entry must be found unchanged.
    sql::exec(db, "UPDATE Diary SET ActualStartTime = StartTime, ActualEndTime = EndTime");
    LogProgress progress;
    QVERIFY(UpgradeSteps(progress).CalculateRecurringDiaryRanges(db));
    QList<QPair<QDateTime, QDateTime>> spans;
    QSqlQuery q = sql::exec(db, "SELECT ActualStartTime, ActualEndTime FROM Diary ORDER BY \"GUID\"");
    // A null finish is turned into an invalid QDateTime, which compares equal to the QDateTime()
    // expected for the endless series.
    while (q.next())
        spans.append({q.value(0).toDateTime(), q.value(1).isNull() ? QDateTime() : q.value(1).toDateTime()});
    const QList<QPair<QDateTime, QDateTime>> expected{
        {start, QDateTime(QDate(2026, 1, 15), QTime(11, 0))}, {start, QDateTime()}, {start, end}};
    QCOMPARE(spans, expected);
}

// This main sets up a core application without a GUI, enough here because no test opens a window.
// The moc file included after it is needed because the Q_OBJECT class is declared in this source
// file.
QTEST_GUILESS_MAIN(TstSettingsUpgrade)
#include "tst_settingsupgrade.moc"
