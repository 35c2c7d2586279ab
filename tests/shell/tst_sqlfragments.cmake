hlm_add_test(NAME tst_sqlfragments DB LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sqlfragments.cpp ${CMAKE_CURRENT_LIST_DIR}/ShellFixture.cpp LIBS hlm_shell)
