hlm_add_test(NAME tst_bankholidays LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_bankholidays.cpp LIBS hlm_sales)
