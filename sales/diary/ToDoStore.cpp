#include "sales/diary/ToDoStore.h"

#include "platform/db/Dataset.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/text/UKFormat.h"

#include <QSqlQuery>

namespace hlm::diary {

namespace {

// Empty text is stored as NULL, typed as a string. LoadToDoList relies on it: a task for everybody
// is found by ResourceID IS NULL, which an empty string would not meet.
QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

qint64 recRvOf(QSqlDatabase& db, const QString& guid)
{
    return sql::scalar(db, QStringLiteral("SELECT RecRv FROM ToDo WHERE \"GUID\" = ?"), {guid}).toLongLong();
}

// Called when a write did not hit exactly one row. If the GUID still exists the RecRv must have
// differed, otherwise the row is gone. It never returns, so the callers' next lines run only after
// a successful write.
[[noreturn]] void conflict(QSqlDatabase& db, const QString& guid)
{
    if (sql::scalar(db, QStringLiteral("SELECT 1 FROM ToDo WHERE \"GUID\" = ?"), {guid}).isValid())
        throw ERecordChanged(QStringLiteral("Another user has changed the task since it was read; nothing was saved."));
    throw ERecordDeleted(QStringLiteral("Another user has deleted the task since it was read; nothing was saved."));
}

} // namespace

// Both halves of the date test use CreateDate. For 10 June, an open task dated 3 June is listed
// and one dated 11 June is not; a completed task is listed if dated 10 June, but not if dated 3
// June. A NULL Complete counts as open. The values are bound by position, so their order must
// follow the question marks. The GUID ends the sort order to keep tasks of the same property and
// date in a fixed sequence.
QList<TToDoTask> LoadToDoList(QSqlDatabase& db, const QDate& day, const QString& userGUID)
{
    // The user's GUID is bound even when empty: an empty one matches no row,
    // so only unassigned tasks show.
    QSqlQuery q = sql::exec(
        db,
        QStringLiteral("SELECT \"GUID\", RecRv, Complete, CreateDate, ToDo, ResourceID, HouseGUID FROM ToDo "
                       "WHERE (ResourceID IS NULL OR ResourceID = ?) AND ("
                       "((Complete IS NULL OR Complete = ?) AND CreateDate <= ?) OR (Complete = ? AND CreateDate = ?)) "
                       "ORDER BY HouseGUID, CreateDate, \"GUID\""),
        {userGUID, false, day, true, day});
    QList<TToDoTask> out;
    while (q.next()) {
        TToDoTask t;
        t.GUID = q.value(0).toString();
        t.RecRv = q.value(1).toLongLong();
        t.Complete = q.value(2).toBool();
        t.CreateDate = VariantToDate(q.value(3));
        t.ToDo = q.value(4).toString();
        t.ResourceID = q.value(5).toString();
        t.HouseGUID = q.value(6).toString();
        out << t;
    }
    return out;
}

// Each property is asked for once: tasks with houses A, A and B give two parameters. The list in
// the WHERE clause is made for the same count, so the two must stay in step.
QHash<QString, QString> TaskAddresses(QSqlDatabase& db, const QList<TToDoTask>& tasks)
{
    QStringList guids;
    for (const TToDoTask& t : tasks)
        if (!t.HouseGUID.isEmpty() && !guids.contains(t.HouseGUID))
            guids << t.HouseGUID;
    QHash<QString, QString> out;
    if (guids.isEmpty())
        return out;
    QVariantList params;
    for (const QString& g : guids)
        params << g;
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT \"GUID\", AddressStringLower FROM Houses WHERE %1")
                                .arg(sql::inList(QStringLiteral("\"GUID\""), int(guids.size()))),
                            params);
    while (q.next())
        out.insert(q.value(0).toString(), q.value(1).toString());
    return out;
}

// A property that is missing from addresses gives an empty caption, not "Unassigned".
QString TaskGroupCaption(const TToDoTask& task, const QHash<QString, QString>& addresses)
{
    if (task.HouseGUID.isEmpty())
        return QStringLiteral("Unassigned");
    return addresses.value(task.HouseGUID);
}

namespace {
// The select must return the GUID first and the text second; further columns would be ignored.
QList<QPair<QString, QString>> choices(QSqlDatabase& db, const QString& select, const QVariantList& params)
{
    QSqlQuery q = sql::exec(db, select, params);
    QList<QPair<QString, QString>> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}
} // namespace

QList<QPair<QString, QString>> TaskUserChoices(QSqlDatabase& db)
{
    return choices(db,
                   QStringLiteral("SELECT \"GUID\", UserName FROM Users WHERE ShowInDiary = ? AND UserName <> ? "
                                  "ORDER BY UserName"),
                   {true, QStringLiteral("Admin")});
}

// A NULL Archived counts as not archived, and needs its own test because NULL = false is not true
// in SQL.
QList<QPair<QString, QString>> TaskPropertyChoices(QSqlDatabase& db)
{
    return choices(db,
                   QStringLiteral("SELECT \"GUID\", AddressStringLower FROM Houses "
                                  "WHERE Archived IS NULL OR Archived = ? ORDER BY AddressStringLower"),
                   {false});
}

bool MaySaveTask(bool hasChanged, const QString& text)
{
    return hasChanged && !text.trimmed().isEmpty();
}

// GUID and RecRv stay as they are, so an update still aims at the row as it was read. Unlike the
// property, an empty user is taken over and makes the task one for everybody.
void ApplyTaskChoice(TToDoTask& task, const TTaskChoice& choice)
{
    task.Complete = choice.Complete;
    task.CreateDate = choice.Date;
    task.ResourceID = choice.UserGUID;
    task.ToDo = choice.Text;
    if (!choice.HouseGUID.isEmpty())
        task.HouseGUID = choice.HouseGUID;
}

// A GUID the caller has set already is kept. The new GUID and RecRv are written into task, so the
// caller can report the row it wrote.
void InsertTask(db::Unit& unit, TToDoTask& task)
{
    if (task.GUID.isEmpty())
        task.GUID = NewGuid();
    sql::exec(unit.db(),
              QStringLiteral("INSERT INTO ToDo (\"GUID\", Complete, CreateDate, ToDo, ResourceID, HouseGUID) "
                             "VALUES (?, ?, ?, ?, ?, ?)"),
              {task.GUID, task.Complete, task.CreateDate, task.ToDo, textOrNull(task.ResourceID),
               textOrNull(task.HouseGUID)});
    task.RecRv = recRvOf(unit.db(), task.GUID);
}

// If the task was read with RecRv 7 and the row now holds 8, the WHERE clause matches nothing, n
// is 0 and conflict throws. The statement does not set RecRv itself, so the value is read back
// afterwards.
void UpdateTask(db::Unit& unit, TToDoTask& task)
{
    const int n = sql::execAffected(
        unit.db(),
        QStringLiteral("UPDATE ToDo SET Complete = ?, CreateDate = ?, ToDo = ?, ResourceID = ?, HouseGUID = ? "
                       "WHERE \"GUID\" = ? AND RecRv = ?"),
        {task.Complete, task.CreateDate, task.ToDo, textOrNull(task.ResourceID), textOrNull(task.HouseGUID), task.GUID,
         task.RecRv});
    if (n != 1)
        conflict(unit.db(), task.GUID);
    task.RecRv = recRvOf(unit.db(), task.GUID);
}

void DeleteTask(db::Unit& unit, const TToDoTask& task)
{
    const int n = sql::execAffected(unit.db(), QStringLiteral("DELETE FROM ToDo WHERE \"GUID\" = ? AND RecRv = ?"),
                                    {task.GUID, task.RecRv});
    if (n != 1)
        conflict(unit.db(), task.GUID);
}

} // namespace hlm::diary
