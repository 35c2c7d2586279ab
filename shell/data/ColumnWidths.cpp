/*
 * Looks up the length of text columns in the built-in catalogue and passes it to line editors.
 */
#include "ColumnWidths.h"

#include "Catalogue.h"

#include <QLineEdit>

namespace hlm {

int CatalogueTextWidth(const QString& table, const QString& column)
{
    const TableDef* t = Catalogue::builtIn().find(table);
    const ColumnDef* c = t ? t->column(column) : nullptr;
    if (!c || (c->type != ColumnType::Char && c->type != ColumnType::VarChar))
        return 0;
    return std::max(0, c->width);
}

void LimitToColumn(QLineEdit* edit, const QString& table, const QString& column)
{
    // A width of 0 leaves the editor's maximum length as it was; a null editor is skipped.
    if (const int n = CatalogueTextWidth(table, column); edit && n > 0)
        edit->setMaxLength(n);
}

} // namespace hlm
