/*
 * Supplies the property list with its rows, its keyings and its strip colours. LoadHouseList runs
 * the query of HouseListSql and copies the result into a memory table, while the other two
 * functions are plain mappings without state.
 */
#include "property/record/HouseList.h"

#include "platform/db/MemTable.h"
#include "platform/db/SqlDataset.h"

namespace hlm {

// The inner joins drop a property without vendor or client, and one with two vendor rows appears
// twice, once per ClientGUID.
QString HouseListSql()
{
    return QStringLiteral(
        "SELECT H.\"GUID\", H.HouseRef, V.ClientGUID, H.Archived, H.AddressString, H.PropMgrGUID, "
        "H.AddressStringLower, H.AskPrice, H.ManagingMnem, H.Address_PostCode, H.InstructionDate, H.KeyNo, "
        "H.KeyLetter, H.NegotiatorGUID, H.SalesNegotiatorGUID, H.PriceChangeDate, H.RegistrationDate, H.LeaseInt, "
        "H.SaleTypeInt, H.SaleStatusInt, H.UploadToWeb, H.ValuationDate, H.ValuationCancelled, H.NumBeds, "
        "H.NumBaths, H.NumRecept, H.NumGarage, H.ClassVal01, H.ClassVal02, H.ClassVal03, H.ClassVal04, "
        "H.ClassVal05, H.ClassVal06, H.ClassVal07, H.ClassVal08, H.ClassVal09, H.ClassVal10, H.VendVal01, "
        "H.VendVal02, H.VendVal03, H.VendVal04, H.VendVal05, H.UploadMnem, H.PipelineGUID, H.RefPipelineGUID, "
        "C.NameAndAddressString AS Vendor "
        "FROM Houses H JOIN Vendors V ON V.HouseGUID = H.\"GUID\" JOIN Clients C ON C.\"GUID\" = V.ClientGUID "
        "WHERE H.Archived = ? ORDER BY H.AddressStringLower");
}

void LoadHouseList(TMemTable& list, QSqlDatabase& db, bool archived)
{
    TQuery q(db, HouseListSql());
    q.SetParams({archived});
    q.Open();
    q.FetchAll();
    list.Close();
    list.LoadFromDataSet(q);
}

// Address is handled after the switch, so a value outside the enum falls back to it as well. It is
// also the one keying whose sort column, AddressString, differs from the column shown.
THouseListKeying HouseListKeying(THouseListKey key)
{
    using namespace houselist;
    switch (key) {
    case THouseListKey::Vendor:
        return {Vendor, {HouseRef, Address}, Vendor, Vendor, QStringLiteral("0, Vendors")};
    case THouseListKey::Reference:
        return {HouseRef, {Address, Vendor}, HouseRef, HouseRef, QStringLiteral(",0 Properties")};
    case THouseListKey::Address:
        break;
    }
    return {Address, {Vendor, HouseRef}, Address, AddressString, QStringLiteral("0, Properties")};
}

// The null test is needed besides ok, because a null QVariant of integer type can convert to 0
// successfully and would pass for status 0.
QColor HouseStripColour(const QVariant& saleStatus, const std::function<QColor(int)>& statusColour)
{
    bool ok = false;
    const int status = saleStatus.toInt(&ok);
    if (saleStatus.isNull() || !ok || !statusColour)
        return Qt::white;
    const QColor c = statusColour(status);
    return c.isValid() ? c : QColor(Qt::white);
}

} // namespace hlm
