hlm_add_test(NAME tst_advertsentry DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_advertsentry.cpp LIBS hlm_property hlm_shellfixture)
