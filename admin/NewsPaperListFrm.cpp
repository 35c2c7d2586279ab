/*
 * Builds an administration list over the NewsPapers table, sorted by NewsPaper and showing that
 * field as its single column. The constructor does all the work and hands the table's ownership to
 * the base form through SetList.
 */
#include "admin/NewsPaperListFrm.h"

#include "shell/record/AdminListBar.h"
#include "platform/widgets/Grid.h"

namespace hlm {

TNewsPaperListForm::TNewsPaperListForm(QWidget* parent)
    : TAdminListForm(parent, QStringLiteral("Advertising Publications"))
{
    setObjectName(QStringLiteral("NewsPaperListForm"));
    auto table = std::make_unique<TTable>(AdminDb(), QStringLiteral("NewsPapers"));
    table->SetIndexFieldNames(QStringLiteral("NewsPaper"));
    TGridColumn name = TGridColumn::Field(QStringLiteral("NewsPaper"), QStringLiteral("NewsPaper"),
                                          QStringLiteral("Publication"));
    name.Width = 360;
    SetList(std::move(table), {name});
}

} // namespace hlm
