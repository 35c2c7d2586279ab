hlm_add_test(NAME tst_hwpostcode LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hwpostcode.cpp LIBS hlm_shell)
