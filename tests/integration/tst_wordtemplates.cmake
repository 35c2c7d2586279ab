hlm_add_test(NAME tst_wordtemplates DB LABEL integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wordtemplates.cpp LIBS hlm_letters_internals hlm_property_internals hlm_options_internals hlm_shellfixture)
target_compile_definitions(tst_wordtemplates PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
