hlm_add_test(NAME tst_repcontract DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_repcontract.cpp LIBS hlm_salesfixture)
