#pragma once

#include "Database.h"
#include "MemTable.h"
#include "PickLists.h"
#include "SqlDataset.h"
#include "StartupTimings.h"
#include "TDBWithSession.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlRecord>
#include <QWidget>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

class QTextDocument;


namespace hlm {

class TLoginLock;

// The key of "no user logged in yet".
inline const QString NoUserGUID = QStringLiteral("{99999999-9999-9999-9999-999999999999}");

// What the login and the settings loaders give the main window: it copies these
// into its own fields (they keep the names every window reads there).
struct THLMSession {
    // The logged-in user's row of Users.
    QString LoginUserName;            // "Default" for the automatic login
    QString LoginGUID = NoUserGUID;
    QString LoginUserEmail;
    QString UserFullName;
    QString UserTitle;
    QString LoginInits;
    int AdminAccessRights = 0;
    int DefaultAppTab = 0;
    int PMAccess = 0;                 // 0 none, 1 lettings, 2 sales, 3 both
    int PLAccess = 0;                 // 0 none, 1 own branch, 2 all branches
    bool CanEditPropStat = false;
    bool CANeditArchived = false;
    bool ShowNotesAmendDT = false;
    bool ShowAllDiaryUsers = false;
    bool ShowDashboard = false;
    bool IsFloating = false;
    int TemplateMethod = 0;
    QString ActiveSkinName;
    bool AllBranchesInOneDatabase = false;
    bool AbortedLogin = false;
    // The user's own temporary folder, emptied at each login; ends with "/".
    QString MyTempFolder;

    // Start-up timing log ("/SHOWTIMINGS").
    bool ShowStartTimings = false;
    QDateTime AbsoluteTimingsBegin;
    TStartupTimings Timings;

    // Administrator settings that belong to the main window.
    int AFDCounty = 0;
    bool AMLMandatory = false;
    bool EPCCertIncHouseNo = false;
    bool RestrictWithdrawnDateAccess = false;
    bool ShowMilestonesInChain = false;
    QDateTime BannerAmendDT;
    float AppMinPriceTolerance = 1.0f;
    float AppMaxPriceTolerance = 1.0f;
    bool UseWordForTemplates = false;
};

struct TCommissionBand {
    int PriceAbove = 0;
    double Commission = 0.0;
};

// The one non-visual container of the main program: the database and its own
// connection, the settings loaded at start-up, the login, and the shared pick lists.
// The main window creates it first and owns it; HWDataModule reaches it from anywhere.
class THWDataModule : public QObject {
    Q_OBJECT

public:
    explicit THWDataModule(QObject* parent = nullptr);
    ~THWDataModule() override;

    // --- database (DataModule.cpp) ------------------------------------------------------
    // Finds the data folder from the command line, configures and opens the database.
    // On failure beeps, shows "The Hollowmere Server is either not running or
    // incorrectly configured!" and sets ProblemOpeningDatabase.
    void DataModuleCreate(const QStringList& arguments);
    void HWDataModuleDestroy();
    // Opens tblAdmin, tblUsersLookup and qRMLU in this order; CloseAllTables closes them.
    void OpenAllTables();
    void CloseAllTables();
    bool DatabaseOpen() const { return m_databaseOpen; }
    // The data module's own connection, used by the datasets of open windows.
    QSqlDatabase& dbHollowmere();
    TTable& tblAdmin() { return *m_tblAdmin; }
    TTable& tblUsersLookup() { return *m_tblUsersLookup; }
    TQuery& qRMLU() { return *m_qRMLU; }

    bool ProblemOpeningDatabase = false;
    QString DataFolder;
    // The local folder whose TEMP holds the users' temporary folders.
    QString LocalDBFolder;

    // --- login (DataModule.cpp) -----------------------------------------------------
    // The automatic "Default" login when the database has no real user, otherwise the
    // login dialog. True when a user is logged in. owner: the main window; notice:
    // the text of its first status-bar panel.
    bool UserLogin(QWidget* owner = nullptr, const QString& notice = {});
    // Users whose name is neither "TEMPACC" nor "ADMIN" (any case).
    int RealUserCount();
    // Copies the user's row of Users into the session and the fields below;
    // false when there is no such row.
    bool LoadLoginUser(const QString& userGUID);
    // Empties and makes MyTempFolder for this login name.
    void PrepareTempFolder(const QString& loginName);
    bool HoldsLoginLock() const { return m_loginLock != nullptr; }
    void ReleaseLoginLock();

    THLMSession Session;

    // User settings copied at login.
    QString UserGUID;
    QString ThisUserBranchRef;
    int DefSaleTypeInt = 1;
    bool ViewYTD = false;
    bool CanViewOtherBranchesApps = false;
    bool CanViewOtherBranchesProps = false;
    bool CanEditDatedNotes = false;
    QString ValidatedEmailUsername;
    QString ValidatedEmailPassword; // usable; never logged
    int ValidatedEncryptionMethod = 0;
    bool SendEmailsInThreads = false;
    bool ShowWhenEmailSent = false;
    bool PinNotification = false;
    bool DebugEmails = false;
    bool CanChangeBranch = false;
    bool CanSkipAppValidation = false;
    bool CanDelAllApps = false;

    // --- settings loaders (DataModuleLoaders.cpp) -------------------------------------
    void LoadBranches();
    void LoadPipelineBranches();
    void LoadUserList();
    void LoadAdminSettings();
    void LoadClassifications();
    void LoadSalesStatusColours();
    void LoadCommissionRates();
    // Fills a pick list from the classification classNo.
    void FillClassCombo(int classNo, TPickList& list);
    void RemoveSplashScreen();
    // The main window's banner: the stored document, or the banner message (Arial 16)
    // and picture. False (banner hidden) when there is nothing to show.
    bool LoadBannerDocument(QTextDocument& doc) const;

    QPointer<QWidget> SplashForm;

    // This branch.
    QString ThisBranch;
    QString ThisBranchRef;
    QString ThisManager;
    QString ThisAddress;
    QString ThisTel;
    QString ThisFax;
    QString ThisDX;
    QString BranchEmail;
    QString ThisEmail;
    QString EMailServer;
    int SMTPPort = 0;
    int ThisSyncID = 0;
    double ThisCommissionRate = 0.0;
    double ThisVATRate = 0.0;
    QString ThisLocalAuthority;
    double ThisBranchLatitude = 0.0;
    double ThisBranchLongtitude = 0.0;
    QStringList BranchList;
    QStringList BranchMnemList;
    int BranchCount = 0;

    QStringList UserList;
    QList<TCommissionBand> Commission; // at most 10, by PriceAbove
    int CommissionCount = 0;
    // Element n colours SaleStatusInt n (1..10); element 0 is unused.
    std::array<QColor, 11> StatusColors;

    // Administrator settings (Admin "OPTIONS").
    bool DefAlarmActive = false;
    int DefAlarmBefore = 15;
    bool ProspectFillinSearchTown = false, CapitaliseFields = false, ValidateMtgReqd = false,
         AutoUnderOffer = false, ValidateDPAReqd = false, DisableReviewPresets = false, ValidatePostcode = false,
         ValidateClassifications = false, CheckOverlappingViewings = false, RecordNegChange = false,
         ForceSource = false, ShowHips = false, PrintProspectOnDelete = false, ValuationPrintTemplate = false,
         ShowEmailLogo = false, StoreMatches = false, NewMatchingMethod = false, ShowPhotoPrice = false,
         UseWCBullets = false, UseMetricConv = false, MaintainAspectRatio = false, InclHouseRefInAds = false,
         WebEnabledByDefault = false, FSForRentals = false, DefAppInclMatching = false,
         CanReviewOtherBranches = false, ShowNegInViewings = false, ShowAdvertWarning = false,
         ValidatePrefTime = false, ReviewWhenPropArchived = false, MandatoryContactReasons = false,
         AutoReviewClients = false, AutoViewingEmails = false, AutoViewingNotifyWarningMessage = false,
         AutoViewingTestMode = false, PMActive = false, PLActive = false;
    bool IncludeSaleAgreedInMatching = false, UseAdditionalMatching = false, ShowAllUsersInDiary = false,
         DoSpellChecking = false, RestrictPropAppDeletion = false, HLMPrintDirect = false;
    bool CanRepOnOtherBranches = false;
    bool CanViewYTDStats = false;
    int DefViewingTime = 60, DefValuationTime = 60, ProspectReviewFreq = 30, DefaultFontSize = 11,
        DefSalesMemoColour = 255, DefImageID = 2, AdTextLength = 255, PLBasis = 0, PLLBSplit = 40,
        PLSBSplit = 30, PLRBSplit = 30;
    double LetterTop = 2, LetterBottom = 1, LetterLeft = 1, LetterRight = 1;
    // Paragraph alignment of letters: 0 left, 1 centre, 2 right, 3 justified.
    int LetterJustification = 0;
    QString BoardErector, BoardErectorEmail;
    QString DefaultBrochureLink, DefaultFloorplanLink, DefaultVirtualTourLink, DefaultHIPLink;
    QString PrintCoyID, PrintIP;
    QString TMUserName, TMPassword, TMIP, TMOA; // TMPassword usable; never logged
    QString SanDiskDir, DefaultDocsDir;
    QString DefaultFontName = QStringLiteral("Arial");
    QString DefaultPriceDetails, CompanyName, VATNo;
    QString FSReferredEmail, FSNonReferredEmail;
    QString BannerMessage;
    QByteArray BannerImageStream; // the banner picture; empty for none
    QByteArray BannerRTF;         // the stored banner document; empty for none
    QString AutoViewingEmailConfLetter, AutoViewingVendorEmailConfLetter;
    // The automatic review reasons switched on (TReviewTypes values).
    QList<int> AutomaticReviews;
    // Branch-exchange account (SyncOptions).
    QString HLMWebUserName, HLMWebPasswordName, HLMWebIPName; // password usable; never logged
    bool HLMWebDoUpload = false;

    // Classifications.
    TMemTable memTblClasses;    // ClassID, ClassName
    TMemTable memTblSubClasses; // ClassID, SubID, SubName, Def, Map
    int CurrentVendorContactClassID = 0;
    // SubName of an entry ("ClassID;SubID"); invalid when there is none.
    QVariant SubClassName(int classID, int subID);

    // --- shared pick lists (PickLists.h) ----------------------------------------------
    TPickList& PickList(const QString& name) const { return m_pickLists[name]; }
    const TPickLists& PickLists() const { return m_pickLists; }

signals:
    // After LoadAdminSettings: the diary takes its reminder defaults from here.
    void AdminSettingsLoaded();

private:
    QString credential(const QString& stored, const char* what) const;
    void copyUserRecord(const QSqlRecord& r);
    bool checkpoint(int step);

    TPickLists m_pickLists;
    std::unique_ptr<TDBWithSession> m_session;
    bool m_databaseOpen = false;
    std::unique_ptr<TTable> m_tblAdmin;
    std::unique_ptr<TTable> m_tblUsersLookup;
    std::unique_ptr<TQuery> m_qRMLU;
    std::unique_ptr<TLoginLock> m_loginLock;
};

// The program's data module (set while one exists).
extern THWDataModule* HWDataModule;

// A colour stored in the settings tables (0x00BBGGRR).
QColor ColorFromTColor(qint64 value);
// Text on a status background: per component 255 where the background's is below 65, else 0.
QColor StatusTextColor(const QColor& background);

} // namespace hlm
