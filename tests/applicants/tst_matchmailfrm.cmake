hlm_add_test(NAME tst_matchmailfrm DB LABEL applicants
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_matchmailfrm.cpp ${CMAKE_CURRENT_LIST_DIR}/MatchFixture.h
  LIBS hlm_applicants_internals hlm_shellfixture)
target_compile_definitions(tst_matchmailfrm PRIVATE HLM_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
