#pragma once

#include "platform/report/GridReport.h"
#include "platform/widgets/SchedulerView.h"
#include "sales/diary/BankHolidays.h"
#include "sales/diary/DiaryStore.h"

#include <QDate>

namespace hlm::diary {

// The diary's print styles.
// List and Details print the period the diary shows: List day by day with
// the notes, Details each appointment with all it holds.
enum class TDiaryPrintStyle { Day, WorkingWeek, Week, Month, Year, List, Details };

// The days a style prints around a day: the day; Monday to Friday or Monday to
// Sunday of its week; its month; its year (List and Details: the day, the
// caller gives the period shown instead).
QPair<QDate, QDate> PrintPeriod(TDiaryPrintStyle style, const QDate& day);

// What a style prints of the entries of first..last (the rows as loaded, whole
// series included) for the users given (in their order): the day style one
// group per user, the year one per month, Details one per appointment, the
// others one group per day with its bank holidays named.
// Each line: time (or "All day"), user, subject and location; nothing else
// of an entry is left out, whatever its hour.
report::TGridPrintout DiaryPrintout(TDiaryPrintStyle style, const QDate& first, const QDate& last,
                                    const QList<TDiaryEntry>& rows, const QList<TSchedulerResource>& users,
                                    const QList<THoliday>& holidays);

} // namespace hlm::diary
