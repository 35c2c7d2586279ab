hlm_add_test(NAME tst_houseepc DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_houseepc.cpp LIBS hlm_property hlm_shellfixture)
