hlm_add_test(NAME tst_textmessage LABEL letters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_textmessage.cpp LIBS hlm_letters Qt6::Network)
target_compile_definitions(tst_textmessage PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
