hlm_add_test(NAME tst_helpfile LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_helpfile.cpp LIBS hlm_shell)
