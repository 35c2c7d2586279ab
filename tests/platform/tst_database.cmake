hlm_add_test(NAME tst_database DB LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_database.cpp LIBS hlm_platform)
