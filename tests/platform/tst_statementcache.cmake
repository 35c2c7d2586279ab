hlm_add_test(NAME tst_statementcache DB LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_statementcache.cpp LIBS hlm_platform)
