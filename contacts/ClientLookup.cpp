/*
 * Turns a look-up filter into one SQL query, reads its rows into an in-memory data set, and puts
 * type codes and categories into words. ClientLookupSql returns the text together with its bind
 * values, and TClientLookupList::Load runs them and copies each row by column position, so the
 * select list and the list's fields must stay in the same order. FindDuplicateSurname is a
 * separate check that shares only the surname condition and yields a single GUID.
 */
#include "ClientLookup.h"

#include "ClientRules.h"
#include "Database.h"
#include "Sql.h"
#include "StatementCache.h"

#include <QSqlQuery>

namespace hlm {

SqlFragment SurnameEquals(const Dialect& dialect, const QString& column, const QString& surname)
{
    // The flag after the surname asks for a match on the whole key; SurnameStartsWith passes true
    // there for a prefix. The text and f.params belong together and must be used as a pair.
    SqlFragment f;
    f.text = dialect.upperKeyMatch(column, surname, false, f.params);
    return f;
}

SqlFragment SurnameStartsWith(const Dialect& dialect, const QString& column, const QString& prefix)
{
    SqlFragment f;
    f.text = dialect.upperKeyMatch(column, prefix, true, f.params);
    return f;
}

QString FindDuplicateSurname(QSqlDatabase& db, const QString& surname, int category)
{
    // A surname that is blank after trimming returns an empty GUID without a query, so it never
    // counts as a duplicate.
    const QString trimmed = TrimClientText(surname);
    if (trimmed.isEmpty())
        return {};
    SqlFragment where = SurnameEquals(Database::dialect(), QStringLiteral("Surname"), trimmed);
    // An ordinary client is compared with landlords as well, any other category only with its own
    // kind. The category values are added after the surname's, in the order of the placeholders.
    if (category == ccClient) {
        where.text += QStringLiteral(" AND Category IN (?, ?)");
        where.params << int(ccClient) << int(ccLandlord);
    } else {
        where.text += QStringLiteral(" AND Category = ?");
        where.params << category;
    }
    // There is no ORDER BY, so with several matches the GUID is that of any one of them; an empty
    // result means none.
    return sql::scalar(db, QStringLiteral("SELECT \"GUID\" FROM Clients WHERE %1 LIMIT 1").arg(where.text),
                       where.params)
        .toString();
}

SqlFragment ClientLookupSql(const Dialect& dialect, const TClientLookupFilter& filter)
{
    SqlFragment where;
    // Only the first condition that applies is used: show all, surname, ignore list, include list,
    // then category. With a surname set, the two lists and the category have no effect.
    const bool bySurname = !filter.showAll && !filter.surname.isEmpty();
    if (filter.showAll) {
        // no condition
    } else if (bySurname) {
        const QString column = QStringLiteral("Surname");
        where = filter.surnamePrefix ? SurnameStartsWith(dialect, column, filter.surname)
                                     : SurnameEquals(dialect, column, filter.surname);
    } else if (!filter.ignore.isEmpty()) {
        where.text = QStringLiteral("NOT ") + sql::inList(QStringLiteral("\"GUID\""), int(filter.ignore.size()));
        for (const QString& g : filter.ignore)
            where.params << g;
    } else if (!filter.include.isEmpty()) {
        where.text = sql::inList(QStringLiteral("\"GUID\""), int(filter.include.size()));
        for (const QString& g : filter.include)
            where.params << g;
    } else if (filter.category != ccClient) {
        where = {QStringLiteral("Category = ?"), {filter.category}};
    } else {
        where = {QStringLiteral("Category IN (?, ?)"), {int(ccClient), int(ccLandlord)}};
    }
    const QString clients = QStringLiteral("SELECT \"GUID\", Category, NameAndAddressString, Surname FROM Clients") +
                            (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.text);

    // The clients of a surname are few: they are found first through the surname
    // index, and only they are joined and sorted. Otherwise the engine may walk the
    // whole table in name order to spare the sort.
    SqlFragment f;
    f.text = bySurname ? QStringLiteral("WITH C AS MATERIALIZED (%1) ").arg(clients) : QString();
    // A client with both a house and a prospect gets 1, a prospect alone 2, a house alone 3, and
    // the rest their category plus 10, so category 4 gives 14. DISTINCT merges equal rows only: a
    // client with one archived and one current house still appears twice.
    f.text += QStringLiteral(
        "SELECT DISTINCT C.\"GUID\", "
        "CASE WHEN H.\"GUID\" IS NOT NULL AND P.\"GUID\" IS NOT NULL THEN 1 "
        "WHEN P.\"GUID\" IS NOT NULL THEN 2 WHEN H.\"GUID\" IS NOT NULL THEN 3 "
        "ELSE COALESCE(C.Category, 0) + 10 END AS ClientType, "
        "C.NameAndAddressString, C.Surname, P.Archived AS ProspArchived, H.Archived AS HouseArchived FROM ");
    f.text += bySurname ? QStringLiteral("C") : QStringLiteral("(%1) C").arg(clients);
    f.text += QStringLiteral(
        " LEFT JOIN Vendors V ON V.ClientGUID = C.\"GUID\" "
        "LEFT JOIN Houses H ON H.\"GUID\" = V.HouseGUID "
        "LEFT JOIN Prospects P ON P.ClientGUID = C.\"GUID\" "
        "ORDER BY C.NameAndAddressString");
    f.params = where.params;
    return f;
}

TClientLookupList::TClientLookupList()
{
    SetName(QStringLiteral("qLUClients"));
    // Same order as the columns selected in ClientLookupSql; Load relies on it.
    AddField(QStringLiteral("GUID"), ftString, 38);
    AddField(QStringLiteral("ClientType"), ftInteger);
    AddField(QStringLiteral("NameAndAddressString"), ftString, 150);
    AddField(QStringLiteral("Surname"), ftString, 30);
    AddField(QStringLiteral("ProspArchived"), ftBoolean);
    AddField(QStringLiteral("HouseArchived"), ftBoolean);
}

void TClientLookupList::Load(QSqlDatabase& db, const Dialect& dialect, const TClientLookupFilter& filter)
{
    const SqlFragment f = ClientLookupSql(dialect, filter);
    QSqlQuery q = sql::StatementCache::acquire(db, f.text);
    for (const QVariant& v : f.params)
        q.addBindValue(sql::bindable(v));
    // The error is built while the query still holds it, then the failed statement leaves the
    // cache. The throw comes before Close, so the list has not been touched.
    if (!q.exec()) {
        const DbError error = sql::queryError(q, db, f.text);
        sql::StatementCache::forget(db, f.text);
        throw error;
    }
    Close();
    Open();
    const int columns = FieldCount();
    while (q.next()) {
        Append();
        for (int i = 0; i < columns; ++i)
            Fields(i).SetValue(q.value(i));
        Post();
    }
    // The statement stays in the cache, so its result set is released here rather than left open.
    q.finish();
    First();
}

QString ClientTypeLabel(int clientType)
{
    // Takes the query's ClientType, not a plain category: professionals start at 11. Code 10, a
    // client of category 0 with neither house nor prospect, gets an empty label.
    switch (clientType) {
    case 0:
        return QStringLiteral("None");
    case 1:
        return QStringLiteral("Both");
    case 2:
        return QStringLiteral("App");
    case 3:
        return QStringLiteral("Vend");
    case 11:
        return QStringLiteral("Estate Agent");
    case 12:
        return QStringLiteral("Solicitor");
    case 13:
        return QStringLiteral("Surveyor");
    case 14:
        return QStringLiteral("Landlord");
    case 15:
        return QStringLiteral("Accountant");
    case 16:
        return QStringLiteral("Others");
    default:
        return {};
    }
}

QString ClientLookupCaption(int category)
{
    // Takes the plain category, without the 10 that ClientTypeLabel's codes carry.
    switch (category) {
    case ccEstateAgent:
        return QStringLiteral("Estate Agents");
    case ccSolicitor:
        return QStringLiteral("Solicitors");
    case ccSurveyor:
        return QStringLiteral("Surveyors");
    case ccLandlord:
        return QStringLiteral("Landlords");
    case ccAccountant:
        return QStringLiteral("Accountants");
    default:
        return QStringLiteral("Client Look-up");
    }
}

} // namespace hlm
