#pragma once

#include "SmtpClient.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace hlm {

class TDataSet;

inline const QString MsgUserMandatory = QStringLiteral("Username,Initials and Full Name are mandatory");
inline const QString MsgUserReserved = QStringLiteral("This Username is reserved and cannot be used!");
inline const QString MsgUserNameUnique = QStringLiteral("Username must be unique!");
inline const QString MsgInitialsUnique = QStringLiteral("Initials must be unique!");
inline const QString MsgUserInUse =
    QStringLiteral("This user cannot be deleted because he/she is still set as follows:");
inline const QString MsgDeleteUser = QStringLiteral("Do you wish to delete this user?");
inline const QString MsgDeleteUserTarget = QStringLiteral("Do you wish to delete this user's target?");
inline const QString MsgResetPassword =
    QStringLiteral("This users password will be reset to blank. Do you wish to Continue?");
inline const QString MsgUsersNextLogin = QStringLiteral("Changes to users will not be effective until they next log in");
inline const QString MsgBackgroundEmails = QStringLiteral(
    "It is highly recommended that sending of emails in the background is not set until a user can successfully "
    "send an email in the foreground.");
inline const QString MsgTargetsMonthly = QStringLiteral(
    "The target value to be entered is a monthly target and the weekly, quarterly and annual targets will be "
    "calculated on a pro rata basis");

// The column sizes of a user's names.
inline constexpr int UserNameSize = 20, InitialsSize = 4, FullNameSize = 30;

// What a saved user row must satisfy. userGUID is the row's own key (so its own
// name and initials are not counted as taken). The name is compared trimmed.
// Empty when the row may be saved, otherwise the message that refuses it;
// field (when given) then names the column the message is about.
QString CheckUserRow(QSqlDatabase& db, const QString& userGUID, const QString& userName, const QString& initials,
                     const QString& fullName, QString* field = nullptr);

// "Property (Negotiator): 1 High Street" and so on: up to five live records that
// still name the user; empty when none does.
QStringList UserReferences(QSqlDatabase& db, const QString& userGUID);
// The refusal with those lines, one a line.
QString UserInUseText(const QStringList& references);

// Deletes the user and the user's targets in one transaction.
void DeleteUser(QSqlDatabase& db, const QString& userGUID);

// Stores a new password as its Argon2id hash; an empty password is refused
// (std::invalid_argument) and nothing is written.
void SetUserPassword(QSqlDatabase& db, const QString& userGUID, const QString& password);
// Empties the stored password: the user must choose a new one at the next login.
void ResetUserPassword(QSqlDatabase& db, const QString& userGUID);

// The values of a new user: this branch, its mail-server logon, the default
// rights and working hours.
struct TBranchMailLogon {
    QString UserName;
    QString Password; // as stored
    int EncryptionMethod = 0;
};
TBranchMailLogon BranchMailLogon(QSqlDatabase& db, const QString& branchName);
QVariantMap NewUserValues(const QString& branchMnem, const TBranchMailLogon& logon);
// What a clone takes from the user row it copies (the dataset's current row).
QVariantMap CloneUserValues(const TDataSet& users);
// Writes the values into the dataset's current row (edit or insert state).
void ApplyValues(TDataSet& ds, const QVariantMap& values);

// A user with no targets who is included in targets gets one target of 0 per
// kind, from 1 January 2001. Returns how many rows were added.
int AddDefaultTargets(QSqlDatabase& db, const QString& userGUID, const QList<int>& targetKinds);
inline const QDate DefaultTargetFrom = QDate(2001, 1, 1);

// The test message: subject and text "Test Message", from the user's address to
// the addresses of the box (separated by ';' or ',').
MailMessage UserTestMessage(const QString& fromAddress, const QString& recipients);

} // namespace hlm
