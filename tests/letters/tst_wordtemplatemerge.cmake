hlm_add_test(NAME tst_wordtemplatemerge LABEL letters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wordtemplatemerge.cpp LIBS hlm_letters)
target_compile_definitions(tst_wordtemplatemerge PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
