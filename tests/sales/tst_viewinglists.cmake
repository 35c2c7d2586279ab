hlm_add_test(NAME tst_viewinglists DB LABEL sales
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_viewinglists.cpp LIBS hlm_salesfixture)
