hlm_add_test(NAME tst_textlimits DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_textlimits.cpp LIBS hlm_propertyfixture)
