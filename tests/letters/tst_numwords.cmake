hlm_add_test(NAME tst_numwords LABEL letters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_numwords.cpp LIBS hlm_letters)
