hlm_add_test(NAME tst_occurrences SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_occurrences.cpp LIBS hlm_platform_calendar)
