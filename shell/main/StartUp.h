#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

namespace hlm {

class THollowmere;
class THWDataModule;
class TSplashForm;

// --- the version gate -------------------------------------------------------------------

// A version text as one number: the first four parts a.b.c.d give
// a * 10,000,000 + b * 100,000 + c * 1,000 + d; a missing or non-numeric part
// counts as 0.
qint64 VersionNumber(const QString& version);

enum class TVersionGate {
    Same,       // the texts are equal: nothing to do
    Record,     // the program records its version in the settings row
    LaterStored // the database was last used by a later release: stop
};
TVersionGate CheckVersion(const QString& storedVersion, const QString& programVersion);
// The message that ends a program older than its database.
QString LaterVersionText(const QString& storedVersion, const QString& programVersion, const QString& supportEmail);
// The message that ends the program on a database without its capture triggers.
QString CaptureTriggersMissingText(const QString& supportEmail);
// The message that ends the program on a screen smaller than 1024 x 768.
QString ScreenTooSmallText(const QString& supportEmail);
inline constexpr int MinScreenWidth = 1024;
inline constexpr int MinScreenHeight = 768;

// The program file's version (at most 12 characters), else the build's release.
QString ProgramFileVersion();

// "United Kingdom" becomes "UK".
QString LocaleCountryName(const QString& englishName);

// The postcode kit's probe: its result code for a postcode look-up of "B1 1RY"
// in "UK". The address-entry subsystem installs it; without one the kit counts
// as missing.
using PostcodeKitProbe = std::function<int(const QString& postcode, const QString& country)>;
void SetPostcodeKitProbe(PostcodeKitProbe probe);
// Whether the probe's result means a working kit: >= 0, or -2 ("No Results Found").
bool PostcodeKitWorks(int result);

// The program's start-up, run against the main window: FormCreate and FormShow
// when the window is made and shown, then the two phases queued after it is on
// the screen. Phase 1 opens the database, logs in, loads the settings, checks
// the version and sets up the first branch; phase 2 enables the ribbon and
// starts the clock. A stop (database, login, version, screen) ends the program
// through the main window without a question.
class TStartUp : public QObject {
    Q_OBJECT

public:
    TStartUp(THollowmere& main, const QStringList& arguments, QObject* parent = nullptr);
    ~TStartUp() override;

    // The screen's size for the 1024 x 768 gate; by default the main window's screen.
    void setScreenSize(std::function<QSize()> screenSize);
    // What a stop does after HLMClosing is set; by default the main window's Terminate.
    void setStopper(std::function<void()> stopper);

    void FormCreate();
    void FormShow();

    THWDataModule* DataModule() const { return m_dm; }
    TSplashForm* Splash() const;
    bool Stopped() const { return m_stopped; }
    bool Finished() const { return m_finished; }

    // Fields the rest of the program reads.
    QString DataFolder;
    QString LocalDBFolder;
    QString LocaleCountry;
    QString ThisVersion;
    bool PCPlusInstalled = false;
    int AFDRetVal = 0;
    bool IsWordInstalled = false;
    bool EdgeReady = false;

public slots:
    void StartupPhase1();
    void StartupPhase2();
    void StartupDashboard();

signals:
    // Phase 2 has finished: the ribbon is enabled.
    void finished();
    // Start-up stopped; the program ends.
    void stopped();

private:
    void StartupCheckpoint(int step);
    // Before the login of a database that nobody can log in to (LoginUserCount): the branch's
    // administrator is made (by the first-run set-up when the branch has no name
    // yet). The administrator's key when the set-up chose its password, so the
    // start logs in as it; empty when the login dialog follows.
    QString firstAdministrator();
    void stop();
    bool versionGate();
    bool captureTriggersGate();
    void copyHelpFile();
    void installHelp();
    void fillDiaryLists();
    void probePostcodeKit();
    void readExistence();
    void setCrashReportMail();
    QString supportEmail() const;

    THollowmere& m_main;
    QStringList m_arguments;
    THWDataModule* m_dm = nullptr;
    std::function<QSize()> m_screenSize;
    std::function<void()> m_stopper;
    QDateTime m_phase1Start;
    bool m_stopped = false;
    bool m_finished = false;
};

} // namespace hlm
