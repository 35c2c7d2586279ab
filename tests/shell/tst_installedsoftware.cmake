hlm_add_test(NAME tst_installedsoftware LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_installedsoftware.cpp LIBS hlm_shell)
