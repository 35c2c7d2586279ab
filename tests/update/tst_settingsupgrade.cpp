#include "Catalogue.h"
#include "CreateDB.h"
#include "CredentialStore.h"
#include "LetterUpgrade.h"
#include "OlderDatabase.h"
#include "PasswordHash.h"
#include "SettingsUpgrade.h"
#include "Sql.h"
#include "TDBWithSession.h"
#include "TestDb.h"

#include <QtTest>

using namespace hlm;
using namespace hlm::test;

namespace {

QString key(char c, int n)
{
    return QStringLiteral("{%1-0000-0000-0000-%2}").arg(QString(8, QLatin1Char(c))).arg(n, 12, 10, QLatin1Char('0'));
}

QStringList credentials(QSqlDatabase& db)
{
    return rows(db, "SELECT Password, ValidatedEmailPassword FROM Users ORDER BY \"GUID\"") +
           rows(db, "SELECT ValidatedEmailPassword FROM Branches") + rows(db, "SELECT TMPassword, PrintPassword FROM Admin") +
           rows(db, "SELECT Password FROM SyncOptions");
}

} // namespace

class TstSettingsUpgrade : public QObject {
    Q_OBJECT

private slots:
    void clearCredentialsConvertedOnce();
    void renumbering();
    void mergeTokens_data();
    void mergeTokens();
    void storedLettersUpgradedOnce();
};

void TstSettingsUpgrade::clearCredentialsConvertedOnce()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeCurrentDatabase(db);
    const QString hashed = HashPassword("already hashed");
    insert(db, "Users", {{"\"GUID\"", key('7', 1)}, {"UserName", "ann"}, {"Password", "s3cret 'quoted'"},
                         {"ValidatedEmailPassword", "mailpass"}});
    insert(db, "Users", {{"\"GUID\"", key('7', 2)}, {"UserName", "bob"}, {"Password", hashed}});
    insert(db, "Users", {{"\"GUID\"", key('7', 3)}, {"UserName", "cat"}, {"Password", ""}});
    insert(db, "Branches", {{"\"GUID\"", key('4', 1)}, {"ValidatedEmailPassword", "branchmail"}});
    sql::exec(db, "UPDATE Admin SET TMPassword = ?, PrintPassword = ?", {"textmsg", "printer"});
    sql::exec(db, "UPDATE SyncOptions SET Password = ?", {"exchange"});

    LogProgress progress;
    QCOMPARE(ConvertClearCredentials(db, progress, tdb.folder()), 6);
    const QStringList after = credentials(db);
    for (const char* clear : {"s3cret", "mailpass", "branchmail", "textmsg", "printer", "exchange"})
        QVERIFY2(after.filter(QString::fromLatin1(clear)).isEmpty(), clear);
    // Every user logs in with the password they had; the one without still chooses one.
    const QStringList users = rows(db, "SELECT Password FROM Users ORDER BY \"GUID\"");
    QVERIFY(VerifyPassword("s3cret 'quoted'", users.value(0)));
    QCOMPARE(users.value(1), hashed);
    QVERIFY(VerifyPassword("already hashed", users.value(1)));
    QCOMPARE(users.value(2), QString());
    const QString keyFile = InstallationKeyFile(tdb.folder());
    const QString mail = rows(db, "SELECT ValidatedEmailPassword FROM Users WHERE UserName = 'ann'").value(0);
    QVERIFY(IsProtectedCredential(mail));
    QCOMPARE(UnprotectCredential(mail, keyFile), QStringLiteral("mailpass"));
    QCOMPARE(UnprotectCredential(rows(db, "SELECT Password FROM SyncOptions").value(0), keyFile), QStringLiteral("exchange"));

    QCOMPARE(ConvertClearCredentials(db, progress, tdb.folder()), 0);
    QCOMPARE(credentials(db), after);
}

void TstSettingsUpgrade::renumbering()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeCurrentDatabase(db);
    for (int n = 1; n <= 50; ++n)
        insert(db, "Houses", {{"\"GUID\"", key('3', n)}, {"HouseRef", QStringLiteral("ABC%1").arg(n, 7, 10, QLatin1Char('0'))}});
    insert(db, "Houses", {{"\"GUID\"", key('3', 101)}, {"HouseRef", "ABC1000001"}});
    insert(db, "Houses", {{"\"GUID\"", key('3', 102)}, {"HouseRef", "ABC1000002"}});
    insert(db, "Houses", {{"\"GUID\"", key('3', 103)}, {"HouseRef", "DEF1000007"}});
    // The counters were already raised to the numbers in use, the high ones too.
    sql::exec(db, "UPDATE MaxRefs SET RefNo = 1000007 WHERE Tbl = 'H'");
    LogProgress progress;
    QCOMPARE(RenumberReferences(db, progress, "ABC"), 2);
    QCOMPARE(rows(db, "SELECT HouseRef FROM Houses WHERE \"GUID\" IN (?, ?) ORDER BY HouseRef", {key('3', 101), key('3', 102)}),
             QStringList({"ABC0000051", "ABC0000052"}));
    QVERIFY(progress.log.contains("HouseRef ABC1000001 changed to ABC0000051"));
    QVERIFY(progress.log.contains("HouseRef ABC1000002 changed to ABC0000052"));
    QCOMPARE(rows(db, "SELECT \"GUID\", FieldName FROM SyncLocal WHERE TableName = 'Houses' ORDER BY \"GUID\""),
             QStringList({key('3', 101) + "|HouseRef", key('3', 102) + "|HouseRef"}));
    // Another branch's high number is in use: the counter follows it, not the
    // renumbered ones.
    QCOMPARE(rows(db, "SELECT RefNo FROM MaxRefs WHERE Tbl = 'H'"), QStringList{"1000007"});
    sql::exec(db, "DELETE FROM Houses WHERE HouseRef = 'DEF1000007'");
    sql::exec(db, "UPDATE MaxRefs SET RefNo = 50 WHERE Tbl = 'H'");
    QCOMPARE(RenumberReferences(db, progress, "ABC"), 0);
    QCOMPARE(rows(db, "SELECT COUNT(*) FROM SyncLocal"), QStringList{"2"});
}

void TstSettingsUpgrade::mergeTokens_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("count");
    const QString field = "<a href=\"mergefield:%1\">\u00AB%1\u00BB</a>";
    QTest::newRow("token") << "<p>Dear &lt;Applicant - Title&gt;,</p>"
                           << "<p>Dear " + field.arg("Applicant - Title") + ",</p>" << 1;
    QTest::newRow("two tokens and an ampersand") << "<p>&lt;Vendor &amp; Co&gt; of &lt;Town&gt;</p>"
        << "<p><a href=\"mergefield:Vendor &amp; Co\">\u00ABVendor &amp; Co\u00BB</a> of " + field.arg("Town") + "</p>" << 2;
    QTest::newRow("e-mail address left alone") << "<p>Write to &lt;lettings@example.co.uk&gt;</p>"
                                               << "<p>Write to &lt;lettings@example.co.uk&gt;</p>" << 0;
    QTest::newRow("web address left alone") << "<p>&lt;https://example.co.uk&gt;</p>" << "<p>&lt;https://example.co.uk&gt;</p>" << 0;
    QTest::newRow("empty brackets left alone") << "<p>a &lt;&gt; b</p>" << "<p>a &lt;&gt; b</p>" << 0;
    QTest::newRow("letter with fields left alone") << "<p>&lt;Town&gt; " + field.arg("Name") + "</p>"
                                                   << "<p>&lt;Town&gt; " + field.arg("Name") + "</p>" << 0;
    QTest::newRow("style sheet untouched") << "<html><head><style>p &lt;x&gt;</style></head><body><p>&lt;Town&gt;</p></body></html>"
        << "<html><head><style>p &lt;x&gt;</style></head><body><p>" + field.arg("Town") + "</p></body></html>" << 1;
}

void TstSettingsUpgrade::mergeTokens()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QFETCH(int, count);
    int made = -1;
    QCOMPARE(UpgradeMergeTokens(html, &made), expected);
    QCOMPARE(made, count);
    QCOMPARE(UpgradeMergeTokens(expected, &made), expected);
}

void TstSettingsUpgrade::storedLettersUpgradedOnce()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeCurrentDatabase(db);
    insert(db, "StandardLetters", {{"\"GUID\"", key('9', 1)}, {"\"Desc\"", "Welcome"},
                                   {"Letter", QByteArray("<p>Dear &lt;Applicant - Title&gt; \xC2\xA3</p>")}});
    insert(db, "StandardLetters", {{"\"GUID\"", key('9', 2)}, {"\"Desc\"", "Plain"}, {"Letter", QByteArray("<p>Hello</p>")}});
    LogProgress progress;
    QCOMPARE(UpgradeLetterMergeFields(db, progress), 1);
    QVERIFY(progress.log.contains("  Updated Standard Letter \"Welcome\" 1 mailmerge fields changed"));
    const QString letter = QString::fromUtf8(sql::scalar(db, "SELECT Letter FROM StandardLetters WHERE \"Desc\" = 'Welcome'").toByteArray());
    QCOMPARE(letter, QString("<p>Dear <a href=\"mergefield:Applicant - Title\">\u00ABApplicant - Title\u00BB</a> \u00A3</p>"));
    QCOMPARE(UpgradeLetterMergeFields(db, progress), 0);
}

QTEST_GUILESS_MAIN(TstSettingsUpgrade)
#include "tst_settingsupgrade.moc"
