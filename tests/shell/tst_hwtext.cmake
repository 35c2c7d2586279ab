hlm_add_test(NAME tst_hwtext LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hwtext.cpp LIBS hlm_shell)
