/*
 * Decides whether a typed name and password may log in, and holds the resulting user and
 * single-login lock until the caller takes them. CheckLogin counts the tries around attempt, which
 * finds the user, checks the password and then takes the lock. A user with no stored password must
 * go on to SetNewPassword, which relies on the GUID and lock that attempt left. Changing one's own
 * password later uses the same check of the new pair but no login state.
 */
#include "LoginRules.h"

#include "HWMisc.h"
#include "PasswordHash.h"
#include "Sql.h"
#include "TDBWithSession.h"

#include <QSqlQuery>
#include <QtGlobal>

namespace hlm {

namespace {

struct UserMatch {
    QString guid;
    QString stored;
};

// Returns every match instead of the first, so that the caller can tell a duplicate name from a
// unique one.
QList<UserMatch> findUsers(bool allBranches, const QString& userName)
{
    TDBWithSession s;
    QString sqlText = QStringLiteral("SELECT \"GUID\", Password FROM Users WHERE UPPER(UserName) = UPPER(?) AND ");
    sqlText += allBranches ? QStringLiteral("UseForLogin = ?")
                           : QStringLiteral("UserBranch IN (SELECT Mnem FROM Branches WHERE ThisBranch = ?)");
    // Both forms of the condition end in one placeholder compared with true, so the same two
    // values fit either.
    QSqlQuery q = sql::exec(s.db(), sqlText, {userName, true});
    QList<UserMatch> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

} // namespace

TLoginRules::TLoginRules(bool allBranchesInOneDatabase, int lockTimeoutMs)
    : m_allBranches(allBranchesInOneDatabase), m_lockTimeoutMs(lockTimeoutMs)
{
}

TLoginRules::~TLoginRules() = default;

TLoginResult TLoginRules::CheckLogin(const QString& userName, const QString& password)
{
    // Read before the count goes up: the first three calls see 0, 1 and 2, the fourth sees 3 and
    // is the last. Attempts that match are counted too.
    const bool last = m_numTries > 2;
    TLoginResult r = attempt(userName, password);
    ++m_numTries;
    if (r.Outcome == TLoginResult::Failed && last)
        r.ModalResult = mrCancel;
    return r;
}

TLoginResult TLoginRules::attempt(const QString& userName, const QString& password)
{
    // Whatever an earlier attempt left is dropped first, so a failed attempt ends with no lock and
    // no user.
    m_choosing = false;
    m_lock.reset();
    m_userGUID.clear();
    TLoginResult r;
    // Preset for the early returns: an unknown name and a wrong password give the same answer,
    // which does not tell which was wrong.
    r.Message = MsgInvalidLogin;

    const QList<UserMatch> users = findUsers(m_allBranches, userName);
    if (users.size() > 1) {
        r.Message = MsgMultipleUsers;
        return r;
    }
    if (users.size() != 1)
        return r;
    const UserMatch& user = users.first();
    const bool needsPassword = user.stored.isEmpty();
    // With nothing stored, only an empty typed password passes and no hash is checked; typing "x"
    // fails. Otherwise the hash decides.
    if (needsPassword ? !password.isEmpty() : !VerifyPassword(password, user.stored)) {
        if (!needsPassword && !IsPasswordHash(user.stored))
            qWarning("The password of user %s is not stored as a hash; an administrator must set a new one",
                     qPrintable(user.guid));
        return r;
    }

    bool updating = false;
    // Tried only after the password matched, so a mistyped password never touches the user's lock.
    m_lock = TLoginLock::Acquire(user.guid, m_lockTimeoutMs, &updating);
    if (!m_lock) {
        r.Message = updating ? MsgUpdateRunning : MsgAlreadyLoggedIn;
        return r;
    }
    m_userGUID = user.guid;
    m_userName = userName;
    r.Message.clear();
    if (needsPassword) {
        // The lock and GUID stay held during the choice, and ModalResult stays 0 so the dialog
        // remains open.
        m_choosing = true;
        r.Outcome = TLoginResult::ChoosePassword;
        return r;
    }
    r.Outcome = TLoginResult::LoggedIn;
    r.ModalResult = mrOk;
    return r;
}

// Counts users of all branches and ignores the UseForLogin mark, unlike findUsers, so a count
// above zero does not promise that one of them can log in here.
int LoginUserCount(QSqlDatabase& db)
{
    return sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Users WHERE UserName IS NOT NULL "
                                          "AND UPPER(UserName) <> 'TEMPACC'"))
        .toInt();
}

QString ChangeOwnPassword(QSqlDatabase& db, const QString& userGUID, const QString& current, const QString& password,
                          const QString& confirmation)
{
    const QString stored =
        sql::scalar(db, QStringLiteral("SELECT Password FROM Users WHERE \"GUID\" = ?"), {userGUID}).toString();
    // The current password is checked before the new pair, so a wrong one is reported first.
    if (stored.isEmpty() ? !current.isEmpty() : !VerifyPassword(current, stored))
        return MsgWrongCurrentPassword;
    if (const QString problem = NewPasswordProblem(password, confirmation); !problem.isEmpty())
        return problem;
    sql::Transaction tx(db);
    sql::exec(db, QStringLiteral("UPDATE Users SET Password = ? WHERE \"GUID\" = ?"), {HashPassword(password), userGUID});
    tx.commit();
    return {};
}

QString NewPasswordProblem(const QString& password, const QString& confirmation)
{
    // Tested first, because two empty boxes are equal and would otherwise pass.
    if (password.isEmpty())
        return MsgPasswordEmpty;
    if (password != confirmation)
        return MsgPasswordsDiffer;
    return {};
}

TLoginResult TLoginRules::SetNewPassword(const QString& password, const QString& confirmation)
{
    TLoginResult r;
    if (!m_choosing) {
        r.Message = MsgInvalidLogin;
        return r;
    }
    // A refused pair leaves m_choosing and the lock as they are, so the user can simply type
    // again.
    r.Outcome = TLoginResult::ChoosePassword;
    r.Message = NewPasswordProblem(password, confirmation);
    if (!r.Message.isEmpty())
        return r;
    const QString hash = HashPassword(password);
    TDBWithSession s;
    // Only while the user still has no password: someone may have set one meanwhile.
    const int changed = sql::execAffected(
        s.db(),
        QStringLiteral("UPDATE Users SET Password = ? WHERE \"GUID\" = ? AND (Password IS NULL OR Password = '')"),
        {hash, m_userGUID});
    m_choosing = false;
    // No row changed means that the user is gone or has a password by now. The lock is let go and
    // the login must start again.
    if (changed != 1) {
        m_lock.reset();
        m_userGUID.clear();
        r.Outcome = TLoginResult::Failed;
        r.Message = MsgInvalidLogin;
        return r;
    }
    r.Outcome = TLoginResult::LoggedIn;
    r.ModalResult = mrOk;
    return r;
}

// Moves the lock out, so a second call gives nullptr. A lock that is not taken is released with
// this object.
std::unique_ptr<TLoginLock> TLoginRules::TakeLock()
{
    return std::move(m_lock);
}

} // namespace hlm
