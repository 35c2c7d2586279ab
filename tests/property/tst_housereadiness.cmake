hlm_add_test(NAME tst_housereadiness LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_housereadiness.cpp LIBS hlm_property)
