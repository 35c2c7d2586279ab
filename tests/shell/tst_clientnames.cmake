hlm_add_test(NAME tst_clientnames DB LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_clientnames.cpp LIBS hlm_shellfixture hlm_shell)
