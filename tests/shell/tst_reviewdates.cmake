hlm_add_test(NAME tst_reviewdates DB LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reviewdates.cpp LIBS hlm_shellfixture hlm_shell)
