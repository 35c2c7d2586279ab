hlm_add_test(NAME tst_geocode SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_geocode.cpp LIBS hlm_shell Qt6::Network)
target_compile_definitions(tst_geocode PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
