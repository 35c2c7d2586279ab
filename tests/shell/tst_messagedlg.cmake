hlm_add_test(NAME tst_messagedlg LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_messagedlg.cpp LIBS hlm_shell)
