#pragma once

#include "platform/widgets/SchedulerView.h"

#include <QDate>
#include <QSqlDatabase>

namespace hlm::viewings {

// The shared diary's entries of the days first to last (series expanded) as a
// scheduler shows them, with the diary's labels and kind pictures.
QList<TSchedulerItem> DiaryPeriodItems(QSqlDatabase& db, const QDate& first, const QDate& last);

} // namespace hlm::viewings
