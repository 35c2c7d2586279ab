# The diary: its window, entries, recurring series and write-back.
list(APPEND SALES_SOURCES
  diary/DiaryModules.cpp
  diary/DiaryModules.h
)
