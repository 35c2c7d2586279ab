hlm_add_test(NAME tst_newsfeed LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_newsfeed.cpp LIBS hlm_property)
target_compile_definitions(tst_newsfeed PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
