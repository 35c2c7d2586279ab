hlm_add_test(NAME tst_syncqueue DB LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_syncqueue.cpp LIBS hlm_shellfixture hlm_shell)
