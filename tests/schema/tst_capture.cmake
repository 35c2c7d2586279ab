hlm_add_test(NAME tst_capture DB LABEL schema
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_capture.cpp LIBS hlm_schema)
