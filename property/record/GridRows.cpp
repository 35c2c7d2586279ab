/*
 * Walks two levels of a grid's model, the childless top rows and the children of the others, and
 * maps each index back to its source row to read the key.
 */
#include "property/record/GridRows.h"

#include "platform/widgets/Grid.h"
#include "platform/widgets/GridModel.h"

namespace hlm {

QStringList GridKeysShown(TGrid& grid)
{
    QStringList keys;
    TGridModel* model = grid.Model();
    auto add = [&](const QModelIndex& index) {
        const int row = model->sourceRow(index);
        // An index without a source row adds no key.
        if (row >= 0)
            keys.append(model->rowKey(row).toString());
    };
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex top = model->index(r, 0);
        const int children = model->rowCount(top);
        if (children == 0)
            add(top);
        for (int c = 0; c < children; ++c)
            add(model->index(c, 0, top));
    }
    return keys;
}

} // namespace hlm
