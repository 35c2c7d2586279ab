hlm_add_test(NAME tst_housecommands DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_housecommands.cpp LIBS hlm_propertyfixture)
