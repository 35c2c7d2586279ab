hlm_add_test(NAME tst_eventhistory DB LABEL applicants
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_eventhistory.cpp LIBS hlm_applicants_internals hlm_applicantfixture)
