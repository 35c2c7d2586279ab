hlm_add_test(NAME tst_engine DB LABEL schema
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_engine.cpp LIBS hlm_schema)
