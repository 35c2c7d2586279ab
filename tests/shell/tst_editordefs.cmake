hlm_add_test(NAME tst_editordefs LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_editordefs.cpp LIBS hlm_shell)
