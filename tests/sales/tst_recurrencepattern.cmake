hlm_add_test(NAME tst_recurrencepattern LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recurrencepattern.cpp LIBS hlm_sales)
