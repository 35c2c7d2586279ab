hlm_add_test(NAME tst_pgcursor DB LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pgcursor.cpp LIBS hlm_platform)
