hlm_add_test(NAME tst_smalldialogs LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_smalldialogs.cpp LIBS hlm_shell)
