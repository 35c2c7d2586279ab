/*
 * Loads the diary entries of a span of days, expands them into occurrences and turns each
 * occurrence into one scheduler item.
 */
#include "sales/viewings/DiaryPeriodItems.h"

#include "platform/calendar/Occurrences.h"
#include "sales/diary/DiaryEventDlg.h"
#include "sales/diary/DiaryRules.h"
#include "sales/diary/DiaryStore.h"

namespace hlm::viewings {

QList<TSchedulerItem> DiaryPeriodItems(QSqlDatabase& db, const QDate& first, const QDate& last)
{
    // The end is midnight after the last day, so that day counts in full: 10 to 10 March runs from
    // 10 March 00:00 to 11 March 00:00.
    const QDateTime from(first, QTime(0, 0)), to(last.addDays(1), QTime(0, 0));
    const QList<diary::TDiaryEntry> entries = diary::LoadPeriod(db, from, to);
    const QList<QPair<QString, QColor>> labels = diary::DiaryLabels();
    QList<TSchedulerItem> items;
    for (const TOccurrence& o : ExpandPeriod(diary::CalendarRows(entries), from, to)) {
        // Row leads back to the source entry, which several occurrences may share.
        const diary::TDiaryEntry& e = entries.at(o.Row);
        TSchedulerItem item;
        item.Start = o.Start;
        item.End = o.End;
        item.AllDay = e.AllDay();
        item.Resources = e.Resources;
        item.Caption = e.Subject;
        // Zero or a number past the labels leaves the item's default colour.
        if (e.Colour > 0 && e.Colour < labels.size())
            item.Colour = labels.at(e.Colour).second;
        item.Image = diary::KindImage(e.AppointType);
        item.State = e.State;
        items << item;
    }
    return items;
}

} // namespace hlm::viewings
