#pragma once

#include "HWMisc.h"
#include "LoginLock.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>

namespace hlm {

inline const QString MsgInvalidLogin = QStringLiteral("Invalid username or password!");
inline const QString MsgMultipleUsers = QStringLiteral(
    "There are multiple users defined for this Username. Please contact your system administrator to resolve!");
inline const QString MsgAlreadyLoggedIn = QStringLiteral("A user is already logged in with this username!");
inline const QString MsgUpdateRunning = QStringLiteral(
    "Update is upgrading the database. Please wait for it to finish, then log in again.");
inline const QString MsgChoosePassword = QStringLiteral("Please choose a password and type it in both boxes.");
inline const QString MsgPasswordEmpty = QStringLiteral("Please enter a password!");
inline const QString MsgPasswordsDiffer = QStringLiteral("The two passwords are not the same!");

// The users who can log in: every named user but the temporary account
// "TEMPACC" (any case). None means nobody can log in yet: a new installation
// still has to make its administrator.
int LoginUserCount(QSqlDatabase& db);

// Why a new password typed twice cannot be taken; empty when it can.
QString NewPasswordProblem(const QString& password, const QString& confirmation);

inline const QString MsgWrongCurrentPassword = QStringLiteral("The current password is not right!");

// A user's own change of password: the current one must match (an empty stored
// password matches an empty one), the new one is typed twice. Empty when the
// new password was stored, otherwise why not.
QString ChangeOwnPassword(QSqlDatabase& db, const QString& userGUID, const QString& current, const QString& password,
                          const QString& confirmation);

// What one step of the login gives the dialog.
struct TLoginResult {
    enum Kind { LoggedIn, ChoosePassword, Failed };
    Kind Outcome = Failed;
    // Shown after the exclamation beep (error kind, OK); empty for none.
    QString Message;
    // mrOk: the dialog closes with the user logged in; mrCancel: it closes after
    // the message and the login is refused; mrNone: it stays open.
    int ModalResult = 0;
};

// The rules of the login dialog, without widgets.
//
// Three failed attempts are allowed and the fourth is the last. A name matches a
// user when it equals the stored name in any letter case and the user may log in
// here: with all branches in one database, users marked for login; otherwise users
// of this database's branch. The password matches the stored Argon2id hash. An
// empty stored password matches only an empty typed one, and the user must then
// choose a password before the login completes. On a match the single-login lock
// is taken; when another copy holds it, the attempt fails.
class TLoginRules {
public:
    explicit TLoginRules(bool allBranchesInOneDatabase, int lockTimeoutMs = 1000);
    ~TLoginRules();

    TLoginResult CheckLogin(const QString& userName, const QString& password);
    // The password chosen by a user who had none, typed twice.
    TLoginResult SetNewPassword(const QString& password, const QString& confirmation);

    int NumTries() const { return m_numTries; }
    bool ChoosingPassword() const { return m_choosing; }
    // After a successful login: the user's key, the name as typed, and the lock
    // (which the caller keeps for the rest of the program's run).
    QString UserGUID() const { return m_userGUID; }
    QString UserName() const { return m_userName; }
    std::unique_ptr<TLoginLock> TakeLock();

private:
    TLoginResult attempt(const QString& userName, const QString& password);

    bool m_allBranches;
    int m_lockTimeoutMs;
    int m_numTries = 0;
    bool m_choosing = false;
    QString m_userGUID;
    QString m_userName;
    std::unique_ptr<TLoginLock> m_lock;
};

} // namespace hlm
