#pragma once

// What the login and the settings loaders read once into memory, as plain
// values: the data module owns one of each and fills them; windows read them
// (or are given them), and a test builds them in code without a database.

#include "SettingFields.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>

namespace hlm {

// The key of "no user logged in yet".
inline const QString NoUserGUID = QStringLiteral("{99999999-9999-9999-9999-999999999999}");

// The logged-in user: the row of Users copied at login, the rights it gives,
// the user's mail login, and the state of the login itself.
struct TUserSession {
    QString LoginUserName; // "Default" for the automatic login
    QString LoginGUID = NoUserGUID;
    QString UserGUID; // the same key; empty while no user row is logged in
    QString LoginUserEmail;
    QString UserFullName;
    QString UserTitle;
    QString LoginInits;
    QString ThisUserBranchRef; // the user's branch mnemonic
    int AdminAccessRights = 0;
    int DefaultAppTab = 0;
    int PMAccess = 0; // 0 none, 1 lettings, 2 sales, 3 both
    int PLAccess = 0; // 0 none, 1 own branch, 2 all branches
    int DefSaleTypeInt = 1;
    int TemplateMethod = 0;
    bool ViewYTD = false;
    bool CanViewOtherBranchesApps = false;
    bool CanViewOtherBranchesProps = false;
    bool CanEditDatedNotes = false;
    bool CanEditPropStat = false;
    bool CANeditArchived = false;
    bool ShowNotesAmendDT = false;
    bool ShowAllDiaryUsers = false;
    bool ShowDashboard = false;
    bool IsFloating = false;
    bool CanChangeBranch = false;
    bool CanSkipAppValidation = false;
    bool CanDelAllApps = false;
    QString ActiveSkinName;

    // The mail login: the user's own, or this branch's when the user has no
    // address of his own.
    QString ValidatedEmailUsername;
    QString ValidatedEmailPassword; // usable; never logged
    int ValidatedEncryptionMethod = 0;
    bool SendEmailsInThreads = false;
    bool ShowWhenEmailSent = false;
    bool PinNotification = false;
    bool DebugEmails = false;

    bool AllBranchesInOneDatabase = false;
    bool AbortedLogin = false;
    // The user's own temporary folder, emptied at each login; ends with "/".
    QString MyTempFolder;

    // The login name is "ADMIN" in any letter case.
    bool IsAdminUser() const;
};

struct TCommissionBand {
    int PriceAbove = 0;
    double Commission = 0.0;
};

// This branch (the row of Branches marked as this database's, or the user's
// branch when all branches share the database), its commission bands, and the
// list of every branch.
struct TBranchSettings {
    QString ThisBranch;
    QString ThisBranchRef;
    QString ThisManager;
    QString ThisAddress;
    QString ThisTel;
    QString ThisFax;
    QString ThisDX;
    QString BranchEmail;
    QString ThisEmail; // the user's address when he has one, else BranchEmail
    QString EMailServer;
    int SMTPPort = 0;
    int ThisSyncID = 0;
    double ThisCommissionRate = 0.0;
    double ThisVATRate = 0.0;
    QString ThisLocalAuthority;
    double ThisBranchLatitude = 0.0;
    double ThisBranchLongtitude = 0.0;

    QList<TCommissionBand> Commission; // at most 10, by PriceAbove
    int CommissionCount = 0;

    // Every branch in name order, duplicates kept.
    QStringList BranchList;
    QStringList BranchMnemList;
    int BranchCount = 0;
};

// The administrator's settings: the Admin row "OPTIONS" and the branch-exchange
// account of SyncOptions. The members are declared by the setting lines of the
// two tables' catalogue files (SettingFields.h is written from them).
struct TAdminSettings : TAdminSettingFields, TSyncOptionsSettingFields {
    // The text-message gateway account is complete (user, password, server, reply number).
    bool TextGatewaySet() const;
    // The branch-exchange account is complete (server, user, password).
    bool UploadAccountSet() const;
};

// A class of the classifications (NewClasses).
struct TClassRow {
    int ClassID = 0;
    QString ClassName; // null or empty: the class is not in use
};

// A value of a class (SubClasses).
struct TSubClassRow {
    int ClassID = 0;
    int SubID = 0;
    QString SubName;
    bool Def = false;
    int Map = 0;
};

// The user-defined classes and their values.
struct TClassifications {
    QList<TClassRow> memTblClasses;       // by ClassID
    QList<TSubClassRow> memTblSubClasses; // by ClassID, then SubName
    // The ID of the contact class "Vendors (Current)"; 0 when there is none.
    int CurrentVendorContactClassID = 0;

    // The class has a name, that is, it is in use.
    bool ClassHasName(int classID) const;
    // The values of a class in the order loaded.
    QList<TSubClassRow> SubClassesOf(int classID) const;
    // Their SubIDs of 0 and above in that order, each once.
    QList<int> SubIDsOf(int classID) const;
    // SubName of an entry; invalid when there is none.
    QVariant SubClassName(int classID, int subID) const;
};

// The colours of the sale statuses.
struct TStatusColours {
    // Element n colours SaleStatusInt n (1..10); element 0 is unused.
    std::array<QColor, 11> StatusColors;

    // The colour of SaleStatusInt n; invalid outside 1..10.
    QColor StatusColor(int saleStatus) const;
};

// Everything the login and the loaders fill, as one value.
struct THLMSettings {
    TUserSession Session;
    TBranchSettings Branch;
    TAdminSettings AdminSettings;
    TClassifications Classifications;
    TStatusColours StatusColours;
    // The users' names, sorted without duplicates; "Default" when there is none.
    QStringList UserList;
};

} // namespace hlm
