hlm_add_test(NAME tst_prospectlinks DB LABEL applicants
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_prospectlinks.cpp LIBS hlm_applicants_internals hlm_applicantfixture)
