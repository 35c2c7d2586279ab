hlm_add_test(NAME tst_newword DB LABEL letters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_newword.cpp LIBS hlm_letters hlm_shellfixture)
target_compile_definitions(tst_newword PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
