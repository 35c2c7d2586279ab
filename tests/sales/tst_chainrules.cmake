hlm_add_test(NAME tst_chainrules DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_chainrules.cpp LIBS hlm_salesfixture)
