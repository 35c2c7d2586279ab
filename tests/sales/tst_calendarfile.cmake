hlm_add_test(NAME tst_calendarfile DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_calendarfile.cpp LIBS hlm_sales hlm_shellfixture)
