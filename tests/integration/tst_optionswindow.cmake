# The options window with the administration windows it hosts.
hlm_add_test(NAME tst_optionswindow DB LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_optionswindow.cpp LIBS hlm_options_internals hlm_admin_internals hlm_letters hlm_letters_internals hlm_shellfixture)
target_compile_definitions(tst_optionswindow PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
