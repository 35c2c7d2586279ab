hlm_add_test(NAME tst_chainform DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_chainform.cpp LIBS hlm_salesfixture)
