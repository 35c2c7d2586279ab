# The diary: its window, entries, recurring series and write-back.
list(APPEND SALES_SOURCES
  diary/DiaryModules.cpp
  diary/DiaryModules.h
  diary/DiaryPrint.cpp
  diary/DiaryPrint.h
)
list(APPEND SALES_SOURCES
  diary/DiaryStore.cpp
  diary/DiaryStore.h
)
list(APPEND SALES_SOURCES
  diary/DiaryRules.cpp
  diary/DiaryRules.h
)
list(APPEND SALES_SOURCES
  diary/DiaryEventDlg.cpp
  diary/DiaryEventDlg.h
  diary/DiaryFrm.cpp
  diary/DiaryFrmCommands.cpp
  diary/DiaryFrm.h
  diary/RecurrenceDlg.cpp
  diary/RecurrenceDlg.h
  diary/RecurrencePattern.cpp
  diary/RecurrencePattern.h
  diary/ReminderFrm.cpp
  diary/ReminderFrm.h
  diary/Reminders.cpp
  diary/Reminders.h
)
list(APPEND SALES_SOURCES
  diary/BankHolidays.cpp
  diary/BankHolidays.h
  diary/CalendarFile.cpp
  diary/CalendarFile.h
  diary/HistoricDeletion.cpp
  diary/HistoricDeletion.h
  diary/HolidayEditorDlg.cpp
  diary/HolidayEditorDlg.h
)
list(APPEND SALES_SOURCES
  diary/AddTaskFrm.cpp
  diary/AddTaskFrm.h
  diary/ToDoPanel.cpp
  diary/ToDoPanel.h
  diary/ToDoStore.cpp
  diary/ToDoStore.h
)
