#pragma once

#include "platform/db/MemTable.h"
#include "sales/diary/ToDoStore.h"

#include <QDate>
#include <QWidget>

class QAction;
class QLineEdit;
class QToolBar;

namespace hlm {
class TGrid;
}

namespace hlm::diary {

// The diary's to-do list: the tasks that matter on the day selected, grouped
// by property ("Unassigned" for none), ticked off in place, added and edited in
// the task dialog. Typing into the new-item row opens the dialog instead.
class TToDoPanel : public QWidget {
    Q_OBJECT
public:
    explicit TToDoPanel(QWidget* parent = nullptr);

    // Reads the list for the day and the user afresh.
    void Filter(const QDate& day, const QString& userGUID);

    const QList<TToDoTask>& Tasks() const { return m_tasks; }
    // The task of the grid's current row; none when there is none.
    std::optional<TToDoTask> CurrentTask() const;
    TGrid* Grid() const { return gToDo; }
    QLineEdit* NewItemRow() const { return edNewItem; }
    TMemTable& Table() { return qToDo; }

    // The task dialog as "Add" opens it (property written), as the new-item row
    // opens it (property not written), and on the current task.
    void AddTask(bool fromNewItemRow = false);
    void EditTask();
    void DeleteTask();
    void SaveTask();
    void CancelTask();
    void Zoom();

    QAction* aAdd = nullptr;
    QAction* aEdit = nullptr;
    QAction* aDelete = nullptr;
    QAction* aSave = nullptr;
    QAction* aCancel = nullptr;
    QAction* aZoom = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refilter();
    void showTasks();
    void updateActions();
    // Posts the current row's edit (the tick) to the database.
    void postCurrent(TDataSet& ds);
    // Runs a write in one unit; false, told to the user, when it was refused.
    bool write(const std::function<void(db::Unit&)>& work);
    TToDoTask rowTask(int row) const;

    QWidget* m_group = nullptr; // what "Zoom" shows enlarged
    QToolBar* m_bar = nullptr;
    QLineEdit* edNewItem = nullptr;
    TGrid* gToDo = nullptr;
    TMemTable qToDo;
    QList<TToDoTask> m_tasks;
    QHash<QString, QString> m_addresses; // memTblHousesLU
    QDate m_day;
    QString m_user;
    bool m_zoomed = false;
};

} // namespace hlm::diary
