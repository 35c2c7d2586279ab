hlm_add_test(NAME tst_dmservices DB LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dmservices.cpp LIBS hlm_shellfixture hlm_shell)
