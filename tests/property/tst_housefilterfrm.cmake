hlm_add_test(NAME tst_housefilterfrm DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_housefilterfrm.cpp LIBS hlm_property hlm_shellfixture)
