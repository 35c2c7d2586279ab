hlm_add_test(NAME tst_catalogue LABEL schema
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_catalogue.cpp LIBS hlm_schema)
