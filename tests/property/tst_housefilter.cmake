hlm_add_test(NAME tst_housefilter DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_housefilter.cpp LIBS hlm_property hlm_shellfixture)
