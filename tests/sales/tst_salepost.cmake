hlm_add_test(NAME tst_salepost DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_salepost.cpp LIBS hlm_salesfixture)
