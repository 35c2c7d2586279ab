hlm_add_test(NAME tst_startup DB LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup.cpp ${CMAKE_CURRENT_LIST_DIR}/ShellFixture.cpp LIBS hlm_update)
