hlm_add_test(NAME tst_letterdocument LABEL letters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_letterdocument.cpp LIBS hlm_letters)
