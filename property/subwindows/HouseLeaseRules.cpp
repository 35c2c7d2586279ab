/*
 * Builds the list behind the lease's agent picker. EstateAgentsLookup joins agents to their client
 * records, turns each into one line of text through EstateAgentDisplayText and sorts the result in
 * memory, carrying company and surname along only as sort keys. The inner join leaves out an agent
 * whose ClientGUID matches no client.
 */
#include "property/subwindows/HouseLeaseRules.h"

#include "platform/db/Sql.h"

#include <QSqlQuery>
#include <QStringList>
#include <algorithm>

namespace hlm {

QString EstateAgentDisplayText(const QString& surname, const QString& firstNames, const QString& initials,
                               const QString& company, const QString& town)
{
    const QString given = firstNames.trimmed().isEmpty() ? initials.trimmed() : firstNames.trimmed();
    QStringList parts;
    // The outer trim drops the joining space when either half is blank. Surname "Hale", blank
    // first names, initials "J", no company and town "Ripon" give "Hale J, Ripon".
    const QString name = (surname.trimmed() + QLatin1Char(' ') + given).trimmed();
    for (const QString& p : {name, company.trimmed(), town.trimmed()})
        if (!p.isEmpty())
            parts << p;
    return parts.join(QStringLiteral(", "));
}

QList<TEstateAgentItem> EstateAgentsLookup(QSqlDatabase& db)
{
    struct Row {
        TEstateAgentItem item;
        QString company, surname;
    };
    QList<Row> rows;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT E.\"GUID\", C.Surname, C.FirstNames, C.Initials, C.Company, "
                                               "C.Address_Town FROM EstateAgents E "
                                               "JOIN Clients C ON C.\"GUID\" = E.ClientGUID"));
    while (q.next()) {
        const QString surname = q.value(1).toString(), company = q.value(4).toString();
        rows.append({{q.value(0).toString(), EstateAgentDisplayText(surname, q.value(2).toString(),
                                                                    q.value(3).toString(), company,
                                                                    q.value(5).toString())},
                     company,
                     surname});
    }
    // Ordered here so that both engines give one order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        // The surname decides only between equal companies, ignoring case. An empty company sorts
        // before a filled one, so agents without a company come first.
        const int c = a.company.compare(b.company, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.surname.compare(b.surname, Qt::CaseInsensitive) < 0;
    });
    QList<TEstateAgentItem> items;
    for (const Row& r : rows)
        items << r.item;
    return items;
}

} // namespace hlm
