#pragma once

#include <QList>

class QListWidget;

namespace hlm {

class TPickList;

// The wanted search areas of a record (a property's, an applicant's): a list of
// tick boxes, one per area of the sales or lettings list, each holding the
// area's number.

// Empties the list and fills it with the areas, none ticked.
void FillSearchAreaList(QListWidget* list, const TPickList& areas);
// Ticks exactly the areas with these numbers.
void TickSearchAreas(QListWidget* list, const QList<int>& ids);
// The numbers of the ticked areas, in list order.
QList<int> TickedSearchAreas(const QListWidget* list);

} // namespace hlm
