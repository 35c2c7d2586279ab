hlm_add_test(NAME tst_supportfrm DB LIBS hlm_shellfixture hlm_shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_supportfrm.cpp)
target_compile_definitions(tst_supportfrm PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
