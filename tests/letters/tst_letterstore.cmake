hlm_add_test(NAME tst_letterstore DB LABEL letters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_letterstore.cpp LIBS hlm_letters hlm_shellfixture)
