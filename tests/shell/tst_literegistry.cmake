hlm_add_test(NAME tst_literegistry LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_literegistry.cpp LIBS hlm_shell)
