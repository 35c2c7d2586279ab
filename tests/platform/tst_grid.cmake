hlm_add_test(NAME tst_grid DB LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_grid.cpp LIBS hlm_platform_grid)
