hlm_add_test(NAME tst_houseadvertising DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_houseadvertising.cpp LIBS hlm_property hlm_shellfixture)
