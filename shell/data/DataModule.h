#pragma once

#include "platform/db/Database.h"
#include "shell/common/EditorDefs.h"
#include "shell/data/HLMTypes.h"
#include "shell/common/HWColour.h"
#include "shell/data/LogParams.h"
#include "platform/core/Money.h"
#include "shell/common/PickLists.h"
#include "shell/data/Settings.h"
#include "shell/common/SharedStyles.h"
#include "platform/text/SpellChecker.h"
#include "platform/db/SqlDataset.h"
#include "shell/data/StartupTimings.h"
#include "platform/db/TDBWithSession.h"
#include "platform/db/Unit.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlRecord>
#include <QWidget>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTextDocument;


class QTimer;

namespace hlm {

class TLoginLock;
class MailLineLog;

// Said when the data folder holds no database yet (embedded engine), with the
// way to make one.
QString NoDatabaseText(const QString& dataFolder);

// Why the embedded database in the data folder could not be opened, told by its
// cause so that no one rebuilds or restores over real data: a missing file (run
// Update), a damaged file, a full disk, a folder or file that cannot be written,
// or anything else. found: the file is there; error: the failure's own text
// (empty when the file opened but holds no Hollowmere database).
QString DatabaseOpenFailureText(const QString& dataFolder, bool found, const QString& error);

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
    // True while the module has its connection (the database is open).
    bool HasConnection() const { return m_session != nullptr; }
    TTable& tblAdmin() { return *m_tblAdmin; }
    TTable& tblUsersLookup() { return *m_tblUsersLookup; }
    TQuery& qRMLU() { return *m_qRMLU; }

    bool ProblemOpeningDatabase = false;
    QString DataFolder;
    // The local folder whose TEMP holds the users' temporary folders.
    QString LocalDBFolder;

    // --- login (DataModule.cpp) -----------------------------------------------------
    // The login dialog. True when a user is logged in; false also when nobody
    // can log in yet (LoginUserCount): no one works as an unnamed administrator.
    // owner: the main window; notice: the text of its first status-bar panel.
    bool UserLogin(QWidget* owner = nullptr, const QString& notice = {});
    // Logs in as the user without the dialog: the administrator who has just
    // chosen the password of a new installation. False when its lock or row fails.
    bool LoginAs(const QString& userGUID);
    // Copies the user's row of Users into Session;
    // false when there is no such row.
    bool LoadLoginUser(const QString& userGUID);
    // Empties and makes MyTempFolder for this login name.
    void PrepareTempFolder(const QString& loginName);
    bool HoldsLoginLock() const { return m_loginLock != nullptr; }
    void ReleaseLoginLock();
    // Looks at the login lock (TLoginLock::KeepHeld) every intervalMs while it is
    // held; once it is lost to another copy, loginLockLost is emitted and the
    // session ends with a message.
    void WatchLoginLock(int intervalMs = 30000);
    bool CheckLoginLock();

    // Start-up timing log ("/SHOWTIMINGS").
    TStartupTimings Timings;

    // What the login and the loaders below fill, and the only copy of it: windows
    // read it here, or are given it. Session, Branch, AdminSettings,
    // Classifications, StatusColours and UserList name its parts.
    THLMSettings Settings;
    TUserSession& Session = Settings.Session;
    TBranchSettings& Branch = Settings.Branch;
    TAdminSettings& AdminSettings = Settings.AdminSettings;
    TClassifications& Classifications = Settings.Classifications;
    TStatusColours& StatusColours = Settings.StatusColours;
    QStringList& UserList = Settings.UserList;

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

    // --- shared pick lists (PickLists.h) ----------------------------------------------
    TPickList& PickList(const QString& name) const { return m_pickLists[name]; }
    const TPickLists& PickLists() const { return m_pickLists; }

    // =====================================================================================
    // Services every window uses (DataModuleServices.cpp, DataModuleEvents.cpp,
    // DataModuleTelClick.cpp, DataModuleMailLog.cpp). The writers read LoginInits,
    // LoginGUID, ThisBranch and ThisBranchRef from here, stamp with the clock of
    // Clock.h, bind every value, and raise database errors (DbError) to the caller;
    // a GUID argument that is neither empty nor a GUID raises DbError too.
    // =====================================================================================

    // Posts a dataset that is being edited or inserted (nothing otherwise). When another
    // connection changed or deleted the row since it was read, tells the user so (a
    // warning with OK), drops the pending changes and re-reads the dataset; any other
    // error reaches the caller with the dataset still in its state. False only when
    // the changes were dropped so. A text longer than its column is refused before
    // anything is written: the user is told which field, and the save is abandoned
    // (EAbort) with the dataset still being edited.
    bool OptimisticPost(TDataSet& table);
    // The save of a record window: posts the datasets that are being edited or
    // inserted, in the order given, then runs also (the writes that belong to
    // the save: events, activities, linked rows), all in one transaction on db,
    // the connection the datasets post through. True when everything was
    // written. When another connection changed or deleted one of the rows,
    // nothing of the save is kept: the user is told (as OptimisticPost does),
    // the pending changes are dropped and every dataset is read again; false.
    // Any other error rolls the save back and reaches the caller. A text too long
    // for its column is refused as OptimisticPost refuses it.
    bool OptimisticPostAll(QSqlDatabase& db, const QList<TDataSet*>& tables,
                           const std::function<void(db::Unit&)>& also = {});

    // The agency's local date and time to the whole second; its date; its time of day.
    QDateTime ServerNow() const;
    QDate ServerDate() const;
    QTime ServerTime() const;

    // Every writer comes in one real form that writes inside the caller's unit of
    // work (db::Unit: one connection, one transaction, committed by the caller), so
    // a command that writes several things commits them together. The form without
    // a unit is for a standalone call: it runs the same body in a unit of its own.

    // The activity log. Deletes the property's earlier PropStat2 rows of this action
    // (with UseDate only those of ActionDate), then inserts the new row with the
    // property's address (first 100 characters), its managing branch's name (else
    // ThisBranch), and, for a price above 0, the price with CommRate/CommAmount, or the
    // vendor's commission when both are null. Then adds a ToDo row for each active
    // PMActions row of this action and of the property's sale/letting kind whose owner
    // (negotiator, sales negotiator, valuer, this user, property manager) is known,
    // due today plus its days.
    void SQLStorePropStat(db::Unit& unit, const TPropStatParams& p);
    void SQLStorePropStat(const TPropStatParams& p);

    // The history. With DelFirst, first deletes the events of this type of the given
    // property and/or applicant (with UseDate only those dated ThisDate; nothing when
    // neither GUID is given). An empty PName becomes the applicant's client's name with
    // " (ThisBranch)". A match (etMatch) of a property and an applicant is stored at most
    // once a day: when one is dated today nothing is written, otherwise today's match
    // events and Matches rows of the two are replaced by the new event and a Matches
    // row (today, FromScreen). The event is dated ThisDate/ThisTime, or now when
    // ThisDate is invalid.
    void SQLStoreEvent(db::Unit& unit, const TEventParams& p);
    void SQLStoreEvent(const TEventParams& p);
    // Deletes the events of this type of the given property and/or applicant (only those
    // dated thisDate when it is valid); nothing when neither GUID is given. Matches rows
    // are left alone.
    void SQLDeleteEvent(db::Unit& unit, const QString& houseGUID, const QString& prospGUID, int eventType,
                        const QDate& thisDate);
    void SQLDeleteEvent(const QString& houseGUID, const QString& prospGUID, int eventType, const QDate& thisDate);
    // An advertisement (etNewspaper) of the property in the publication, dated thisDate.
    void SQLStoreNewspaperEvent(db::Unit& unit, const QString& houseGUID, const QString& newspaper,
                                const QDate& thisDate);
    void SQLStoreNewspaperEvent(const QString& houseGUID, const QString& newspaper, const QDate& thisDate);

    // A click on a contact entry of a grid, at the dataset's current row: the fields
    // dtCol (DeviceType), aCol (the number or address) and refCol (the client's GUID).
    // origAbsRef is "V" + a property's GUID, another letter + an applicant's GUID, or
    // empty. Right button: copies the number without blanks and beeps. Left button: a
    // mobile number opens the text-message window (when the gateway account is
    // complete) and stores a sent message in the letter history; an address with "@"
    // opens the e-mail composer; a web address with "WWW" opens in the browser
    // ("HTTP://" put in front when it has no scheme), only as an http/https address.
    // The letters subsystem lends its windows through SetTelClickLetters (TelClick.h).
    void ProcessTelClick(QWidget* f, TDataSet& tv, int dtCol, int aCol, int refCol, const QString& origAbsRef,
                         Qt::MouseButton aButton);

    // The mail line log: appends "DD-MM-YYYY HH:NN:SS " + text to EmailDebug.Log in
    // MyTempFolder; texts over 1,024 characters are left out, failures ignored.
    void EmailDebugLog(const QString& text);
    // "Sent: " / "Rcvd: " lines. The user's mail password and its encoded forms are
    // masked here too, whatever the caller passed.
    void SMTPDataSentEvent(const QString& data);
    void SMTPDataReceivedEvent(const QString& data);
    // The log to attach to one mail conversation (MailServerSettings::lineLog) when
    // DebugEmails is on: every line of the authentication exchange that carries the
    // login name or the password is masked, the credentials in any encoding elsewhere.
    std::unique_ptr<MailLineLog> NewEmailDebugLineLog(const QString& loginName, const QString& password);

    // Tells the user that another program changed (or deleted) the row being
    // saved, in the words every record window uses.
    void TellConflict(bool deleted);

signals:
    // The login lock went to another copy of the program.
    void loginLockLost();
    // After LoadAdminSettings: the diary takes its reminder defaults from here.
    void AdminSettingsLoaded();
    // SetupSpellingInBackground's dictionary and thesaurus have been handed over.
    void SpellingLoaded();

private:
    // Another program changed or deleted a row being posted: tells the user,
    // drops the pending changes and reads the datasets again.
    void TellConflictAndReread(const QString& message, const QList<TDataSet*>& tables);
    QString credential(const QString& stored, const char* what) const;
    void copyUserRecord(const QSqlRecord& r);
    // The mail login columns of a Users or Branches row; what: the password's column.
    void copyMailLogin(const QSqlRecord& r, const char* what);
    bool checkpoint(int step);

    TPickLists m_pickLists;
    std::unique_ptr<TDBWithSession> m_session;
    bool m_databaseOpen = false;
    std::unique_ptr<TTable> m_tblAdmin;
    std::unique_ptr<TTable> m_tblUsersLookup;
    std::unique_ptr<TQuery> m_qRMLU;
    std::unique_ptr<TLoginLock> m_loginLock;
    QTimer* m_loginLockWatch = nullptr;
    // The steps after a login succeeded: lock, temporary folder, timings, user row.
    bool completeLogin(const QString& userGUID, const QString& userName, std::unique_ptr<TLoginLock> lock);

    // --- spelling, shared editors and styles (DataModuleShared.cpp) -------------------
public:
    // The spell checker and the thesaurus. Until SetupSpelling they have no dictionary.
    TSpellChecker& AddictSpell();
    TThesaurus& AddictThesaurus();
    // Start-up: makes the folder "Dictionaries" of the data folder, loads the British
    // dictionary and the thesaurus (that folder first, then the system's), the OS user's
    // learning dictionary "<user>_sp.adl" there, and the user's live-spelling choice.
    void SetupSpelling(const QString& osUserName = {});
    // Start-up, once the main window is enabled: as SetupSpelling, but the dictionary
    // and the thesaurus load on a worker thread and are handed to this module's thread
    // by a queued call; SpellingLoaded() tells that they are in, and editors start
    // underlining then. Until that, SpellingLoading() is true.
    void SetupSpellingInBackground(const QString& osUserName = {});
    bool SpellingLoading() const { return m_spellingLoading; }
    // When spelling is switched on (DoSpellChecking) but has no dictionary, tells the
    // user so, once per run. True when it told.
    bool ReportSpellingProblem(QWidget* owner = nullptr);
    // Live spelling on or off for this OS user, remembered for the next start.
    void SetLiveSpelling(bool on);
    // The shared styles; StatusColor1..10 follow StatusColors.
    const TStyleRepository& cxStyleRepository() const { return m_styles; }
    // What the shared editors need: the spell checker while DoSpellChecking, and the clock.
    TEditorContext EditorContext();
    // A shared editor by name (CreateEditorByName) with that context; null for other names.
    QWidget* CreateSharedEditor(const QString& name, QWidget* parent);
    // The grids' on-init-edit handler: while DoSpellChecking, moves live spelling from the
    // last grid editor to this one when it is a rich-text editor. One grid editor at a time.
    void GenericGridSpellCheckInitEdit(QWidget* edit);
    QPointer<QTextEdit> FLastLiveEdit;

private:
    QString spellingUserKey() const;
    // The user's own dictionary and live-spelling choice; the folders to load from.
    void prepareSpelling(const QString& osUserName, QStringList* dictionaryFolders, QStringList* thesaurusFolders);
    std::unique_ptr<TSpellChecker> m_addictSpell;
    std::unique_ptr<TThesaurus> m_addictThesaurus;
    QString m_spellingUser;
    bool m_spellingLoading = false;
    bool m_quitting = false;
    TStyleRepository m_styles{[this](int n) { return StatusColours.StatusColor(n); }};
};

// The program's data module (set while one exists).
extern THWDataModule* HWDataModule;

// The connection of a short read at start-up or of the data module's loaders: the
// module's own while it has one, so that start-up works on a single connection
// instead of opening a second one beside it; else (a loader called with no module
// connection, as in tests) a session of the routine's own. For reads and single
// statements: a routine with a transaction or temporary tables takes a
// TDBWithSession of its own.
class TModuleDb {
public:
    explicit TModuleDb(THWDataModule* dm) : m_dm(dm) {}
    QSqlDatabase& db()
    {
        if (m_dm && m_dm->HasConnection())
            return m_dm->dbHollowmere();
        if (!m_own)
            m_own = std::make_unique<TDBWithSession>();
        return m_own->db();
    }

private:
    THWDataModule* m_dm;
    std::unique_ptr<TDBWithSession> m_own;
};

} // namespace hlm
