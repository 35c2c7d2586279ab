hlm_add_test(NAME tst_datamodule DB LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_datamodule.cpp ${CMAKE_CURRENT_LIST_DIR}/ShellFixture.cpp LIBS hlm_shell)
