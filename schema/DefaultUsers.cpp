/*
 * Finds or inserts the user "Admin" of one branch and hands back its key, so a repeated call for
 * the same branch returns the row already there.
 */
#include "DefaultUsers.h"

#include "Sql.h"

namespace hlm {

QString AddBranchAdministrator(QSqlDatabase& db, const QString& branchRef, const QString& passwordHash)
{
    if (branchRef.isEmpty())
        return {};
    const QVariant existing = sql::scalar(db, QStringLiteral("SELECT \"GUID\" FROM Users WHERE UserName = ? AND UserBranch = ?"),
                                          {QStringLiteral("Admin"), branchRef});
    if (existing.isValid() && !existing.isNull())
        return existing.toString();
    // No key is bound: the table fills "GUID" itself and RETURNING reads it back in the same
    // statement. QString("") is empty but not null, and Qt binds a null QString as NULL.
    return sql::scalar(db,
                       QStringLiteral("INSERT INTO Users (UserBranch, UserName, ShowInDiary, AdminAccessRights, Title, "
                                      "HasTargets, Initials, FullName, Password) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                      "RETURNING \"GUID\""),
                       {branchRef, QStringLiteral("Admin"), false, 2, QStringLiteral("Administrator"), false, QString(""),
                        QString(""), passwordHash.isEmpty() ? QString("") : passwordHash})
        .toString();
}

} // namespace hlm
