hlm_add_test(NAME tst_wpeditor DB LABEL letters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wpeditor.cpp LIBS hlm_letters hlm_letters_internals hlm_shellfixture)
