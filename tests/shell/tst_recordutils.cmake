hlm_add_test(NAME tst_recordutils DB LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recordutils.cpp LIBS hlm_shellfixture hlm_shell)
