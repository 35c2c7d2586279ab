hlm_add_test(NAME tst_viewers LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_viewers.cpp LIBS hlm_shell)
