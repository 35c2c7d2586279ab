hlm_add_test(NAME tst_sendsmtp DB LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sendsmtp.cpp LIBS hlm_shellfixture hlm_shell Qt6::Network)
target_compile_definitions(tst_sendsmtp PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
