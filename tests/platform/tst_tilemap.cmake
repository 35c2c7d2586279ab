hlm_add_test(NAME tst_tilemap SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tilemap.cpp LIBS hlm_platform_map)
target_compile_definitions(tst_tilemap PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
