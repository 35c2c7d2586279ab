#include "SettingsDefaults.h"

#include "Database.h"
#include "DefaultUsers.h"
#include "DiaryResources.h"
#include "InstallSettings.h"
#include "Migrations.h"
#include "PasswordHash.h"
#include "Sql.h"
#include "UpdateProgress.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace hlm {

namespace {

// Names of Settings.ini read here.
const QString kExchangeServerSetting = QStringLiteral("ExchangeServerAddress");

void ourWebsiteInPortals(QSqlDatabase& db, UpdateProgress& progress)
{
    progress.WriteLog(QStringLiteral("Starting updating Portals"));
    const QSqlRecord admin = sql::firstRow(db, QStringLiteral("SELECT HomeCUID, HomeCUName FROM Admin"), {});
    // The identifier is typed text: one that is not a number stands for 0 rather
    // than ending the run on an engine that refuses the conversion.
    bool ok = false;
    const int cuid = admin.isEmpty() ? 0 : admin.value(0).toString().trimmed().toInt(&ok);
    const QString name = admin.isEmpty() || admin.value(1).isNull() ? QStringLiteral("Our Website") : admin.value(1).toString();
    sql::Transaction tx(db);
    sql::exec(db, QStringLiteral("UPDATE Portals SET CUID = ?, CUName = ? WHERE CUID = 0"), {ok ? cuid : 0, name});
    tx.commit();
}

void exchangeServerAddress(QSqlDatabase& db, const SettingsDefaultsContext& context)
{
    // Only an address the installation names is written: without one the
    // address the agency entered stays.
    const QString address = InstallSettings(context.DataFolder).value(kExchangeServerSetting);
    if (address.isEmpty())
        return;
    sql::Transaction tx(db);
    sql::exec(db, QStringLiteral("UPDATE SyncOptions SET TCPIPAddress = ?"), {address.left(30)});
    tx.commit();
}

void simpleFix(QSqlDatabase& db, UpdateProgress& progress, const QString& line, const QString& statement,
               const QVariantList& params = {})
{
    progress.WriteLog(line);
    sql::Transaction tx(db);
    sql::exec(db, statement, params);
    tx.commit();
}

void tempAccount(QSqlDatabase& db, UpdateProgress& progress, const QString& mnem)
{
    if (mnem.isEmpty())
        return;
    // The account, the diary rows given it and the valuations given it are one
    // step: the account's existence is what tells a later run the step is done.
    sql::Transaction tx(db);
    if (sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Users WHERE FullName = ?"), {QStringLiteral("Temp Account")}).toInt() > 0)
        return;
    sql::exec(db, QStringLiteral("INSERT INTO Users (UserBranch, UserName, Initials, FullName, Accompanee, Valuer, HasTargets) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {mnem, QStringLiteral("TempAcc"), QStringLiteral("TA"), QStringLiteral("Temp Account"), true, true, false});
    const QString guid = sql::scalar(db, QStringLiteral("SELECT \"GUID\" FROM Users WHERE FullName = ?"),
                                     {QStringLiteral("Temp Account")})
                             .toString();
    progress.WriteLog(QStringLiteral("Starting updating Diary, Resources"));
    sql::exec(db, QStringLiteral("UPDATE Diary SET Resources = ? WHERE Resources IS NULL"), {DiaryResourcesValue({guid})});
    progress.WriteLog(QStringLiteral("Starting updating Houses, ValuersResourceID"));
    sql::exec(db, QStringLiteral("UPDATE Houses SET ValuersResourceID = ? WHERE ValuersResourceID IS NULL AND ValuationDate IS NOT NULL"),
              {guid});
    tx.commit();
    UpdateSteps(progress, {}).FixMaxRefs(db);
}

void attachmentMarks(QSqlDatabase& db, UpdateProgress& progress)
{
    progress.WriteLog(QStringLiteral("Starting updating CustomerLetters, HasAtts"));
    sql::Transaction tx(db);
    if (sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM CustomerLetters WHERE HasAtts = ?"), {true}).toInt() == 0)
        sql::exec(db, QStringLiteral("UPDATE CustomerLetters SET HasAtts = ? WHERE EXISTS "
                                     "(SELECT 1 FROM CustomerLettersAtt A WHERE A.LetterGUID = CustomerLetters.\"GUID\")"),
                  {true});
    tx.commit();
}

void branchAdministrator(QSqlDatabase& db, const SettingsDefaultsContext& context)
{
    if (context.ThisBranchRef.isEmpty())
        return;
    // No password is built in: the installation may name the first one; without
    // it the password is empty and the administrator chooses one at the first
    // login, as after a reset.
    const QString first = InstallSettings(context.DataFolder).value(FirstAdminPasswordSetting);
    sql::Transaction tx(db);
    AddBranchAdministrator(db, context.ThisBranchRef, first.isEmpty() ? QString() : HashPassword(first));
    tx.commit();
    // The first password serves once: from the moment the administrator exists it
    // is taken out of the settings file, where it would otherwise stay readable.
    InstallSettings(context.DataFolder).remove(FirstAdminPasswordSetting);
}

void activityAddresses(QSqlDatabase& db, UpdateProgress& progress)
{
    progress.WriteLog(QStringLiteral("Starting updating PropStat2 property address"));
    sql::Transaction tx(db);
    sql::exec(db, QStringLiteral("UPDATE PropStat2 SET Property = (SELECT SUBSTR(H.AddressStringLower, 1, 100) FROM Houses H "
                                 "WHERE H.\"GUID\" = PropStat2.HouseGUID) "
                                 "WHERE EXISTS (SELECT 1 FROM Houses H WHERE H.\"GUID\" = PropStat2.HouseGUID)"));
    tx.commit();
    progress.WriteLog(QStringLiteral("Finished updating PropStat2"));
}

void letterDescriptions(QSqlDatabase& db, UpdateProgress& progress)
{
    progress.WriteLog(QStringLiteral("Testing for incorrect Customer Letters description"));
    const QString wrong = QStringLiteral("SUBSTR(\"Desc\", 1, 1) = '{' AND LENGTH(\"Desc\") = 38");
    sql::Transaction tx(db);
    if (sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM CustomerLetters WHERE ") + wrong).toInt() == 0) {
        progress.WriteLog(QStringLiteral("Customer Letters correction skipped!"));
        return;
    }
    progress.WriteLog(QStringLiteral("Starting Customer Letters correction"));
    // A description naming no standard letter keeps its text rather than
    // becoming empty.
    sql::exec(db, QStringLiteral("UPDATE CustomerLetters SET \"Desc\" = (SELECT S.\"Desc\" FROM StandardLetters S "
                                 "WHERE S.\"GUID\" = CustomerLetters.\"Desc\") WHERE ") +
                      wrong + QStringLiteral(" AND EXISTS (SELECT 1 FROM StandardLetters S WHERE S.\"GUID\" = CustomerLetters.\"Desc\")"));
    tx.commit();
    progress.WriteLog(QStringLiteral("Finished Customer Letters correction"));
}

void reviewDates(QSqlDatabase& db, UpdateProgress& progress)
{
    // The client of a property's first vendor row, the same row on every run.
    const auto fromClient = [](const char* column) {
        return QStringLiteral("(SELECT C.%1 FROM Vendors V JOIN Clients C ON C.\"GUID\" = V.ClientGUID "
                              "WHERE V.HouseGUID = Houses.\"GUID\" ORDER BY V.\"GUID\" LIMIT 1)")
            .arg(QLatin1String(column));
    };
    sql::Transaction tx(db);
    for (const char* column : {"LastReviewDate", "NextReviewDate"}) {
        const QString value = fromClient(column);
        const int n = sql::execAffected(db, QStringLiteral("UPDATE Houses SET %1 = %2 WHERE (Archived IS NULL OR Archived = ?) "
                                                           "AND %1 IS NULL AND %2 IS NOT NULL")
                                                .arg(QLatin1String(column), value),
                                        {false});
        progress.WriteLog(QStringLiteral("Houses, %1 %2 records updated!").arg(QLatin1String(column)).arg(n));
    }
    const QString freq = fromClient("ReviewFreq");
    const int n = sql::execAffected(db, QStringLiteral("UPDATE Houses SET ReviewFreq = %1 WHERE (ReviewFreq IS NULL OR ReviewFreq = 0) "
                                                       "AND %1 IS NOT NULL").arg(freq));
    progress.WriteLog(QStringLiteral("Houses, ReviewFreq %1 records updated!").arg(n));
    tx.commit();
}

void pipelineBranches(QSqlDatabase& db, UpdateProgress& progress)
{
    sql::Transaction tx(db);
    // Two pipeline branches of one mnemonic: the same one on every run, and no
    // failure on an engine that refuses a sub-query of several rows.
    const int n = sql::execAffected(db, QStringLiteral("UPDATE Users SET PLBranchGUID = (SELECT P.\"GUID\" FROM PLBranches P "
                                                       "WHERE P.Mnem = Users.UserBranch ORDER BY P.\"GUID\" LIMIT 1) "
                                                       "WHERE PLBranchGUID IS NULL AND EXISTS "
                                                       "(SELECT 1 FROM PLBranches P WHERE P.Mnem = Users.UserBranch)"));
    tx.commit();
    progress.WriteLog(QStringLiteral("Users, PLBranchGUID %1 records updated!").arg(n));
}

} // namespace

void UpgradeSettingsDefaults(QSqlDatabase& db, UpdateProgress& progress, const SettingsDefaultsContext& context)
{
    ourWebsiteInPortals(db, progress);
    exchangeServerAddress(db, context);
    simpleFix(db, progress, QStringLiteral("Starting updating NewImages"),
              QStringLiteral("UPDATE NewImages SET ImageType = 6 WHERE ImageType = 5 AND Caption = ?"), {QStringLiteral("HIPS-EPC")});
    simpleFix(db, progress, QStringLiteral("Starting updating Houses, SaleBoardType"),
              QStringLiteral("UPDATE Houses SET SaleBoardType = 5 WHERE SaleBoardType IS NULL"));
    {
        sql::Transaction tx(db);
        sql::exec(db, QStringLiteral("DELETE FROM Users WHERE UserName = ? OR UserName = ?"),
                  {QStringLiteral("$$ADMIN"), QStringLiteral("Administrator")});
        tx.commit();
    }
    tempAccount(db, progress, context.ThisBranchRef);
    simpleFix(db, progress, QStringLiteral("Starting updating StandardLetters, LetterMode"),
              QStringLiteral("UPDATE StandardLetters SET LetterMode = LetterMode + 16 WHERE LetterMode < 16"));
    attachmentMarks(db, progress);
    branchAdministrator(db, context);
    activityAddresses(db, progress);
}

void UpgradeSettingsAfterRenumbering(QSqlDatabase& db, UpdateProgress& progress)
{
    letterDescriptions(db, progress);
    reviewDates(db, progress);
    pipelineBranches(db, progress);
}

} // namespace hlm
