/*
 * Checks, creates, clones and deletes user rows and builds the test mail, with no window of its
 * own. Functions given a database handle run their SQL through it, while NewUserValues and
 * CloneUserValues only fill a map that ApplyValues then writes into a dataset row, which the
 * caller still has to post. CheckUserRow reports a refusal as message text, whereas
 * SetUserPassword throws on an empty password. DeleteUser and AddDefaultTargets group their
 * statements in one unit and end it with commit. No state is kept between calls.
 */
#include "UserAdminRules.h"

#include "Dataset.h"
#include "Guid.h"
#include "PasswordHash.h"
#include "Sql.h"
#include "Unit.h"

#include <QRegularExpression>
#include <QTime>
#include <stdexcept>

namespace hlm {

namespace {

// The column name goes into the SQL text because an identifier cannot be bound as a parameter, so
// callers must pass a fixed name, never user input. The value and the key are bound. UPPER on both
// sides makes "Ann" and "ANN" count as the same.
bool takenByOther(QSqlDatabase& db, const QString& column, const QString& value, const QString& userGUID)
{
    return sql::scalar(db,
                       QStringLiteral("SELECT COUNT(*) FROM Users WHERE UPPER(%1) = UPPER(?) AND \"GUID\" <> ?")
                           .arg(column),
                       {value, userGUID})
               .toInt()
        > 0;
}

// With "Username" and 20 this gives "Username can be at most 20 characters long!".
QString tooLong(const QString& caption, int size)
{
    return QStringLiteral("%1 can be at most %2 characters long!").arg(caption).arg(size);
}

} // namespace

// The checks run from cheap to costly: mandatory texts, lengths, reserved names, and last the two
// queries for duplicates. The first failure ends the check, so only one problem is reported at a
// time.
QString CheckUserRow(QSqlDatabase& db, const QString& userGUID, const QString& userName, const QString& initials,
                     const QString& fullName, QString* field)
{
    // Sets the column and returns the message in one step, so each check is a single return. When
    // the row passes, field is left as the caller had it.
    const auto refuse = [field](const char* column, const QString& message) {
        if (field)
            *field = QString::fromLatin1(column);
        return message;
    };
    const QString name = userName.trimmed();
    if (name.isEmpty())
        return refuse("UserName", MsgUserMandatory);
    if (initials.trimmed().isEmpty())
        return refuse("Initials", MsgUserMandatory);
    if (fullName.trimmed().isEmpty())
        return refuse("FullName", MsgUserMandatory);
    // The columns are narrow; a longer text would be cut or refused by the engine.
    if (name.size() > UserNameSize)
        return refuse("UserName", tooLong(QStringLiteral("Username"), UserNameSize));
    if (initials.size() > InitialsSize)
        return refuse("Initials", tooLong(QStringLiteral("Initials"), InitialsSize));
    if (fullName.size() > FullNameSize)
        return refuse("FullName", tooLong(QStringLiteral("Full Name"), FullNameSize));
    // Upper case on both sides of the comparison refuses "Admin" and "admin" alike.
    const QString upper = name.toUpper();
    if (upper == QLatin1String("ADMINISTRATOR") || upper == QLatin1String("$$ADMIN") || upper == QLatin1String("ADMIN"))
        return refuse("UserName", MsgUserReserved);
    if (takenByOther(db, QStringLiteral("UserName"), name, userGUID))
        return refuse("UserName", MsgUserNameUnique);
    if (takenByOther(db, QStringLiteral("Initials"), initials, userGUID))
        return refuse("Initials", MsgInitialsUnique);
    return {};
}

// Four lookups joined by UNION ALL, so a property whose negotiator and valuer are the same user
// gives two lines. LIMIT covers the joined result, and without an ORDER BY it is not fixed which
// five lines come back. COALESCE keeps a line whose address is null, since joining text to null
// would make the whole line null.
QStringList UserReferences(QSqlDatabase& db, const QString& userGUID)
{
    const QString sqlText = QStringLiteral(
        "SELECT X.Msg || ': ' || COALESCE(X.Address, '') AS DescAndAddress FROM ("
        " SELECT 'Property (Negotiator)' AS Msg, AddressStringLower AS Address FROM Houses"
        "  WHERE Archived = ? AND NegotiatorGUID = ?"
        " UNION ALL SELECT 'Property (Sales Negotiator)', AddressStringLower FROM Houses"
        "  WHERE Archived = ? AND SalesNegotiatorGUID = ?"
        " UNION ALL SELECT 'Property (Valuer)', AddressStringLower FROM Houses"
        "  WHERE Archived = ? AND ValuersResourceID = ?"
        " UNION ALL SELECT 'Applicant (Negotiator)', C.NameAndAddressString FROM Prospects P"
        "  LEFT JOIN Clients C ON C.\"GUID\" = P.ClientGUID WHERE P.Archived = ? AND P.NegotiatorGUID = ?"
        ") X LIMIT 5");
    // The values are bound by position, one pair of archive flag and user key for each SELECT.
    // Another SELECT in the text needs another pair here, in the same place.
    QSqlQuery q = sql::exec(db, sqlText,
                            {false, userGUID, false, userGUID, false, userGUID, false, userGUID});
    QStringList lines;
    while (q.next())
        lines << q.value(0).toString();
    return lines;
}

QString UserInUseText(const QStringList& references)
{
    return MsgUserInUse + QLatin1Char('\n') + references.join(QLatin1Char('\n'));
}

void DeleteUser(QSqlDatabase& db, const QString& userGUID)
{
    // Both deletes belong to this unit, so a failure between them must not leave a user whose
    // targets are gone.
    hlm::db::Unit unit(db);
    sql::exec(db, QStringLiteral("DELETE FROM UsersTargets WHERE UserGUID = ?"), {userGUID});
    sql::exec(db, QStringLiteral("DELETE FROM Users WHERE \"GUID\" = ?"), {userGUID});
    unit.commit();
}

void SetUserPassword(QSqlDatabase& db, const QString& userGUID, const QString& password)
{
    // Checked before hashing, because the hash of an empty text would be stored like that of a
    // real password.
    if (password.isEmpty())
        throw std::invalid_argument("empty password");
    const QString hash = HashPassword(password);
    sql::exec(db, QStringLiteral("UPDATE Users SET Password = ? WHERE \"GUID\" = ?"), {hash, userGUID});
}

// Writes the column directly, as SetUserPassword refuses an empty text.
void ResetUserPassword(QSqlDatabase& db, const QString& userGUID)
{
    sql::exec(db, QStringLiteral("UPDATE Users SET Password = ? WHERE \"GUID\" = ?"), {QString(), userGUID});
}

TBranchMailLogon BranchMailLogon(QSqlDatabase& db, const QString& branchName)
{
    const QSqlRecord r = sql::firstRow(
        db,
        QStringLiteral("SELECT ValidatedEmailUsername, ValidatedEmailPassword, ValidatedEncryptionMethod "
                       "FROM Branches WHERE BranchName = ?"),
        {branchName});
    // An empty record returns this untouched: empty name and password, and encryption method 0.
    TBranchMailLogon logon;
    if (r.isEmpty())
        return logon;
    logon.UserName = r.value(0).toString();
    logon.Password = r.value(1).toString();
    logon.EncryptionMethod = r.value(2).toInt();
    return logon;
}

// Only builds the values, with a fresh key on each call. The names and initials are left out, so
// CheckUserRow refuses the row until they have been entered.
QVariantMap NewUserValues(const QString& branchMnem, const TBranchMailLogon& logon)
{
    QVariantMap v;
    v.insert(QStringLiteral("GUID"), NewGuid());
    v.insert(QStringLiteral("UserBranch"), branchMnem);
    v.insert(QStringLiteral("ValidatedEmailUsername"), logon.UserName);
    v.insert(QStringLiteral("ValidatedEmailPassword"), logon.Password);
    v.insert(QStringLiteral("ValidatedEncryptionMethod"), logon.EncryptionMethod);
    v.insert(QStringLiteral("HasTargets"), true);
    v.insert(QStringLiteral("UseForLogin"), true);
    // Each right is written as an explicit false, so a new user starts with none of these and the
    // columns do not stay null.
    for (const char* right :
         {"IsFloating", "CanChangeBranch", "CanEditDatedNotes", "CanSkipAppValidation", "CanDelAllApps",
          "CanEditPropStat", "CanEditArchived", "ShowNotesAmendDT", "Negotiator", "Valuer", "Accompanee", "ViewYTD",
          "ShowInDiary", "ShowAllDiaryUsers", "OnlyOwnTargets", "ShowAllBranchesTargets", "ShowDashboard",
          "SendEmailInThread", "ShowWhenEmailSent", "PinNotification", "DebugEmails"})
        v.insert(QString::fromLatin1(right), false);
    for (const char* zero : {"AdminAccessRights", "DefaultAppTab", "PMAccess", "PLAccess", "DashDefaultView"})
        v.insert(QString::fromLatin1(zero), 0);
    v.insert(QStringLiteral("DefSaleType"), 1);
    v.insert(QStringLiteral("WorkStart"), QTime(9, 0));
    v.insert(QStringLiteral("WorkFinish"), QTime(17, 30));
    return v;
}

// User name, initials, full name and password are not copied: the first two must be unique and the
// others belong to the person.
QVariantMap CloneUserValues(const TDataSet& users)
{
    QVariantMap v;
    for (const char* name :
         {"ShowInDiary", "ShowAllDiaryUsers", "Accompanee", "CanEditDatedNotes", "Valuer", "ViewYTD", "WorkStart",
          "WorkFinish", "Workdays", "AdminAccessRights", "DefSaleType", "ValidatedEncryptionMethod", "DefaultAppTab",
          "ValidatedEmailUsername", "ValidatedEmailPassword", "UserBranch"}) {
        // FindField allows a column to be absent from the query, and such a column is skipped.
        // UserEmail below is read with FieldByName and is expected to be there.
        const TField* f = users.FindField(QString::fromLatin1(name));
        if (f)
            v.insert(f->FieldName(), f->AsVariant());
    }
    const QString email = users.FieldByName(QStringLiteral("UserEmail")).AsString();
    // Only the domain is kept, ready for a new name in front: with the '@' at index 3, mid(3)
    // drops the first three characters and keeps the '@'. An address without '@' gives an empty
    // text.
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    v.insert(QStringLiteral("UserEmail"), at >= 0 ? email.mid(at) : QString());
    v.insert(QStringLiteral("UseForLogin"), true);
    v.insert(QStringLiteral("GUID"), NewGuid());
    return v;
}

// The map is walked in the order of its keys, not the order of insertion, so no value may depend
// on another being set first. Keys without a matching field are passed over.
void ApplyValues(TDataSet& ds, const QVariantMap& values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (TField* f = ds.FindField(it.key()))
            f->SetValue(it.value());
}

// A single existing target of whatever kind is enough to add nothing and return 0. Otherwise three
// kinds give three rows and a result of 3. The user's HasTargets setting is not read here, so the
// caller has to look at it.
int AddDefaultTargets(QSqlDatabase& db, const QString& userGUID, const QList<int>& targetKinds)
{
    hlm::db::Unit unit(db);
    if (sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM UsersTargets WHERE UserGUID = ?"), {userGUID}).toInt()
        > 0)
        return 0;
    for (int kind : targetKinds)
        sql::exec(db,
                  QStringLiteral("INSERT INTO UsersTargets (\"GUID\", UserGUID, TargetType, FromDate, Target) "
                                 "VALUES (?, ?, ?, ?, ?)"),
                  {NewGuid(), userGUID, kind, DefaultTargetFrom, 0});
    unit.commit();
    return int(targetKinds.size());
}

MailMessage UserTestMessage(const QString& fromAddress, const QString& recipients)
{
    MailMessage m;
    m.from.address = fromAddress.trimmed();
    // "a; b,,c" gives three recipients. SkipEmptyParts drops the piece between the two commas, and
    // the trimmed test drops pieces made only of spaces. A box without addresses leaves the
    // recipient list empty.
    for (const QString& a : recipients.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
        if (!a.trimmed().isEmpty())
            m.to << MailAddress{QString(), a.trimmed()};
    m.subject = QStringLiteral("Test Message");
    m.plainBody = QStringLiteral("Test Message");
    return m;
}

} // namespace hlm
