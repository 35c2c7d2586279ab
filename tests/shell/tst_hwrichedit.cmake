hlm_add_test(NAME tst_hwrichedit LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hwrichedit.cpp LIBS hlm_shell)
