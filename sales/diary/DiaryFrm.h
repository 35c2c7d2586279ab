#pragma once

#include "sales/diary/BankHolidays.h"
#include "sales/diary/DiaryPrint.h"
#include "sales/diary/ToDoPanel.h"

#include "platform/widgets/SchedulerView.h"
#include "sales/api/DiaryWindow.h"
#include "sales/diary/DiaryStore.h"
#include "shell/main/DiaryAppointments.h"

#include <QDateTime>
#include <QWidget>

class QAction;
class QActionGroup;
class QCalendarWidget;
class QLabel;
class QMenu;
class QTimer;

namespace hlm::diary {

// The logged-in user and the program's database, as the diary uses them.
QString DiaryUserGUID();
QSqlDatabase& DiaryDatabase();

// The kind pictures of diary entries: viewing, valuation, survey, completion,
// plain appointment.
QList<QPixmap> DiaryImages();

// The shared diary: the program's one hidden instance, shown as a document by
// the main window's "Diary". One column per user in the diary (the logged-in
// user's always; the others when the user may see them all), entries loaded
// by the period shown, moved by dragging and edited in the entry dialog.
class TDiaryForm : public QWidget, public IDiaryWindow, public IDiaryAppointments {
    Q_OBJECT
public:
    explicit TDiaryForm(QWidget* parent = nullptr);

    // IDiaryWindow
    void ReLoadDiary() override;
    void FilterToDoTable() override;
    // IDiaryAppointments
    std::optional<TDiaryAppointment> FindSchedulerEvent(QSqlDatabase& db, const QString& parentGUID,
                                                        const QString& appointType) override;
    void PostAppointment(db::Unit& unit, TDiaryAppointment& appointment) override;
    void DeleteSchedulerEvents(db::Unit& unit, const QString& parentGUID, const QString& appointType) override;
    QList<TSchedulerResource> DiaryUsers() const override { return m_users; }
    QList<QPixmap> EventImages() const override { return DiaryImages(); }

    // The loader: reads the entries of the days first..last unless they are
    // the ones loaded already (ForceRefresh reads them anyway).
    void cxDateNavigator1PeriodChanged(const QDate& first, const QDate& last);

    // The users as the diary shows them, and those it may show.
    const QList<TSchedulerResource>& Users() const { return m_users; }
    TSchedulerView* Scheduler() const { return m_scheduler; }
    QCalendarWidget* Navigator() const { return m_navigator; }
    // What is loaded: the rows and the occurrences shown (one item each).
    const QList<TDiaryEntry>& Entries() const { return m_entries; }
    const QList<TOccurrence>& Shown() const { return m_shown; }
    int LoadCount() const { return m_loads; }
    const QList<TToDoTask>& ToDoTasks() const { return m_toDo->Tasks(); }
    TToDoPanel* ToDoList() const { return m_toDo; }
    const QList<THoliday>& MarkedHolidays() const { return m_holidays; }

    // Opens the entry dialog on a new entry prepared by another window; saved
    // when the user confirms. The dialog's result.
    int EditNewEntry(const TDiaryEntry& prepared);
    // Stores a new entry the entry dialog made; false when it could not.
    bool SaveNewEntry(TDiaryEntry& entry) { return saveEdited({}, -1, entry); }
    // The entry dialog on the item shown; for an occurrence the user chooses
    // it alone or the whole series.
    void EditItem(int item);
    void DeleteItem(int item);
    // A move of an item (drag or keyboard) as the scheduler reports it.
    void MoveItem(int item, const QDateTime& start, const QDateTime& end, const QString& resource);

    QDate AnchorDate;
    QDate LastStartDate;
    QDate LastFinishDate;
    bool ForceRefresh = false;
    QDateTime DiaryLastUpdated;
    bool AmEditing = false;

    QAction* aDay = nullptr;
    QAction* aWorkWeek = nullptr;
    QAction* aWeek = nullptr;
    QAction* aMonth = nullptr;
    QAction* aYear = nullptr;
    QAction* aAgenda = nullptr;
    QAction* aGroupNone = nullptr;
    QAction* aGroupUser = nullptr;
    QAction* aGroupDate = nullptr;
    QAction* aNewEntry = nullptr;
    QAction* aNewAllDay = nullptr;
    QAction* aNewRecurring = nullptr;
    QAction* aToday = nullptr;
    QAction* aProperty = nullptr;
    QAction* aApplicant = nullptr;
    QAction* aDelete = nullptr;
    QAction* aVisibleUsers = nullptr;
    QAction* aPrintDay = nullptr;
    QAction* aPrintWorkWeek = nullptr;
    QAction* aPrintWeek = nullptr;
    QAction* aPrintMonth = nullptr;
    QAction* aPrintYear = nullptr;
    QAction* aPrintList = nullptr;
    QAction* aPrintDetails = nullptr;
    QAction* aPrintToDo = nullptr;
    // What a print style prints around the day selected, of the users shown;
    // and the to-do list as shown.
    report::TGridPrintout DiaryPrintoutOf(TDiaryPrintStyle style);
    report::TGridPrintout ToDoPrintout();
    // To the preview (the printer when the program has none).
    void PrintDiary(TDiaryPrintStyle style);
    void PrintToDo();
    QAction* aExportCalendar = nullptr;
    QAction* aImportCalendar = nullptr;
    bool LoadingFromOutlook = false; // a calendar file is being imported

    // The logged-in user's entries written to a calendar file the user
    // chooses, and a calendar file read into the diary.
    void ExportToCalendarFile();
    void ImportFromCalendarFile();

    // Looks for the logged-in user's reminders due now (the diary's timer does
    // every minute) and shows them in the reminder window; none due closes it.
    void ShowDueReminders();
    class TReminderForm* ReminderWindow() const { return m_reminders; }
    // Opens the entry dialog on an entry shown at that start (the diary moves
    // to its day first).
    void OpenEntryAt(const QString& guid, const QDateTime& start);

    // The users' columns shown, picked from those the diary may show (the
    // logged-in user's always); true when the choice changed.
    bool ChooseVisibleUsers();

private:
    // Runs work in one transaction, tells the user what refused it, and shows
    // what is stored afterwards.
    enum class TWriteOutcome { Saved, Conflict, Failed };
    TWriteOutcome write(const std::function<void(db::Unit&)>& work);
    void loadUsers();
    void showUsers();
    void showLoaded();
    void updateActions();
    bool canChange(int item);
    void newEntry(const QDateTime& at, const QString& resource, bool allDay, bool recurring);
    bool saveEdited(const TDiaryEntry& before, int index, TDiaryEntry& edited);
    void openRecord(bool property);
    void switchView(TSchedulerViewKind kind);
    QWidget* frameWindow() const;

    TSchedulerView* m_scheduler = nullptr;
    QCalendarWidget* m_navigator = nullptr;
    TToDoPanel* m_toDo = nullptr;
    class TReminderForm* m_reminders = nullptr;
    QTimer* m_reminderTimer = nullptr;
    // Runs a reminder write in one unit; a refusal is told and the reminders
    // are looked at again.
    void reminderWrite(const std::function<void(db::Unit&)>& work);
    QList<THoliday> m_holidays; // those the navigator marks
    void markHolidays();
    QList<TSchedulerResource> m_users;   // those the diary may show
    QStringList m_hiddenUsers;           // of those, the ones put away
    bool ResourceViewChanged = false;
    QList<TDiaryEntry> m_entries;
    QList<TOccurrence> m_shown;
    QDate m_loadedFirst;
    QDate m_loadedLast;
    bool m_loaded = false;
    int m_loads = 0;
};

} // namespace hlm::diary
