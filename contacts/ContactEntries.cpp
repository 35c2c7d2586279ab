#include "ContactEntries.h"

#include "DataModule.h"
#include "Desktop.h"
#include "Sql.h"
#include "TelClick.h"

namespace hlm {

void CopyContactEntries(db::Unit& unit, const QString& fromClientGUID, const QString& toClientGUID)
{
    sql::exec(unit.db(),
              QStringLiteral("INSERT INTO Telephones (ClientGUID, DeviceType, \"Address\", Detail, PrefTime) "
                             "SELECT ?, DeviceType, \"Address\", Detail, PrefTime FROM Telephones "
                             "WHERE ClientGUID = ? ORDER BY DeviceType"),
              {toClientGUID, fromClientGUID});
}

void ContactEntryClicked(QWidget* owner, TDataSet& entries, Qt::MouseButton button)
{
    if (!entries.Active() || entries.IsEmpty() || !HWDataModule)
        return;
    const int kind = entries.FieldByName(QStringLiteral("DeviceType")).AsInteger();
    if (button == Qt::LeftButton && kind == dtEmail && !TelClickLetters().ComposeEmail) {
        OpenMailTo(entries.FieldByName(QStringLiteral("Address")).AsString().trimmed());
        return;
    }
    HWDataModule->ProcessTelClick(owner, entries, entries.FieldIndex(QStringLiteral("DeviceType")),
                                  entries.FieldIndex(QStringLiteral("Address")),
                                  entries.FieldIndex(QStringLiteral("ClientGUID")), QString(), button);
}

} // namespace hlm
