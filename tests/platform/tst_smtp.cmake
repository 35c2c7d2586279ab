hlm_add_test(NAME tst_smtp SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_smtp.cpp LIBS hlm_platform Qt6::Network)
target_compile_definitions(tst_smtp PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
