hlm_add_test(NAME tst_matchmailout DB LABEL applicants
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_matchmailout.cpp ${CMAKE_CURRENT_LIST_DIR}/MatchFixture.h
  LIBS hlm_applicants_internals hlm_shellfixture)
