hlm_add_test(NAME tst_houseparticulars DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_houseparticulars.cpp LIBS hlm_property hlm_shellfixture)
