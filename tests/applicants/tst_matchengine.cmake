hlm_add_test(NAME tst_matchengine DB LABEL applicants
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_matchengine.cpp ${CMAKE_CURRENT_LIST_DIR}/MatchFixture.h
  LIBS hlm_applicants_internals hlm_shellfixture)
