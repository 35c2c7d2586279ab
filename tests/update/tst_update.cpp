/*
 * Tests the Update program mostly from outside: it starts the real binary on a temporary data
 * folder and judges it by exit code, output, log file, file permissions and the database left
 * behind. On PostgreSQL a connection settings file has to be in the folder before the program
 * starts. Tests about two programs at once freeze a running Update with a signal, so that the
 * other side meets it at a known point. Failure messages, folder clean-up and the progress window
 * are tested inside the test process. The database checks open their own sessions and expect the
 * same fixed row counts however many runs came before.
 */
#include "DataFolder.h"
#include "DbError.h"
#include "Database.h"
#include "FolderCleanUp.h"
#include "LoginRules.h"
#include "PasswordHash.h"
#include "Sql.h"
#include "TDBWithSession.h"
#include "TestDb.h"
#include "UpdateLog.h"
#include "UpdateRun.h"
#include "Unit1.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <QtTest>

using namespace hlm;

namespace {

// Holds what a finished run left for the checks. The exit code starts at -1, so a result that was
// never filled in does not pass for success.
struct RunResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// A data folder for the run: the SQLite file of the test database, or a
// connection setting naming the PostgreSQL test database.
void prepareFolder(const test::TestDb& tdb, const QString& folder)
{
    // Only PostgreSQL needs a file here. In the other case the folder stays as it is, which lets a
    // test start from an empty one.
    if (tdb.engine() != Engine::PostgreSQL)
        return;
    QFile f(connectionSettingsFile(folder));
    QVERIFY(f.open(QIODevice::WriteOnly));
    const ConnectionSettings& s = tdb.settings();
    // The last two values go into one arg() call, which fills %3 and %4 in a single pass. A
    // database name containing a percent sign and a digit would otherwise be taken for a
    // placeholder by the next call.
    f.write(QStringLiteral("[Database]\nEngine=PostgreSQL\nHost=%1\nPort=%2\nName=%3\nUser=%4\n")
                .arg(s.host)
                .arg(s.port)
                .arg(s.databaseName, s.userName)
                .toUtf8());
}

// Update started offscreen, extra variables added to the environment.
void startUpdate(QProcess& p, const QStringList& args, const QList<QPair<QString, QString>>& extra = {})
{
    // Starts the program and returns without waiting, for tests that act while it runs. The caller
    // has to wait for the start and for the end itself.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The extra variables are set last and so override inherited ones of the same name.
    for (const auto& [name, value] : extra)
        env.insert(name, value);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(HLM_UPDATE_BINARY), args);
}

// Runs Update offscreen, or with a display claimed (one that does not answer).
RunResult runUpdate(const QStringList& args, bool claimDisplay = false)
{
    // Starts the program and blocks until it ends, for tests that need only its result.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (claimDisplay) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4711"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(HLM_UPDATE_BINARY), args);
    // The wait allows two minutes, since an installation creates the whole database; the default
    // of QProcess is 30 seconds.
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// A new database made by Update in the test database's folder.
RunResult installInto(const test::TestDb& tdb)
{
    // Common first step of the tests that need an installed database. The caller checks the exit
    // code, as nothing is verified here.
    prepareFolder(tdb, tdb.folder());
    return runUpdate({QStringLiteral("INSTALL"), QStringLiteral("--data"), tdb.folder()});
}

QStringList logTexts(const QString& folder)
{
    // A log that does not exist yet gives an empty list and no failure, so a test can poll this
    // while the program is still starting.
    QFile f(UpdateLogFile::fileName(folder));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    // The time stamp takes 10 characters for the date, a space, 8 for the time and a space, 20 in
    // all. Cutting them off lets lines be compared by their text alone.
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        texts << line.mid(20); // "dd/MM/yyyy HH:mm:ss "
    return texts;
}

// The permission bits of a file or folder.
int fileMode(const QString& path)
{
    // The mask keeps the nine permission bits and drops the file type. A path that cannot be read
    // gives -1, which equals no real mode, so a missing file fails the comparison.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Opens a session of its own for each query, so the count is read from the database as it stands
// now.
int count(const QString& sqlText)
{
    TDBWithSession s;
    return sql::scalar(s.db(), sqlText).toInt();
}

// Rows that a run makes once; a second run or a resumed one must not add to them.
void verifyCompleteDatabase()
{
    // Meant to be called after any number of completed runs. The numbers are exact, so a run that
    // inserted its fixed rows again would be noticed as well as one that left some out.
    TDBWithSession s;
    for (const QString& t : {QStringLiteral("Houses"), QStringLiteral("Admin"), QStringLiteral("MaxRefs"),
                             QStringLiteral("Portals"), QStringLiteral("PLBranches")})
        QVERIFY2(Database::dialect().tableExists(s.db(), t), qPrintable(t));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Admin")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM \"AdminTargets\"")), 14);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM NewClasses")), 17);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SubClasses")), 92);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MaxRefs")), 3);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Carousel")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SyncOptions")), 1);
    // A view has to show one row for each row of its base table. A join inside it that dropped or
    // doubled rows would make the two counts differ.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Houses_View")), count(QStringLiteral("SELECT COUNT(*) FROM Houses")));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Telephones_View")), count(QStringLiteral("SELECT COUNT(*) FROM Clients")));
}

} // namespace

// The slots run in the order declared, but each sets up its own folder and database, so none
// depends on another. Those ending in _data supply rows for the slot of the same name.
class TstUpdate : public QObject {
    Q_OBJECT

private slots:
    void installOnEmptyFolder_data();
    void installOnEmptyFolder();
    void secondRunChangesOnlyWhatEveryRunChanges();
    void lowerCaseInstallUpgrades();
    void consoleRunNeedsNoWindow();
    void badStartChangesNothing_data();
    void badStartChangesNothing();
    void killedRunIsFinishedByTheNext();
    void secondRunOnTheFolderEndsAtOnce();
    void emptyDataFolderIsRefused();
    void filesAreTheUsersOwn();
    void existingFilesAreTightened();
    void loggedInUsersAndUpdateKeepApart();
    void secondUpdateOnTheDatabaseIsRefused();
    void damagedDatabaseIsRefused();
    void failureIsToldInTheProgramsWords_data();
    void failureIsToldInTheProgramsWords();
    void cleanUpFolder();
    void windowShowsTheRunAndCannotCloseDuringIt();
};

// On an empty folder the program installs a database whether or not it is told to, so both starts
// have to pass the same checks.
void TstUpdate::installOnEmptyFolder_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("INSTALL") << QStringList{QStringLiteral("INSTALL")};
    QTest::newRow("no argument") << QStringList{};
}

void TstUpdate::installOnEmptyFolder()
{
    QFETCH(QStringList, args);
    HLM_REQUIRE_TESTDB(tdb);
    prepareFolder(tdb, tdb.folder());
    // The options are appended to this row's own copy of the arguments, so the other row is not
    // affected.
    const RunResult r = runUpdate(args << QStringLiteral("--data") << tdb.folder());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    const QStringList log = logTexts(tdb.folder());
    QCOMPARE(log.value(0), QStringLiteral("Update Started"));
    QCOMPARE(log.value(log.size() - 1), QStringLiteral("Finished"));
    QVERIFY(log.contains(QStringLiteral("Installing new database")));
    QVERIFY(log.contains(QStringLiteral("Creating Table Houses")));
    // The order of these two table creations is fixed. Both lines must be in the log, which the
    // step checks around them and the complete database at the end support.
    QVERIFY(log.indexOf(QStringLiteral("Creating Table rbFolder")) < log.indexOf(QStringLiteral("Creating Table MaxRefs")));
    // A new database has its tables in their final form, so no single table may be restructured.
    // The step Restructuring Addresses is allowed, because its line does not end in the word
    // Table.
    for (const QString& line : log)
        QVERIFY2(!line.endsWith(QLatin1String(" Table")) || !line.startsWith(QLatin1String("Restructuring ")), qPrintable(line));
    // These steps have to appear in this order, but other lines may stand between them.
    const QStringList order = {QStringLiteral("Deleting unnecessary tables"), QStringLiteral("Dropping Triggers"),
                               QStringLiteral("Installing new database"), QStringLiteral("Creating/Updating tables"),
                               QStringLiteral("Restructuring Addresses"), QStringLiteral("Updating Names and Addresses"),
                               QStringLiteral("Geocoding Latitude/Longitude"), QStringLiteral("Updating HLM Settings"),
                               QStringLiteral("Updating Standard Letters Merge Fields"),
                               QStringLiteral("Creating Database Triggers"), QStringLiteral("Finished")};
    // Starting from -1 also catches a missing step: indexOf then returns -1, which is not greater
    // than any earlier position.
    int at = -1;
    for (const QString& step : order) {
        const int i = log.indexOf(step);
        QVERIFY2(i > at, qPrintable(step));
        at = i;
    }
    QVERIFY(r.out.contains(QStringLiteral("Hollowmere database has been successfully installed.")));
    // No step may report that it has nothing to do yet, whatever its name; the loop below repeats
    // the check for the named steps so that a failure says which one it was.
    QVERIFY(log.filter(QStringLiteral("nothing to do yet")).isEmpty());
    // A new database has no branch yet: no Temp Account, no Admin user.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Users")), 0);
    for (const char* step : {"Restructuring Addresses", "Updating Names and Addresses", "Geocoding Latitude/Longitude",
                             "Updating HLM Settings", "Renumbering References", "Updating Standard Letters Merge Fields"})
        QVERIFY2(!log.contains(QLatin1String(step) + QStringLiteral(": nothing to do yet")), step);
    // Without a geocoding service the run says it leaves the positions alone.
    QVERIFY(log.contains(QStringLiteral("  No geocoding service is set up: stored rows keep their positions")));

    verifyCompleteDatabase();
    // Update's own writes are never captured for the other branches.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SyncLocal")), 0);
}

// The second run works on the database just installed. It has to remove what is obsolete and
// repeat the two table changes made in each run, and it must not create a table or add a row to
// the counted ones.
void TstUpdate::secondRunChangesOnlyWhatEveryRunChanges()
{
    HLM_REQUIRE_TESTDB(tdb);
    prepareFolder(tdb, tdb.folder());
    QCOMPARE(runUpdate({QStringLiteral("INSTALL"), QStringLiteral("--data"), tdb.folder()}).exitCode, 0);
    {
        // A table of an earlier release goes.
        TDBWithSession s;
        // The inner block ends the session before the next Update starts, so the test itself does
        // not keep the database busy.
        sql::execBatch(s.db(), {QStringLiteral("CREATE TABLE DiaryLog (Id INTEGER)")});
    }
    const RunResult r = runUpdate({QStringLiteral("--data"), tdb.folder()});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The log now describes the second run only. The Creating Table lines of the installation are
    // gone from it, or the loop below would fail.
    const QStringList log = logTexts(tdb.folder());
    QVERIFY(log.contains(QStringLiteral("Upgrading existing database")));
    QStringList restructured;
    for (const QString& line : log) {
        QVERIFY2(!line.startsWith(QLatin1String("Creating Table")), qPrintable(line));
        // Both ends of the line are tested to pick out the single tables and leave out the step
        // Restructuring Addresses.
        if (line.startsWith(QLatin1String("Restructuring ")) && line.endsWith(QLatin1String(" Table")))
            restructured << line;
    }
    // The list has to match exactly. A further table in it would mean that a run on an up-to-date
    // database still finds a difference to apply.
    QCOMPARE(restructured, (QStringList{QStringLiteral("Restructuring Branches Table"),
                                        QStringLiteral("Restructuring Diary Table")}));
    {
        TDBWithSession s;
        QVERIFY(!dialectOf(s.db()).tableExists(s.db(), QStringLiteral("DiaryLog")));
    }
    QVERIFY(r.out.contains(QStringLiteral("Hollowmere has been successfully upgraded to the latest version.")));
    verifyCompleteDatabase();
}

// The word in small letters is accepted as an argument, and on an existing database the run goes
// the way of an upgrade.
void TstUpdate::lowerCaseInstallUpgrades()
{
    HLM_REQUIRE_TESTDB(tdb);
    prepareFolder(tdb, tdb.folder());
    QCOMPARE(runUpdate({QStringLiteral("INSTALL"), QStringLiteral("--data"), tdb.folder()}).exitCode, 0);
    QCOMPARE(runUpdate({QStringLiteral("install"), QStringLiteral("--data"), tdb.folder()}).exitCode, 0);
    QVERIFY(logTexts(tdb.folder()).contains(QStringLiteral("Upgrading existing database")));
}

void TstUpdate::consoleRunNeedsNoWindow()
{
    HLM_REQUIRE_TESTDB(tdb);
    prepareFolder(tdb, tdb.folder());
    // With a display set, only the console run gets by without opening it.
    const RunResult r = runUpdate({QStringLiteral("--console"), QStringLiteral("--data"), tdb.folder()}, true);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // On the console the steps are written to standard output, where a window would otherwise show
    // them.
    QVERIFY(r.out.contains(QStringLiteral("Creating Database Triggers")));
    QVERIFY(r.out.contains(QStringLiteral("Hollowmere database has been successfully installed.")));
    verifyCompleteDatabase();
}

// The rows cover a start that fails on its arguments and one that fails on its folder.
void TstUpdate::badStartChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("unknown argument") << "argument";
    QTest::newRow("folder is a file") << "file";
}

void TstUpdate::badStartChangesNothing()
{
    QFETCH(QString, kind);
    // No database is needed, because the program has to give up before it opens one.
    QTemporaryDir dir;
    RunResult r;
    if (kind == QLatin1String("argument")) {
        r = runUpdate({QStringLiteral("--bogus"), QStringLiteral("--data"), dir.path()});
    } else {
        // A folder cannot be created below a plain file, so the path with /data added fails on any
        // file system, whatever the user's rights.
        const QString file = dir.filePath(QStringLiteral("not-a-folder"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        r = runUpdate({QStringLiteral("INSTALL"), QStringLiteral("--data"), file + QStringLiteral("/data")});
    }
    QVERIFY(r.exitCode != 0);
    QVERIFY(!r.err.trimmed().isEmpty());
    // Hidden entries are counted too, so a lock or a log left behind would be seen. For the file
    // case the 1 is the file that the test made.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
             kind == QLatin1String("file") ? 1 : 0);
}

// A kill gives the program no chance to tidy up, so the folder is left with a partly built
// database. The next run has to complete it without being told to install.
void TstUpdate::killedRunIsFinishedByTheNext()
{
    HLM_REQUIRE_TESTDB(tdb);
    prepareFolder(tdb, tdb.folder());
    // Stop the first run dead somewhere among the tables.
    QProcess p;
    startUpdate(p, {QStringLiteral("INSTALL"), QStringLiteral("--data"), tdb.folder()});
    QVERIFY(p.waitForStarted());
    QElapsedTimer t;
    t.start();
    // The log is polled every millisecond, for at most a minute, and the kill comes as soon as the
    // Houses table is mentioned. The exact point differs from run to run, and the next run has to
    // cope with any of them.
    while (t.elapsed() < 60000 && p.state() == QProcess::Running) {
        if (logTexts(tdb.folder()).contains(QStringLiteral("Creating Table Houses"))) {
            p.kill();
            break;
        }
        QThread::msleep(1);
    }
    // Waiting for the end makes sure that the killed process has let go of the folder and the
    // database before the next one starts.
    p.waitForFinished();

    const RunResult r = runUpdate({QStringLiteral("--data"), tdb.folder()});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    verifyCompleteDatabase();
    // One more run shows that the recovered database is in the normal state and does not gain rows
    // when upgraded again.
    const RunResult again = runUpdate({QStringLiteral("--data"), tdb.folder()});
    QCOMPARE(again.exitCode, 0);
    verifyCompleteDatabase();
}

// The first run is held still while it has the folder; the second ends at once
// with its own message and leaves the first run's log alone.
void TstUpdate::secondRunOnTheFolderEndsAtOnce()
{
    HLM_REQUIRE_TESTDB(tdb);
    prepareFolder(tdb, tdb.folder());
    QProcess first;
    startUpdate(first, {QStringLiteral("INSTALL"), QStringLiteral("--data"), tdb.folder()});
    QVERIFY(first.waitForStarted());
    // The first line of the log shows that the first run has the folder. Polling is needed because
    // the time it takes to start is not known.
    QTRY_VERIFY_WITH_TIMEOUT(logTexts(tdb.folder()).contains(QStringLiteral("Update Started")), 30000);
    ::kill(pid_t(first.processId()), SIGSTOP);
    // Read while the first run is stopped, so the list cannot grow between this reading and the
    // second run.
    const QStringList logBefore = logTexts(tdb.folder());

    const RunResult second = runUpdate({QStringLiteral("--data"), tdb.folder()});
    ::kill(pid_t(first.processId()), SIGCONT);
    // The first run was allowed to continue before this check, as a failing check leaves the test
    // at once. A folder in use has its own exit code, 4, different from the 2 given when the
    // database is in use.
    QCOMPARE(second.exitCode, 4);
    QVERIFY2(second.err.contains(QStringLiteral("Update is already running on the data folder")), qPrintable(second.err));
    // Only the earlier lines are compared, because the first run is going again and may have added
    // more. A second run that had started the log afresh would have changed them.
    QCOMPARE(logTexts(tdb.folder()).mid(0, logBefore.size()), logBefore);

    QVERIFY(first.waitForFinished(120000));
    QCOMPARE(first.exitCode(), 0);
    verifyCompleteDatabase();
    // The lock went with the first run.
    QCOMPARE(runUpdate({QStringLiteral("--data"), tdb.folder()}).exitCode, 0);
}

// "--data ''" is a mistake: never the default folder.
void TstUpdate::emptyDataFolderIsRefused()
{
    QTemporaryDir home;
    // The three ways to give no folder: an empty argument, nothing after the equals sign, and the
    // option as the last word.
    for (const QStringList& args : {QStringList{QStringLiteral("INSTALL"), QStringLiteral("--data"), QString()},
                                    QStringList{QStringLiteral("INSTALL"), QStringLiteral("--data=")},
                                    QStringList{QStringLiteral("INSTALL"), QStringLiteral("--data")}}) {
        QProcess p;
        // Both variables that could lead to a default folder point to the temporary one. A run
        // that fell back to its default would leave files there, and the check for an empty folder
        // would notice.
        startUpdate(p, args, {{QStringLiteral("HLM_DATA"), home.path()}, {QStringLiteral("XDG_DATA_HOME"), home.path()}});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("--data needs a folder")));
        QVERIFY(QDir(home.path()).isEmpty());
    }
}

// The folder Update makes and every file in it belong to the user alone.
void TstUpdate::filesAreTheUsersOwn()
{
    // The database folder is one level below the test folder and does not exist yet for SQLite, so
    // its permissions come from Update and not from the test.
    HLM_REQUIRE_TESTDB(tdb);
    const bool sqlite = tdb.engine() == Engine::SQLite;
    // SQLite: Update makes the folder; PostgreSQL needs its connection setting there first.
    const QString folder = tdb.folder() + QStringLiteral("/data");
    if (!sqlite) {
        QVERIFY(QDir().mkpath(folder));
        prepareFolder(tdb, folder);
    }
    const RunResult r = runUpdate({QStringLiteral("INSTALL"), QStringLiteral("--data"), folder});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QStringList files{QStringLiteral("Update.Log"), QStringLiteral("Update.lock")};
    // Declared outside the block so that the session lives until the files have been checked.
    // SQLite normally removes the -wal and -shm files when the last connection closes.
    TDBWithSession s;
    if (sqlite) {
        // Checked only for SQLite, since for PostgreSQL the test made the folder itself.
        QCOMPARE(fileMode(folder), 0700);
        // SQLite makes the write-ahead files like the database file, while it is open.
        Database::configure(connectionSettingsFor(folder));
        // The value does not matter. The query makes SQLite open the database, and with it the two
        // extra files.
        sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM Admin"));
        files << QStringLiteral("Hollowmere.db") << QStringLiteral("Hollowmere.db-wal") << QStringLiteral("Hollowmere.db-shm");
    }
    for (const QString& f : files) {
        // Existence is checked first, so that a missing file is not reported as one with wrong
        // permissions.
        QVERIFY2(QFileInfo::exists(QDir(folder).filePath(f)), qPrintable(f));
        QVERIFY2(fileMode(QDir(folder).filePath(f)) == 0600, qPrintable(f));
    }
}

// A folder and files left readable by others by an older installation are
// made the user's own by the next run.
void TstUpdate::existingFilesAreTightened()
{
    // The files exist before the run with wider permissions, so setting the mode only when
    // creating a file would not be enough to pass.
    HLM_REQUIRE_TESTDB(tdb);
    const QString folder = tdb.folder();
    prepareFolder(tdb, folder);
    QVERIFY(QDir(folder).mkpath(QStringLiteral("Locks")));
    const QStringList loose{QStringLiteral("Settings.ini"), QStringLiteral("Update.Log"), QStringLiteral("Locks/Login-x.lock")};
    for (const QString& f : loose) {
        QFile file(QDir(folder).filePath(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The mode is set explicitly, as the mode of a newly created file depends on the umask of
        // whoever runs the test.
        QVERIFY(::chmod(QFile::encodeName(file.fileName()).constData(), 0644) == 0);
    }
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    const RunResult r = runUpdate({QStringLiteral("INSTALL"), QStringLiteral("--data"), folder});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(fileMode(folder), 0700);
    // Subfolders are covered too, and so is the lock file inside, which this run has no need to
    // open for itself.
    QCOMPARE(fileMode(QDir(folder).filePath(QStringLiteral("Locks"))), 0700);
    for (const QString& f : loose)
        QVERIFY2(fileMode(QDir(folder).filePath(f)) == 0600, qPrintable(f));
}

// Update refuses to run while a user is logged in, naming the user; a login is
// refused while Update runs; each goes ahead once the other has gone.
void TstUpdate::loggedInUsersAndUpdateKeepApart()
{
    // The lock works both ways, and the test goes through four stages: a user is in and Update is
    // refused, the user leaves and Update starts, a login is refused meanwhile, and after the run
    // the login succeeds.
    HLM_REQUIRE_TESTDB(tdb);
    RunResult r = installInto(tdb);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    tdb.activate();
    {
        TDBWithSession s;
        // The login needs a branch marked as this one and a user belonging to it. A new
        // installation has neither.
        sql::exec(s.db(), QStringLiteral("INSERT INTO Branches (Mnem, BranchName, ThisBranch) VALUES ('ABC', 'Abbey', ?)"), {true});
        sql::exec(s.db(), QStringLiteral("INSERT INTO Users (UserName, UserBranch, Password) VALUES ('Sam Jones', 'ABC', ?)"),
                  {HashPassword(QStringLiteral("pw"))});
    }
    // Declared outside the next block so that the login lasts after the rules object is gone; the
    // lock alone stands for the logged-in user.
    std::unique_ptr<TLoginLock> lock;
    {
        TLoginRules rules(false);
        QCOMPARE(rules.CheckLogin(QStringLiteral("Sam Jones"), QStringLiteral("pw")).Outcome, TLoginResult::LoggedIn);
        lock = rules.TakeLock();
    }
    r = runUpdate({QStringLiteral("--data"), tdb.folder()});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(QStringLiteral("Sam Jones is logged in")), qPrintable(r.err));
    // The refusal is written to the log as its last line as well as to the error output, so it can
    // be looked up later.
    QVERIFY(logTexts(tdb.folder()).last().contains(QStringLiteral("Sam Jones")));

    lock.reset();
    // The refused run has left a log. Without removing it, the wait below could take an old line
    // for the start of the new run.
    QFile::remove(UpdateLogFile::fileName(tdb.folder()));
    QProcess update;
    startUpdate(update, {QStringLiteral("--data"), tdb.folder()});
    QVERIFY(update.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(logTexts(tdb.folder()).contains(QStringLiteral("Update Started")), 30000);
    ::kill(pid_t(update.processId()), SIGSTOP);
    {
        TLoginRules rules(false);
        // Name and password are the ones that worked before, so the refusal can only come from the
        // running Update, and its message has to say so.
        const TLoginResult refused = rules.CheckLogin(QStringLiteral("Sam Jones"), QStringLiteral("pw"));
        QCOMPARE(refused.Outcome, TLoginResult::Failed);
        QCOMPARE(refused.Message, MsgUpdateRunning);
    }
    ::kill(pid_t(update.processId()), SIGCONT);
    QVERIFY(update.waitForFinished(120000));
    QCOMPARE(update.exitCode(), 0);
    // The same login works again once the process has ended, which shows that its lock was
    // released.
    TLoginRules rules(false);
    QCOMPARE(rules.CheckLogin(QStringLiteral("Sam Jones"), QStringLiteral("pw")).Outcome, TLoginResult::LoggedIn);
}

// Another Update on the same database (from another computer: another data
// folder naming the same server) is told so and changes nothing.
void TstUpdate::secondUpdateOnTheDatabaseIsRefused()
{
    HLM_REQUIRE_TESTDB(tdb);
    RunResult r = installInto(tdb);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    tdb.activate();
    {
        // Held as the other computer's run holds it.
        std::unique_ptr<DatabaseLock> other =
            Database::dialect().tryLock(Database::settings(), UpdateLockPurpose, updateLockKey(), 0);
        QVERIFY(other);
        // The folder itself is free, so the run passes the folder lock and is stopped by the lock
        // held in the database.
        r = runUpdate({QStringLiteral("--data"), tdb.folder()});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QStringLiteral("Another Update is already running on this database")), qPrintable(r.err));
    }
    // The lock object went out of scope with the block, so the same command now succeeds.
    QCOMPARE(runUpdate({QStringLiteral("--data"), tdb.folder()}).exitCode, 0);
}

// A damaged page in a table the upgrade would not touch stops the run before
// anything changes, with the message for a damaged database.
void TstUpdate::damagedDatabaseIsRefused()
{
    // The database is damaged directly in its file. This works only for SQLite, where the position
    // of a table's first page can be worked out.
    HLM_REQUIRE_TESTDB(tdb);
    RunResult r = installInto(tdb);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    if (tdb.engine() != Engine::SQLite) {
        // The server keeps its own pages whole; its upgrade runs on.
        QCOMPARE(runUpdate({QStringLiteral("--data"), tdb.folder()}).exitCode, 0);
        return;
    }
    tdb.activate();
    qint64 offset = 0;
    {
        TDBWithSession s;
        // Moves all changes from the write-ahead log into the database file and empties the log.
        // Otherwise a newer copy of the page could be read from the log and hide the damage.
        sql::exec(s.db(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const qint64 page = sql::scalar(s.db(), QStringLiteral("PRAGMA page_size")).toLongLong();
        const qint64 root = sql::scalar(s.db(), QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Portals'")).toLongLong();
        // SQLite numbers its pages from 1, so page r starts at (r - 1) times the page size. With
        // pages of 4096 bytes, root page 5 starts at byte 16384.
        offset = (root - 1) * page;
    }
    // Closes the pooled connections before the file is changed behind their back, so that none
    // still has the page in memory or the file open.
    TDBWithSession::clearPool();
    QFile file(tdb.settings().sqlitePath);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    // The 64 bytes cover the page header. Its first byte gives the page type, and 0x5A is none of
    // the types SQLite knows, so the page cannot be read as part of a table.
    file.write(QByteArray(64, '\x5a'));
    file.close();
    r = runUpdate({QStringLiteral("--data"), tdb.folder()});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("the database is damaged")), qPrintable(r.err));
    // Dropping the triggers is an early step of the upgrade. Its absence from the log shows that
    // the run stopped before it.
    QVERIFY(!logTexts(tdb.folder()).contains(QStringLiteral("Dropping Triggers")));
}

// Each row pairs a text as a database driver reports it with words the user should see. The two
// engines word a full disk differently but must lead to the same message, and a text that is not
// recognised gets the general one.
void TstUpdate::failureIsToldInTheProgramsWords_data()
{
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("opening");
    QTest::newRow("SQLite disk full") << "database or disk is full Unable to fetch row" << "the disk holding the database is full";
    QTest::newRow("PostgreSQL disk full") << "ERROR:  could not extend file \"base/1/2\": No space left on device (53100)"
                                          << "the disk holding the database is full";
    QTest::newRow("lost connection") << "server closed the connection unexpectedly" << "the connection to the database was lost";
    QTest::newRow("locked") << "database is locked" << "another program is using the database";
    QTest::newRow("damaged") << "database disk image is malformed" << "the database is damaged";
    QTest::newRow("other") << "near \"x\": syntax error" << "because of an error";
}

void TstUpdate::failureIsToldInTheProgramsWords()
{
    QFETCH(QString, driverText);
    QFETCH(QString, opening);
    // A second line is added because driver messages can span several lines, while the log keeps
    // one line for each entry.
    const UpdateFailure f = DescribeUpdateFailure(DbError(driverText + QStringLiteral("\nsecond line")));
    // Either form is accepted. The general case needs the second one: its words already begin with
    // because, so they are found inside the sentence but do not follow its opening.
    QVERIFY2(f.message.startsWith(QStringLiteral("The update stopped because ") + opening.section(' ', 0, 0)) ||
                 f.message.contains(opening),
             qPrintable(f.message));
    // The driver's own words are kept out of the message for the user but remain in the full text
    // and in the log line, where they help to find the cause.
    QVERIFY(!f.message.contains(driverText));
    QVERIFY(f.text().contains(driverText));
    QVERIFY(f.logLine().contains(driverText));
    QVERIFY(!f.logLine().contains(QLatin1Char('\n')));
}

void TstUpdate::cleanUpFolder()
{
    QTemporaryDir dir;
    QDir d(dir.path());
    // Creates an empty file, as the clean-up is judged here by names and places alone. The folders
    // have to exist before files are put in them.
    auto touch = [&](const QString& name) {
        QFile f(d.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    };
    d.mkdir(QStringLiteral("Dictionaries"));
    d.mkdir(QStringLiteral("Template"));
    touch(QStringLiteral("Template/old.dot"));
    touch(QStringLiteral("a.adl"));
    touch(QStringLiteral("b.adl"));
    // A file of this name is already at the destination. It must not stop the move: both files
    // count as moved, and neither is left in the main folder.
    touch(QStringLiteral("Dictionaries/b.adl"));
    // Of the three programs only Setup.exe is removed. The uninstaller and Update itself have to
    // stay, although they have the same extension.
    touch(QStringLiteral("Setup.exe"));
    touch(QStringLiteral("unins000.exe"));
    touch(QStringLiteral("Update.exe"));
    touch(QStringLiteral("british.adm"));
    QStringList lines;
    // The lines are collected through a callback, so the function can be tested without a log
    // file.
    CleanUpFolder(dir.path(), [&](const QString& l) { lines << l; });
    QVERIFY(lines.contains(QStringLiteral("Moved 2 *.adl files")));
    // A pattern that matches nothing still gets its line, with the number 0.
    QVERIFY(lines.contains(QStringLiteral("Moved 0 *.adu files")));
    QVERIFY(!d.exists(QStringLiteral("Template")));
    QVERIFY(!d.exists(QStringLiteral("a.adl")) && !d.exists(QStringLiteral("b.adl")));
    QVERIFY(d.exists(QStringLiteral("Dictionaries/a.adl")) && d.exists(QStringLiteral("Dictionaries/b.adl")));
    QVERIFY(!d.exists(QStringLiteral("Setup.exe")));
    QVERIFY(d.exists(QStringLiteral("unins000.exe")) && d.exists(QStringLiteral("Update.exe")));
    QVERIFY(!d.exists(QStringLiteral("british.adm")));
}

// Runs the update inside the test process so that the window can be examined before, between and
// after the calls.
void TstUpdate::windowShowsTheRunAndCannotCloseDuringIt()
{
    HLM_REQUIRE_TESTDB(tdb);
    prepareFolder(tdb, tdb.folder());
    UpdateOptions options;
    options.dataFolder = tdb.folder();
    options.install = true;
    TUpdateForm form(tdb.folder());
    UpdateRun run(options, form);
    // Window and run need each other: the run is built with the window it reports to, and the
    // window is then told about the run. The link has to be made before the window is shown and
    // used.
    form.setRun(&run);
    QString error;
    // Opening comes before running and reports its failure as text, which the test shows if it
    // goes wrong.
    QVERIFY2(run.Open(error), qPrintable(error));
    form.show();
    QCOMPARE(form.Label2->text(), QStringLiteral("Starting Update"));
    QVERIFY(!form.btnOk->isVisible());

    QCloseEvent early;
    // A close event starts out accepted, so finding it not accepted proves that the window refused
    // it. The run is open but not finished at this point.
    QApplication::sendEvent(&form, &early);
    QVERIFY(!early.isAccepted());

    run.RunUpdate();
    // RunUpdate returns when the work is done. The window changes to its final state only with
    // this separate call.
    form.runFinished();
    QCOMPARE(form.Label1->text(), QStringLiteral("Hollowmere database has been successfully installed."));
    QCOMPARE(form.Overall->value(), form.Overall->maximum());
    // The bar has one fixed maximum for an installation. Adding or removing a counted step changes
    // this number, and the bar must still end exactly full.
    QCOMPARE(form.Overall->maximum(), 87);
    QVERIFY(form.btnOk->isVisible());
    QVERIFY(!form.Label2->isVisible());

    // The spy has to be in place before the click, as it records only signals sent after it was
    // made.
    QSignalSpy continued(&form, &TUpdateForm::continued);
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    QCOMPARE(continued.count(), 1);
    QVERIFY(!form.isVisible());
}

// The window test needs widgets, so this main creates a full QApplication, unlike a main for tests
// without a GUI.
QTEST_MAIN(TstUpdate)
#include "tst_update.moc"
