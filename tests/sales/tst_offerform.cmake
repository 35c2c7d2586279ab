hlm_add_test(NAME tst_offerform DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_offerform.cpp LIBS hlm_salesfixture)
