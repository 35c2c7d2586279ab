/*
 * Handles the telephone and e-mail entries of a client: copying them, opening them as a query,
 * showing them in a grid and acting on a click. The grid asks its entries function for the list at
 * each click instead of keeping one, so the owner may replace the query from OpenContactEntries at
 * will. HWDataModule must exist before a grid is built, since the pick lists are taken from it
 * unchecked.
 */
#include "ContactEntries.h"

#include "DataModule.h"
#include "Desktop.h"
#include "ClientNames.h"
#include "Grid.h"
#include "SqlDataset.h"
#include "ImageLists.h"
#include "Sql.h"
#include "TelClick.h"

namespace hlm {

void CopyContactEntries(db::Unit& unit, const QString& fromClientGUID, const QString& toClientGUID)
{
    // Parameters bind in the order of the question marks: the new owner comes first, in the select
    // list, and the source second. A source without entries adds no rows.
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
    // Only a left click on an e-mail entry can end here; other buttons, other kinds and a program
    // with its own composer go on to ProcessTelClick.
    if (button == Qt::LeftButton && kind == dtEmail && !TelClickLetters().ComposeEmail) {
        OpenMailTo(entries.FieldByName(QStringLiteral("Address")).AsString().trimmed());
        return;
    }
    HWDataModule->ProcessTelClick(owner, entries, entries.FieldIndex(QStringLiteral("DeviceType")),
                                  entries.FieldIndex(QStringLiteral("Address")),
                                  entries.FieldIndex(QStringLiteral("ClientGUID")), QString(), button);
}

TGrid* NewContactEntriesGrid(QWidget* parent, std::function<TDataSet*()> entries)
{
    auto* grid = new TGrid(parent);
    TGridColumn kind = TGridColumn::Field(QStringLiteral("Kind"), QStringLiteral("DeviceType"));
    kind.Values = GridValueList(HWDataModule->PickList(QStringLiteral("TelephoneCombo")));
    kind.PicturesOnly = true;
    kind.Width = 28;
    TGridColumn number = TGridColumn::Field(QStringLiteral("Address"), QStringLiteral("Address"),
                                            QStringLiteral("Number\\Email"));
    number.Width = 200;
    TGridColumn detail = TGridColumn::Field(QStringLiteral("Detail"), QStringLiteral("Detail"), QStringLiteral("Detail"));
    TGridColumn time = TGridColumn::Field(QStringLiteral("PrefTime"), QStringLiteral("PrefTime"));
    time.Values = GridValueList(HWDataModule->PickList(QStringLiteral("PrefTimeImageCombo")));
    time.PicturesOnly = true;
    time.Width = 28;
    grid->SetColumns({kind, number, detail, time});
    grid->SetReadOnly(true);
    grid->SetSwallowInsertDelete(true);
    // Using the grid as context ends the connection with it. Column 0 is the kind picture because
    // that column stands first in SetColumns; reordering the columns means changing this test.
    QObject::connect(grid->View(), &QAbstractItemView::clicked, grid, [parent, entries](const QModelIndex& index) {
        TDataSet* list = entries();
        if (index.column() == 0 && list)
            ContactEntryClicked(parent, *list);
    });
    return grid;
}

std::unique_ptr<TQuery> OpenContactEntries(QSqlDatabase& db, const QString& clientGUID)
{
    // Callers must expect a null pointer here, which they can pass on as "no list".
    if (clientGUID.isEmpty())
        return nullptr;
    const SqlFragment q = BuildContactNumbersSQL({}, {}, clientGUID, false);
    auto entries = std::make_unique<TQuery>(db, q.text);
    entries->SetParams(q.params);
    entries->Open();
    return entries;
}

} // namespace hlm
