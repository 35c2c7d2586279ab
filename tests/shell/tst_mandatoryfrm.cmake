hlm_add_test(NAME tst_mandatoryfrm DB LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mandatoryfrm.cpp ${CMAKE_CURRENT_LIST_DIR}/ShellFixture.cpp LIBS hlm_shell)
