hlm_add_test(NAME tst_wplabel LABEL letters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wplabel.cpp LIBS hlm_letters hlm_letters_internals)
