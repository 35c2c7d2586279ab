hlm_add_test(NAME tst_wordcontainer LABEL letters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wordcontainer.cpp LIBS hlm_letters)
