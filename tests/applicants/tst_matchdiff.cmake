hlm_add_test(NAME tst_matchdiff DB LABEL applicants
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_matchdiff.cpp
  LIBS hlm_applicants_internals hlm_shellfixture hlm_matchagency)
