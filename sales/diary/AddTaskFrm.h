#pragma once

#include "sales/api/SalesWindows.h"
#include "sales/diary/ToDoStore.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace hlm::diary {

// The small dialog a task is added or edited in: its day, the user it is for,
// its text, the property it concerns and, when a task is edited, whether it is
// done. Save stays disabled until something changed and the text is not blank.
class TAddTaskForm : public QDialog, public ITaskDialog {
    Q_OBJECT
public:
    // users and houses: GUID and text each, as the combos offer them.
    TAddTaskForm(const TAddTaskRequest& request, const QList<QPair<QString, QString>>& users,
                 const QList<QPair<QString, QString>>& houses);

    // ITaskDialog
    QDate TaskDate() const override;
    QString TaskUserGUID() const override;
    QString TaskText() const override;
    QString TaskHouseGUID() const override;
    bool TaskComplete() const override;
    // All of it, as the task list applies it.
    TTaskChoice Choice() const;

    bool HasChanged = false;

    QDateEdit* cbDate = nullptr;
    QPushButton* btnToday = nullptr;
    QComboBox* cbUser = nullptr;
    QPlainTextEdit* edTask = nullptr;
    QComboBox* cbHouse = nullptr;
    QCheckBox* cbComplete = nullptr;
    QWidget* layTaskItemComplete = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void changed();
    void updateSave();
    bool m_presetChanged = false;
};

} // namespace hlm::diary
