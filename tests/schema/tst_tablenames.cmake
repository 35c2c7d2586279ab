hlm_add_test(NAME tst_tablenames DB LABEL schema
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tablenames.cpp LIBS hlm_schema)
