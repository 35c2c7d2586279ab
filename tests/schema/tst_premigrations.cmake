hlm_add_test(NAME tst_premigrations DB LABEL schema
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_premigrations.cpp LIBS hlm_olderdatabase)
