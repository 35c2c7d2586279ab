hlm_add_test(NAME tst_housenotes DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_housenotes.cpp LIBS hlm_propertyfixture)
