hlm_add_test(NAME tst_vendorrules DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_vendorrules.cpp LIBS hlm_property hlm_shellfixture)
