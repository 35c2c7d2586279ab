/*
 * Builds two views by dropping the old one and creating it anew. The Houses view takes its columns
 * from the live table, so it must be made again after that table is restructured. The Telephones
 * view has fixed SQL with one subquery per kind of contact entry.
 */
#include "schema/Views.h"

#include "schema/Catalogue.h"
#include "platform/db/Sql.h"
#include "schema/Triggers.h"

#include <QStringList>

namespace hlm {

void CreateHousesView(QSqlDatabase& db)
{
    const TableDef* houses = Catalogue::builtIn().find(QStringLiteral("Houses"));
    QStringList columns;
    for (QString name : LiveColumnNames(db, *houses)) {
        if (IsRowVersionColumn(*houses, name) || name.startsWith(QLatin1String("Search"), Qt::CaseInsensitive))
            continue;
        // The name as the database stores it, so the quotes keep it as it is.
        columns << QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    }
    // An empty list means the SELECT would name no columns, so this throws before the existing
    // view is dropped.
    if (columns.isEmpty())
        throw DbError(QStringLiteral("Houses_View cannot be made: the table Houses is missing."));
    sql::execBatch(db, {QStringLiteral("DROP VIEW IF EXISTS Houses_View"),
                        QStringLiteral("CREATE VIEW Houses_View AS SELECT %1 FROM %2")
                            .arg(columns.join(QStringLiteral(", ")), houses->sqlName())});
}

void CreateTelephonesView(QSqlDatabase& db)
{
    // LIMIT 1 keeps each subquery to a single value; a client without such an entry still gets a
    // row, with NULL there.
    const QString first = QStringLiteral("(SELECT \"Address\" FROM Telephones WHERE ClientGUID = C.\"GUID\" "
                                         "AND DeviceType = %1 LIMIT 1) AS %2");
    sql::execBatch(db, {QStringLiteral("DROP VIEW IF EXISTS Telephones_View"),
                        QStringLiteral("CREATE VIEW Telephones_View AS SELECT ClientRef, %1, %2, %3 FROM Clients C")
                            .arg(first.arg(1).arg(QLatin1String("FirstTelephone")),
                                 first.arg(2).arg(QLatin1String("FirstMobile")),
                                 first.arg(4).arg(QLatin1String("FirstEmail")))});
}

} // namespace hlm
