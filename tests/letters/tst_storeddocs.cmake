hlm_add_test(NAME tst_storeddocs DB LABEL letters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_storeddocs.cpp LIBS hlm_letters hlm_letters_internals hlm_shellfixture)
