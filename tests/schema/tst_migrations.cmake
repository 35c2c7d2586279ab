hlm_add_test(NAME tst_migrations DB LABEL schema
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_migrations.cpp LIBS hlm_olderdatabase)
