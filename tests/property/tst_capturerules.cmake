hlm_add_test(NAME tst_capturerules DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_capturerules.cpp LIBS hlm_property hlm_shellfixture)
