# The diary: its window, entries, recurring series and write-back.
list(APPEND SALES_SOURCES
  diary/DiaryModules.cpp
  diary/DiaryModules.h
)
list(APPEND SALES_SOURCES
  diary/DiaryStore.cpp
  diary/DiaryStore.h
)
list(APPEND SALES_SOURCES
  diary/DiaryRules.cpp
  diary/DiaryRules.h
)
