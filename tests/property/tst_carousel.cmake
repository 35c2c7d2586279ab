hlm_add_test(NAME tst_carousel DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_carousel.cpp LIBS hlm_property hlm_shellfixture)
target_compile_definitions(tst_carousel PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
