hlm_add_test(NAME tst_salenotes LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_salenotes.cpp LIBS hlm_salesfixture)
