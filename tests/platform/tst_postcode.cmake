hlm_add_test(NAME tst_postcode SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_postcode.cpp LIBS hlm_platform)
target_compile_definitions(tst_postcode PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
