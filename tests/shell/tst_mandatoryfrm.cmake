hlm_add_test(NAME tst_mandatoryfrm DB LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mandatoryfrm.cpp LIBS hlm_shellfixture hlm_shell)
