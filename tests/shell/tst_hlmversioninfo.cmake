hlm_add_test(NAME tst_hlmversioninfo LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hlmversioninfo.cpp LIBS hlm_shell)
