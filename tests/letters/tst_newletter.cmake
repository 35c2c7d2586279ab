hlm_add_test(NAME tst_newletter DB LABEL letters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_newletter.cpp LIBS hlm_letters hlm_shellfixture Qt6::Network)
target_compile_definitions(tst_newletter PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
