hlm_add_test(NAME tst_sqlfragments DB LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sqlfragments.cpp LIBS hlm_shellfixture hlm_shell)
