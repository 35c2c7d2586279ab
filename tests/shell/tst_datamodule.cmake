hlm_add_test(NAME tst_datamodule DB LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_datamodule.cpp LIBS hlm_shellfixture hlm_shell)
