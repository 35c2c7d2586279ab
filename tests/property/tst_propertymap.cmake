hlm_add_test(NAME tst_propertymap DB LABEL property
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_propertymap.cpp LIBS hlm_property hlm_shellfixture)
target_compile_definitions(tst_propertymap PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
