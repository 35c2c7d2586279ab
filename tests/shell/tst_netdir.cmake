hlm_add_test(NAME tst_netdir LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_netdir.cpp LIBS hlm_shell)
