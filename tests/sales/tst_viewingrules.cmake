hlm_add_test(NAME tst_viewingrules DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_viewingrules.cpp LIBS hlm_salesfixture)
