hlm_add_test(NAME tst_houserules DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_houserules.cpp LIBS hlm_property hlm_shellfixture)
