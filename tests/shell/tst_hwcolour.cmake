hlm_add_test(NAME tst_hwcolour LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hwcolour.cpp LIBS hlm_shell)
