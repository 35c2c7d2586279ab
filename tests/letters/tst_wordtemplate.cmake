hlm_add_test(NAME tst_wordtemplate LABEL letters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wordtemplate.cpp LIBS hlm_letters)
target_compile_definitions(tst_wordtemplate PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
