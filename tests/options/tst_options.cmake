hlm_add_test(NAME tst_settingspages DB LABEL options
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settingspages.cpp LIBS hlm_options hlm_shellfixture)
