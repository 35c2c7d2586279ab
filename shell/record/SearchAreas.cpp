/*
 * Shows areas as a checkable list, ticks chosen ones and reads them back, matching them by the
 * number in each item's UserRole.
 */
#include "shell/record/SearchAreas.h"

#include "shell/common/PickLists.h"

#include <QListWidget>

namespace hlm {

void FillSearchAreaList(QListWidget* list, const TPickList& areas)
{
    list->clear();
    for (const TPickItem& item : areas.Items()) {
        auto* it = new QListWidgetItem(item.Description, list);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setData(Qt::UserRole, item.Value);
        // The tick box appears only once a check state is set; the flag alone shows none.
        it->setCheckState(Qt::Unchecked);
    }
}

void TickSearchAreas(QListWidget* list, const QList<int>& ids)
{
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* it = list->item(i);
        // Sets both states, so earlier ticks go: with areas 3, 5, 7 and ids 7, 3, only 5 ends
        // unticked.
        it->setCheckState(ids.contains(it->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
}

QList<int> TickedSearchAreas(const QListWidget* list)
{
    QList<int> ids;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            ids << list->item(i)->data(Qt::UserRole).toInt();
    return ids;
}

} // namespace hlm
