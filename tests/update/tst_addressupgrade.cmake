hlm_add_test(NAME tst_addressupgrade DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_addressupgrade.cpp
  LIBS hlm_update hlm_olderdatabase Qt6::Network)
target_compile_definitions(tst_addressupgrade PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
