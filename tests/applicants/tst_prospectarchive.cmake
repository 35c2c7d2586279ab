hlm_add_test(NAME tst_prospectarchive DB LABEL applicants
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_prospectarchive.cpp LIBS hlm_applicants hlm_applicantfixture)
