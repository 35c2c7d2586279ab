hlm_add_test(NAME tst_propertyreports DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_propertyreports.cpp LIBS hlm_property hlm_shellfixture)
