hlm_add_test(NAME tst_letterformat LABEL letters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_letterformat.cpp LIBS hlm_letters)
