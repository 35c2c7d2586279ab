/*
 * Keeps the shared database session, the logged-in user's settings and the login lock, and words
 * the message shown when the database cannot be opened. DataModuleCreate has to run first: it
 * opens the database and builds the three datasets that OpenAllTables then opens. UserLogin,
 * through a dialog, and LoginAs, by GUID, both end in completeLogin, which takes over the lock,
 * empties the user's temp folder, copies the Users row into Session and starts the timer that
 * checks the lock. HWDataModuleDestroy gives all this up again and is also run by the destructor.
 */
#include "DataModule.h"

#include "CaptureFlag.h"
#include "CredentialStore.h"
#include "DataFolder.h"
#include "DbError.h"
#include "DialogRunner.h"
#include "HWMisc.h"
#include "LoginDlgFrm.h"
#include "LoginLock.h"
#include "LoginRules.h"
#include "RecordValues.h"
#include "Skins.h"
#include "Sql.h"
#include "StoredRoutines.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>

namespace hlm {

THWDataModule* HWDataModule = nullptr;

namespace {

const QString kServerMessage = QStringLiteral("The Hollowmere Server is either not running or incorrectly configured!");

// A name typed by a person becomes one folder name and nothing more.
QString safeFolderName(const QString& name)
{
    // PrepareTempFolder deletes the folder of this name with all its contents, so dots and slashes
    // must not get through: they could lead the path out of TEMP. "Zoë O'Hara" becomes "ZO_
    // O_HARA".
    QString out;
    for (const QChar c : name.toUpper()) {
        const bool plain = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c.isDigit()
            || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(' ');
        out += plain ? c : QLatin1Char('_');
    }
    out = out.trimmed();
    // An empty name would make the path TEMP itself, and clearing it would take every user's
    // folder along.
    return out.isEmpty() ? QStringLiteral("_") : out;
}

} // namespace

QString NoDatabaseText(const QString& dataFolder)
{
    return QStringLiteral("There is no Hollowmere database in %1 yet. Run Update to make one, then start "
                          "Hollowmere again.")
        .arg(QDir::toNativeSeparators(dataFolder));
}

// Picks the text by searching the engine's message for known phrases, from the most specific cause
// to the general one. The order matters: a damaged database must be recognised before any text
// that tells the user to run Update.
QString DatabaseOpenFailureText(const QString& dataFolder, bool found, const QString& error)
{
    const QString folder = QDir::toNativeSeparators(dataFolder);
    // Without an error the database was either not found or has no Admin table; both get the
    // advice to run Update.
    if (error.isEmpty())
        return NoDatabaseText(dataFolder);
    const auto said = [&error](const char* pattern) {
        return QRegularExpression(QLatin1String(pattern), QRegularExpression::CaseInsensitiveOption).match(error).hasMatch();
    };
    // The two-argument arg() fills both places in one pass, so a percent sign with a digit in the
    // folder name or the error is not taken for a place marker.
    if (said("malformed|not a database|corrupt"))
        return QStringLiteral("The Hollowmere database in %1 is damaged and cannot be opened. Do not run Update or make a "
                              "new database over it: ask your administrator to restore it from the latest backup, or "
                              "contact Technical Support.\n\nDetail: %2")
            .arg(folder, error);
    // The engine may only say that it could not write (its shared-memory file, say):
    // a disk with next to no room left is then the cause.
    const QStorageInfo disk(dataFolder);
    // Less than 262144 bytes free counts as full, whatever the error says; a negative figure means
    // the free space is unknown and does not count.
    const bool diskFull = disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < 256 * 1024;
    if (said("disk is full|no space left|database or disk is full|SQLITE_FULL") || diskFull)
        return QStringLiteral("The disk holding the Hollowmere database in %1 is full. Free some space on it, then start "
                              "Hollowmere again.\n\nDetail: %2")
            .arg(folder, error);
    if (said("read-?only|cannot be written|permission denied|access denied|unable to open"))
        return QStringLiteral("Hollowmere cannot write to its database in %1: the folder or the database file is "
                              "read-only for you. Ask your administrator to give you write access, then start Hollowmere "
                              "again.\n\nDetail: %2")
            .arg(folder, error);
    // Tested only after the known causes, because found is also false when the failure came before
    // the database was looked for.
    if (!found)
        return NoDatabaseText(dataFolder);
    return QStringLiteral("The Hollowmere database in %1 could not be opened. Please contact Technical Support."
                          "\n\nDetail: %2")
        .arg(folder, error);
}

THWDataModule::THWDataModule(QObject* parent) : QObject(parent)
{
    // With this as the context object the connection ends with the module, so the lambda cannot
    // run on a destroyed one.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { m_quitting = true; });
    setObjectName(QStringLiteral("HWDataModule"));
    HWDataModule = this;
    DefineSharedPickLists(m_pickLists);
    // The registered function holds this pointer, which is why the destructor registers an empty
    // one in its place.
    RegisterGridEditors([this] { return EditorContext(); });
    LocalDBFolder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                        .filePath(QStringLiteral("Hollowmere"));

}

THWDataModule::~THWDataModule()
{
    if (m_quitting) {
        // The program is ending: the dictionary and the thesaurus are left on purpose
        // for the system to take back with the process. Freeing their many small
        // blocks one by one would only make the user wait for the window to go.
        (void)m_addictSpell.release();
        (void)m_addictThesaurus.release();
    }
    HWDataModuleDestroy();
    // Only the module the global pointer still names clears the pointer and the grid editors; if a
    // later module has replaced it, that one's registration stays.
    if (HWDataModule == this) {
        RegisterGridEditors({});
        HWDataModule = nullptr;
    }
}

// Resets the session's rights, opens the database and prepares the lookup datasets. Failures
// listed in the catch clauses do not reach the caller: they are logged, shown in a message and
// left in ProblemOpeningDatabase.
void THWDataModule::DataModuleCreate(const QStringList& arguments)
{
    Session.LoginGUID = NoUserGUID;
    SplashForm = nullptr;
    ProblemOpeningDatabase = false;
    Session.CanViewOtherBranchesProps = false;
    Session.CanViewOtherBranchesApps = false;
    Session.ViewYTD = false;

    // A failure anywhere here only means that the database is not open.
    // The embedded engine's file is looked for first: opening a missing one
    // would leave an empty file behind.
    bool embedded = true;
    // embedded starts as true so that a failure before the engine is known, such as a bad data
    // folder, is explained with its own text and not with the server message.
    bool found = false;
    QString failure;
    try {
        DataFolder = resolveDataFolder(arguments);
        checkDataFolder(DataFolder, false);
        TightenDataFolder(DataFolder);
        const ConnectionSettings settings = connectionSettingsFor(DataFolder);
        const Dialect& dialect = dialectFor(settings.engine);
        embedded = dialect.keepsDatabaseInFile();
        found = dialect.databaseFound(settings);
        if (found) {
            Database::configure(settings);
            RegisterSqliteRoutines();
            // Every change this program makes is recorded for the branch exchange.
            SetCaptureDefault(true);
            m_session = std::make_unique<TDBWithSession>();
            QSqlDatabase& db = m_session->db();
            // An empty or foreign database is as good as none.
            m_databaseOpen = Database::dialect().tableExists(db, QStringLiteral("Admin"));
        }
    } catch (const DataFolderError& e) {
        failure = e.message();
        m_databaseOpen = false;
    } catch (const DbError& e) {
        failure = e.message();
        m_databaseOpen = false;
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
        m_databaseOpen = false;
    }
    if (!failure.isEmpty())
        qWarning("The database could not be opened: %s", qPrintable(failure));

    Timings.ShowStartTimings = false;
    for (const QString& arg : arguments) {
        if (arg.toUpper() == QLatin1String("/SHOWTIMINGS"))
            Timings.ShowStartTimings = true;
    }

    if (m_databaseOpen) {
        QSqlDatabase& db = m_session->db();
        // The datasets are only built here, on the session's connection; OpenAllTables reads them.
        m_tblAdmin = std::make_unique<TTable>(db, QStringLiteral("Admin"));
        m_tblAdmin->SetName(QStringLiteral("tblAdmin"));
        m_tblUsersLookup = std::make_unique<TTable>(db, QStringLiteral("Users"));
        m_tblUsersLookup->SetName(QStringLiteral("tblUsersLookup"));
        m_tblUsersLookup->SetReadOnly(true);
        m_qRMLU = std::make_unique<TQuery>(db, QStringLiteral("SELECT * FROM RMClasses ORDER BY \"Group\", Type"));
        m_qRMLU->SetName(QStringLiteral("qRMLU"));
        m_qRMLU->SetReadOnly(true);
        // A few rows each: read whole on the module's connection, so that opening
        // them takes no second connection.
        for (TSqlDataSet* small : {static_cast<TSqlDataSet*>(m_tblAdmin.get()), static_cast<TSqlDataSet*>(m_tblUsersLookup.get()),
                                   static_cast<TSqlDataSet*>(m_qRMLU.get())})
            small->SetWholeResult(true);
    } else {
        // The session may already exist here, for instance when the Admin table is missing.
        // Dropping it makes dbHollowmere throw instead of handing out a connection to an unusable
        // database.
        m_session.reset();
        QApplication::beep();
        ShowMessageDlg(nullptr, embedded ? DatabaseOpenFailureText(DataFolder, found, failure) : kServerMessage, mtError,
                       {mbOK});
        ProblemOpeningDatabase = true;
    }
}

// Can run more than once, since the destructor calls it too: each step does nothing on what is
// already released. The datasets use the session's connection and so go before the session.
void THWDataModule::HWDataModuleDestroy()
{
    ReleaseLoginLock();
    m_qRMLU.reset();
    m_tblUsersLookup.reset();
    m_tblAdmin.reset();
    m_session.reset();
    m_databaseOpen = false;
    Branch.BranchList.clear();
    Branch.BranchMnemList.clear();
    UserList.clear();
    AdminSettings.BannerImageStream.clear();
}

// Needs a successful DataModuleCreate, because the datasets do not exist otherwise; CloseAllTables
// can be called without them.
void THWDataModule::OpenAllTables()
{
    m_tblAdmin->Open();
    m_tblUsersLookup->Open();
    m_qRMLU->Open();
}

void THWDataModule::CloseAllTables()
{
    if (m_tblAdmin)
        m_tblAdmin->Close();
    if (m_tblUsersLookup)
        m_tblUsersLookup->Close();
    if (m_qRMLU)
        m_qRMLU->Close();
}

// Throws DbError rather than returning a reference to nothing when no session is open.
QSqlDatabase& THWDataModule::dbHollowmere()
{
    if (!m_session)
        throw DbError(QStringLiteral("The database is not open."));
    return m_session->db();
}

// --- login -------------------------------------------------------------------------------

bool THWDataModule::UserLogin(QWidget* owner, const QString& notice)
{
    Session.SendEmailsInThreads = false;
    Session.IsFloating = false;
    Session.AbortedLogin = false;

    int users = 0;
    {
        // The block ends this database use before the dialog opens, which may stay on screen for a
        // long time.
        TModuleDb s(this);
        users = LoginUserCount(s.db());
        Session.AllBranchesInOneDatabase =
            sql::scalar(s.db(), QStringLiteral("SELECT AllBranchesInOneDatabase FROM Admin WHERE Options = ?"),
                        {QStringLiteral("OPTIONS")})
                .toBool();
    }

    bool result = false;
    // No users while Update is running gets a message of its own; no users otherwise just fails
    // the login without a dialog.
    if (users == 0 && TLoginLock::UpdateRunning()) {
        ShowMessageDlg(owner, MsgUpdateRunning, mtError, {mbOK});
    } else if (users > 0) {
        TLoginRules rules(Session.AllBranchesInOneDatabase);
        TLoginDlg dlg(owner, rules, notice);
        // Accepting the dialog is not enough: the rules must also have settled on a user.
        result = RunModal(dlg) == QDialog::Accepted && !rules.UserGUID().isEmpty();
        if (result)
            result = completeLogin(rules.UserGUID(), rules.UserName(), rules.TakeLock());
    }
    Session.AbortedLogin = !result;
    if (result)
        LoadUserList();
    return result;
}

// Logs a user in without the dialog. It fails for a GUID without a user name and when no lock is
// obtained; completeLogin is then not reached, so that user's temp folder stays untouched.
bool THWDataModule::LoginAs(const QString& userGUID)
{
    Session.SendEmailsInThreads = false;
    Session.IsFloating = false;
    QString name;
    {
        TModuleDb s(this);
        Session.AllBranchesInOneDatabase =
            sql::scalar(s.db(), QStringLiteral("SELECT AllBranchesInOneDatabase FROM Admin WHERE Options = ?"),
                        {QStringLiteral("OPTIONS")})
                .toBool();
        name = sql::scalar(s.db(), QStringLiteral("SELECT UserName FROM Users WHERE \"GUID\" = ?"), {userGUID}).toString();
    }
    std::unique_ptr<TLoginLock> lock = name.isEmpty() ? nullptr : TLoginLock::Acquire(userGUID);
    const bool result = lock && completeLogin(userGUID, name, std::move(lock));
    Session.AbortedLogin = !result;
    if (result)
        LoadUserList();
    return result;
}

// The lock is stored before the temp folder is emptied, because another copy running under the
// same username would be using that folder.
bool THWDataModule::completeLogin(const QString& userGUID, const QString& userName, std::unique_ptr<TLoginLock> lock)
{
    m_loginLock = std::move(lock);
    PrepareTempFolder(userName);
    Timings.AbsoluteTimingsBegin = QDateTime::currentDateTime();
    Timings.StartTimingsBegin = Timings.AbsoluteTimingsBegin;
    Timings.StartTimingsString.clear();
    checkpoint(0);
    checkpoint(1);
    const bool result = LoadLoginUser(userGUID);
    if (!result)
        ReleaseLoginLock(); // the user's row went away meanwhile
    else
        WatchLoginLock();
    checkpoint(2);
    checkpoint(3);
    checkpoint(4);
    return result;
}

// Does nothing and returns false unless the program was started with /SHOWTIMINGS.
bool THWDataModule::checkpoint(int step)
{
    if (!Timings.ShowStartTimings)
        return false;
    return Timings.Checkpoint(step, QDateTime::currentDateTime());
}

bool THWDataModule::LoadLoginUser(const QString& userGUID)
{
    TModuleDb s(this);
    QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT * FROM Users WHERE \"GUID\" = ?"), {userGUID});
    if (!q.next())
        return false;
    copyUserRecord(q.record());
    return true;
}

void THWDataModule::copyUserRecord(const QSqlRecord& r)
{
    Session.LoginUserName = RecordText(r, "UserName", 20);
    Session.LoginGUID = RecordText(r, "GUID");
    Session.UserGUID = Session.LoginGUID;
    Session.LoginUserEmail = RecordText(r, "UserEmail", 100);
    Session.UserFullName = RecordText(r, "FullName", 30);
    Session.UserTitle = RecordText(r, "Title", 50);
    Session.LoginInits = RecordText(r, "Initials", 4);
    Session.ThisUserBranchRef = RecordText(r, "UserBranch", 3);
    Session.DefSaleTypeInt = RecordInt(r, "DefSaleType");
    Session.ViewYTD = RecordFlag(r, "ViewYTD");
    Session.CanViewOtherBranchesApps = RecordFlag(r, "CanViewOtherBranchesApps");
    Session.CanViewOtherBranchesProps = RecordFlag(r, "CanViewOtherBranchesProps");
    Session.CanEditDatedNotes = RecordFlag(r, "CanEditDatedNotes");
    Session.AdminAccessRights = RecordInt(r, "AdminAccessRights");
    Session.DefaultAppTab = RecordInt(r, "DefaultAppTab");
    Session.PMAccess = RecordInt(r, "PMAccess");
    Session.PLAccess = RecordInt(r, "PLAccess");
    // Asked once the user's own rights are in Session. An administrator gets these two levels
    // whatever the Users row holds, so the lines must stay below the reads of PMAccess and
    // PLAccess.
    if (Session.IsAdminUser()) {
        Session.PMAccess = 3;
        Session.PLAccess = 2;
    }
    Session.CanEditPropStat = RecordFlag(r, "CanEditPropStat");
    Session.CANeditArchived = RecordFlag(r, "CanEditArchived");
    Session.ShowNotesAmendDT = RecordFlag(r, "ShowNotesAmendDT");
    copyMailLogin(r, "Users.ValidatedEmailPassword");
    Session.ShowAllDiaryUsers = RecordFlag(r, "ShowAllDiaryUsers");
    Session.ShowDashboard = RecordFlag(r, "ShowDashboard");
    Session.SendEmailsInThreads = RecordFlag(r, "SendEmailInThread");
    Session.ShowWhenEmailSent = RecordFlag(r, "ShowWhenEmailSent");
    Session.PinNotification = RecordFlag(r, "PinNotification");
    Session.DebugEmails = RecordFlag(r, "DebugEmails");
    Session.CanChangeBranch = RecordFlag(r, "CanChangeBranch");
    Session.CanSkipAppValidation = RecordFlag(r, "CanSkipAppValidation");
    Session.CanDelAllApps = RecordFlag(r, "CanDelAllApps");
    Session.IsFloating = RecordFlag(r, "IsFloating");
    Session.TemplateMethod = RecordInt(r, "TemplateMethod");
    Session.ActiveSkinName = RecordText(r, "SkinName");
}

void THWDataModule::copyMailLogin(const QSqlRecord& r, const char* what)
{
    Session.ValidatedEmailUsername = RecordText(r, "ValidatedEmailUsername", 40);
    // The column holds the password in protected form; Session keeps the opened text. The second
    // argument only names the credential in a warning.
    Session.ValidatedEmailPassword = credential(RecordText(r, "ValidatedEmailPassword"), what);
    Session.ValidatedEncryptionMethod = RecordInt(r, "ValidatedEncryptionMethod");
}

// Starts each login with an empty folder, removing what an earlier run left behind. MyTempFolder
// ends in a slash so that a file name can be appended directly.
void THWDataModule::PrepareTempFolder(const QString& loginName)
{
    const QString folder = QDir(LocalDBFolder).filePath(QStringLiteral("TEMP/") + safeFolderName(loginName));
    QDir dir(folder);
    if (dir.exists())
        dir.removeRecursively();
    QDir().mkpath(folder);
    Session.MyTempFolder = folder + QLatin1Char('/');
}

void THWDataModule::ReleaseLoginLock()
{
    if (m_loginLockWatch)
        m_loginLockWatch->stop();
    m_loginLock.reset();
}

const QString MsgLoginLockLost = QStringLiteral(
    "Hollowmere lost its connection to the database and another copy is now logged in with your username. "
    "This copy will close: please log in again once the other copy has closed.");

// Returns true while the lock is held, and also when there is none to lose. On a loss it tells
// listeners, informs the user and ends the event loop with exit code 1.
bool THWDataModule::CheckLoginLock()
{
    if (!m_loginLock || m_loginLock->KeepHeld())
        return true;
    // Released before the message is shown: the dialog runs an event loop, and a timer still
    // ticking there would call this method again.
    ReleaseLoginLock();
    emit loginLockLost();
    ShowMessageDlg(nullptr, MsgLoginLockLost, mtError, {mbOK});
    QCoreApplication::exit(1);
    return false;
}

// The timer is created on first use and belongs to the module; a later call restarts it with the
// new interval.
void THWDataModule::WatchLoginLock(int intervalMs)
{
    if (!m_loginLockWatch) {
        m_loginLockWatch = new QTimer(this);
        connect(m_loginLockWatch, &QTimer::timeout, this, [this] { CheckLoginLock(); });
    }
    m_loginLockWatch->start(intervalMs);
}

// DataFolder must be set already, as the key file is found through it. A failure is logged by the
// credential's name, without its value, and the text that came back is still returned.
QString THWDataModule::credential(const QString& stored, const char* what) const
{
    bool ok = true;
    const QString plain = UnprotectCredential(stored, InstallationKeyFile(DataFolder), &ok);
    if (!ok)
        qWarning("The stored credential %s cannot be opened with this installation's key", what);
    return plain;
}

// The lowest byte is red, then green, then blue, the reverse of the usual RRGGBB. 33023 is hex
// 0080FF and gives red 255, green 128, blue 0. The bits above these three bytes are ignored.
QColor ColorFromTColor(qint64 value)
{
    const auto v = quint32(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Each channel is decided alone: below 65 it becomes 255, otherwise 0. Black gives white and white
// gives black, but a background of 200, 30, 64 gives 0, 255, 255.
QColor StatusTextColor(const QColor& background)
{
    auto part = [](int c) { return c < 65 ? 255 : 0; };
    return QColor(part(background.red()), part(background.green()), part(background.blue()));
}

} // namespace hlm
