hlm_add_test(NAME tst_gridexport DB LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_gridexport.cpp LIBS hlm_platform_export)
