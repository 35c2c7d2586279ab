/*
 * Brings stored settings up to date in two independent passes: one replaces clear-text passwords,
 * the other gives new numbers to this branch's references of a million and above. Each is driven
 * by a small table of columns, and each reads the rows it will change into a list and finishes the
 * query before it writes. What a pass selects is what still needs changing, so running it again
 * finds nothing left to do. Renumbering also has to keep the MaxRefs counter and the SyncLocal
 * rows in step with the references it changes.
 */
#include "update/SettingsUpgrade.h"

#include "platform/security/CredentialStore.h"
#include "platform/db/Database.h"
#include "schema/Migrations.h"
#include "platform/security/PasswordHash.h"
#include "platform/db/Sql.h"
#include "schema/UpdateProgress.h"

#include <QSqlQuery>

namespace hlm {

namespace {

struct CredentialColumn {
    const char* table;
    const char* key;     // the row's key column, as written in SQL
    const char* column;
    bool password;       // a user's password (hashed) rather than a service's (sealed)
};

// Users is listed twice because its two columns are treated differently: Password gets a one-way
// hash, ValidatedEmailPassword a sealed value. A wrong flag on a new entry would hash a password
// that has to be read back.
constexpr CredentialColumn kCredentials[] = {
    {"Users", "\"GUID\"", "Password", true},
    {"Users", "\"GUID\"", "ValidatedEmailPassword", false},
    {"Branches", "\"GUID\"", "ValidatedEmailPassword", false},
    {"Admin", "Options", "TMPassword", false},
    {"Admin", "Options", "PrintPassword", false},
    {"SyncOptions", "RecType", "Password", false},
};

// Must be asked with the same flag that picks the conversion. With the wrong one, an already
// hashed password would look clear and be hashed again, and its user could no longer log in.
bool converted(const QString& value, bool password)
{
    return password ? IsPasswordHash(value) : IsProtectedCredential(value);
}

} // namespace

int ConvertClearCredentials(QSqlDatabase& db, UpdateProgress& progress, const QString& dataFolder)
{
    const QString keyFile = InstallationKeyFile(dataFolder);
    int count = 0;
    sql::Transaction tx(db);
    for (const CredentialColumn& c : kCredentials) {
        const QString table = QString::fromLatin1(c.table);
        const QString column = QString::fromLatin1(c.column);
        // A database without this table or column is passed over instead of failing on the SELECT.
        // The column list is in lower case, so TMPassword is looked up as tmpassword.
        if (!dialectOf(db).tableExists(db, table) || !LowerColumnNames(db, table).contains(column.toLower()))
            continue;
        // The clear values are gathered first, so no query is still reading the table while its
        // rows are updated.
        QList<QPair<QVariant, QString>> clear;
        QSqlQuery q = sql::exec(db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 IS NOT NULL AND %2 <> ''")
                                        .arg(QLatin1String(c.key), column, table));
        while (q.next()) {
            const QString value = q.value(1).toString();
            if (!converted(value, c.password))
                clear.append({q.value(0), value});
        }
        q.finish();
        for (const auto& [key, value] : clear) {
            const QString stored = c.password ? HashPassword(value) : ProtectCredential(value, keyFile);
            // Only the value read is replaced: a row changed meanwhile keeps its own.
            sql::exec(db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %2 = ?").arg(table, column, QLatin1String(c.key)),
                      {stored, key, value});
        }
        // The log names the table, the column and the number of values, not the values themselves.
        if (!clear.isEmpty())
            progress.WriteLog(QStringLiteral("  %1.%2: %3 values protected").arg(table, column).arg(clear.size()));
        count += int(clear.size());
    }
    tx.commit();
    return count;
}

// A reference is the three characters of mnem and seven digits. With mnem ABC, counter 400,
// highest low reference ABC0000412 and high ones ABC1000004 and ABC1000009, next starts at 413.
// The two become ABC0000413 and ABC0000414, and the counter ends at 414.
int RenumberReferences(QSqlDatabase& db, UpdateProgress& progress, const QString& mnem)
{
    static const struct {
        const char* code;
        const char* table;
        const char* column;
        const char* heading;
        const char* line;
    } kinds[] = {{"H", "Houses", "HouseRef", "Changing HouseRefs for old method of adding another Branch's property", "HouseRef"},
                 {"P", "Prospects", "ProspRef", "Changing ProspRefs for old method of adding another Branch's applicant", "ProspRef"}};
    constexpr int kMillion = 1000000;
    if (mnem.isEmpty())
        return 0;
    int changed = 0;
    for (const auto& k : kinds) {
        const QString table = QString::fromLatin1(k.table);
        const QString column = QString::fromLatin1(k.column);
        const QString code = QString::fromLatin1(k.code);
        progress.WriteLog(QString::fromLatin1(k.heading));
        sql::Transaction tx(db);
        // The highest reference that may stay. Comparing as text gives the order of the numbers
        // because the digits are padded to seven places.
        const QString limit = mnem + QStringLiteral("0999999");
        QList<QPair<QVariant, QString>> high;
        QSqlQuery q = sql::exec(db, QStringLiteral("SELECT \"GUID\", %1 FROM %2 WHERE SUBSTR(%1, 1, 3) = ? AND %1 > ? "
                                                   "ORDER BY %1").arg(column, table),
                                {mnem, limit});
        while (q.next())
            high.append({q.value(0), q.value(1).toString()});
        q.finish();
        // Nothing to renumber for this kind: its counter is left as it stands and the loop goes on
        // to the next kind.
        if (high.isEmpty()) {
            tx.commit();
            continue;
        }
        // The counter may already stand at one of the numbers being replaced (the
        // counters are raised to the numbers in use before this step): numbering
        // goes on from this branch's numbers below a million.
        const int counter = sql::scalar(db, QStringLiteral("SELECT RefNo FROM MaxRefs WHERE Tbl = ?"), {code}).toInt();
        // With no reference below a million MAX gives null, which reads as an empty string and
        // then as 0, so numbering starts from the counter alone, or at 1.
        const QString below = sql::scalar(db, QStringLiteral("SELECT MAX(%1) FROM %2 WHERE SUBSTR(%1, 1, 3) = ? AND %1 <= ?")
                                                  .arg(column, table),
                                          {mnem, limit})
                                  .toString();
        // A counter of a million or more counts as 0 here; taking it would hand out high numbers
        // again.
        int next = qMax(counter < kMillion ? counter : 0, below.mid(3, 7).toInt()) + 1;
        for (const auto& [guid, old] : high) {
            const QString ref = mnem + QStringLiteral("%1").arg(next, 7, 10, QLatin1Char('0'));
            progress.WriteLog(QStringLiteral("%1 %2 changed to %3").arg(QLatin1String(k.line), old, ref));
            sql::exec(db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE \"GUID\" = ?").arg(table, column), {ref, guid});
            // Written in the same transaction as the new reference, so neither is committed
            // without the other.
            sql::exec(db, QStringLiteral("INSERT INTO SyncLocal (TableName, ActionType, \"GUID\", FieldName) VALUES (?, ?, ?, ?)"),
                      {table, QStringLiteral("U"), guid, column});
            ++next;
            ++changed;
        }
        // next is already one past the last number given, hence next - 1. A kind that has no
        // counter row yet gets one.
        if (sql::execAffected(db, QStringLiteral("UPDATE MaxRefs SET RefNo = ? WHERE Tbl = ?"), {next - 1, code}) == 0)
            sql::exec(db, QStringLiteral("INSERT INTO MaxRefs (Tbl, RefNo) VALUES (?, ?)"), {code, next - 1});
        tx.commit();
        // Other branches' references share the number space.
        UpdateSteps(progress, {}).FixMaxRefs(db);
    }
    return changed;
}

} // namespace hlm
