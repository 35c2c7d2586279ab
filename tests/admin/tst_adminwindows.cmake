hlm_add_test(NAME tst_adminwindows DB LABEL admin
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_adminwindows.cpp LIBS hlm_admin hlm_shellfixture)
target_compile_definitions(tst_adminwindows PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
