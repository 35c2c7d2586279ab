/*
 * Switches the four editable columns of a notes grid between their changeable and read-only form,
 * taking ReadOnly as the sign of which form a column is in.
 */
#include "shell/record/DatedNotesGrid.h"

#include "platform/widgets/Grid.h"

#include <utility>

namespace hlm {

void ApplyDatedNoteEditors(TGrid& grid, const TDatedNoteColumns& columns, bool canChange)
{
    const std::pair<QString, QString> editors[] = {{columns.date, QStringLiteral("DatedNotesDate")},
                                                   {columns.reason, QString()},
                                                   {columns.method, QString()},
                                                   {columns.comments, QStringLiteral("GenericRichEditWithSpellCheck")}};
    for (const auto& [name, editor] : editors) {
        const TGridColumn* now = grid.Column(name);
        // Columns the grid lacks are passed over, and so are those already in the wanted state,
        // which makes repeated calls cheap.
        if (!now || now->ReadOnly == !canChange)
            continue;
        grid.UpdateColumn(name, [&, editor = editor, isDate = name == columns.date](TGridColumn& col) {
            col.ReadOnly = !canChange;
            // Reason and method have no editor named here, so only their ReadOnly changes.
            if (!editor.isEmpty())
                col.Editor = canChange ? editor
                                       : (isDate ? QStringLiteral("DatedNotesDateRO") : QStringLiteral("DatedNotesMemoRO"));
        });
    }
}

} // namespace hlm
