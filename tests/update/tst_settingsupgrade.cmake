hlm_add_test(NAME tst_settingsupgrade DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settingsupgrade.cpp
  LIBS hlm_update hlm_olderdatabase)
