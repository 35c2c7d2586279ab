#pragma once

#include <QByteArray>
#include <QDate>

namespace hlm::diary {

// What the recurrence dialog edits, turned into the rule text kept in
// Diary.RecurrenceInfo and read back from it.
struct TRecurrencePattern {
    enum Frequency { None, Daily, Weekly, Monthly, Yearly };
    enum Ending { NoEnd, AfterCount, ByDate };
    Frequency Freq = None;
    int Interval = 1;
    int WeekDays = 0; // bit 0 Monday .. bit 6 Sunday; weekly only, none: the start's day
    Ending End = NoEnd;
    int Count = 10;
    QDate Until;

    QByteArray ToRule() const;
    // A rule this dialog cannot show (BYMONTHDAY lists, say) reads as its
    // frequency alone; the caller keeps the stored text unless the user edits it.
    static TRecurrencePattern FromRule(const QByteArray& rule);
    bool operator==(const TRecurrencePattern&) const = default;
};

} // namespace hlm::diary
