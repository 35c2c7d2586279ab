/*
 * Tests logging in, from password hashes and the login rules up to the dialog, the lock that
 * allows a user one login at a time, and what reaches the log. All tests share one database;
 * addUsers restores its users, and a test that deletes them or changes Ann's password has to call
 * it afterwards. The executable has a second role: started with --hold-lock it takes a user's lock
 * and holds it, which lets the lock tests run against a real second process. Dialog tests queue
 * their input in a ScriptedDialogRunner before they call UserLogin, which returns only when the
 * dialog is done.
 */
#include "DataModule.h"
#include "DialogRunner.h"
#include "LoginDlgFrm.h"
#include "LoginLock.h"
#include "LoginRules.h"
#include "PasswordHash.h"
#include "ShellFixture.h"
#include "Sql.h"
#include "TDBWithSession.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <unistd.h>

using namespace hlm;
using namespace hlm::test;

namespace {

// Used as a wrong password for Ann, as the right one for the user Long, and as a name nobody has,
// so great length must neither break a login nor be cut off.
const QString kLongPassword = QString(10000, QLatin1Char('x'));
const QString kQuotedName = QStringLiteral("O'Brien \"Q\"");
// Both kinds of quote, a semicolon and an SQL comment mark: pasted into a statement instead of
// bound, this would change the statement.
const QString kQuotedPassword = QStringLiteral("it's \"quoted\"; --");

// Every message the program writes while a test runs.
QMutex g_logMutex;
QStringList g_log;
// The handler in place before captureMessage; set while passwordsNeverLogged records and called
// for each message, so normal output goes on.
QtMessageHandler g_previousHandler = nullptr;

// Messages can come from several threads, so the list is changed under the mutex. The inner block
// releases it before the earlier handler is called, which therefore never runs while the log is
// locked.
void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    {
        QMutexLocker lock(&g_logMutex);
        g_log << msg;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, msg);
}

// The second copy of the program: takes the user's lock, says whether it got
// it, and holds it until its input closes or it is killed.
int holdLockMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    ConnectionSettings s;
    QString guid;
    // The arguments are read by position, in the order that lockHolderArgs writes them. value()
    // gives an empty string for one that is not there.
    if (a.value(2) == QLatin1String("sqlite")) {
        s = ConnectionSettings::sqlite(a.value(3));
        guid = a.value(4);
    } else {
        s = ConnectionSettings::postgres(a.value(3), a.value(4).toInt(), a.value(5), a.value(6));
        guid = a.value(7);
    }
    // Acquire is given no connection, so the settings must be in place before it is called.
    Database::configure(s);
    std::unique_ptr<TLoginLock> lock = TLoginLock::Acquire(guid, 0);
    fputs(lock ? "LOCKED\n" : "BUSY\n", stdout);
    // Standard output is a pipe here and is buffered; without the flush the answer would stay in
    // this process while the parent waits for it.
    fflush(stdout);
    char c;
    // read blocks until the parent closes its end and then returns 0. The lock lives in a local
    // variable, so it is held for just as long and released on return.
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}

} // namespace

// QTest runs the private slots in the order they are declared, with init before each one and
// before each data row. The database and its session are made once and last for the whole run.
class tst_Login : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void passwordHash();
    void checkLogin_data();
    void checkLogin();
    void fourthAttempt_data();
    void fourthAttempt();
    void chooseNewPassword();

    void dialogFourWrongAttempts();
    void dialogLogsIn();
    void dialogChoosesPassword();
    void dialogTimesOut();

    void secondProcess_data();
    void secondProcess();
    void lostLockIsTakenAgain_data();
    void lostLockIsTakenAgain();
    void passwordsNeverLogged();
    void noLoginWithoutAnAdministrator_data();
    void noLoginWithoutAnAdministrator();
    void changeOwnPassword_data();
    void changeOwnPassword();

private:
    QSqlDatabase& db() { return m_session->db(); }
    void addUsers();
    QStringList lockHolderArgs(const QString& guid) const;
    // Another copy of the program taking the user's lock: its answer, LOCKED or BUSY.
    QByteArray startOtherCopy(QProcess& copy, const QString& guid) const;
    void endOtherCopy(QProcess& copy);
    std::unique_ptr<THWDataModule> dataModule();

    // Has to outlive m_session, which works on this database; cleanupTestCase therefore resets the
    // session first.
    std::unique_ptr<TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    QTemporaryDir m_local;
    // GUIDs by user name, kept only for Ann, Newbie and Oldie. addUsers sets them again each time,
    // so read them here after such a call instead of keeping an older copy.
    QHash<QString, QString> m_guid;
};

void tst_Login::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    // With logins limited to this branch, users of ABC get in and users of DEF do not; the rows of
    // checkLogin_data rely on this.
    AddBranch(db(), QStringLiteral("Abbey Road"), QStringLiteral("ABC"), true);
    AddBranch(db(), QStringLiteral("Zeal Street"), QStringLiteral("DEF"), false);
    addUsers();
}

// Deletes all users first, so it can be called at any time to get back to the same set. Most users
// stand for one case: two share the name Dup, Eve belongs to the other branch, NoLogin has
// UseForLogin off, Newbie has no password, and Oldie has readable text where a hash belongs.
void tst_Login::addUsers()
{
    sql::exec(db(), QStringLiteral("DELETE FROM Users"));
    const QString abc = QStringLiteral("ABC");
    m_guid[QStringLiteral("Ann")] = AddUser(db(), QStringLiteral("Ann"), abc, QStringLiteral("s3cret"),
                                            {{QStringLiteral("Initials"), QStringLiteral("AB")}});
    AddUser(db(), QStringLiteral("Dup"), abc, QStringLiteral("same"));
    AddUser(db(), QStringLiteral("Dup"), abc, QStringLiteral("same"));
    AddUser(db(), QStringLiteral("Eve"), QStringLiteral("DEF"), QStringLiteral("eve-pw"));
    AddUser(db(), QStringLiteral("NoLogin"), abc, QStringLiteral("nl"), {{QStringLiteral("UseForLogin"), false}});
    m_guid[QStringLiteral("Newbie")] = AddUser(db(), QStringLiteral("Newbie"), abc, QString());
    m_guid[QStringLiteral("Oldie")] =
        AddUser(db(), QStringLiteral("Oldie"), abc, QString(), {{QStringLiteral("Password"), QStringLiteral("clearpw")}});
    AddUser(db(), kQuotedName, abc, kQuotedPassword);
    AddUser(db(), QStringLiteral("Long"), abc, kLongPassword);
}

void tst_Login::cleanupTestCase()
{
    m_session.reset();
    m_tdb.reset();
}

void tst_Login::init()
{
    m_tdb->activate();
    // Several tests give Newbie a password. Clearing it here makes Newbie a user who must still
    // choose one, whatever ran before.
    sql::exec(db(), QStringLiteral("UPDATE Users SET Password = NULL WHERE UserName = 'Newbie'"));
}

// Each call gives a module with a session of its own, on the same test database folder. The local
// folder is temporary, so the folders a login makes or clears for a user are never the real ones.
std::unique_ptr<THWDataModule> tst_Login::dataModule()
{
    auto dm = std::make_unique<THWDataModule>();
    dm->DataFolder = m_tdb->folder();
    dm->LocalDBFolder = m_local.path();
    return dm;
}

void tst_Login::passwordHash()
{
    const QString hash = HashPassword(QStringLiteral("p\u00E4ss"));
    QVERIFY(hash.startsWith(QLatin1String("$argon2id$")));
    QVERIFY(IsPasswordHash(hash));
    QVERIFY(VerifyPassword(QStringLiteral("p\u00E4ss"), hash));
    // The umlaut must count: "pass" is not accepted for the same word written with it.
    QVERIFY(!VerifyPassword(QStringLiteral("pass"), hash));
    QVERIFY(HashPassword(QStringLiteral("p\u00E4ss")) != hash); // salted
    // Nothing but a hash string is ever compared.
    QVERIFY(!VerifyPassword(QString(), QString()));
    QVERIFY(!VerifyPassword(QStringLiteral("clear"), QStringLiteral("clear")));
    // The prefix is right but the rest is no valid hash, so the prefix alone must not be enough.
    QVERIFY(!VerifyPassword(QStringLiteral("x"), QStringLiteral("$argon2id$") + QString(300, QLatin1Char('a'))));
}

// allBranches changes which users count. With false, only this branch is searched and UseForLogin
// is ignored; with true, other branches count too, but a user without that mark is refused. So
// NoLogin gets in with false and not with true, and Eve the other way round. Apart from the
// doubled name, each refusal gives the same message, which does not tell whether the name exists.
void tst_Login::checkLogin_data()
{
    QTest::addColumn<bool>("allBranches");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    const int in = TLoginResult::LoggedIn, choose = TLoginResult::ChoosePassword, out = TLoginResult::Failed;
    QTest::newRow("name in another case") << false << "aNN" << "s3cret" << in << "";
    QTest::newRow("wrong password") << false << "Ann" << "S3cret" << out << MsgInvalidLogin;
    QTest::newRow("unknown name") << false << "Nobody" << "s3cret" << out << MsgInvalidLogin;
    QTest::newRow("nothing typed") << false << "" << "" << out << MsgInvalidLogin;
    QTest::newRow("two users of the name") << false << "Dup" << "same" << out << MsgMultipleUsers;
    QTest::newRow("user of another branch") << false << "Eve" << "eve-pw" << out << MsgInvalidLogin;
    QTest::newRow("one database: another branch") << true << "Eve" << "eve-pw" << in << "";
    QTest::newRow("one database: not for login") << true << "NoLogin" << "nl" << out << MsgInvalidLogin;
    QTest::newRow("this branch: login mark not used") << false << "NoLogin" << "nl" << in << "";
    QTest::newRow("no password yet") << false << "newbie" << "" << choose << "";
    // A new password may be chosen only if the password field was left empty; a guess for such a
    // user is simply wrong.
    QTest::newRow("no password yet, one typed") << false << "Newbie" << "guess" << out << MsgInvalidLogin;
    // The text typed equals the text stored, and the login is still refused, because only a hash
    // is accepted as a stored password.
    QTest::newRow("clear stored password") << false << "Oldie" << "clearpw" << out << MsgInvalidLogin;
    QTest::newRow("quotes") << false << kQuotedName << kQuotedPassword << in << "";
    QTest::newRow("SQL in the name") << false << "' OR '1'='1" << "x" << out << MsgInvalidLogin;
    QTest::newRow("10,000 characters, wrong") << false << "Ann" << kLongPassword << out << MsgInvalidLogin;
    QTest::newRow("10,000 characters, right") << false << "Long" << kLongPassword << in << "";
    QTest::newRow("10,000-character name") << false << kLongPassword << "x" << out << MsgInvalidLogin;
}

void tst_Login::checkLogin()
{
    QFETCH(bool, allBranches);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    // ignoreMessage also fails the test if the message does not come, so it is asked for only in
    // the row that causes the warning.
    if (name == QLatin1String("Oldie"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not stored as a hash")));
    TLoginRules rules(allBranches);
    const TLoginResult r = rules.CheckLogin(name, password);
    QCOMPARE(int(r.Outcome), outcome);
    QCOMPARE(r.Message, message);
    // Only a finished login closes the dialog with mrOk. A password still to be chosen gives
    // mrNone, like a wrong one, and the dialog stays open.
    QCOMPARE(r.ModalResult, outcome == TLoginResult::LoggedIn ? mrOk : mrNone);
    // Each call counts as a try, a successful one too.
    QCOMPARE(rules.NumTries(), 1);
    QCOMPARE(rules.UserGUID().isEmpty(), outcome == TLoginResult::Failed);
    // The user's GUID and lock are already there while a password is still to be chosen. TakeLock
    // hands the lock over to the caller; here it is a temporary, so it is released at the end of
    // this statement and the next row can log the same user in.
    QCOMPARE(rules.TakeLock() != nullptr, outcome != TLoginResult::Failed);
}

void tst_Login::fourthAttempt_data()
{
    QTest::addColumn<bool>("fourthRight");
    QTest::newRow("fourth wrong ends the dialog") << false;
    QTest::newRow("fourth right logs in") << true;
}

// Three wrong tries leave the dialog open with mrNone, and the fourth gives mrCancel. The password
// is still checked on that fourth try, so a right one logs in instead of running into the limit.
void tst_Login::fourthAttempt()
{
    QFETCH(bool, fourthRight);
    TLoginRules rules(false);
    for (int i = 0; i < 3; ++i) {
        const TLoginResult r = rules.CheckLogin(QStringLiteral("Ann"), QStringLiteral("wrong"));
        QCOMPARE(r.ModalResult, mrNone);
        QCOMPARE(r.Message, MsgInvalidLogin);
    }
    const TLoginResult r =
        rules.CheckLogin(QStringLiteral("Ann"), fourthRight ? QStringLiteral("s3cret") : QStringLiteral("wrong"));
    QCOMPARE(r.ModalResult, fourthRight ? mrOk : mrCancel);
    QCOMPARE(r.Message, fourthRight ? QString() : MsgInvalidLogin);
    QCOMPARE(rules.NumTries(), 4);
}

void tst_Login::chooseNewPassword()
{
    {
        // The block ends this rules object together with the lock it holds for Newbie; otherwise
        // the logins further down would find Newbie already logged in.
        TLoginRules rules(false);
        QCOMPARE(int(rules.CheckLogin(QStringLiteral("Newbie"), QString()).Outcome), int(TLoginResult::ChoosePassword));
        // SetNewPassword follows a CheckLogin that ended in ChoosePassword and acts on the user
        // found there. A refused entry keeps that state, so the same object may try again: first
        // empty, then differing in case only, then accepted.
        TLoginResult r = rules.SetNewPassword(QString(), QString());
        QCOMPARE(r.Message, MsgPasswordEmpty);
        QCOMPARE(r.ModalResult, mrNone);
        r = rules.SetNewPassword(QStringLiteral("n3w"), QStringLiteral("n3W"));
        QCOMPARE(r.Message, MsgPasswordsDiffer);
        r = rules.SetNewPassword(QStringLiteral("n3w"), QStringLiteral("n3w"));
        QCOMPARE(int(r.Outcome), int(TLoginResult::LoggedIn));
        QCOMPARE(r.ModalResult, mrOk);
        QCOMPARE(rules.UserGUID(), m_guid.value(QStringLiteral("Newbie")));
    }
    const QString stored =
        sql::scalar(db(), QStringLiteral("SELECT Password FROM Users WHERE UserName = 'Newbie'")).toString();
    QVERIFY(VerifyPassword(QStringLiteral("n3w"), stored));
    TLoginRules again(false);
    // Once a hash is stored, an empty password is a wrong one and no longer a way to choose
    // another.
    QCOMPARE(again.CheckLogin(QStringLiteral("Newbie"), QString()).Message, MsgInvalidLogin);
    QCOMPARE(int(again.CheckLogin(QStringLiteral("Newbie"), QStringLiteral("n3w")).Outcome),
             int(TLoginResult::LoggedIn));
}

// --- the dialog ---------------------------------------------------------------------------

namespace {

// Sets the text at once but sends Return as a real key press, since that is what submits the
// dialog. If the attempt is refused, its message box is shown and answered before this call
// returns.
void typeAndEnter(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The dialog passed in must be a TLoginDlg. In these tests it is the one that UserLogin opens.
TLoginDlg& loginDialog(QDialog& dlg)
{
    return *qobject_cast<TLoginDlg*>(&dlg);
}

} // namespace

void tst_Login::dialogFourWrongAttempts()
{
    auto dm = dataModule();
    ScriptedDialogRunner runner;
    // Queued now, run later while UserLogin shows the dialog. A check that fails in here returns
    // from the lambda only, not from the test function.
    runner.expect([](QDialog& d) {
        TLoginDlg& dlg = loginDialog(d);
        QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dlg.Notice()->text(), QStringLiteral("Version 9"));
        QCOMPARE(dlg.Password()->toolTip(), QStringLiteral("Enter the users initial password"));
        QCOMPARE(dlg.Password()->echoMode(), QLineEdit::Password);
        QAction* reveal = dlg.Password()->findChild<QAction*>(QStringLiteral("aReveal"));
        QVERIFY(reveal);
        reveal->trigger();
        QCOMPARE(dlg.Password()->echoMode(), QLineEdit::Normal);
        reveal->trigger();
        QCOMPARE(dlg.Password()->echoMode(), QLineEdit::Password);
        const QStringList names{kQuotedName, QStringLiteral("Ann"), QStringLiteral("' OR 1=1 --"), QStringLiteral("Ann")};
        const QStringList passwords{QStringLiteral("x"), kLongPassword, QStringLiteral("x"), QStringLiteral("wrong")};
        for (int i = 0; i < 4; ++i) {
            dlg.UserName()->setText(names.at(i));
            typeAndEnter(dlg.Password(), passwords.at(i));
            // Still open after the tries with i = 0, 1 and 2; the one with i = 3 closes it. The
            // names differ between tries, so the count belongs to the dialog and not to a user.
            QCOMPARE(dlg.isVisible(), i < 3);
        }
    });
    // One click for the message box after each wrong try.
    for (int i = 0; i < 4; ++i)
        runner.click(QStringLiteral("OK"));
    QVERIFY(!dm->UserLogin(nullptr, QStringLiteral("Version 9")));
    QVERIFY(dm->Session.AbortedLogin);
    QVERIFY(!dm->HoldsLoginLock());
    QCOMPARE(runner.faults(), 0);
    // Four messages and the login dialog make 5. The dialog closes after the messages shown on top
    // of it, so it is listed last.
    QCOMPARE(runner.seen().size(), 5);
    for (int i = 0; i < 4; ++i)
        QVERIFY(runner.seen().at(i).text.contains(MsgInvalidLogin));
    QCOMPARE(runner.seen().last().className, QStringLiteral("hlm::TLoginDlg"));
}

void tst_Login::dialogLogsIn()
{
    auto dm = dataModule();
    // The folder is named after the user in upper case. A file is left in it beforehand, to show
    // that a login clears out old files and still leaves the folder in place.
    const QString folder = m_local.filePath(QStringLiteral("TEMP/ANN"));
    QDir().mkpath(folder);
    QFile stale(folder + QStringLiteral("/old.tmp"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();

    ScriptedDialogRunner runner;
    runner.expect([](QDialog& d) {
        TLoginDlg& dlg = loginDialog(d);
        typeAndEnter(dlg.UserName(), QStringLiteral("ann")); // no password yet: a failed attempt
        dlg.UserName()->setText(QStringLiteral("ann"));
        typeAndEnter(dlg.Password(), QStringLiteral("s3cret"));
    });
    runner.click(QStringLiteral("OK"));
    QVERIFY(dm->UserLogin());
    QCOMPARE(runner.faults(), 0);
    QVERIFY(runner.seen().first().text.contains(MsgInvalidLogin));
    // The session takes the name as it is stored, not as it was typed ("ann").
    QCOMPARE(dm->Session.LoginUserName, QStringLiteral("Ann"));
    QCOMPARE(dm->Session.LoginGUID, m_guid.value(QStringLiteral("Ann")));
    QCOMPARE(dm->Session.UserGUID, dm->Session.LoginGUID);
    QCOMPARE(dm->Session.LoginInits, QStringLiteral("AB"));
    QVERIFY(!dm->Session.AbortedLogin);
    QCOMPARE(dm->Session.MyTempFolder, folder + QLatin1Char('/'));
    QVERIFY(QDir(folder).exists());
    QVERIFY(!QFile::exists(stale.fileName()));
    QVERIFY(dm->HoldsLoginLock());
    QVERIFY(dm->UserList.contains(QStringLiteral("Ann")));

    // The same user cannot log in again while this login lasts.
    TLoginRules second(false, 100);
    QCOMPARE(second.CheckLogin(QStringLiteral("Ann"), QStringLiteral("s3cret")).Message, MsgAlreadyLoggedIn);
    // Destroying the module gives up its lock, so the same check that was refused a moment ago now
    // succeeds.
    dm.reset();
    QCOMPARE(int(second.CheckLogin(QStringLiteral("Ann"), QStringLiteral("s3cret")).Outcome),
             int(TLoginResult::LoggedIn));
}

void tst_Login::dialogChoosesPassword()
{
    auto dm = dataModule();
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& d) {
        TLoginDlg& dlg = loginDialog(d);
        // Return in the name field submits with an empty password. As Newbie has none, the dialog
        // does not count this as wrong but shows the fields for a new one.
        typeAndEnter(dlg.UserName(), QStringLiteral("Newbie"));
        QVERIFY(dlg.NewPassword()->isVisible());
        QCOMPARE(dlg.Notice()->text(), MsgChoosePassword);
        dlg.NewPassword()->setText(QStringLiteral("first"));
        typeAndEnter(dlg.ConfirmPassword(), QStringLiteral("second"));
        QVERIFY(dlg.isVisible());
        // Both fields are filled again, so it does not matter what the dialog left in them after
        // the mismatch.
        dlg.NewPassword()->setText(QStringLiteral("first"));
        typeAndEnter(dlg.ConfirmPassword(), QStringLiteral("first"));
    });
    runner.click(QStringLiteral("OK"));
    QVERIFY(dm->UserLogin());
    // The click queued above was for this message; the move to choosing a password shows its text
    // in the dialog's notice instead.
    QVERIFY(runner.seen().first().text.contains(MsgPasswordsDiffer));
    QCOMPARE(dm->Session.LoginGUID, m_guid.value(QStringLiteral("Newbie")));
    QVERIFY(VerifyPassword(QStringLiteral("first"),
                           sql::scalar(db(), QStringLiteral("SELECT Password FROM Users WHERE UserName = 'Newbie'"))
                               .toString()));
}

void tst_Login::dialogTimesOut()
{
    auto dm = dataModule();
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& d) {
        TLoginDlg& dlg = loginDialog(d);
        // In milliseconds: one minute.
        QCOMPARE(dlg.Timer1.interval(), 60000);
        QVERIFY(dlg.Timer1.isActive());
        dlg.UserName()->setText(QStringLiteral("Ann"));
        // Typing does not restart the minute; here the minute is cut short.
        dlg.Timer1.start(1);
        // Keeps handling events while it waits, which the timer needs in order to fire and close
        // the dialog.
        QTRY_VERIFY(!dlg.isVisible());
    });
    QVERIFY(!dm->UserLogin());
    // Running out of time ends like giving up: the login is marked as aborted and the session has
    // no user.
    QVERIFY(dm->Session.AbortedLogin);
    QCOMPARE(dm->Session.LoginGUID, NoUserGUID);
}

// --- the single-login lock across processes ----------------------------------------------

QByteArray tst_Login::startOtherCopy(QProcess& copy, const QString& guid) const
{
    // Starts this same executable; main sees --hold-lock and goes to holdLockMain instead of
    // running the tests.
    copy.start(QCoreApplication::applicationFilePath(), lockHolderArgs(guid));
    // Waiting for the answer also makes sure that the other process has made its attempt before
    // the test goes on. If nothing comes within 20 seconds the result is empty, which matches
    // neither LOCKED nor BUSY, so the caller's comparison fails.
    return copy.waitForReadyRead(20000) ? copy.readLine().trimmed() : QByteArray();
}

// Closing the channel is the end of input for the copy, which then leaves its read loop and exits.
// A copy that answered BUSY waits there too, so it must also be ended this way.
void tst_Login::endOtherCopy(QProcess& copy)
{
    copy.closeWriteChannel();
    QVERIFY(copy.waitForFinished(20000));
}

// The order is an agreement with holdLockMain. Counting the program's name as 0, the user's GUID
// is argument 4 for SQLite and argument 7 for PostgreSQL; a value added in one place has to be
// added in the other.
QStringList tst_Login::lockHolderArgs(const QString& guid) const
{
    const ConnectionSettings& s = m_tdb->settings();
    if (s.engine == Engine::SQLite)
        return {QStringLiteral("--hold-lock"), QStringLiteral("sqlite"), s.sqlitePath, guid};
    return {QStringLiteral("--hold-lock"), QStringLiteral("postgresql"), s.host, QString::number(s.port),
            s.databaseName, s.userName, guid};
}

void tst_Login::secondProcess_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("other copy ends") << false;
    QTest::newRow("other copy is killed") << true;
}

void tst_Login::secondProcess()
{
    QFETCH(bool, killed);
    const QString ann = m_guid.value(QStringLiteral("Ann"));
    QProcess other;
    QCOMPARE(startOtherCopy(other, ann), QByteArray("LOCKED"));

    QVERIFY(!TLoginLock::Acquire(ann, 100));
    TLoginRules rules(false, 100);
    TLoginResult r = rules.CheckLogin(QStringLiteral("Ann"), QStringLiteral("s3cret"));
    QCOMPARE(r.Message, MsgAlreadyLoggedIn);
    QCOMPARE(int(r.Outcome), int(TLoginResult::Failed));
    // The password was right and only the lock stood in the way, but the try is counted all the
    // same.
    QCOMPARE(rules.NumTries(), 1);
    // Another user is not held up.
    QCOMPARE(int(rules.CheckLogin(QStringLiteral("Long"), kLongPassword).Outcome), int(TLoginResult::LoggedIn));

    // A killed process runs no destructors, so this row shows that the lock goes away with its
    // holder and does not depend on an orderly release.
    if (killed) {
        other.kill();
    } else {
        other.closeWriteChannel();
    }
    QVERIFY(other.waitForFinished(20000));
    r = rules.CheckLogin(QStringLiteral("Ann"), QStringLiteral("s3cret"));
    QCOMPARE(int(r.Outcome), int(TLoginResult::LoggedIn));

    // Now this copy holds it, and a new copy is refused.
    std::unique_ptr<TLoginLock> held = rules.TakeLock();
    QProcess third;
    QCOMPARE(startOtherCopy(third, ann), QByteArray("BUSY"));
    endOtherCopy(third);
}

void tst_Login::lostLockIsTakenAgain_data()
{
    QTest::addColumn<bool>("otherCopyFirst");
    QTest::newRow("taken again") << false;
    QTest::newRow("another copy took it meanwhile") << true;
}

// A server lock goes with its connection (a firewall, the server's idle
// time-out). The logged-in program's watch takes it again, or, when another copy
// took it meanwhile, ends the session with a message.
void tst_Login::lostLockIsTakenAgain()
{
    QFETCH(bool, otherCopyFirst);
    // Where the engine is not PostgreSQL, both rows run alike: no connection is ended, and the
    // module must simply still hold its lock.
    const QString ann = m_guid.value(QStringLiteral("Ann"));
    auto dm = dataModule();
    {
        // The block removes this runner before another one may be made further down.
        ScriptedDialogRunner runner;
        runner.expect([](QDialog& d) {
            TLoginDlg& dlg = loginDialog(d);
            dlg.UserName()->setText(QStringLiteral("ann"));
            typeAndEnter(dlg.Password(), QStringLiteral("s3cret"));
        });
        QVERIFY(dm->UserLogin());
    }
    QVERIFY(dm->HoldsLoginLock());
    const bool server = Database::engine() == Engine::PostgreSQL;
    if (server) {
        // Every advisory lock of this database that is not this test's own
        // connection's: the login lock's connection.
        const int ended = sql::scalar(db(), QStringLiteral(
            "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_locks WHERE locktype = 'advisory' AND pid <> pg_backend_pid() "
            "AND database = (SELECT oid FROM pg_database WHERE datname = current_database())")).toInt();
        // Exactly one: the login has one lock connection, and no lock left by an earlier test is
        // still around.
        QCOMPARE(ended, 1);
    }
    QProcess other;
    if (server && otherCopyFirst) {
        // The copy gets the lock only because ending the connection released it. It has to be
        // started before CheckLoginLock, which would otherwise take the lock back first.
        QCOMPARE(startOtherCopy(other, ann), QByteArray("LOCKED"));
        QSignalSpy lost(dm.get(), &THWDataModule::loginLockLost);
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("OK"));
        // The check returns false, sends the signal once and shows one message, which the queued
        // click answers.
        QVERIFY(!dm->CheckLoginLock());
        QCOMPARE(lost.count(), 1);
        QVERIFY(!dm->HoldsLoginLock());
        QCOMPARE(runner.seen().size(), 1);
        QVERIFY(runner.seen().at(0).text.contains(QStringLiteral("another copy is now logged in with your username")));
        endOtherCopy(other);
        return;
    }
    // With no other copy in the way, the same call returns true and the lock is held again. The
    // BUSY answer below proves that it is really held in the database and not merely remembered by
    // the module.
    QVERIFY(dm->CheckLoginLock());
    QVERIFY(dm->HoldsLoginLock());
    QCOMPARE(startOtherCopy(other, ann), QByteArray("BUSY"));
    endOtherCopy(other);

    if (server) {
        // A BEGIN on a connection the server has ended is told as a lost connection.
        const QString name = Database::uniqueConnectionName(QStringLiteral("begin"));
        {
            // The block destroys this QSqlDatabase before the connection is closed by its name; Qt
            // wants no such object left when a connection is removed.
            QSqlDatabase conn = Database::openConnection(name);
            const int pid = sql::scalar(conn, QStringLiteral("SELECT pg_backend_pid()")).toInt();
            sql::scalar(db(), QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
            // pg_terminate_backend only sends a signal, so the server needs a moment to end the
            // connection.
            QTest::qWait(200);
            try {
                sql::Transaction tx(conn);
                QFAIL("the transaction began on an ended connection");
            } catch (const DbError& e) {
                QCOMPARE(int(e.kind()), int(DbError::ConnectionLost));
            }
        }
        Database::closeConnection(name);
    }
}

// --- passwords stay out of the logs ------------------------------------------------------

void tst_Login::passwordsNeverLogged()
{
    {
        QMutexLocker lock(&g_logMutex);
        g_log.clear();
    }
    g_previousHandler = qInstallMessageHandler(captureMessage);
    // Each of these is typed, stored or set in the steps below, so each has had its chance to
    // reach the log.
    const QStringList secrets{QStringLiteral("s3cret"), QStringLiteral("clearpw"), QStringLiteral("Wr0ngGuess"),
                              QStringLiteral("Ch0sen!"), kQuotedPassword, QStringLiteral("gateway-pw")};
    {
        // The results are not looked at; the calls go through a wrong password, one stored as
        // readable text, a quoted one, a newly chosen one and a right one for the messages they
        // may cause.
        TLoginRules rules(false);
        rules.CheckLogin(QStringLiteral("Ann"), QStringLiteral("Wr0ngGuess"));
        rules.CheckLogin(QStringLiteral("Oldie"), QStringLiteral("clearpw"));
        rules.CheckLogin(kQuotedName, kQuotedPassword);
        rules.CheckLogin(QStringLiteral("Newbie"), QString());
        rules.SetNewPassword(QStringLiteral("Ch0sen!"), QStringLiteral("Ch0sen!"));
        rules.CheckLogin(QStringLiteral("Ann"), QStringLiteral("s3cret"));
    }
    // A credential that cannot be opened is reported by its name only.
    sql::exec(db(), QStringLiteral("UPDATE Admin SET TMPassword = ?"), {QStringLiteral("enc:v1:gateway-pw")});
    auto dm = dataModule();
    dm->LoadAdminSettings();
    sql::exec(db(), QStringLiteral("UPDATE Admin SET TMPassword = NULL"));
    // Put back before the mutex is locked for the checks: captureMessage takes the same mutex, and
    // a message on this thread would then wait forever.
    qInstallMessageHandler(g_previousHandler);

    QMutexLocker lock(&g_logMutex);
    // Without messages the search below would pass on an empty log. At least two are expected: the
    // warning about Oldie's stored password and the report on the credential.
    QVERIFY2(g_log.size() >= 2, qPrintable(g_log.join(QLatin1Char('\n'))));
    for (const QString& line : std::as_const(g_log)) {
        for (const QString& secret : secrets)
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }
}

// --- a new installation ------------------------------------------------------------------

void tst_Login::noLoginWithoutAnAdministrator_data()
{
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<bool>("updating");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("no users") << QStringList() << false << false;
    QTest::newRow("only the temporary account") << QStringList{"TempAcc"} << false << false;
    QTest::newRow("only the administrator") << QStringList{"Admin", "TempAcc"} << false << true;
    QTest::newRow("while Update runs") << QStringList() << true << false;
}

// Nobody works as an unnamed administrator: with no user to log in as, the
// login fails without a dialog (start-up makes the administrator first, or,
// while Update runs, the login says so); the administrator alone logs in
// through the dialog like anyone else.
void tst_Login::noLoginWithoutAnAdministrator()
{
    QFETCH(QStringList, users);
    QFETCH(bool, updating);
    QFETCH(bool, dialog);
    sql::exec(db(), QStringLiteral("DELETE FROM Users"));
    QString admin;
    for (const QString& name : users) {
        const QString guid = AddUser(db(), name, QStringLiteral("ABC"), QStringLiteral("pw"));
        if (name == QLatin1String("Admin"))
            admin = guid;
    }
    // The temporary account is not counted: Admin with TempAcc gives 1, TempAcc alone gives 0.
    QCOMPARE(LoginUserCount(db()), dialog ? 1 : 0);
    auto dm = dataModule();
    // Held as a running Update holds it.
    const std::unique_ptr<DatabaseLock> update =
        updating ? Database::dialect().tryLock(Database::settings(), UpdateLockPurpose, updateLockKey(), 0) : nullptr;
    ScriptedDialogRunner runner;
    if (dialog) {
        runner.expect([](QDialog& d) {
            TLoginDlg& dlg = loginDialog(d);
            dlg.UserName()->setText(QStringLiteral("admin"));
            typeAndEnter(dlg.Password(), QStringLiteral("pw"));
        });
    }
    // This click answers the message that Update is running; no login dialog comes in that row.
    if (updating)
        runner.click(QStringLiteral("OK"));
    const bool loggedIn = dm->UserLogin();
    // The users are put back before the results are checked, because a failing check returns at
    // once and would leave later tests without them.
    addUsers();
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(loggedIn, dialog);
    // One window in either case, the login dialog or the message about Update; with nobody to log
    // in as and no Update running, none at all.
    QCOMPARE(runner.seen().size(), dialog || updating ? 1 : 0);
    if (updating)
        QVERIFY(runner.seen().at(0).text.contains(MsgUpdateRunning));
    QCOMPARE(dm->Session.AbortedLogin, !dialog);
    if (dialog) {
        QCOMPARE(dm->Session.LoginGUID, admin);
        QVERIFY(dm->HoldsLoginLock());
    } else {
        QCOMPARE(dm->Session.LoginGUID, NoUserGUID);
    }
}

// A user's own change of password: the current one first, the new one twice.
void tst_Login::changeOwnPassword_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("problem");
    QTest::newRow("changed") << "s3cret" << "n3w one" << "n3w one" << "";
    QTest::newRow("wrong current") << "secret" << "n3w one" << "n3w one" << MsgWrongCurrentPassword;
    // The two new entries are equal here, so it is the emptiness that has to be reported.
    QTest::newRow("empty new") << "s3cret" << "" << "" << MsgPasswordEmpty;
    QTest::newRow("typed differently") << "s3cret" << "n3w one" << "new one" << MsgPasswordsDiffer;
}

void tst_Login::changeOwnPassword()
{
    QFETCH(QString, current);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, problem);
    const QString ann = m_guid.value(QStringLiteral("Ann"));
    // The function returns the message to show; an empty one means that the password was changed.
    QCOMPARE(ChangeOwnPassword(db(), ann, current, password, confirmation), problem);
    const QString stored =
        sql::scalar(db(), QStringLiteral("SELECT Password FROM Users WHERE \"GUID\" = ?"), {ann}).toString();
    // After a change the new password must fit the stored hash. After any problem the old one
    // still must, so a refused change may not touch the stored value.
    QCOMPARE(VerifyPassword(problem.isEmpty() ? password : QStringLiteral("s3cret"), stored), true);
    // The first row really changes Ann's password, so the users are made afresh for the rows that
    // follow.
    addUsers();
}

// The role is decided before an application object is made, as a process may have only one:
// holdLockMain makes a QCoreApplication of its own, while the tests need a QApplication for the
// dialogs.
int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--hold-lock") == 0)
        return holdLockMain(argc, argv);
    QApplication app(argc, argv);
    tst_Login test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_login.moc"
