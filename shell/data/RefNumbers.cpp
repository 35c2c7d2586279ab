#include "shell/data/RefNumbers.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Sql.h"
#include "schema/StoredRoutines.h"

#include <QSqlQuery>
#include <array>

namespace hlm {

namespace {

struct RefKind {
    const char* code;
    const char* table;
    const char* column;
};

constexpr std::array<RefKind, 3> kinds = {{{"H", "Houses", "HouseRef"},
                                           {"P", "Prospects", "ProspRef"},
                                           {"C", "Clients", "ClientRef"}}};

const RefKind* kindFor(const QString& code)
{
    for (const RefKind& k : kinds) {
        if (code == QLatin1String(k.code))
            return &k;
    }
    return nullptr;
}

// The caller owns the transaction.
void raiseCounter(QSqlDatabase& db, const RefKind& kind, const QString& prefix)
{
    // Two programs making the missing row at once would make it twice.
    Database::dialect().lockTableForWrite(db, QStringLiteral("MaxRefs"));
    const QString code = QString::fromLatin1(kind.code);
    const QVariant current = sql::scalar(db, QStringLiteral("SELECT RefNo FROM MaxRefs WHERE Tbl = ?"), {code});
    const int counter = current.isValid() && !current.isNull() ? current.toInt() : -1;

    // Only references below one million (number starting with 0) count.
    const QString table = QString::fromLatin1(kind.table);
    const QString column = QString::fromLatin1(kind.column);
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT COUNT(%1), MAX(%1) FROM %2 WHERE %1 LIKE ?").arg(column, table),
                            {prefix + QStringLiteral("0%")});
    int highest = 0;
    if (q.next() && q.value(0).toInt() >= 1)
        highest = q.value(1).toString().left(10).mid(3).toInt();
    q.finish();

    if (counter < highest || counter < 0) {
        if (sql::execAffected(db, QStringLiteral("UPDATE MaxRefs SET RefNo = ? WHERE Tbl = ?"), {highest, code}) == 0)
            sql::exec(db, QStringLiteral("INSERT INTO MaxRefs (Tbl, RefNo) VALUES (?, ?)"), {code, highest});
    }
}

} // namespace

QString GetNextRefNo(db::Unit& unit, const QString& prefix, const QString& tableCode)
{
    const RefKind* kind = kindFor(tableCode);
    if (!kind)
        throw DbError(QStringLiteral("\"%1\" is not a kind of reference.").arg(tableCode));
    // A missing counter row is made first, under the table lock. Looking before
    // taking keeps the unit from writing to the table ahead of that lock: two
    // programs each holding a write on it while waiting for the lock would
    // deadlock on PostgreSQL.
    if (!sql::scalar(unit.db(), QStringLiteral("SELECT 1 FROM MaxRefs WHERE Tbl = ?"), {tableCode}).isValid())
        raiseCounter(unit.db(), *kind, prefix);
    const std::optional<int> number = GetNextRef(unit.db(), tableCode);
    if (!number)
        throw DbError(QStringLiteral("No reference number could be taken for \"%1\".").arg(tableCode));
    return prefix + QStringLiteral("%1").arg(*number, 7, 10, QLatin1Char('0'));
}

QString GetNextRefNo(const QString& prefix, const QString& tableCode)
{
    return db::InOwnUnit([&](db::Unit& unit) { return GetNextRefNo(unit, prefix, tableCode); });
}

void ReturnRefNo(db::Unit& unit, const QString& tableCode, int number)
{
    sql::exec(unit.db(), QStringLiteral("UPDATE MaxRefs SET RefNo = RefNo - 1 WHERE Tbl = ? AND RefNo = ?"),
              {tableCode, number});
}

void ReturnRefNo(const QString& tableCode, int number)
{
    db::InOwnUnit([&](db::Unit& unit) { ReturnRefNo(unit, tableCode, number); });
}

void UpdateMaxRefs(db::Unit& unit, const QString& prefix)
{
    for (const RefKind& k : kinds)
        raiseCounter(unit.db(), k, prefix);
}

void UpdateMaxRefs(const QString& prefix)
{
    db::InOwnUnit([&](db::Unit& unit) { UpdateMaxRefs(unit, prefix); });
}

} // namespace hlm
