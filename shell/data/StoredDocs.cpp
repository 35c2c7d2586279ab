#include "shell/data/StoredDocs.h"

#include "platform/db/Dataset.h"
#include "platform/db/Sql.h"
#include "TableNames.h"
#include "platform/db/Unit.h"

#include <stdexcept>

namespace hlm {

bool IsValidStoredDocName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return false;
    for (const char* c = StoredDocNameBadChars; *c; ++c)
        if (name.contains(QLatin1Char(*c)))
            return false;
    return true;
}

QStringList StoredDocNames(QSqlDatabase& db, const QString& houseGUID)
{
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT StoredName FROM StoredDocs WHERE HouseGUID = ? ORDER BY StoredName"),
                            {houseGUID});
    QStringList names;
    while (q.next())
        names.append(q.value(0).toString());
    return names;
}

TStoreResult StoreDocument(db::Unit& unit, const QString& houseGUID, const QString& name, const QByteArray& pdf)
{
    if (houseGUID.isEmpty())
        throw std::invalid_argument("A stored document needs its property");
    if (!IsValidStoredDocName(name))
        throw std::invalid_argument("Not a valid document name: " + name.toStdString());
    QSqlDatabase& db = unit.db();
    const QSqlRecord row = sql::firstRow(
        db, QStringLiteral("SELECT \"GUID\", RecRv FROM StoredDocs WHERE HouseGUID = ? AND StoredName = ?"),
        {houseGUID, name});
    if (row.isEmpty()) {
        sql::exec(db, QStringLiteral("INSERT INTO StoredDocs (HouseGUID, StoredName, StoredDoc, IsPDF) VALUES (?, ?, ?, ?)"),
                  {houseGUID, name, pdf, true});
        return TStoreResult::Added;
    }
    const int n = sql::execAffected(
        db, QStringLiteral("UPDATE StoredDocs SET StoredDoc = ?, IsPDF = ? WHERE \"GUID\" = ? AND RecRv = ?"),
        {pdf, true, row.value(0), row.value(1)});
    if (n == 0)
        throw ERecordChanged(QStringLiteral("Another user has changed the stored document \"%1\" since it was read; "
                                            "nothing was saved.")
                                 .arg(name));
    return TStoreResult::Replaced;
}

} // namespace hlm
