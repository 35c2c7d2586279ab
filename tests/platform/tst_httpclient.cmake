hlm_add_test(NAME tst_httpclient SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_httpclient.cpp LIBS hlm_platform)
target_compile_definitions(tst_httpclient PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
