hlm_add_test(NAME tst_addressentry LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_addressentry.cpp LIBS hlm_shell)
target_compile_definitions(tst_addressentry PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
hlm_add_test(NAME tst_addressdefaults DB LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_addressdefaults.cpp LIBS hlm_shellfixture hlm_shell)
