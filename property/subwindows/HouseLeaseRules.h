#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace hlm {

// An estate agent as the lease's agent picker shows it.
struct TEstateAgentItem {
    QString GUID; // the EstateAgents row
    QString Text;
};
// "Surname First Names, Company, Town": the first names, else the initials;
// empty parts left out.
QString EstateAgentDisplayText(const QString& surname, const QString& firstNames, const QString& initials,
                               const QString& company, const QString& town);
// Every estate agent, ordered by company, then surname.
QList<TEstateAgentItem> EstateAgentsLookup(QSqlDatabase& db);

} // namespace hlm
