hlm_add_test(NAME tst_login DB LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_login.cpp LIBS hlm_shellfixture hlm_shell)
