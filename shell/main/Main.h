#pragma once

#include "platform/system/CrashReporter.h"
#include "shell/data/LogParams.h"
#include "shell/main/MailSentAlert.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/main/Frame.h"
#include "shell/data/Settings.h"
#include "shell/main/SupportFrm.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QStackedWidget;
class QTextBrowser;
class QTextDocument;
class QTimer;
class QToolButton;

namespace hlm {

class InstallSettings;
class MailTransport;
class Ribbon;

// The maker's support address and web site: settings of the installation.
struct TMakerInfo {
    QString SupportEmail;
    QString WebSite;
    // "SupportEmail" and "WebSite" of the installation's settings.
    static TMakerInfo fromInstallSettings(const InstallSettings& settings);
};

// How a module's window is shown.
enum class TOpenMode { Document, Modal };

// The main window: the ribbon frame of every other window, which open inside
// it as tabbed documents.
//
// Start-up drives it through: enableRibbon, setSettings, setMakerInfo,
// setNotice, setPropertiesExist/setApplicantsExist, setDiaryForm,
// setBannerDocument, setBugTestVisible, ApplyUserSkin, RestoreWindowPlacement,
// setSupportSettingsProvider and startClock. Subsystems add their windows to
// ModuleRegistry by request type; their actions are enabled from then on.
class THollowmere : public QMainWindow, public IFrame {
    Q_OBJECT

public:
    explicit THollowmere(QWidget* parent = nullptr);
    ~THollowmere() override;

    // --- fields other windows read and keep ------------------------------------
    QString LastPropGUID;
    QString LastAppGUID;
    QStringList MRUHGUIDList; // oldest first
    QStringList MRUPGUIDList;
    bool DontMerge = false;
    bool HLMClosing = false;
    bool AllLoaded = false;
    bool ProblemOpeningDatabase = false;
    // Set by start-up when it copied the help file at this start; the local
    // copy is then removed when "ADMIN" closes the program.
    bool NewHelpFile = false;
    QString LocalHelpFile;
    QString ActiveSkinName;
    int HelpContext = 0; // the main window's own help topic; 0: the contents

    // The logged-in user, this branch and the administrator's settings, as the
    // data module holds them (not copied: the window reads them as they are
    // reloaded). Call again after a reload so that the actions follow.
    const THLMSettings& Settings() const { return *m_settings; }
    void setSettings(const THLMSettings& settings);
    const TMakerInfo& MakerInfo() const { return m_maker; }
    void setMakerInfo(const TMakerInfo& info);

    bool PropertiesExist() const { return m_propertiesExist; }
    bool ApplicantsExist() const { return m_applicantsExist; }
    void setPropertiesExist(bool exist) override;
    void setApplicantsExist(bool exist) override;
    int UnSentEmailCount() const { return m_unsentEmails; }
    void setUnSentEmailCount(int count);

    // --- start-up entry points ------------------------------------------------
    void enableRibbon(bool enable);
    bool ribbonEnabled() const;
    // The notice of the first status-bar panel (year and company).
    void setNotice(const QString& notice);
    QString notice() const;
    QString statusPanelText(int index) const;
    bool statusPanelVisible(int index) const;
    // The hidden global diary; its action shows it as a document.
    void setDiaryForm(QWidget* diary);
    QWidget* DiaryForm() const { return m_diary; }
    bool diaryShown() const;
    // The administrator's banner behind the documents. The filler writes the
    // banner into the given document and says whether there is one to show
    // (the data module's LoadBannerDocument); none hides it.
    using BannerFiller = std::function<bool(QTextDocument&)>;
    void setBanner(const BannerFiller& fill);
    // The same from HTML; empty hides it.
    void setBannerDocument(const QString& html);
    bool bannerVisible() const;
    void setBugTestVisible(bool visible);
    // The clock of panel 3: every 60,000 ms once started.
    void startClock();
    void stopClock();
    bool clockRunning() const;
    void setClock(std::function<QDateTime()> now);
    // Places the window as HLMStorage last kept it; centred when never kept.
    void RestoreWindowPlacement();
    void StoreWindowPlacement();
    // Fills the support request's sender settings when it is sent; without
    // one they come from the settings (SupportSettingsFrom).
    void setSupportSettingsProvider(std::function<TSupportSettings()> provider);
    void setMailTransport(MailTransport* transport); // nullptr: the real SMTP client
    // Stores events in the data module's event log, all in one transaction.
    using EventStore = std::function<void(const QList<TEventParams>& events)>;
    void setEventStore(EventStore store);

    // --- skins ---------------------------------------------------------------
    // Applies a skin without storing it; false when there is none of that name.
    bool ApplyUserSkin(const QString& name);
    // The gallery's choice: applies the skin and stores it as the user's.
    bool SkinChanged(const QString& name);

    // --- documents and modules ------------------------------------------------
    // Shows the window as a tabbed document; it is freed when its tab closes.
    QMdiSubWindow* addDocument(QWidget* window);
    QList<QWidget*> documents() const;
    int documentCount() const;
    QWidget* activeDocument() const;
    bool IsViewingsFormOpen() const;
    // A property record window exposes its record as the property "HouseGUID".
    bool IsHousesFormOpen(const QString& houseGUID) const;
    bool cascaded() const;

    // --- what windows may ask of it (IFrame) -------------------------------------
    void showDocument(QWidget* window) override;
    void addRecentRecord(const QString& kind, const QString& guid) override;
    void removeRecentRecord(const QString& kind, const QString& guid) override;
    void setLastProperty(const QString& guid) override;
    void setLastApplicant(const QString& guid) override;
    bool applicantsExist() const override;
    void setDontMerge(bool dontMerge) override;
    QWidget* diaryWindow() const override;
    void showMailSentAlert(const TMailSentAlert& alert) override { ShowMailSentAlert(alert); }
    bool viewingsWindowOpen() const override { return IsViewingsFormOpen(); }
    bool propertyWindowOpen(const QString& houseGUID) const override { return IsHousesFormOpen(houseGUID); }

    // --- mail-sent alerts ------------------------------------------------------
    // The letters subsystem's "Email Sent" alert for a mail it has sent.
    TMailSentAlertWindow* ShowMailSentAlert(const TMailSentAlert& alert);
    QList<TMailSentAlertWindow*> mailSentAlerts() const;
    // The alert's first button: the letter history of the letter's client,
    // captioned with the client's name, moved to the letter. Beeps when the
    // letter is gone.
    void AlertWindowManagerButtonClick(const QString& letterGUID);

    // --- recently used records ------------------------------------------------
    // kind "P": applicants; anything else: properties.
    void AddToMRUList(const QString& kind, const QString& guid);
    void RemoveFromMRUList(const QString& kind, const QString& guid);

    // --- crash reporter -------------------------------------------------------
    // The reporter's event handler: a lost connection, or any failure while
    // closing, marks the program as closing (no close question follows); a
    // failure while closing also lets the single-login lock go.
    void ExceptionNotify(const ExceptionEvent& event);
    // Ends the program in order: HLMClosing, then the event loop quits.
    void Terminate();
    bool Terminated() const { return m_terminated; }

    Ribbon* MainRibbon() const { return m_ribbon; }
    QMdiArea* TabManager() const { return m_mdi; }
    // An action by name ("aProperties"), or nullptr.
    QAction* action(const QString& name) const;
    QList<QAction*> allActions() const;

public slots:
    // Action enabling: runs on every change of the state it reads.
    void updateActions();
    void TimeTimerTimer();

signals:
    // The single-login lock is to be released (the program is being stopped).
    void releaseLoginLockRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ModuleAction {
        QAction* action;
        bool (*registered)();              // whether its window is in the module registry
        std::function<bool()> enabledWhen; // besides the window being registered
        QString waitsFor;                  // what enabledWhen waits for, told in the tip
    };
    // Says what a module action's enabledWhen waits for.
    void setWaitsFor(const QString& actionName, const QString& text);

    // MainActions.cpp
    QAction* makeAction(const QString& name, const QString& caption, const QString& icon,
                        const QKeySequence& shortcut = {});
    // An action opening the window of a Request, enabled while it is registered
    // and enabledWhen holds; request fills what the window is handed.
    template <class Request>
    QAction* makeModuleAction(const QString& name, const QString& caption, const QString& icon, TOpenMode mode,
                              std::function<bool()> enabledWhen = {}, std::function<Request()> request = {});
    void createActions();
    void createHelpActions();
    void aDiaryExecute();
    void aSupportExecute();
    void aActivePageHelpExecute();
    void aAboutExecute();
    void aContactingExecute();
    void btnFindEmailClick();
    void aBoardErectorExecute();
    // MainRibbon.cpp
    void createRibbon();
    void createApplicationMenu();
    void createSkinGallery(class RibbonGroup* group);
    void rebuildRecentPane();
    void recentPaneClosed();
    void openRecentItem(const QString& text);
    // MainDocuments.cpp
    void subWindowActivated(QMdiSubWindow* window);
    void setTabbed(bool tabbed);
    void shapeDocumentTabs();
    void updateBanner();
    // MainClose.cpp
    bool FormCloseQuery();
    // Closes the tabbed windows and the windows this one opened, each with its
    // own question; false when one stays open.
    bool closeOpenWindows();
    void FormClose();
    void toggleFullScreen();
    void updateDebugPanel();
    // Main.cpp
    void createStatusBar();

    const THLMSettings* m_settings;
    TMakerInfo m_maker;
    bool m_propertiesExist = false;
    bool m_applicantsExist = false;
    int m_unsentEmails = 0;
    bool m_terminated = false;
    bool m_debugger = false;

    Ribbon* m_ribbon = nullptr;
    QMdiArea* m_mdi = nullptr;
    QStackedWidget* m_centre = nullptr;
    QTextBrowser* m_banner = nullptr;
    bool m_bannerSet = false;
    QLabel* m_panels[4] = {};
    QTimer* m_clockTimer = nullptr;
    std::function<QDateTime()> m_now;

    QHash<QString, QAction*> m_actions;
    QList<ModuleAction> m_moduleActions;
    QList<QAction*> m_skinActions;

    QPointer<QWidget> m_diary;
    QPointer<QMdiSubWindow> m_diaryWindow;

    // Full-screen mode: the state to go back to.
    bool m_fullScreen = false;
    bool m_wasMaximised = false;
    QRect m_normalBounds;

    std::function<TSupportSettings()> m_supportSettings;
    MailTransport* m_transport = nullptr;
    std::unique_ptr<MailTransport> m_smtp;
    EventStore m_eventStore;
};

} // namespace hlm
