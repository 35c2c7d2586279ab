hlm_add_test(NAME tst_branchupload DB LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_branchupload.cpp LIBS hlm_shellfixture hlm_shell)
target_compile_definitions(tst_branchupload PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
