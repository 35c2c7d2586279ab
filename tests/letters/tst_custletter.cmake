hlm_add_test(NAME tst_custletter DB LABEL letters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_custletter.cpp LIBS hlm_letters hlm_shellfixture Qt6::Network)
target_compile_definitions(tst_custletter PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
