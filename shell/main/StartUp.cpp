/*
 * Takes the program from the creation of its main window to a logged-in, usable state. FormCreate
 * finds the data folder, help and version; FormShow checks the screen and queues StartupPhase1,
 * which opens the data module, logs the user in, loads shared data and passes the version and
 * trigger gates. That queues StartupPhase2, which prepares the diary, looks for installed software
 * and enables the window. A failed check calls stop(), whose m_stopped flag makes a later phase
 * return at once. The data module exists only from StartupPhase1 on, so helpers used earlier test
 * m_dm.
 */
#include "shell/main/StartUp.h"

#include "reports/api/ReportWindows.h"
#include "sales/api/SalesWindows.h"
#include "shell/record/AddressFrm.h"
#include "platform/system/Clock.h"
#include "platform/system/CrashReporter.h"
#include "platform/system/DataFolder.h"
#include "shell/data/DataModule.h"
#include "platform/system/Desktop.h"
#include "platform/widgets/DialogRunner.h"
#include "sales/api/DiaryWindow.h"
#include "shell/main/HLMVersion.h"
#include "shell/common/HelpFile.h"
#include "shell/common/HLMVersionInfo.h"
#include "platform/widgets/HWMisc.h"
#include "platform/security/InstallSettings.h"
#include "shell/common/InstalledSoftware.h"
#include "shell/main/Main.h"
#include "shell/main/MandatoryFrm.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/main/SplashFrm.h"
#include "platform/db/Sql.h"
#include "schema/Triggers.h"
#include "platform/db/DbError.h"
#include "schema/DefaultUsers.h"
#include "shell/data/LoginLock.h"
#include "shell/data/LoginRules.h"
#include "platform/security/PasswordHash.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QMetaMethod>
#include <QMetaObject>
#include <QProgressBar>
#include <QScreen>
#include <QStandardPaths>
#include <QTextDocument>

namespace hlm {

namespace {

constexpr int HelpContextReleaseNotes = 2283;
const QString HelpFolderName = QStringLiteral("Help");
const QString& HelpIndex = THelpFile::ContentsPage;

// A function-local static is built on first use, so a probe can be set at any time before
// probePostcodeKit runs. It is empty until SetPostcodeKitProbe fills it.
PostcodeKitProbe& postcodeKitProbe()
{
    static PostcodeKitProbe probe;
    return probe;
}

// The mail transport of error reports; it lives as long as the program.
SmtpClient& crashReportTransport()
{
    static SmtpClient client;
    return client;
}

// Replaces the target folder as a whole, so files no longer in the source disappear from it. A
// false result can leave a partial copy behind.
bool copyFolder(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir source(from);
    // Each branch does its work before "&& ok", so one failure makes the result false without
    // keeping the remaining files from being copied.
    bool ok = true;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(source.relativeFilePath(path));
        if (it.fileInfo().isDir())
            ok = QDir().mkpath(target) && ok;
        else
            ok = QFile::copy(path, target) && ok;
    }
    return ok;
}

// "mm:ss:zzz SS.mmm's Overall" in red, for the end of the timing log.
QString overallLine(const QDateTime& now, qint64 elapsedMs)
{
    // A clock set back during the start would give a negative time, which counts as 0. Seconds are
    // not carried into minutes: 65432 ms reads "65.432".
    const qint64 ms = std::max<qint64>(elapsedMs, 0);
    return QStringLiteral("[COLOR=#FF0000]") + now.toString(QStringLiteral("mm:ss:zzz")) + QLatin1Char(' ')
        + QStringLiteral("%1").arg(ms / 1000, 2, 10, QLatin1Char('0')) + QLatin1Char('.')
        + QStringLiteral("%1").arg(ms % 1000, 3, 10, QLatin1Char('0')) + QStringLiteral("'s Overall[/COLOR]");
}

// The diary's event labels: caption and colour, by position.
struct DiaryLabel {
    const char* caption;
    QRgb colour;
};
// fillDiaryLists stores each label's position along with it, so inserting or reordering entries
// renumbers those that follow. The colours carry no alpha; QColor makes them opaque.
constexpr DiaryLabel DiaryLabels[] = {
    {"None", 0xFFFFFF},        {"Important", 0xF08080},     {"Business", 0x87CEFA},
    {"Personal", 0x90EE90},    {"Vacation", 0xE0E0E0},      {"Must Attend", 0xFFA500},
    {"Travel Required", 0xAFEEEE}, {"Needs Preparation", 0xEEE8AA}, {"Birthday", 0xDDA0DD},
    {"Anniversary", 0x66CDAA}, {"Phone Call", 0xFFE4B5},
};

// From 60 up the values must be whole hours, from 1440 whole days and from 10080 whole weeks,
// because reminderCaption divides without a remainder: 90 would read "1 hour".
constexpr int ReminderMinutes[] = {0,   5,   10,  15,  20,  30,   60,   120,  180,  240,  300,   360,  420,
                                   480, 540, 600, 660, 720, 1080, 1440, 2880, 4320, 5760, 10080, 20160};

// Picks the largest unit whose threshold the value reaches: 45 gives "45 minutes", 1080 "18
// hours", 1440 "1 day" and 20160 "2 weeks". The test for 720 must come before the hours, or it
// would read "12 hours".
QString reminderCaption(int minutes)
{
    auto plural = [](int n, const char* unit) {
        return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(unit)).arg(n == 1 ? "" : "s");
    };
    if (minutes < 60)
        return plural(minutes, "minute");
    if (minutes == 720)
        return QStringLiteral("0.5 days");
    if (minutes < 1440)
        return plural(minutes / 60, "hour");
    if (minutes < 10080)
        return plural(minutes / 1440, "day");
    return plural(minutes / 10080, "week");
}

} // namespace

// --- rules ---------------------------------------------------------------------------------

qint64 VersionNumber(const QString& version)
{
    static constexpr qint64 weights[] = {10000000, 100000, 1000, 1};
    const QStringList parts = version.trimmed().split(QLatin1Char('.'));
    qint64 number = 0;
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        bool ok = false;
        const qint64 part = parts.at(i).trimmed().toLongLong(&ok);
        if (ok && part > 0)
            number += part * weights[i];
    }
    return number;
}

TVersionGate CheckVersion(const QString& storedVersion, const QString& programVersion)
{
    if (storedVersion == programVersion)
        return TVersionGate::Same;
    return VersionNumber(storedVersion) > VersionNumber(programVersion) ? TVersionGate::LaterStored
                                                                         : TVersionGate::Record;
}

QString LaterVersionText(const QString& storedVersion, const QString& programVersion, const QString& supportEmail)
{
    return QStringLiteral("A later version (%1) of the software has been run (%2). Hollowmere will be terminated! "
                          "Please contact support on %3")
        .arg(storedVersion, programVersion, supportEmail);
}

QString ScreenTooSmallText(const QString& supportEmail)
{
    return QStringLiteral("This application cannot be run on a screen resolution of less than 1024 x 768. "
                          "Please contact support on  %1 for further information")
        .arg(supportEmail);
}

QString ProgramFileVersion()
{
    // Cut to 12 characters because versionGate cuts the stored version to the same length before
    // comparing the two.
    const QString version = THLMVersionInfo().FileVersion().left(12);
    return version.isEmpty() ? programVersion() : version;
}

QString LocaleCountryName(const QString& englishName)
{
    return englishName == QLatin1String("United Kingdom") ? QStringLiteral("UK") : englishName.left(100);
}

// Has to be called before StartupPhase1 reaches probePostcodeKit to have an effect on that start;
// without a probe the kit counts as not installed.
void SetPostcodeKitProbe(PostcodeKitProbe probe)
{
    postcodeKitProbe() = std::move(probe);
}

// Zero, positive results and -2 pass; -1 and anything below -2 fail.
bool PostcodeKitWorks(int result)
{
    return result >= 0 || result == -2;
}

// --- the start-up ------------------------------------------------------------------------

TStartUp::TStartUp(THollowmere& main, const QStringList& arguments, QObject* parent)
    : QObject(parent), m_main(main), m_arguments(arguments)
{
    // Evaluated when FormShow asks, not here, so it measures the screen the window is on by then.
    // Without a screen the QSize is invalid, with sides of -1, and FormShow treats it as too
    // small.
    m_screenSize = [this] {
        QScreen* screen = m_main.screen() ? m_main.screen() : QGuiApplication::primaryScreen();
        return screen ? screen->size() : QSize();
    };
    m_stopper = [this] { m_main.Terminate(); };
}

TStartUp::~TStartUp() = default;

void TStartUp::setScreenSize(std::function<QSize()> screenSize)
{
    m_screenSize = std::move(screenSize);
}

void TStartUp::setStopper(std::function<void()> stopper)
{
    m_stopper = std::move(stopper);
}

// Null before the data module exists and when it holds no splash, so callers must test the result.
TSplashForm* TStartUp::Splash() const
{
    return m_dm ? qobject_cast<TSplashForm*>(m_dm->SplashForm.data()) : nullptr;
}

QString TStartUp::supportEmail() const
{
    return m_main.MakerInfo().SupportEmail;
}

void TStartUp::FormCreate()
{
    // The ribbon stays disabled until the end of StartupPhase2, which also sets AllLoaded.
    m_main.enableRibbon(false);
    m_main.AllLoaded = false;
    m_main.HLMClosing = false;

    // A machine without a country setting (the "C" locale) names none.
    const QLocale::Territory territory = QLocale::system().territory();
    LocaleCountry = territory == QLocale::AnyTerritory ? QString()
                                                       : LocaleCountryName(QLocale::territoryToString(territory));
    m_main.setNotice(QStringLiteral("\u00A9 %1 Hollowmere").arg(ServerDate().year()));

    // Where the data lives decides where the maker's settings and the help are; a
    // folder that cannot be found is the data module's to report.
    try {
        // Both calls share one try block: if reading the settings throws after the folder was
        // found, DataFolder is cleared all the same.
        DataFolder = resolveDataFolder(m_arguments);
        m_main.setMakerInfo(TMakerInfo::fromInstallSettings(InstallSettings(DataFolder)));
    } catch (const std::exception&) {
        DataFolder.clear();
    }

    LocalDBFolder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                        .filePath(QStringLiteral("Hollowmere"));
    // The local folder must exist before the help is copied into it, and installHelp comes last
    // because it uses the LocalHelpFile that copyHelpFile sets.
    QDir().mkpath(LocalDBFolder);
    copyHelpFile();
    installHelp();

    ThisVersion = ProgramFileVersion();
}

// The help shipped in the data folder is copied to the local folder when the
// local copy is missing or older; a new copy means a new release was installed.
void TStartUp::copyHelpFile()
{
    m_main.NewHelpFile = false;
    // The early returns leave LocalHelpFile as it was, and installHelp then passes that value on
    // together with DataFolder.
    if (DataFolder.isEmpty())
        return;
    const QString shipped = QDir(DataFolder).filePath(HelpFolderName);
    const QString local = QDir(LocalDBFolder).filePath(HelpFolderName);
    const QFileInfo shippedIndex(QDir(shipped).filePath(HelpIndex));
    if (!shippedIndex.exists())
        return;
    const QFileInfo localIndex(QDir(local).filePath(HelpIndex));
    // Only the index page's modification time is compared, so changes to other pages reach the
    // local copy only when the shipped index is newer too.
    if (!localIndex.exists() || localIndex.lastModified() < shippedIndex.lastModified()) {
        // A failed copy leaves NewHelpFile false, so StartupPhase2 does not offer the recent
        // changes.
        m_main.NewHelpFile = copyFolder(shipped, local);
    }
    m_main.LocalHelpFile = local;
}

// Every help request of the program opens a page of this start's help.
void TStartUp::installHelp()
{
    InstallHelpFile(HelpFolderFor(m_main.LocalHelpFile, DataFolder));
}

void TStartUp::FormShow()
{
    if (m_main.HLMClosing) {
        m_main.close();
        return;
    }
    m_main.RestoreWindowPlacement();
    const QSize screen = m_screenSize();
    if (screen.width() < MinScreenWidth || screen.height() < MinScreenHeight) {
        ShowMessageDlg(&m_main, ScreenTooSmallText(supportEmail()), mtInformation, {mbOK});
        stop();
        return;
    }
    // Queued so that FormShow returns to the event loop before the long first phase begins.
    QMetaObject::invokeMethod(this, &TStartUp::StartupPhase1, Qt::QueuedConnection);
}

void TStartUp::stop()
{
    // The flags are set before the stopper runs, so whatever it triggers already sees a closing
    // program, and a phase still in the queue returns at once.
    m_stopped = true;
    m_main.HLMClosing = true;
    if (m_dm)
        m_dm->RemoveSplashScreen();
    m_stopper();
    emit stopped();
}

// The step number only labels the timing entry; it is not a bar position. StartupPhase1 reports 18
// and 19 before 6, and each of them moves the bar by one. Step 0 is timed without moving it.
void TStartUp::StartupCheckpoint(int step)
{
    if (!m_dm)
        return;
    m_dm->Timings.Checkpoint(step, QDateTime::currentDateTime());
    if (TSplashForm* splash = Splash(); splash && step != 0)
        splash->Advance();
}

// A non-empty result is the user StartupPhase1 passes to LoginAs; an empty one leads to the
// ordinary login. The second path returns empty even after creating the administrator, since that
// user still has to log in.
QString TStartUp::firstAdministrator()
{
    QString branchRef;
    {
        // The inner block ends this database session before the next one is opened below.
        TModuleDb s(m_dm);
        if (NeedsFirstRunSetup(s.db()))
            return FirstRunSetup(&m_main, *m_dm, LocaleCountry);
        branchRef = sql::scalar(s.db(), QStringLiteral("SELECT Mnem FROM Branches WHERE ThisBranch = ?"), {true})
                        .toString()
                        .left(3);
    }
    // A named branch without users: its administrator, whose password the
    // installation names or the login asks for (as after a reset).
    try {
        TModuleDb s(m_dm);
        // Without a configured password an empty string is stored in place of a hash; an empty
        // password is never hashed.
        const QString first = InstallSettings(m_dm->DataFolder).value(FirstAdminPasswordSetting);
        sql::Transaction tx(s.db());
        AddBranchAdministrator(s.db(), branchRef, first.isEmpty() ? QString() : HashPassword(first));
        // Committed before the setting is removed, so if the database refuses the new user, the
        // password is still there for the next start.
        tx.commit();
        // The installation's first password serves once.
        InstallSettings(m_dm->DataFolder).remove(FirstAdminPasswordSetting);
    } catch (const DbError& e) {
        // The error is shown but does not stop the start; the caller goes on to the ordinary
        // login.
        ShowMessageDlg(&m_main, e.message(), mtError, {mbOK});
    }
    return {};
}

void TStartUp::StartupPhase1()
{
    if (m_stopped)
        return;
    m_phase1Start = QDateTime::currentDateTime();

    // The banner connection is made before DataModuleCreate and LoadAdminSettings run, so a
    // settings signal from either is not missed.
    m_dm = new THWDataModule(&m_main);
    // The banner follows the administrator's settings each time they are read.
    connect(m_dm, &THWDataModule::AdminSettingsLoaded, &m_main, [this] {
        m_main.setBanner([this](QTextDocument& doc) { return m_dm->LoadBannerDocument(doc); });
    });
    m_dm->DataModuleCreate(m_arguments);
    if (m_dm->ProblemOpeningDatabase) {
        m_main.ProblemOpeningDatabase = true;
        stop();
        return;
    }
    // A new installation makes its administrator before anyone works in it,
    // once the database is known to be fit for this program.
    QString firstAdmin;
    // While Update works on it, the login says so and the program ends.
    if (LoginUserCount(TModuleDb(m_dm).db()) == 0 && !TLoginLock::UpdateRunning()) {
        // Checked here ahead of the general check further down, because firstAdministrator writes
        // to the database and must not touch one that belongs to a later version or lacks its
        // triggers.
        if (!versionGate() || !captureTriggersGate()) {
            stop();
            return;
        }
        firstAdmin = firstAdministrator();
    }
    // An unsuccessful login sets the same ProblemOpeningDatabase flags as a database that did not
    // open, on both the data module and the main window.
    if (firstAdmin.isEmpty() ? !m_dm->UserLogin(&m_main, m_main.notice()) : !m_dm->LoginAs(firstAdmin)) {
        m_dm->ProblemOpeningDatabase = true;
        m_main.ProblemOpeningDatabase = true;
        stop();
        return;
    }
    if (m_dm->Timings.AbsoluteTimingsBegin.isValid()) {
        // A real login: the splash shows the rest of the way, its first steps done.
        if (!DebuggerAttached()) {
            auto* splash = new TSplashForm(&m_main, m_main.notice());
            // The bar starts at 4, and each non-zero checkpoint then adds one.
            splash->PB()->setValue(4);
            m_dm->SplashForm = splash;
            splash->show();
            // Lets the splash appear now, because the loading below runs without returning to the
            // event loop.
            QCoreApplication::processEvents();
        }
    }
    if (m_dm->Session.ActiveSkinName.size())
        m_main.ApplyUserSkin(m_dm->Session.ActiveSkinName);

    m_dm->LoadBranches();
    m_dm->LoadPipelineBranches();
    m_dm->LoadClassifications();
    m_dm->LoadAdminSettings();
    m_dm->LoadCommissionRates();
    m_dm->LoadSalesStatusColours();
    m_dm->OpenAllTables();
    StartupCheckpoint(18);

    fillDiaryLists();
    StartupCheckpoint(19);

    // This check covers starts that skipped the one above because users already existed. Returning
    // here means StartupPhase2 is never queued.
    if (!versionGate() || !captureTriggersGate()) {
        stop();
        return;
    }
    StartupCheckpoint(6);

    // Asked again so that a database which already has users can still go through the setup. The
    // returned name is not needed, as someone is logged in by now.
    if (NeedsFirstRunSetup(TModuleDb(m_dm).db()))
        FirstRunSetup(&m_main, *m_dm, LocaleCountry);

    probePostcodeKit();
    StartupCheckpoint(7);

    readExistence();
    StartupCheckpoint(8);
    StartupCheckpoint(9);

    m_main.setSettings(m_dm->Settings);
    // Each list of events is stored within a single unit of its own, not one unit per event.
    m_main.setEventStore([this](const QList<TEventParams>& events) {
        db::InOwnUnit([&](db::Unit& unit) {
            for (const TEventParams& e : events)
                m_dm->SQLStoreEvent(unit, e);
        });
    });
    setCrashReportMail();
    StartupCheckpoint(10);

    QMetaObject::invokeMethod(this, &TStartUp::StartupPhase2, Qt::QueuedConnection);
}

bool TStartUp::versionGate()
{
    TModuleDb s(m_dm);
    // A null or empty version becomes an empty string, which counts as 0 and so normally takes the
    // Record path.
    const QString stored =
        sql::scalar(s.db(), QStringLiteral("SELECT Version FROM Admin WHERE Options = ?"), {QStringLiteral("OPTIONS")})
            .toString()
            .left(12);
    switch (CheckVersion(stored, ThisVersion)) {
    case TVersionGate::Same:
        return true;
    case TVersionGate::LaterStored:
        // The splash stays on top of other windows and could cover the message, so it goes first.
        m_dm->RemoveSplashScreen();
        ShowMessageDlg(&m_main, LaterVersionText(stored, ThisVersion, supportEmail()), mtInformation, {mbOK});
        return false;
    case TVersionGate::Record:
        sql::exec(s.db(), QStringLiteral("UPDATE Admin SET Version = ? WHERE Options = ?"),
                  {ThisVersion, QStringLiteral("OPTIONS")});
        return true;
    }
    return true;
}

QString CaptureTriggersMissingText(const QString& supportEmail)
{
    return QStringLiteral("The database is not ready: its last upgrade did not finish, so changes would not be "
                          "recorded for the other branches. Please run Update, then start Hollowmere again. "
                          "If this message appears again, please contact %1")
        .arg(supportEmail);
}

// Without its capture triggers the database would lose every change for the
// branch exchange without a word: the program stops, as for a later version.
bool TStartUp::captureTriggersGate()
{
    // Both callers evaluate this after versionGate with ||, so a database of a later version gets
    // that message alone.
    TModuleDb s(m_dm);
    if (CaptureTriggersInPlace(s.db()))
        return true;
    m_dm->RemoveSplashScreen();
    ShowMessageDlg(&m_main, CaptureTriggersMissingText(supportEmail()), mtError, {mbOK});
    return false;
}

void TStartUp::fillDiaryLists()
{
    // The list is cleared first, so filling it again replaces the entries instead of doubling
    // them.
    TPickList& colours = m_dm->PickList(QStringLiteral("DefDiaryColors"));
    colours.BeginUpdate();
    colours.Clear();
    int index = 0;
    for (const DiaryLabel& label : DiaryLabels)
        colours.Add(QLatin1String(label.caption), QColor(label.colour), index++);
    colours.EndUpdate();

    TPickList& reminders = m_dm->PickList(QStringLiteral("DefAlarmMinutesBefore"));
    reminders.BeginUpdate();
    reminders.Clear();
    // The value stored with each caption is the number of minutes, for example 120 with "2 hours".
    for (int minutes : ReminderMinutes)
        reminders.Add(reminderCaption(minutes), minutes, 0);
    reminders.EndUpdate();
}

void TStartUp::probePostcodeKit()
{
    // The defaults mean "not installed" and hold when there is no probe.
    // SetAddressEntryEnvironment is called on every path, so address entry learns the country even
    // without the kit.
    PCPlusInstalled = false;
    AFDRetVal = 0;
    const PostcodeKitProbe& probe = postcodeKitProbe();
    if (!probe) {
        SetAddressEntryEnvironment(false, LocaleCountry);
        return;
    }
    try {
        // If the probe throws, AFDRetVal stays 0, a value PostcodeKitWorks would accept;
        // PCPlusInstalled is therefore the one to consult.
        AFDRetVal = probe(QStringLiteral("B1 1RY"), QStringLiteral("UK"));
        PCPlusInstalled = PostcodeKitWorks(AFDRetVal);
    } catch (const std::exception&) {
        PCPlusInstalled = false;
    }
    SetAddressEntryEnvironment(PCPlusInstalled, LocaleCountry);
}

// One unarchived row is enough to answer each question, hence LIMIT 1; archived records do not
// count.
void TStartUp::readExistence()
{
    TModuleDb s(m_dm);
    m_main.setPropertiesExist(
        sql::exec(s.db(), QStringLiteral("SELECT HouseRef FROM Houses WHERE Archived = FALSE LIMIT 1")).next());
    m_main.setApplicantsExist(
        sql::exec(s.db(), QStringLiteral("SELECT ProspRef FROM Prospects WHERE Archived = FALSE LIMIT 1")).next());
}

void TStartUp::setCrashReportMail()
{
    // The callback captures the module pointer and the support address rather than this. The
    // address is fixed here, while the branch and session values are read anew for each report.
    THWDataModule* dm = m_dm;
    const QString support = supportEmail();
    // Asked each time a report is written, so changed settings count.
    CrashReporter::setMail(
        [dm, support] {
            // The callback can outlive the data module, so the pointer is compared with the global
            // one before it is used; if they differ, no mail settings are returned.
            if (!HWDataModule || HWDataModule != dm)
                return std::optional<CrashReportMail>();
            const TUserSession& user = dm->Session;
            return CrashReportMailFor(dm->Branch.EMailServer, dm->Branch.ThisEmail, user.ValidatedEmailUsername,
                                      user.ValidatedEmailPassword, dm->Branch.SMTPPort,
                                      user.ValidatedEncryptionMethod, support);
        },
        &crashReportTransport());
}

void TStartUp::StartupPhase2()
{
    if (m_stopped)
        return;
    // The wait cursor and the disabled updates are undone separately below; a new early return
    // between them would have to restore both.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_main.setUpdatesEnabled(false);

    // The diary subsystem's hidden global diary, when it is part of this build.
    if (ModuleRegistry::instance().has<TDiaryRequest>()) {
        // When no window comes back, checkpoints 12 and 13 are left out and the bar ends two steps
        // shorter.
        if (QWidget* diary = ModuleRegistry::instance().open(TDiaryRequest{.owner = &m_main})) {
            diary->setProperty("IsVisible", false);
            m_main.setDiaryForm(diary);
            // The registry returns a plain QWidget, so the diary interface has to be asked for. A
            // window without it is still handed to the main window but not loaded.
            auto* calendar = dynamic_cast<IDiaryWindow*>(diary);
            if (calendar)
                calendar->ReLoadDiary();
            StartupCheckpoint(12);
            if (calendar)
                calendar->FilterToDoTable();
            StartupCheckpoint(13);
        }
    }

    m_main.setUpdatesEnabled(true);
    StartupCheckpoint(14);

    int platform = 0;
    IsWordInstalled = DetectWordInstalled(platform);
    StartupCheckpoint(15);
    EdgeReady = IsWebView2Installed();
    StartupCheckpoint(16);

    QApplication::restoreOverrideCursor();
    // The cursor is restored before this question, and a start that shows its timings does not ask
    // it, so waiting for an answer does not distort the log.
    if (m_main.NewHelpFile && !m_dm->Timings.ShowStartTimings) {
        m_dm->RemoveSplashScreen();
        const int answer = ShowMessageDlg(
            &m_main,
            QStringLiteral("A new version of HLM has been installed (%1). Do you wish to see the recent changes?")
                .arg(ThisVersion),
            mtConfirmation, {mbYes, mbNo}, 0, {QStringLiteral("Show"), QStringLiteral("Don't Show")});
        if (answer == mrYes)
            ShowHelpContext(HelpContextReleaseNotes);
    } else {
        StartupCheckpoint(17);
    }

    m_main.AllLoaded = true;
    m_main.enableRibbon(true);
    // The dictionaries take a while to load and nothing at start needs them: they
    // come in behind the enabled window, and editors underline once they arrive.
    m_dm->SetupSpellingInBackground();

    const bool admin = m_dm->Session.IsAdminUser();
    // An administrator, or a run under a debugger, gets the bug test and no dashboard, whatever
    // ShowDashboard says.
    if (admin || DebuggerAttached())
        m_main.setBugTestVisible(true);
    else if (m_dm->Session.ShowDashboard)
        QMetaObject::invokeMethod(this, &TStartUp::StartupDashboard, Qt::QueuedConnection);

    m_main.TimeTimerTimer();

    StartupCheckpoint(20);
    m_dm->RemoveSplashScreen();

    TStartupTimings& timings = m_dm->Timings;
    if (timings.ShowStartTimings && !timings.StartTimingsString.isEmpty()) {
        // One reading of the clock serves both the printed time and the elapsed time, so the two
        // agree.
        const QDateTime now = QDateTime::currentDateTime();
        const QString log = timings.StartTimingsString + overallLine(now, timings.AbsoluteTimingsBegin.msecsTo(now));
        ShowMessageDlg(&m_main, log, mtInformation, {mbOK});
    }
    timings.ShowStartTimings = false;

    m_main.startClock();
    // Set before the signal, so a slot connected to finished() already finds the start complete.
    m_finished = true;
    emit finished();
}

void TStartUp::StartupDashboard()
{
    if (m_stopped || !m_dm)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_dm->Session.LoginUserName != QLatin1String("Default") && ModuleRegistry::instance().has<TDashboardRequest>())
        OpenDocument(&m_main, TDashboardRequest{.owner = &m_main});
    // Cleared even when no dashboard was opened, so the request is used up after one attempt.
    m_dm->Session.ShowDashboard = false;
    QApplication::restoreOverrideCursor();
}

} // namespace hlm
