hlm_add_test(NAME tst_mainqueries DB LIBS hlm_shellfixture hlm_shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainqueries.cpp)
