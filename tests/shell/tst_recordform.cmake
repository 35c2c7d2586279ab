hlm_add_test(NAME tst_recordform DB LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recordform.cpp LIBS hlm_shellfixture hlm_shell)
