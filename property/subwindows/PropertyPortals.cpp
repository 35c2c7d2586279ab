#include "property/subwindows/PropertyPortals.h"

#include "platform/db/MemTable.h"
#include "platform/db/Sql.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace hlm {

QStringList PortalIdList(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[#,]"));
    QStringList out;
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts))
        if (const QString id = part.trimmed(); !id.isEmpty())
            out << id;
    return out;
}

QList<TPortal> LoadUsedPortals(QSqlDatabase& db, const QStringList& ids)
{
    QVariantList numbers;
    for (const QString& id : ids) {
        bool ok = false;
        const int n = id.toInt(&ok);
        if (ok && !numbers.contains(n))
            numbers << n;
    }
    QList<TPortal> out;
    if (numbers.isEmpty())
        return out;
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT CUID, CUName FROM Portals WHERE ") +
                                sql::inList(QStringLiteral("CUID"), int(numbers.size())) +
                                QStringLiteral(" ORDER BY CUName"),
                            numbers);
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString()});
    return out;
}

QList<TPortalListing> LoadPortalListings(QSqlDatabase& db, const QString& agencyPortals)
{
    QSqlQuery q = sql::exec(
        db,
        QStringLiteral("SELECT \"GUID\", AddressStringLower, PortalsUsed, SaleStatusInt, AvailOnWeb FROM Houses "
                       "WHERE Archived = ? AND UploadToWeb = ? AND (SaleStatusInt IN (1, 4, 7, 10) OR "
                       "(SaleStatusInt IN (2, 3, 9) AND AvailOnWeb = ?)) ORDER BY AddressStringLower"),
        {false, true, true});
    QList<TPortalListing> out;
    while (q.next()) {
        TPortalListing r;
        r.guid = q.value(0).toString();
        r.address = q.value(1).toString();
        r.portals = q.value(2).isNull() ? agencyPortals : q.value(2).toString();
        r.status = q.value(3).toInt();
        r.forced = (r.status == 2 || r.status == 3 || r.status == 9) && q.value(4).toBool();
        out << r;
    }
    return out;
}

QString PortalField(int index)
{
    return QStringLiteral("Portal%1").arg(index);
}

void FillPortalTable(TMemTable& table, const QList<TPortal>& portals, const QList<TPortalListing>& rows)
{
    table.Close();
    table.ClearFields();
    table.AddField(QStringLiteral("GUID"), ftString, 38);
    table.AddField(QStringLiteral("AddressStringLower"), ftString, 200);
    table.AddField(QStringLiteral("Portals"), ftString, 0);
    table.AddField(QStringLiteral("SaleStatusInt"), ftInteger);
    table.AddField(QStringLiteral("Forced"), ftBoolean);
    for (int i = 0; i < portals.size(); ++i)
        table.AddField(PortalField(i), ftBoolean);
    table.CreateDataSet();
    for (const TPortalListing& r : rows) {
        table.Append();
        table.FieldByName(QStringLiteral("GUID")).SetValue(r.guid);
        table.FieldByName(QStringLiteral("AddressStringLower")).SetValue(r.address);
        table.FieldByName(QStringLiteral("Portals")).SetValue(r.portals);
        table.FieldByName(QStringLiteral("SaleStatusInt")).SetValue(r.status);
        table.FieldByName(QStringLiteral("Forced")).SetValue(r.forced);
        for (int i = 0; i < portals.size(); ++i)
            table.FieldByName(PortalField(i)).SetValue(false);
        // Portals the agency does not use have no column and are passed over.
        for (const QString& id : PortalIdList(r.portals)) {
            for (int i = 0; i < portals.size(); ++i) {
                if (QString::number(portals[i].id) == id) {
                    table.FieldByName(PortalField(i)).SetValue(true);
                    break;
                }
            }
        }
        table.Post();
    }
    table.First();
}

} // namespace hlm
