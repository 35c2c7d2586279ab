/*
 * Clears old single diary entries with one DELETE, leaving the commit to the caller's unit.
 */
#include "sales/diary/HistoricDeletion.h"

#include "platform/calendar/Occurrences.h"
#include "platform/db/Sql.h"

#include <QDateTime>

namespace hlm::diary {

int DeleteHistoricEntries(db::Unit& unit, const QDate& before)
{
    if (!before.isValid())
        return 0;
    // A null EventType counts as single; an entry at midnight of the day itself stays.
    return sql::execAffected(unit.db(),
                             QStringLiteral("DELETE FROM Diary WHERE (EventType = ? OR EventType IS NULL) AND StartTime < ?"),
                             {int(TEventType::Single), QDateTime(before, QTime(0, 0))});
}

} // namespace hlm::diary
