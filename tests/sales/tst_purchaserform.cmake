hlm_add_test(NAME tst_purchaserform DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_purchaserform.cpp LIBS hlm_salesfixture)
