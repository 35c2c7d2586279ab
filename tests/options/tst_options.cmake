hlm_add_test(NAME tst_settingspages DB LABEL options
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settingspages.cpp LIBS hlm_options hlm_shellfixture)
hlm_add_test(NAME tst_optionswindow DB LABEL options
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_optionswindow.cpp LIBS hlm_options hlm_admin_internals hlm_shellfixture)
target_compile_definitions(tst_optionswindow PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
