hlm_add_test(NAME tst_hwcurrencyedit LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hwcurrencyedit.cpp LIBS hlm_shell)
