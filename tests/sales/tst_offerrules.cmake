hlm_add_test(NAME tst_offerrules DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_offerrules.cpp LIBS hlm_salesfixture)
