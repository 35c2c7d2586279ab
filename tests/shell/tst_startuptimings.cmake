hlm_add_test(NAME tst_startuptimings LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startuptimings.cpp LIBS hlm_shell)
