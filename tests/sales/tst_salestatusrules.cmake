hlm_add_test(NAME tst_salestatusrules DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_salestatusrules.cpp LIBS hlm_salesfixture)
