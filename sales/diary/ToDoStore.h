#pragma once

#include "platform/db/Unit.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>

namespace hlm::diary {

// One ToDo row as the diary's task list shows it.
struct TToDoTask {
    QString GUID; // empty until stored
    qint64 RecRv = 0;
    bool Complete = false;
    QDate CreateDate;
    QString ToDo;
    QString ResourceID; // empty: for everybody
    QString HouseGUID;  // empty: no property
};

// The tasks that matter on the day for the user: the open ones of the user or
// of nobody dated up to the day, and those completed on the day itself. Every
// value bound; by property, then date.
QList<TToDoTask> LoadToDoList(QSqlDatabase& db, const QDate& day, const QString& userGUID);

// AddressStringLower of the properties the tasks concern; nothing is read when
// no task has one.
QHash<QString, QString> TaskAddresses(QSqlDatabase& db, const QList<TToDoTask>& tasks);
// The caption of a task's group: its property's address, or "Unassigned".
QString TaskGroupCaption(const TToDoTask& task, const QHash<QString, QString>& addresses);

// What the task dialog offers: the diary's users but the administrator, by
// name, and the properties not archived, by address. GUID and text each.
QList<QPair<QString, QString>> TaskUserChoices(QSqlDatabase& db);
QList<QPair<QString, QString>> TaskPropertyChoices(QSqlDatabase& db);

// Whether the task dialog may save: something changed and the text is not blank.
bool MaySaveTask(bool hasChanged, const QString& text);

// What the task dialog gives back.
struct TTaskChoice {
    QDate Date;
    QString UserGUID;
    QString Text;
    QString HouseGUID; // empty: no property chosen
    bool Complete = false;
};
// The task as the dialog leaves it: a property is written only when one is
// chosen, so clearing it in the dialog keeps the old one.
void ApplyTaskChoice(TToDoTask& task, const TTaskChoice& choice);

// Writes in the caller's unit, every value bound. Updates and deletes are
// optimistic: a row changed or deleted by someone else since it was read
// raises ERecordChanged or ERecordDeleted and nothing is written.
void InsertTask(db::Unit& unit, TToDoTask& task);
void UpdateTask(db::Unit& unit, TToDoTask& task);
void DeleteTask(db::Unit& unit, const TToDoTask& task);

} // namespace hlm::diary
