#include "ContactEntries.h"

#include "Sql.h"

namespace hlm {

void CopyContactEntries(db::Unit& unit, const QString& fromClientGUID, const QString& toClientGUID)
{
    sql::exec(unit.db(),
              QStringLiteral("INSERT INTO Telephones (ClientGUID, DeviceType, \"Address\", Detail, PrefTime) "
                             "SELECT ?, DeviceType, \"Address\", Detail, PrefTime FROM Telephones "
                             "WHERE ClientGUID = ? ORDER BY DeviceType"),
              {toClientGUID, fromClientGUID});
}

} // namespace hlm
