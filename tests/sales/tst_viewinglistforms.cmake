hlm_add_test(NAME tst_viewinglistforms DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_viewinglistforms.cpp LIBS hlm_salesfixture)
