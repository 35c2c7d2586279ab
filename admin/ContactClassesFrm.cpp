/*
 * Sets up an editable list of the ContactClass rows, sorted by ClassName, with the ID column
 * hidden and read-only because the OnNewRow hook fills it from NextContactClassID.
 */
#include "admin/ContactClassesFrm.h"

#include "shell/record/AdminListBar.h"
#include "platform/widgets/Grid.h"
#include "platform/db/Sql.h"

namespace hlm {

int NextContactClassID(QSqlDatabase& db)
{
    // MAX over an empty table is null, which toInt reads as 0, so the first category gets 1. With
    // 1, 2 and 7 stored the next is 8.
    return sql::scalar(db, QStringLiteral("SELECT MAX(ID) FROM ContactClass")).toInt() + 1;
}

TContactClassesForm::TContactClassesForm(QWidget* parent) : TAdminListForm(parent, QStringLiteral("Contact Type"))
{
    setObjectName(QStringLiteral("ContactClassesForm"));
    auto query = std::make_unique<TQuery>(AdminDb(), QStringLiteral("SELECT * FROM ContactClass ORDER BY ClassName"));
    query->SetUpdateTable(QStringLiteral("ContactClass"));
    TGridColumn name = TGridColumn::Field(QStringLiteral("ClassName"), QStringLiteral("ClassName"),
                                          QStringLiteral("Description"));
    name.Width = 300;
    TGridColumn id = TGridColumn::Field(QStringLiteral("ID"), QStringLiteral("ID"), QStringLiteral("ID"));
    id.Visible = false;
    id.ReadOnly = true;
    SetList(std::move(query), {name, id});
    bar->OnNewRow = [](TDataSet& ds) { ds.FieldByName(QStringLiteral("ID")).SetAsInteger(NextContactClassID(AdminDb())); };
}

} // namespace hlm
