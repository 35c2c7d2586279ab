hlm_add_test(NAME tst_standardtoolbar DB LABEL letters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_standardtoolbar.cpp LIBS hlm_letters hlm_shellfixture)
