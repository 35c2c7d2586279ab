hlm_add_test(NAME tst_startup DB LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup.cpp LIBS hlm_shellfixture hlm_update)
