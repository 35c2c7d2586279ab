hlm_add_test(NAME tst_recurrence SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recurrence.cpp LIBS hlm_platform_calendar)
