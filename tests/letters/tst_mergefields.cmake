hlm_add_test(NAME tst_mergefields DB LABEL letters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mergefields.cpp LIBS hlm_letters_internals hlm_shellfixture)
