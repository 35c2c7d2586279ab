hlm_add_test(NAME tst_housemedia DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_housemedia.cpp LIBS hlm_property hlm_shellfixture)
